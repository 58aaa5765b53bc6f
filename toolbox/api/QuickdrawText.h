// Text styles of QuickDraw, used by menu items and controls.
#pragma once

#include <MacTypes.h>

TB_EXTERN_C_BEGIN

typedef unsigned char Style;
typedef short StyleParameter;
typedef SInt16 CharParameter;

enum TB_ENUM_BASE(Style) {
  normal = 0,
  bold = 1,
  italic = 2,
  underline = 4,
  outline = 8,
  shadow = 0x10,
  condense = 0x20,
  extend = 0x40,
};

TB_EXTERN_C_END
