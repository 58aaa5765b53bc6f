// The failure windows say what failed and on which folder: the window's first line says that
// nothing was installed or removed, the line below it (filled here) names the step and the
// folder.
#include <CFBundle.h>
#include <CFString.h>

#include "installer/installer.h"

namespace {

CFStringRef KeyOf(InstallFailure failure) {
  switch (failure) {
    case kFailureLibrary:
      return CFSTR("Library unreadable");
    case kFailureTargetNotFolder:
      return CFSTR("Target not a folder");
    case kFailureTargetNotCreated:
      return CFSTR("Target not created");
    case kFailureComponent:
      return CFSTR("Component not found");
    case kFailureFinder:
      return CFSTR("Finder not started");
    case kFailureOldCopyStays:
      return CFSTR("Old copy not removed");
    case kFailureCopy:
      return CFSTR("Copy failed");
    case kFailureCopyOldCopyBack:
      return CFSTR("Copy failed, old copy back");
  }
  return CFSTR("Copy failed");
}

// The folder's full path, as the person finds it in a file manager.
void AppendFolderPath(CFMutableStringRef text, const FSSpec* folder) {
  FSRef ref;
  UInt8 path[1024];
  CFStringAppendCString(text, "\n", kCFStringEncodingUTF8);
  if (FSpMakeFSRef(folder, &ref) != noErr || FSRefMakePath(&ref, path, sizeof path) != noErr) {
    CFStringAppendPascalString(text, folder->name, kCFStringEncodingMacRoman);
    return;
  }
  CFStringAppendCString(text, reinterpret_cast<const char*>(path), kCFStringEncodingUTF8);
}

}  // namespace

void ShowFailure(Boolean install, InstallFailure failure, const FSSpec* folder) {
  WindowRef window = install ? gAlertWindow : gUninstallWarn;
  CFStringRef step = CFCopyLocalizedStringFromTableInBundle(KeyOf(failure), CFSTR("Localizable"),
                                                            CFBundleGetMainBundle(), nullptr);
  CFMutableStringRef text = CFStringCreateMutable(nullptr, 0);
  CFStringAppend(text, step);
  if (folder) AppendFolderPath(text, folder);
  ControlID detailID = {kInstallerSignature, kFailureDetailID};
  ControlRef detail = nullptr;
  if (GetControlByID(window, &detailID, &detail) == noErr) {
    SetControlData(detail, 0, kControlStaticTextCFStringTag, sizeof text, &text);
  }
  CFRelease(text);
  CFRelease(step);
  ShowAlertWindow(install);
}
