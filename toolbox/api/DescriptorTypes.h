// Descriptor types shared by Carbon event parameters and Apple event descriptors.
#pragma once

#include <MacTypes.h>

TB_EXTERN_C_BEGIN

enum TB_ENUM_BASE(DescType) {
  typeWildCard = '****',
  typeBoolean = 'bool',
  typeChar = 'TEXT',
  typeSInt16 = 'shor',
  typeSInt32 = 'long',
  typeLongInteger = 'long',
  typeUInt32 = 'magn',
  typeSInt64 = 'comp',
  typeIEEE64BitFloatingPoint = 'doub',
  typeType = 'type',
  typeQDPoint = 'QDpt',
  typeQDRectangle = 'qdrt',
  typeCFStringRef = 'cfst',
  typeCFMutableArrayRef = 'cfma',
  typeCFTypeRef = 'cfty',
};

TB_EXTERN_C_END
