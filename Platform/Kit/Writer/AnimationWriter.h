#pragma once
// Animation files (".anm", chunk 0x1B) for the asset generator and tests.

#include <cstdint>
#include <vector>

#include "Platform/Kit/Scene/Animation.h"

namespace Platform::Kit::Writer {

std::vector<uint8_t> WriteAnimation(const Animation& animation);

// A simple animation: `nodes` nodes, each turning about z by `turn` radians
// per second over `duration` seconds in `keys` keys (at least 2), node i
// moved by i along x.
Animation MakeTurningAnimation(uint32_t nodes, float duration, uint32_t keys, float turn);

}  // namespace Platform::Kit::Writer
