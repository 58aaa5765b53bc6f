// The items a request names, as FSSpecs and Linux paths.
#include "desktop/finder_service/service.h"

namespace desktop::finder {
namespace {

// A request names a few items; a longer list is refused whole rather than walked item by item
// while every other client waits.
constexpr long kMostItems = 4096;

OSErr Found(const FSSpec& spec, std::vector<Item>* items) {
  std::string path;
  OSErr err = PathOf(spec, &path);
  if (err == noErr) items->push_back({spec, std::move(path)});
  return err;
}

OSErr Listed(const FSSpec& spec, std::vector<FSSpec>* places) {
  places->push_back(spec);
  return noErr;
}

// The specs of a parameter, each handed to `take`; the first error met.
template <typename Out, typename Take>
OSErr SpecsOf(const AppleEvent* event, AEKeyword key, Out* out, Take take) {
  AEDesc param{typeNull, nullptr};
  OSErr err = AEGetParamDesc(event, key, typeWildCard, &param);
  if (err != noErr) return err;
  FSSpec spec;
  if (param.descriptorType != typeAEList) {
    Size size = 0;
    err = AEGetParamPtr(event, key, typeFSS, nullptr, &spec, sizeof spec, &size);
    if (err == noErr && size != static_cast<Size>(sizeof spec)) err = errAECoercionFail;
    if (err == noErr) err = take(spec, out);
    AEDisposeDesc(&param);
    return err;
  }
  long count = 0;
  AECountItems(&param, &count);
  if (count > kMostItems) {
    AEDisposeDesc(&param);
    return paramErr;
  }
  OSErr first = noErr;
  for (long i = 1; i <= count; ++i) {
    Size size = 0;
    OSErr e = AEGetNthPtr(&param, i, typeFSS, nullptr, nullptr, &spec, sizeof spec, &size);
    if (e == noErr && size != static_cast<Size>(sizeof spec)) e = errAECoercionFail;
    if (e == noErr) e = take(spec, out);
    if (first == noErr) first = e;
  }
  AEDisposeDesc(&param);
  return first;
}

}  // namespace

OSErr PathOf(const FSSpec& spec, std::string* path) {
  FSRef ref;
  OSErr err = FSpMakeFSRef(&spec, &ref);
  if (err == bdNamErr || err == paramErr) return err;
  UInt8 bytes[4096];
  if (err != noErr || FSRefMakePath(&ref, bytes, sizeof bytes) != noErr) return fnfErr;
  *path = reinterpret_cast<const char*>(bytes);
  return noErr;
}

std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

OSErr ItemsOf(const AppleEvent* event, AEKeyword key, std::vector<Item>* items) {
  items->clear();
  return SpecsOf(event, key, items, Found);
}

OSErr PlacesOf(const AppleEvent* event, AEKeyword key, std::vector<FSSpec>* places) {
  places->clear();
  return SpecsOf(event, key, places, Listed);
}

std::optional<std::string> PlacePath(const FSSpec& spec) {
  // The length comes from another process: never past the record's 63 bytes.
  if (spec.name[0] > sizeof spec.name - 1) return std::nullopt;
  static const unsigned char kFolderItself[1] = {0};
  FSSpec folder;
  if (FSMakeFSSpec(spec.vRefNum, spec.parID, kFolderItself, &folder) != noErr) return std::nullopt;
  std::string path;
  if (PathOf(folder, &path) != noErr) return std::nullopt;
  std::string name(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
  for (char& c : name) c = c == '/' ? ':' : c;  // a toolbox name's slash is a Linux colon
  return (path == "/" ? "" : path) + "/" + name;
}

}  // namespace desktop::finder
