/*
 * Picks a bundle's localized files and strings by searching language folders in preference order.
 * UserLanguages turns the environment's locale settings into .lproj names, and
 * LocalizationSearchOrder adds the bundle's development region and English fallbacks. Both
 * resource lookup and CFBundleCopyLocalizedString walk that list. Parsed .strings tables are
 * cached on the bundle by full path, failed reads included, so each file is read at most once.
 */
#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>

#include <CFBundle.h>
#include "toolbox/cf/bundle_info.h"
#include "toolbox/cf/bundle_object.h"
#include "toolbox/cf/string.h"
#include "toolbox/core/guard.h"

namespace {

// Caps a .strings file at 8 MiB; unlike Info.plist, an empty .strings file is accepted.
constexpr std::uintmax_t kMaxStringsFileSize = 8 << 20;

// The .lproj names older bundles use for common languages.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kLegacyNames = {{
    {"en", "English"},
    {"fr", "French"},
    {"de", "German"},
    {"it", "Italian"},
    {"es", "Spanish"},
    {"nl", "Dutch"},
    {"sv", "Swedish"},
    {"da", "Danish"},
    {"no", "Norwegian"},
    {"nb", "Norwegian"},
    {"fi", "Finnish"},
    {"pt", "Portuguese"},
    {"ja", "Japanese"},
    {"ko", "Korean"},
}};

// Searches linearly; "no" and "nb" both map to Norwegian, and an unknown code gives nothing.
std::optional<std::string_view> LegacyName(std::string_view code) {
  for (auto [iso, legacy] : kLegacyNames) {
    if (iso == code) return legacy;
  }
  return std::nullopt;
}

void AddOnce(std::vector<std::string>& names, std::string_view name) {
  // Empty names are dropped, and a repeated name keeps its first position, so an earlier
  // preference is never pushed back.
  if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
    names.emplace_back(name);
  }
}

// "fr_CA.UTF-8@euro" adds fr_CA, fr-CA, fr, French.
void AddLocale(std::vector<std::string>& names, std::string_view locale) {
  // Cuts off the codeset and modifier; "C" and "POSIX" carry no language, so they add nothing.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return;
  AddOnce(names, locale);
  size_t sep = locale.find_first_of("_-");
  std::string_view language = locale.substr(0, sep);
  if (sep != std::string_view::npos) {
    // A copy is needed because the view cannot be changed; "pt_BR" also adds "pt-BR", while for
    // "pt-BR" the hyphen form equals the original and is skipped as a repeat.
    std::string hyphen(locale);
    hyphen[sep] = '-';
    AddOnce(names, hyphen);
    AddOnce(names, language);
  }
  if (auto legacy = LegacyName(language)) AddOnce(names, *legacy);
}

std::vector<std::string> UserLanguages() {
  std::vector<std::string> names;
  // Every entry of the colon-separated LANGUAGE list is used in order, and AddLocale ignores empty
  // entries.
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string_view rest(list);
    while (!rest.empty()) {
      size_t colon = rest.find(':');
      AddLocale(names, rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  // Only the first variable that is set counts; with LANGUAGE=fr:de and LANG=en_US.UTF-8 the order
  // is fr, French, de, German, en_US, en-US, en, English.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(variable); value && *value) {
      AddLocale(names, value);
      break;
    }
  }
  return names;
}

std::optional<tb::cf::StringsTable> ReadTable(const std::filesystem::path& file) {
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(file, ec);
  // A missing file makes file_size report an error, which gives nullopt.
  if (ec || size > kMaxStringsFileSize) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string bytes(size, '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return tb::cf::ParseStringsFile(std::as_bytes(std::span(bytes)));
}

const std::optional<tb::cf::StringsTable>& CachedTable(__CFBundle& bundle,
                                                       const std::filesystem::path& file) {
  auto found = bundle.tables.find(file);
  // The result is cached even when reading failed, so a missing table costs one filesystem check
  // per path for the bundle's life.
  if (found == bundle.tables.end()) found = bundle.tables.emplace(file, ReadTable(file)).first;
  return found->second;
}

}  // namespace

namespace tb {

std::vector<std::string> LocalizationSearchOrder(CFBundleRef bundle) {
  std::vector<std::string> names = UserLanguages();
  if (auto region = BundleInfoString(bundle, "CFBundleDevelopmentRegion")) {
    AddLocale(names, *region);
  }
  // The English fallbacks go last and are skipped if already present, so they never outrank a user
  // or development-region choice.
  AddOnce(names, "English");
  AddOnce(names, "en");
  return names;
}

std::optional<std::filesystem::path> BundleLocalizedResource(CFBundleRef bundle,
                                                             std::string_view fileName) {
  if (!cf::AsBundle(bundle) || fileName.empty()) return std::nullopt;
  std::filesystem::path resources = BundleResourcesDirectory(bundle);
  std::error_code ec;
  for (const std::string& name : LocalizationSearchOrder(bundle)) {
    std::filesystem::path candidate = resources / (name + ".lproj") / fileName;
    // With an error code, exists reports false on errors, so an unreadable folder just moves the
    // search on to the next language.
    if (std::filesystem::exists(candidate, ec)) return candidate;
  }
  std::filesystem::path plain = resources / fileName;
  // An unlocalized file placed directly in Resources is the last resort.
  if (std::filesystem::exists(plain, ec)) return plain;
  return std::nullopt;
}

}  // namespace tb

CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value,
                                        CFStringRef tableName) {
  // Without a key nothing can be looked up, so value is returned with a new reference, as a Copy
  // call requires, or null is returned.
  if (!key) return value ? static_cast<CFStringRef>(CFRetain(value)) : nullptr;
  if (__CFBundle* b = tb::cf::AsBundle(bundle)) {
    CFStringRef localized = tb::GuardedOr<CFStringRef>(nullptr, [&]() -> CFStringRef {
      std::string table = tableName ? tb::Utf8FromCFString(tableName) : "Localizable";
      // A name containing '/' could reach outside the .lproj folder, so it falls back to
      // Localizable, as an empty name does.
      if (table.empty() || table.find('/') != std::string::npos) table = "Localizable";
      std::filesystem::path resources = tb::BundleResourcesDirectory(bundle);
      std::u16string_view wanted = tb::CFStringView(key);
      for (const std::string& name : tb::LocalizationSearchOrder(bundle)) {
        const auto& strings = CachedTable(*b, resources / (name + ".lproj") / (table + ".strings"));
        if (!strings) continue;
        // The first language whose table holds the key wins; a table without the key is skipped
        // rather than ending the search.
        if (auto found = strings->find(wanted); found != strings->end()) {
          return tb::CFStringFromUtf16(found->second);
        }
      }
      return nullptr;
    });
    if (localized) return localized;
  }
  // When nothing was found, a non-empty value is copied; otherwise the key itself is returned as
  // the text.
  if (value && CFStringGetLength(value) > 0) return CFStringCreateCopy(nullptr, value);
  return CFStringCreateCopy(nullptr, key);
}
