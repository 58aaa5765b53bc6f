// CFArray and CFMutableArray: ordered lists of references, retained through callbacks.
#pragma once

#include <CFBase.h>

TB_EXTERN_C_BEGIN

typedef const void* (*CFArrayRetainCallBack)(CFAllocatorRef allocator, const void* value);
typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef CFStringRef (*CFArrayCopyDescriptionCallBack)(const void* value);
typedef Boolean (*CFArrayEqualCallBack)(const void* value1, const void* value2);

// Per-array hooks: retain runs as a value enters the array, release as it leaves, and equal
// decides matches in the searches below; with NULL callbacks none of this happens and values match
// by identity.
typedef struct CFArrayCallBacks {
  CFIndex version;
  CFArrayRetainCallBack retain;
  CFArrayReleaseCallBack release;
  CFArrayCopyDescriptionCallBack copyDescription;
  CFArrayEqualCallBack equal;
} CFArrayCallBacks;

// Elements are CF objects: retained while in the array, compared with CFEqual.
extern const CFArrayCallBacks kCFTypeArrayCallBacks;

CFTypeID CFArrayGetTypeID(void);

// NULL callbacks: elements are neither retained nor released and compare by identity.
CFArrayRef CFArrayCreate(CFAllocatorRef alloc, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks);
CFArrayRef CFArrayCreateCopy(CFAllocatorRef alloc, CFArrayRef theArray);
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef alloc, CFIndex capacity,
                                       const CFArrayCallBacks* callBacks);
CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity,
                                           CFArrayRef theArray);

CFIndex CFArrayGetCount(CFArrayRef theArray);
const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx);
// Searches only indexes location to location + length - 1 (CFRangeMake(1, 3) checks 1, 2 and 3),
// matching with the array's equal callback; kCFNotFound (-1) when no value matches.
CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef theArray, CFRange range, const void* value);
// Same range and matching rule as CFArrayGetFirstIndexOfValue.
Boolean CFArrayContainsValue(CFArrayRef theArray, CFRange range, const void* value);

void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value);
// Values at idx and after move up one index; idx equal to the count appends.
void CFArrayInsertValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value);
// Values after idx move down one; the removed value goes through the release callback, if any.
void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx);
// Each value goes through the release callback, leaving a count of 0.
void CFArrayRemoveAllValues(CFMutableArrayRef theArray);

TB_EXTERN_C_END
