// The logic's own command neighbour: placing asks the landscape's building
// placement check over the logic's landscape and map.

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicCommandNeighbours.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/MapLoader/MapProps.h"

namespace EGL {

namespace {

// Collected afresh for each question, so a change of map is seen at once. Landscape is null both
// when the logic has no landscape and when that landscape has no terrain, so callers must test it
// before use.
SPlacementContext PlacementContextOf(CGameLogic& logic) {
    SPlacementContext context;
    ILogicLandscape* landscape = logic.GetLandscape();
    context.Landscape = landscape != nullptr ? landscape->GetTerrainLandscape() : nullptr;
    if (const CMapProps* map = logic.GetMapProps()) context.CityLevels = map->CityLevels;
    return context;
}

}  // namespace

int32_t CLogicCommandNeighbours::GetBuildingPlacementState(uint32_t type, int32_t player, const C2DVector& position,
                                                           float orientation, uint32_t flags) {
    const SPlacementContext context = PlacementContextOf(m_Logic);
    if (context.Landscape == nullptr) return kPlacementNotChecked;
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function.
    return EGL::GetBuildingPlacementState(context, type, player, position, orientation, flags);
}

bool CLogicCommandNeighbours::IsFertileSoil(uint32_t type, int32_t player, const C2DVector& position,
                                            float orientation) {
    const SPlacementContext context = PlacementContextOf(m_Logic);
    // The test comes first because the next operand dereferences the landscape. Any state other
    // than 0 counts as fertile.
    return context.Landscape != nullptr &&
           GetFertilityState(*context.Landscape, type, player, position, orientation) != 0;
}

}  // namespace EGL
