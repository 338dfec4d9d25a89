#pragma once
// Names of the public values, for traces and messages: "ZWRITEENABLE",
// "TRIANGLELIST", ...  A value without a name prints as its number.

#include <cstdint>
#include <string>

namespace Platform::Gfx {

std::string RenderStateName(uint32_t state);
std::string SamplerStateName(uint32_t type);
std::string StageStateName(uint32_t type);
std::string PrimitiveTypeName(uint32_t type);
std::string TransformName(uint32_t type);
std::string PoolName(uint32_t pool);
// Lock flags as "DISCARD|NOOVERWRITE", "0" for none.
std::string LockFlagsName(uint32_t flags);

}  // namespace Platform::Gfx
