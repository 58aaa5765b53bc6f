// Control data by tag: texts (as bytes and as CFStrings), key filters, icon and picture
// content, pop-up menus. Each kind takes only the tags that mean something for it.
#include <Controls.h>
#include <MacMemory.h>

#include <cstring>

#include "toolbox/cf/string.h"
#include "toolbox/core/guard.h"
#include "toolbox/core/text.h"
#include "toolbox/windows/window_store.h"

using tb::windows::Changed;
using tb::windows::LiveControl;

namespace {

bool HasText(ControlKind kind) {
  // Static and edit text share the text tags.
  return kind == kControlKindStaticText || kind == kControlKindEditText;
}

bool HasContent(ControlKind kind) {
  // Push buttons take icon or picture content as well as icon and picture controls.
  return kind == kControlKindIcon || kind == kControlKindPicture || kind == kControlKindPushButton;
}

std::vector<uint8_t> HandleBytes(Handle h) {
  // A null handle or a handle with no master pointer gives no bytes.
  if (!h || !*h) return {};
  Size size = GetHandleSize(h);
  const auto* bytes = reinterpret_cast<const uint8_t*>(*h);
  return std::vector<uint8_t>(bytes, bytes + size);
}

void SetPicture(OpaqueControlRef& control, std::vector<uint8_t> bytes) {
  control.picture = std::move(bytes);
  // Dropping the cached handle makes the next PictureHandle call rebuild it from the new bytes. An
  // empty vector means no picture.
  control.pictureHandle.reset();
}

// The picture as a handle that stays the control's (GetControlData hands out a PicHandle, as
// the platform does, not the bytes).
Handle PictureHandle(OpaqueControlRef& control) {
  // Made once and then reused until SetPicture replaces the bytes. A failed allocation is not
  // cached, so a later call tries again.
  if (!control.pictureHandle.get()) {
    Handle h = NewHandle(static_cast<Size>(control.picture.size()));
    if (!h) return nullptr;
    if (!control.picture.empty()) std::memcpy(*h, control.picture.data(), control.picture.size());
    control.pictureHandle.reset(h);
  }
  return control.pictureHandle.get();
}

// A control shows one content at a time: setting one drops the other.
OSErr SetContent(OpaqueControlRef& control, const ControlButtonContentInfo& info) {
  switch (info.contentType) {
    case kControlNoContent:
      if (control.icon) ReleaseIconRef(control.icon);
      control.icon = nullptr;
      SetPicture(control, {});
      return noErr;
    case kControlContentIconRef:
      if (!info.u.iconRef) return paramErr;
      // The new icon is acquired before the old one is released, so setting the same IconRef again
      // never drops its last reference.
      AcquireIconRef(info.u.iconRef);
      if (control.icon) ReleaseIconRef(control.icon);
      control.icon = info.u.iconRef;
      SetPicture(control, {});
      return noErr;
    case kControlContentPictHandle:
      if (control.icon) ReleaseIconRef(control.icon);
      control.icon = nullptr;
      // A null picture handle gives empty bytes, which leaves the control with no content at all.
      SetPicture(control, HandleBytes(info.u.picture));
      return noErr;
    default:
      return errDataNotSupported;
  }
}

// The data of a tag as the bytes GetControlData copies out. A CFString comes out as a new
// reference, so it is made only when the caller asks for the data itself.
OSErr DataOf(OpaqueControlRef& control, ControlDataTag tag, bool make, std::vector<uint8_t>* out) {
  // Copies the raw bytes of a pointer or struct, exactly as GetControlData will place them in the
  // caller's buffer.
  auto put = [&](const auto& value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out->assign(bytes, bytes + sizeof value);
  };
  switch (tag) {
    case kControlStaticTextTextTag: {  // also kControlEditTextTextTag
      if (!HasText(control.kind)) return errDataNotSupported;
      // The byte tag hands out Mac Roman produced by the lossy converter from the stored UTF-16,
      // so its size is the converted length.
      std::string bytes = tb::MacRomanFromUtf16Lossy(control.text, SIZE_MAX);
      out->assign(bytes.begin(), bytes.end());
      return noErr;
    }
    case kControlStaticTextCFStringTag: {
      if (!HasText(control.kind)) return errDataNotSupported;
      CFStringRef text = make ? tb::CFStringFromUtf16(control.text) : nullptr;
      if (make && !text) return memFullErr;
      // Without `make` a null reference is put: the size is still that of a CFStringRef, so size
      // queries are right and create no string.
      put(text);
      return noErr;
    }
    case kControlEditTextKeyFilterTag:
      if (control.kind != kControlKindEditText) return errDataNotSupported;
      put(control.keyFilter);
      return noErr;
    case kControlIconContentTag: {
      if (!HasContent(control.kind)) return errDataNotSupported;
      ControlButtonContentInfo info{};
      // An icon takes precedence over a picture. With neither, the zero-initialised info is
      // returned.
      if (control.icon) {
        info.contentType = kControlContentIconRef;
        info.u.iconRef = control.icon;
      } else if (!control.picture.empty()) {
        info.contentType = kControlContentPictHandle;
        info.u.picture = make ? PictureHandle(control) : nullptr;
        if (make && !info.u.picture) return memFullErr;
      }
      put(info);
      return noErr;
    }
    case kControlPictureHandleTag: {
      if (control.kind != kControlKindPicture) return errDataNotSupported;
      PicHandle picture = make ? PictureHandle(control) : nullptr;
      if (make && !picture) return memFullErr;
      put(picture);
      return noErr;
    }
    case kControlPopupButtonMenuRefTag:
      if (control.kind != kControlKindPopupButton) return errDataNotSupported;
      put(control.menu);
      return noErr;
    default:
      return errDataNotSupported;
  }
}

template <typename T>
bool Read(Size size, const void* data, T* out) {
  // The size must equal the type's exactly, and the data must be present; otherwise the callers
  // answer paramErr.
  if (!data || size != static_cast<Size>(sizeof(T))) return false;
  std::memcpy(out, data, sizeof(T));
  return true;
}

OSErr SetData(OpaqueControlRef& control, ControlDataTag tag, Size size, const void* data) {
  switch (tag) {
    case kControlStaticTextTextTag: {
      if (!HasText(control.kind)) return errDataNotSupported;
      // A size of zero with null data is allowed and empties the text.
      if (size < 0 || (size > 0 && !data)) return paramErr;
      control.text = tb::Utf16FromMacRoman(
          std::string_view(static_cast<const char*>(data), static_cast<size_t>(size)));
      return noErr;
    }
    case kControlStaticTextCFStringTag: {
      CFStringRef text = nullptr;
      if (!HasText(control.kind)) return errDataNotSupported;
      if (!Read(size, data, &text)) return paramErr;
      control.text = tb::CFStringView(text);
      return noErr;
    }
    case kControlEditTextKeyFilterTag:
      if (control.kind != kControlKindEditText) return errDataNotSupported;
      return Read(size, data, &control.keyFilter) ? noErr : paramErr;
    case kControlIconContentTag: {
      ControlButtonContentInfo info{};
      if (!HasContent(control.kind)) return errDataNotSupported;
      if (!Read(size, data, &info)) return paramErr;
      return SetContent(control, info);
    }
    case kControlPictureHandleTag: {
      PicHandle picture = nullptr;
      if (control.kind != kControlKindPicture) return errDataNotSupported;
      if (!Read(size, data, &picture)) return paramErr;
      SetPicture(control, HandleBytes(picture));
      return noErr;
    }
    case kControlPopupButtonMenuRefTag: {
      MenuRef menu = nullptr;
      if (control.kind != kControlKindPopupButton) return errDataNotSupported;
      if (!Read(size, data, &menu)) return paramErr;
      // The new menu is retained before the old one is released, so passing the control's current
      // menu keeps it alive.
      if (menu) RetainMenu(menu);
      if (control.menu) ReleaseMenu(control.menu);
      control.menu = menu;
      return noErr;
    }
    default:
      return errDataNotSupported;
  }
}

}  // namespace

