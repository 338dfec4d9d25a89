#pragma once
// The animal territories of a map (the circles where herbivores and
// carnivores live, kept by the territory manager) are edited as marker
// entities of the types "XT_Herbivore" and "XT_Carnivore": one marker at
// each territory's centre whose scale is the radius / 1000.  The map reader
// makes the markers after the logic has read a map; the map writer turns
// them back into territories before it writes the map.  A kind whose marker
// type is not defined is left as it is.

#include <cstdint>

namespace EGL {

class CGameLogic;

// The access category of the markers (animal territory) as a mask.
constexpr uint32_t kAnimalTerritoryAccessMask = 1u << 17;
constexpr float kAnimalTerritoryScaleUnit = 1000.0f;

void CreateAnimalTerritoryMarkers(CGameLogic& logic);
void StoreAnimalTerritoriesFromMarkers(CGameLogic& logic);

}  // namespace EGL
