#pragma once
// The one rule for what a pass uses, the same on every backend: a pass uses
// a parameter when its preprocessed GLSL (the common blocks and both
// programs, comments left out) names it, when a sampler the GLSL names is
// bound to it, or when one of the pass's states (or a state of such a
// sampler) takes its value from it.

#include <string>
#include <string_view>
#include <unordered_set>

#include "Platform/Gfx/Fx/EffectData.h"

namespace Platform::Gfx::Fx {

// Identifiers of GLSL code, comments and numbers left out.
void CollectIdentifiers(std::string_view code, std::unordered_set<std::string>* names);
// Whether the code calls `function` (its name followed by '(').
bool CallsFunction(std::string_view code, std::string_view function);
// Fills Pass::samplers, Pass::uses and Technique::uses.
void ComputeUsage(EffectData* data);

}  // namespace Platform::Gfx::Fx
