// Interface files: finding them in a bundle, making windows and menu bars from them.
#include <CFBundleResources.h>
#include <IBCarbonRuntime.h>
#include <Resources.h>

#include <fstream>
#include <iterator>

#include "toolbox/cf/bundle_info.h"
#include "toolbox/cf/string.h"
#include "toolbox/core/guard.h"
#include "toolbox/windows/menu_bar.h"
#include "toolbox/windows/nib_model.h"
#include "toolbox/windows/window_store.h"

// Holds a parsed interface and a retained bundle. CreateNibReferenceWithCFBundle makes it, and
// DisposeNibReference releases the bundle and deletes it.
struct OpaqueIBNibRef {
  tb::nib::Interface model;
  CFBundleRef bundle = nullptr;  // retained, for the pictures its windows name
};

namespace {

std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes;
  char buffer[65536];
  // Reads in 64 KiB chunks; the gcount test keeps the final partial chunk, whose read reports
  // failure. Reading stops with nothing once the total passes kMaxFileBytes, so an oversized file
  // is never held whole.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (bytes.size() > tb::nib::kMaxFileBytes) return std::nullopt;
  }
  return bytes;
}

// The bytes of the bundle's 'PICT' resource, or nothing.
std::vector<uint8_t> BundlePicture(CFBundleRef bundle, SInt16 id) {
  std::vector<uint8_t> bytes;
  // Opening the bundle's map makes it the current file, which is what Get1Resource searches. The
  // previous current file is restored after closing.
  SInt16 saved = CurResFile();
  CFBundleRefNum file = CFBundleOpenBundleResourceMap(bundle);
  if (file == -1) return bytes;
  Handle picture = Get1Resource('PICT', id);
  if (picture && *picture) {
    const auto* data = reinterpret_cast<const uint8_t*>(*picture);
    bytes.assign(data, data + GetHandleSize(picture));
  }
  CFBundleCloseBundleResourceMap(bundle, file);
  UseResFile(saved);
  return bytes;
}

void BuildControl(WindowRef window, CFBundleRef bundle, const tb::nib::ControlModel& model) {
  // Each model field is copied onto the new control; kind and bounds go to NewControl.
  ControlRef control = tb::windows::NewControl(window, model.kind, model.bounds);
  control->id = model.id;
  control->title = model.title;
  control->text = model.text;
  control->minimum = model.minimum;
  control->maximum = model.maximum;
  control->value = model.value;
  control->command = model.command;
  control->group = model.group;
  control->style = model.style;
  control->active = model.active;
  control->enabled = model.enabled;
  control->visible = model.visible;
  // Artwork that is not there yet (an icon nobody registered) leaves the control without.
  if (model.iconCreator || model.iconType) {
    IconRef icon = nullptr;
    if (GetIconRef(0, model.iconCreator, model.iconType, &icon) == noErr) control->icon = icon;
  }
  // A pictureID of 0 means no picture, and without a bundle none is looked up.
  if (model.pictureID != 0 && bundle) control->picture = BundlePicture(bundle, model.pictureID);
}

}  // namespace

OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef nibName,
                                        IBNibRef* outNibRef) {
  if (!bundle || !nibName || !outNibRef) return paramErr;
  *outNibRef = nullptr;
  return tb::Guarded([&]() -> OSStatus {
    std::string name = tb::Utf8FromCFString(nibName);
    // An empty name or one containing '/' is refused, so the name stays a file name and not a
    // path. Every failure below, an unparsable file included, reports
    // kIBCarbonRuntimeCantFindNibFile.
    if (name.empty() || name.find('/') != std::string::npos) return kIBCarbonRuntimeCantFindNibFile;
    auto path = tb::BundleLocalizedResource(bundle, name + ".nib");
    if (!path) return kIBCarbonRuntimeCantFindNibFile;
    auto bytes = ReadFile(*path);
    if (!bytes) return kIBCarbonRuntimeCantFindNibFile;
    auto model = tb::nib::ReadInterface(*bytes);
    if (!model) return kIBCarbonRuntimeCantFindNibFile;
    // Owned by the unique_ptr until the release below, so a throw on the way frees it.
    auto nib = std::make_unique<OpaqueIBNibRef>();
    nib->model = std::move(*model);
    // Retained for BuildControl's picture lookups; DisposeNibReference releases it.
    CFRetain(bundle);
    nib->bundle = bundle;
    *outNibRef = nib.release();
    return noErr;
  });
}

OSStatus CreateNibReference(CFStringRef nibName, IBNibRef* outNibRef) {
  CFBundleRef main = CFBundleGetMainBundle();
  if (!main) {
    if (outNibRef) *outNibRef = nullptr;
    return kIBCarbonRuntimeCantFindNibFile;
  }
  return CreateNibReferenceWithCFBundle(main, nibName, outNibRef);
}

void DisposeNibReference(IBNibRef nibRef) {
  if (!nibRef) return;
  if (nibRef->bundle) CFRelease(nibRef->bundle);
  delete nibRef;
}

OSStatus CreateWindowFromNib(IBNibRef nibRef, CFStringRef name, WindowRef* outWindow) {
  if (!nibRef || !name || !outWindow) return paramErr;
  *outWindow = nullptr;
  return tb::Guarded([&]() -> OSStatus {
    std::string wanted = tb::Utf8FromCFString(name);
    for (const auto& model : nibRef->model.windows) {
      // The first window with a matching name is built. Its controls are made in model order, and
      // if one throws, the half-built window is disposed and the exception passed on.
      if (model.name != wanted) continue;
      WindowRef window =
          tb::windows::NewWindow(model.name, model.title, model.bounds, model.attributes);
      try {
        for (const auto& control : model.controls) BuildControl(window, nibRef->bundle, control);
      } catch (...) {
        DisposeWindow(window);
        throw;
      }
      *outWindow = window;
      return noErr;
    }
    return kIBCarbonRuntimeCantFindObject;
  });
}

OSStatus SetMenuBarFromNib(IBNibRef nibRef, CFStringRef name) {
  if (!nibRef || !name) return paramErr;
  return tb::Guarded([&]() -> OSStatus {
    std::string wanted = tb::Utf8FromCFString(name);
    for (const auto& bar : nibRef->model.menuBars) {
      // The first menu bar with a matching name is used, and SetMenuBar's status is returned.
      if (bar.name == wanted) return tb::windows::SetMenuBar(bar);
    }
    return kIBCarbonRuntimeCantFindObject;
  });
}
