#pragma once
// The values a device starts with (and returns to after Reset): render
// states, sampler states and texture-stage states.  Every backend starts
// from these, so state compared across backends means the same.

#include <array>
#include <cstdint>

#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Types.h"

namespace Platform::Gfx {

using RenderStateArray = std::array<uint32_t, kRenderStateCount>;
using SamplerStateArray = std::array<uint32_t, kSamplerStateCount>;
using StageStateArray = std::array<uint32_t, kStageStateCount>;

// `autoDepth`: the device made a depth-stencil surface with its back
// buffer (Z is then enabled).
RenderStateArray DefaultRenderStates(const Caps& caps, bool autoDepth);
SamplerStateArray DefaultSamplerStates();
StageStateArray DefaultStageStates(uint32_t stage);

}  // namespace Platform::Gfx
