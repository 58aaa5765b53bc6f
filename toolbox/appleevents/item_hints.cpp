/*
 * Carries folder path hints with an event. AttachItemHints walks the event's parameters, nested
 * containers included, for FSSpecs, looks up a path for each distinct volume and folder pair, and
 * stores them in one UTF-8 attribute as lines of "vRefNum parID path". ApplyItemHints parses those
 * lines on the receiving side and passes each to NoteFolderPathHint.
 */
#include "toolbox/appleevents/item_hints.h"

#include <charconv>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <AppleEvents.h>
#include <Files.h>

#include "toolbox/appleevents/storage.h"
#include "toolbox/files/path_hints.h"

namespace tb::ae {
namespace {

constexpr AEKeyword kItemHintsAttr = 'fsph';
constexpr size_t kMaxHints = 256;

void Collect(const std::vector<Item>& items, int depth, std::set<std::pair<SInt16, SInt32>>* out) {
  // Recursion stops at kMaxNesting, the depth Deserialize accepts.
  if (depth > kMaxNesting) return;
  for (const Item& item : items) {
    const OpaqueAEDataStorage* data = item.value.data.get();
    if (!data) continue;
    if (item.value.type == typeFSS && data->bytes.size() == sizeof(FSSpec)) {
      FSSpec spec;
      std::memcpy(&spec, data->bytes.data(), sizeof spec);
      SInt16 vRefNum = spec.vRefNum;  // copied out of the packed record
      SInt32 parID = spec.parID;
      // The set drops duplicate folders and holds at most kMaxHints of them.
      if (out->size() < kMaxHints) out->insert({vRefNum, parID});
    } else if (IsContainer(item.value.type)) {
      Collect(data->items, depth + 1, out);
    }
  }
}

template <typename T>
bool Number(std::string_view text, T* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  // The whole text must be the number: "12x" fails.
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

void AttachItemHints(AppleEvent* event) {
  if (!event || event->descriptorType != typeAppleEvent || !event->dataHandle) return;
  std::set<std::pair<SInt16, SInt32>> folders;
  Collect(event->dataHandle->items, 0, &folders);
  std::string text;
  for (const auto& [vRefNum, parID] : folders) {
    auto path = tb::files::FolderPathHint(vRefNum, parID);
    // A path containing a newline would break the line format, so it is skipped.
    if (!path || path->find('\n') != std::string::npos) continue;
    text += std::to_string(vRefNum) + " " + std::to_string(parID) + " " + *path + "\n";
  }
  if (!text.empty()) {
    AEPutAttributePtr(event, kItemHintsAttr, typeUTF8Text, text.data(),
                      static_cast<Size>(text.size()));
  }
}

void ApplyItemHints(const AppleEvent* event) {
  AEDesc hints = {typeNull, nullptr};
  if (AEGetAttributeDesc(event, kItemHintsAttr, typeUTF8Text, &hints) != noErr) return;
  Size size = AEGetDescDataSize(&hints);
  std::string text;
  // Empty hints and hints over 1 MiB are ignored.
  if (size > 0 && size <= (1 << 20)) {
    text.resize(static_cast<size_t>(size));
    if (AEGetDescData(&hints, text.data(), size) != noErr) text.clear();
  }
  AEDisposeDesc(&hints);
  std::string_view rest = text;
  // At most kMaxHints lines are read, counting malformed lines too.
  for (size_t count = 0; !rest.empty() && count < kMaxHints; ++count) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    size_t first = line.find(' ');
    size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    // A line needs two spaces. "-1 2 /a b" splits into -1, 2 and the path "/a b", since only the
    // first two spaces separate fields.
    if (second == std::string_view::npos) continue;
    SInt16 vRefNum = 0;
    SInt32 parID = 0;
    if (!Number(line.substr(0, first), &vRefNum) ||
        !Number(line.substr(first + 1, second - first - 1), &parID)) {
      continue;
    }
    tb::files::NoteFolderPathHint(vRefNum, parID, std::string(line.substr(second + 1)));
  }
}

}  // namespace tb::ae
