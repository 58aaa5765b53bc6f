/*
 * Loads a localized string into a Pascal buffer and tags it with a counted trailing NUL, or copies
 * the fallback.
 */
#include <cstring>

#include <CFString.h>
#include <TextEncodingConverter.h>
#include "plugin/entry/menu_cycle.h"
#include "plugin/entry/scoped_cf.h"

void LoadTaggedTitle(CFBundleRef bundle, CFStringRef key, CFIndex bufferSize,
                     ConstStr255Param fallback, StringPtr out) {
  ScopedCF<CFStringRef> text(CFBundleCopyLocalizedString(bundle, key, key, CFSTR("Localizable")));
  if (text && CFStringGetPascalString(text.get(), out, bufferSize, GetApplicationTextEncoding())) {
    // Example: "Vantorel" arrives with length 8 and becomes length 9 with a NUL in byte 9, the
    // same shape as the fallback.
    out[0] += 1;
    out[out[0]] = 0;
    return;
  }
  std::memcpy(out, fallback, fallback[0] + 1);
}
