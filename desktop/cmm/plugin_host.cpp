/*
 * Loads contextual-menu plug-ins and builds a menu for each click from their answers. LoadPlugins
 * scans each plug-in folder in order and keys bundles so that the first copy met wins. LoadPlugin
 * keeps the bundle's CFPlugIn together with its contextual-menu interface. OpenMenu puts the
 * clicked items in a typeFSS list and asks each plug-in's ExamineContext for command pairs, which
 * AppendPairs turns into items, nested submenus and command IDs while recording which plug-in made
 * each item. CloseMenu runs each plug-in's PostMenuCleanup, disposes of every menu it created and
 * clears those records, which OwnerOf reads in between.
 */
#include "desktop/cmm/plugin_host.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include <CFArray.h>
#include <CFBundle.h>
#include <CFURL.h>
#include <HostStrings.h>
#include <HostVolumes.h>
#include <MacErrors.h>
#include <ReadSpan.h>

namespace desktop::cmm {
namespace {

// Nested submenus beyond this depth are ignored; no real plug-in goes near it.
constexpr int kMaxPairDepth = 16;

// What makes two bundles the same plug-in: its identifier, else its folder's name.
std::string BundleKey(const std::filesystem::path& bundle) {
  std::string path = bundle.string();
  CFURLRef url =
      CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                              static_cast<CFIndex>(path.size()), true);
  // When no bundle can be made, or it has no identifier, the key falls back to the folder's name.
  CFBundleRef made = url ? CFBundleCreate(nullptr, url) : nullptr;
  if (url) CFRelease(url);
  std::string identifier;
  if (made) {
    if (CFStringRef id = CFBundleGetIdentifier(made)) identifier = tb::Utf8FromCFString(id);
    CFRelease(made);
  }
  // The prefixes keep an identifier from matching a folder name: "id:Foo" and "folder:Foo" differ.
  return identifier.empty() ? "folder:" + bundle.filename().string() : "id:" + identifier;
}

}  // namespace

std::optional<std::filesystem::path> SystemWidePluginFolder() {
  // A set variable wins even when empty, and an empty value turns the system-wide folder off
  // instead of falling back to the built-in path.
  if (const char* chosen = getenv("VANTOREL_SYSTEM_PLUGIN_FOLDER")) {
    if (!*chosen) return std::nullopt;
    return std::filesystem::path(chosen);
  }
  return std::filesystem::path(VANTOREL_SYSTEM_PLUGIN_FOLDER);
}

std::vector<std::filesystem::path> PluginFolders() {
  std::filesystem::path disk = tb::files::SystemDiskPath();
  std::vector<std::filesystem::path> folders = {
      disk / "Library" / "Contextual Menu Items",
      disk / "Users" / tb::files::LoginName() / "Library" / "Contextual Menu Items"};
  // The system-wide folder comes last, so a copy of the same plug-in in either Library folder is
  // met first.
  if (auto systemWide = SystemWidePluginFolder()) folders.push_back(*systemWide);
  return folders;
}

ContextualMenuHost::~ContextualMenuHost() {
  CloseMenu();
  for (auto& loaded : plugins_) {
    (*loaded.interface)->Release(loaded.interface);
    CFRelease(loaded.plugin);
  }
}

void ContextualMenuHost::LoadPlugins() {
  // Keys of the bundles met so far, loaded or not: a person's copy that fails to load still
  // hides the system's, since a plug-in finds its own bundle by its identifier.
  std::set<std::string> met;
  for (const auto& folder : PluginFolders()) {
    // A missing or unreadable folder sets error and gives an empty iteration instead of throwing,
    // so it is skipped.
    std::error_code error;
    std::vector<std::filesystem::path> bundles;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.is_directory(error)) bundles.push_back(entry.path());
    }
    std::sort(bundles.begin(), bundles.end());  // a stable order between runs
    for (const auto& bundle : bundles) {
      // The key is recorded whether LoadPlugin succeeds or not.
      if (met.insert(BundleKey(bundle)).second) LoadPlugin(bundle);
    }
  }
}

bool ContextualMenuHost::LoadPlugin(const std::filesystem::path& bundle) {
  std::string path = bundle.string();
  CFURLRef url =
      CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                              static_cast<CFIndex>(path.size()), true);
  if (!url) return false;
  CFPlugInRef plugin = CFPlugInCreate(nullptr, url);
  CFRelease(url);
  if (!plugin) return false;

  CFArrayRef factories = CFPlugInFindFactoriesForPlugInTypeInPlugIn(kContextualMenuTypeID, plugin);
  ContextualMenuInterfaceStruct** interface = nullptr;
  if (factories) {
    // The first factory that yields the interface wins, and the rest are not tried.
    for (CFIndex i = 0; i < CFArrayGetCount(factories) && !interface; ++i) {
      auto factory = static_cast<CFUUIDRef>(CFArrayGetValueAtIndex(factories, i));
      auto** unknown = static_cast<ContextualMenuInterfaceStruct**>(
          CFPlugInInstanceCreate(nullptr, factory, kContextualMenuTypeID));
      if (!unknown) continue;
      LPVOID menuInterface = nullptr;
      (*unknown)->QueryInterface(unknown, CFUUIDGetUUIDBytes(kContextualMenuInterfaceID),
                                 &menuInterface);
      (*unknown)->Release(unknown);  // the creation reference
      interface = static_cast<ContextualMenuInterfaceStruct**>(menuInterface);
    }
    CFRelease(factories);
  }
  if (!interface) {
    // Without an interface the plug-in is released and nothing is recorded.
    CFRelease(plugin);
    return false;
  }
  // plugins_ takes over the plug-in and interface references, which the destructor releases.
  plugins_.push_back({bundle, plugin, interface});
  return true;
}

