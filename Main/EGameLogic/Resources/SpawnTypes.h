#pragma once
// What the respawning behaviours share about the entity types they spawn:
// the list as a type file gives it ("SpawnTypes" of "SpawnType" items, by
// name) and the draws that choose a type, a scale or an orientation.

#include <cstdint>
#include <vector>

namespace Tw {
class ISerializer;
}

namespace EGL {

namespace SpawnTypes {

// Most spawn types a type file may list.
constexpr uint32_t kMaxSpawnTypes = 256;

// Reads or writes the list; a longer list ends in Tw::CException.
void Serialize(Tw::ISerializer* serializer, std::vector<uint32_t>& types);
// The only type of a one-type list, else one drawn from the logic's
// generator (a step, the value modulo the count); 0 for an empty list.
uint32_t Choose(const std::vector<uint32_t>& types, const char* caller);
// min when it equals max, else a draw in [min, max].
float ChooseScale(float minScale, float maxScale, const char* caller);
// A draw in [0, 2 pi].
float ChooseOrientation(const char* caller);

}  // namespace SpawnTypes
}  // namespace EGL
