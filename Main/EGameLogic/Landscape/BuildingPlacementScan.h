#pragma once
// The re-check of the buildings standing on the map: whether each one's
// ground is kept for it and its entrance is free.  It runs only while the
// logic-wide switch is on (the script's CheckBuildingPlacement raises it for
// one run); the buildings that fail are logged.

#include <cstdint>
#include <vector>

namespace EGL {

class CEntity;
class CLandscape;

bool AreBuildingPlacementChecksActive();
// Answers the previous state.
bool SetBuildingPlacementChecksActive(bool active);

// Both true at once while the switch is off.  The areas: every square of
// the building's build-blocking areas is kept for a building (0x400), and
// every blocking one of them (walls excepted) lies under the building's own
// blocking areas.
bool IsBuildingPlacementConsistent(const CLandscape& landscape, const CEntity& building);
// Non-wall buildings: the square of the entrance is not blocked.
bool IsBuildingEntranceFree(const CLandscape& landscape, const CEntity& building);

// Tests every building of every entity region and logs those that fail;
// answers their identifiers.
std::vector<uint32_t> CheckAllBuildingPlacements(const CLandscape& landscape);

}  // namespace EGL
