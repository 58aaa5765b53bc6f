// Apple Event Manager inside the toolbox: descriptors, and the flat byte form they travel in.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <AEDataModel.h>

namespace tb::ae {

// A flat, self-contained byte form of a descriptor tree, for sending between processes.
std::vector<uint8_t> Serialize(const AEDesc& desc);
// Rebuilds a descriptor from Serialize's bytes; anything else gives errAECorruptData and
// leaves `out` typeNull.
OSErr Deserialize(std::span<const uint8_t> bytes, AEDesc* out);

// Deepest nesting of lists, records and events that Deserialize accepts.
constexpr int kMaxNesting = 32;

// A coercion between two plain types that another manager knows how to make (an alias to a
// FSSpec, for instance). Returns noErr and fills `out`, or errAECoercionFail.
using CoercionFn = OSErr (*)(DescType fromType, std::span<const uint8_t> data, DescType toType,
                             std::vector<uint8_t>* out);
// Adds (or, with nullptr, removes) the coercion from one type to another.
void InstallCoercion(DescType fromType, DescType toType, CoercionFn fn);

}  // namespace tb::ae
