#pragma once
// The effect parser: turns preprocessed effect text into EffectData, or
// fails with a CompileError naming the file and line.  Nothing unknown is
// skipped: an unknown type, state, value, program or requirement is an
// error.

#include <string>

#include "Platform/Gfx/Fx/EffectData.h"
#include "Platform/Gfx/Fx/Preprocessor.h"

namespace Platform::Gfx::Fx {

// `name` is the effect's name in program labels.  Throws CompileError.
EffectData ParseEffect(const Preprocessed& source, std::string name, uint32_t flags);

}  // namespace Platform::Gfx::Fx
