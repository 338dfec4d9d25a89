#pragma once
// The roads as a part of the game logic: the road manager it makes, with the
// logic's own road world (its landscape's blocking grid, territories,
// sectors and clutter) installed while the manager lives.

#include <functional>
#include <memory>

#include "EGameLogic/Landscape/LandscapeHost.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class ILogicPart;

// Null while another road manager exists.
std::unique_ptr<ILogicPart> CreateLogicRoadManager();
// Deletes every road and sizes the road regions to the current landscape
// (a new or loaded map).
void ResetLogicRoadsForMap();
// The road regions' part of the logic's saved state (nothing without a road
// manager).  Reading sizes them to the landscape first; when the block held
// no lists, every road is listed anew.
void SerializeLogicRoadRegions(Tw::ISerializer* serializer);
// Every road listed in the road regions the world rectangle touches, once.
void ForEachLogicRoadInRegions(const C2DVector& lower, const C2DVector& upper,
                               const std::function<void(const SRoadArea&)>& visit);

}  // namespace EGL
