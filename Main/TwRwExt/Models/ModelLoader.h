#pragma once
// Reads a model (a kit clump in a ".dff" file) through the virtual file
// system and prepares it for drawing through effects.

#include "Platform/Kit/Scene/Clump.h"

namespace TwRw {

// The model used in place of a missing one.
inline constexpr const char* kMissingModelPath = "Graphics\\Models\\ZXBox100.dff";

// The clump, or null when the file cannot be read or holds no clump.  A
// path that does not exist loads kMissingModelPath instead.
Platform::Kit::Clump* LoadModel(const char* path, bool keepEmitterBlends);

}  // namespace TwRw
