// A bundle's resource file: Contents/Resources/<executable name>.rsrc, its map in the data fork.
#pragma once

#include <CFBase.h>
#include <Resources.h>

TB_EXTERN_C_BEGIN

typedef SInt16 CFBundleRefNum;

// Opens the bundle's resource file read-only and makes it the current resource file; -1 when
// the bundle has none (ResError tells why).
CFBundleRefNum CFBundleOpenBundleResourceMap(CFBundleRef bundle);
void CFBundleCloseBundleResourceMap(CFBundleRef bundle, CFBundleRefNum refNum);

TB_EXTERN_C_END
