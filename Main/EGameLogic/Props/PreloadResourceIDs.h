#pragma once
// EGL::SPreloadResourceIDs: the resource lists of a preload-hint record that
// the type props fill (models, sounds, effects, entity types, animations),
// with the climate zone whose models are wanted.

#include <cstdint>
#include <vector>

namespace EGL {

struct SPreloadResourceIDs {
    uint32_t ClimateZone = 0;  // the game logic's current climate zone
    std::vector<uint32_t> Models;
    std::vector<uint32_t> Sounds;
    std::vector<uint32_t> Effects;
    // Entity types and animations the props need besides their own; the
    // logic moves them into the hint record's lists.
    std::vector<uint32_t> EntityTypes;
    std::vector<uint32_t> Animations;
};

}  // namespace EGL
