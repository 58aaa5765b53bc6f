/*
 * Tests the toolbox CFString. It covers conversion to and from C strings, Pascal strings and
 * UTF-16 units in several encodings, null results for invalid input, comparison and prefix/suffix
 * checks, interned CFSTR constants, and mutable strings with their copies. Owned releases a
 * reference when a test returns, including after a failed ASSERT.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <PascalStrings.h>
#include <TextEncodingConverter.h>
#include "toolbox/cf/string.h"

namespace {

// Releases a reference at the end of a test.
struct Owned {
  // Holds one reference, which the destructor releases.
  CFTypeRef ref;
  ~Owned() { CFRelease(ref); }
};

TEST(CFString, RoundTripsThroughEveryEncoding) {
  CFStringRef s =
      CFStringCreateWithCString(nullptr, "Caf\xC3\xA9 \xE2\x84\xA2", kCFStringEncodingUTF8);
  Owned own{s};
  ASSERT_NE(s, nullptr);
  // Six UTF-16 units, with U+00E9 as a single unit at index 3.
  EXPECT_EQ(CFStringGetLength(s), 6);
  EXPECT_EQ(CFStringGetCharacterAtIndex(s, 3), 0x00E9);

  char c[32];
  // MacRoman has a code for each non-ASCII character here, while ASCII has none, so only the ASCII
  // conversion fails.
  ASSERT_TRUE(CFStringGetCString(s, c, sizeof c, kCFStringEncodingMacRoman));
  EXPECT_STREQ(c, "Caf\x8E \xAA");
  EXPECT_FALSE(CFStringGetCString(s, c, sizeof c, kCFStringEncodingASCII));
  EXPECT_FALSE(CFStringGetCString(s, c, 9, kCFStringEncodingUTF8));  // 9 bytes need 10
  // Nine bytes of UTF-8 plus the terminating NUL fill exactly 10.
  ASSERT_TRUE(CFStringGetCString(s, c, 10, kCFStringEncodingUTF8));
  EXPECT_STREQ(c, "Caf\xC3\xA9 \xE2\x84\xA2");

  Str255 p;
  // sizeof p is 256, and the length byte is included in that size.
  ASSERT_TRUE(CFStringGetPascalString(s, p, sizeof p, GetApplicationTextEncoding()));
  CFStringRef back = CFStringCreateWithPascalString(nullptr, p, kCFStringEncodingMacRoman);
  Owned ownBack{back};
  EXPECT_TRUE(CFEqual(s, back));
  // Equal strings must hash equally.
  EXPECT_EQ(CFHash(s), CFHash(back));

  UniChar units[3];
  // Copies three units starting at index 2: indexes 2, 3 and 4.
  CFStringGetCharacters(s, CFRangeMake(2, 3), units);
  EXPECT_EQ(units[0], u'f');
  EXPECT_EQ(units[1], 0xE9);
  EXPECT_EQ(units[2], u' ');
  EXPECT_EQ(tb::Utf8FromCFString(s), "Caf\xC3\xA9 \xE2\x84\xA2");
}

TEST(CFString, InvalidInputGivesNull) {
  // An invalid UTF-8 sequence and a byte outside ASCII are both rejected.
  EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xC3(", kCFStringEncodingUTF8), nullptr);
  EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xE9", kCFStringEncodingASCII), nullptr);
  const UInt8 odd[] = {0xFE, 0xFF, 0x00};
  // Three bytes cannot form whole UTF-16 units.
  EXPECT_EQ(CFStringCreateWithBytes(nullptr, odd, 3, kCFStringEncodingUTF16, false), nullptr);
  // The internal helper never fails: bad bytes become U+FFFD.
  CFStringRef lenient = tb::CFStringFromUtf8(
      "a\xFF"
      "b");
  Owned own{lenient};
  EXPECT_EQ(std::u16string(tb::CFStringView(lenient)), u"a\uFFFDb");
}

TEST(CFString, PascalStringFailsForMissingCharacterAndOverflow) {
  Owned cjk{CFStringCreateWithCString(nullptr, "Tokyo \xE6\x9D\xB1", kCFStringEncodingUTF8)};
  Str255 p;
  // MacRoman cannot encode the final character, so the Pascal conversion fails; UTF-8 succeeds.
  EXPECT_FALSE(CFStringGetPascalString(static_cast<CFStringRef>(cjk.ref), p, sizeof p,
                                       kCFStringEncodingMacRoman));
  EXPECT_TRUE(CFStringGetPascalString(static_cast<CFStringRef>(cjk.ref), p, sizeof p,
                                      kCFStringEncodingUTF8));

  // bufferSize 30 counts the length byte: 29 bytes fit, 30 do not, and nothing is written
  // beyond the buffer.
  unsigned char buffer[31];
  // 0xAA fills the buffer as a sentinel for detecting writes past bufferSize.
  std::memset(buffer, 0xAA, sizeof buffer);
  // Encoding 0 is kCFStringEncodingMacRoman, and 'x' takes one byte in it.
  Owned fits{CFStringCreateWithCString(nullptr, std::string(29, 'x').c_str(), 0)};
  Owned tooLong{CFStringCreateWithCString(nullptr, std::string(30, 'x').c_str(), 0)};
  EXPECT_FALSE(CFStringGetPascalString(static_cast<CFStringRef>(tooLong.ref), buffer, 30, 0));
  ASSERT_TRUE(CFStringGetPascalString(static_cast<CFStringRef>(fits.ref), buffer, 30, 0));
  EXPECT_EQ(buffer[0], 29);
  EXPECT_EQ(buffer[30], 0xAA);
  Owned big{CFStringCreateWithCString(nullptr, std::string(256, 'x').c_str(), 0)};
  unsigned char large[300];
  // 256 bytes exceed the 255 a length byte can hold, even though the buffer has 300.
  EXPECT_FALSE(CFStringGetPascalString(static_cast<CFStringRef>(big.ref), large, sizeof large, 0));
}

TEST(CFString, CompareAndAffixes) {
  CFStringRef a = CFSTR("Apple"), b = CFSTR("apple"), c = CFSTR("Apples");
  // Without options, "Apple" sorts before "apple" because uppercase code points are lower.
  EXPECT_EQ(CFStringCompare(a, b, 0), kCFCompareLessThan);
  EXPECT_EQ(CFStringCompare(a, b, kCFCompareCaseInsensitive), kCFCompareEqualTo);
  EXPECT_EQ(CFStringCompare(c, a, 0), kCFCompareGreaterThan);
  // Case folding also applies to non-ASCII letters.
  EXPECT_EQ(CFStringCompare(CFSTR("\xC3\x89t\xC3\xA9"), CFSTR("\xC3\xA9T\xC3\x89"),
                            kCFCompareCaseInsensitive),
            kCFCompareEqualTo);
  EXPECT_FALSE(CFEqual(a, b));
  EXPECT_TRUE(CFStringHasPrefix(c, a));
  EXPECT_TRUE(CFStringHasSuffix(c, CFSTR("les")));
  EXPECT_FALSE(CFStringHasSuffix(a, c));
}

TEST(CFString, ConstantsAreInternedAndSurviveRelease) {
  CFStringRef s = CFSTR("Vantorel");
  // CFSTR with the same literal returns the identical pointer, and the extra releases below leave
  // it usable.
  EXPECT_EQ(s, CFSTR("Vantorel"));
  CFRelease(s);
  CFRelease(s);
  EXPECT_EQ(CFStringGetLength(s), 8);
  EXPECT_EQ(CFGetTypeID(s), CFStringGetTypeID());
}

TEST(CFString, MutableAppendAndCopies) {
  CFMutableStringRef m = CFStringCreateMutable(nullptr, 0);
  CFStringAppend(m, CFSTR("Open "));
  CFStringAppendCString(m, "with ", kCFStringEncodingASCII);
  CFStringAppendPascalString(m, tb::PStr("\x8E"), kCFStringEncodingMacRoman);
  // Appending m to itself doubles its contents: "Open " (5) + "with " (5) + one character = 11,
  // doubled to 22.
  CFStringAppend(m, m);
  EXPECT_EQ(tb::Utf8FromCFString(m), "Open with \xC3\xA9Open with \xC3\xA9");

  CFStringRef frozen = CFStringCreateCopy(nullptr, m);
  CFStringAppendCString(m, "!", kCFStringEncodingUTF8);
  // The copy keeps its 22 characters after m grows to 23.
  EXPECT_EQ(CFStringGetLength(frozen), 22);
  EXPECT_EQ(CFStringGetLength(m), 23);

  CFMutableStringRef copy = CFStringCreateMutableCopy(nullptr, 0, frozen);
  EXPECT_TRUE(CFEqual(copy, frozen));
  // A fresh mutable copy starts with one reference; the two releases below balance the create and
  // the retain.
  EXPECT_EQ(CFGetRetainCount(copy), 1);
  CFRetain(copy);
  EXPECT_EQ(CFGetRetainCount(copy), 2);
  CFRelease(copy);
  CFRelease(copy);
  CFRelease(frozen);
  CFRelease(m);
}

}  // namespace
