/*
 * Reports Mac Roman as the application text encoding, unconditionally.
 */
#include <TextEncodingConverter.h>

TextEncoding GetApplicationTextEncoding(void) {
  return kTextEncodingMacRoman;
}