OSErr SetControlData(ControlRef control, ControlPartCode, ControlDataTag tag, Size size,
                     const void* data) {
  if (!LiveControl(control)) return errInvalidWindowRef;
  // The part code is ignored. The window is marked changed only when the tag was accepted.
  return tb::Guarded([&]() -> OSErr {
    OSErr err = SetData(*control, tag, size, data);
    if (err == noErr) Changed(control->window);
    return err;
  });
}

OSErr GetControlData(ControlRef control, ControlPartCode, ControlDataTag tag, Size bufferSize,
                     void* buffer, Size* actualSize) {
  if (!LiveControl(control)) return errInvalidWindowRef;
  if (bufferSize < 0 || (bufferSize > 0 && !buffer)) return paramErr;
  return tb::Guarded([&]() -> OSErr {
    std::vector<uint8_t> bytes;
    // A CFString or handle is made only for a buffer that can take the reference.
    bool make = buffer && bufferSize >= static_cast<Size>(sizeof(CFStringRef));
    OSErr err = DataOf(*control, tag, make, &bytes);
    if (err != noErr) return err;
    // At most bufferSize bytes are copied, but actualSize reports the full size. For 10 bytes of
    // text and a 4-byte buffer, 4 bytes are copied and actualSize is 10, so the caller can see the
    // truncation.
    size_t copied = std::min(bytes.size(), static_cast<size_t>(bufferSize));
    if (copied) std::memcpy(buffer, bytes.data(), copied);
    if (actualSize) *actualSize = static_cast<Size>(bytes.size());
    return noErr;
  });
}

OSErr GetControlDataSize(ControlRef control, ControlPartCode part, ControlDataTag tag,
                         Size* outMaxSize) {
  if (!outMaxSize) return paramErr;
  // A zero-size, null buffer makes `make` false, so asking for a size never allocates a string or
  // handle.
  return GetControlData(control, part, tag, 0, nullptr, outMaxSize);
}
