// The application's text encoding: the encoding of its Pascal strings and resources.
#pragma once

#include <MacTypes.h>

TB_EXTERN_C_BEGIN

enum TB_ENUM_BASE(TextEncoding) { kTextEncodingMacRoman = 0 };

// The system script here is Roman, so applications use Mac Roman.
TextEncoding GetApplicationTextEncoding(void);

TB_EXTERN_C_END