MenuRef ContextualMenuHost::OpenMenu(const std::vector<FSSpec>& items) {
  CloseMenu();
  // The click is one unit of work, as an event's dispatch is: the plug-ins' reads of the
  // clicked items are one span.
  tb::ReadSpan span;
  // CloseMenu above has already disposed of the previous context_, so the list can be created
  // again here.
  AECreateList(nullptr, 0, false, &context_);
  for (const FSSpec& item : items) AEPutPtr(&context_, 0, typeFSS, &item, sizeof item);

  CreateNewMenu(0, 0, &menu_);
  // The root menu is recorded along with the submenus, so CloseMenu disposes of all of them the
  // same way.
  ownMenus_.push_back(menu_);
  for (size_t i = 0; i < plugins_.size(); ++i) {
    AEDescList pairs;
    AECreateList(nullptr, 0, false, &pairs);
    auto** interface = plugins_[i].interface;
    if ((*interface)->ExamineContext(interface, &context_, &pairs) == noErr) {
      // The plug-in's index into plugins_ goes down to owners_, and OwnerOf resolves it later.
      AppendPairs(menu_, pairs, i, 0);
    }
    AEDisposeDesc(&pairs);
  }
  return menu_;
}

void ContextualMenuHost::AppendPairs(MenuRef menu, const AEDescList& pairs, size_t plugin,
                                     int depth) {
  long count = 0;
  // depth 0 is the root and depth 16 is still filled, so submenus nest at most 16 levels below the
  // root.
  if (depth > kMaxPairDepth || AECountItems(&pairs, &count) != noErr) return;
  for (long i = 1; i <= count; ++i) {
    AERecord pair;
    AEKeyword keyword;
    // A pair that is not a record is skipped without adding an item.
    if (AEGetNthDesc(&pairs, i, typeAERecord, &keyword, &pair) != noErr) continue;

    Str255 name;
    DescType type;
    Size size = 0;
    // The name is read straight into the Pascal string after its length byte, so at most 255 bytes
    // fit.
    if (AEGetParamPtr(&pair, keyAEName, typeChar, &type, name + 1, 255, &size) != noErr) {
      AEDisposeDesc(&pair);
      continue;
    }
    // size reports the full data length, which can exceed what was copied, so it is clamped: a
    // 300-byte name shows its first 255 bytes.
    name[0] = static_cast<unsigned char>(std::min<Size>(size, 255));
    AppendMenuItemText(menu, name);
    // The new item is the last one, so its index is the item count.
    auto index = static_cast<MenuItemIndex>(CountMenuItems(menu));
    owners_.push_back({menu, index, plugin});

    SInt32 command = 0;
    AEDescList submenuPairs;
    // A submenu takes priority over a command ID; an item with neither gets no command but still
    // belongs to its plug-in.
    if (AEGetParamDesc(&pair, keyContextualMenuSubmenu, typeAEList, &submenuPairs) == noErr) {
      MenuRef submenu = nullptr;
      CreateNewMenu(0, 0, &submenu);
      ownMenus_.push_back(submenu);
      AppendPairs(submenu, submenuPairs, plugin, depth + 1);
      SetMenuItemHierarchicalMenu(menu, index, submenu);
      AEDisposeDesc(&submenuPairs);
    } else if (AEGetParamPtr(&pair, keyContextualMenuCommandID, typeLongInteger, &type, &command,
                             sizeof command, &size) == noErr) {
      SetMenuItemCommandID(menu, index, static_cast<MenuCommand>(command));
    }
    AEDisposeDesc(&pair);
  }
}

void ContextualMenuHost::CloseMenu() {
  // With no menu open this returns at once, so the plug-ins get PostMenuCleanup once per OpenMenu.
  if (!menu_) return;
  for (auto& loaded : plugins_) (*loaded.interface)->PostMenuCleanup(loaded.interface);
  for (MenuRef own : ownMenus_) DisposeMenu(own);
  ownMenus_.clear();
  owners_.clear();
  AEDisposeDesc(&context_);
  menu_ = nullptr;
}

const LoadedPlugin* ContextualMenuHost::OwnerOf(MenuRef menu, MenuItemIndex item) const {
  for (const auto& owner : owners_) {
    // A linear search over owners_, which is empty once the menu closes, so nothing is found then.
    if (owner.menu == menu && owner.item == item) return &plugins_[owner.plugin];
  }
  return nullptr;
}

}  // namespace desktop::cmm
