/*
 * Tests buildings that already stand against the landscape's grid: whether the ground they need is
 * still kept for them and whether their entrance square is clear. The two single tests answer true
 * at once while the switch in this file is off, so a scan finds something only after the switch
 * has been raised. The script function raises it, runs the scan and puts the old state back. The
 * scan walks the map region by region, hands each building to both tests, and logs and collects
 * those that fail one of them; the landscape is only read.
 */
#include "EGameLogic/Landscape/BuildingPlacementScan.h"

#include <algorithm>
#include <set>
#include <utility>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Landscape/GridPosition.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/Fpu.h"

namespace EGL {

namespace {

bool g_BuildingPlacementChecksActive = false;
constexpr int32_t kEntityRegionSquares = 32;

// CheckBuildingPlacement(): runs the re-check once with the switch raised.
int CheckBuildingPlacementScript(lua_State* /*L*/) {
    Tw::SetFpuSinglePrecision();
    // The former state is kept and restored rather than set to false, so a switch that was already
    // on stays on after the script call.
    const bool previous = SetBuildingPlacementChecksActive(true);
    if (const CLandscape* landscape = GetLogicLandscape()) CheckAllBuildingPlacements(*landscape);
    SetBuildingPlacementChecksActive(previous);
    return 0;
}

ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "CheckBuildingPlacement",
                    CheckBuildingPlacementScript);

}  // namespace

bool AreBuildingPlacementChecksActive() { return g_BuildingPlacementChecksActive; }

bool SetBuildingPlacementChecksActive(bool active) {
    const bool previous = g_BuildingPlacementChecksActive;
    g_BuildingPlacementChecksActive = active;
    return previous;
}

bool IsBuildingPlacementConsistent(const CLandscape& landscape, const CEntity& building) {
    if (!g_BuildingPlacementChecksActive) return true;
    const auto* props = dynamic_cast<const CBuildBlockProperties*>(building.GetTypeProps());
    // A type without build-block properties has no areas to compare, so it passes.
    if (props == nullptr) return true;
    const C2DVector position = building.GetPosition();
    const float orientation = building.Orientation;
    // The squares under the building's own blocking areas are gathered first, because the second
    // walk has to tell the building's own blocking from that of something else.
    std::set<std::pair<int32_t, int32_t>> own;
    CLandscapeBase::ForEachAreaSquare(position, props->GetBlockingAreas(), orientation,
                                      [&](int32_t x, int32_t y) { own.insert({x, y}); });
    const bool wall = props->HasCategory(kEntityCategoryWall);
    const EPath::CGrid& grid = landscape.GetGrid();
    bool consistent = true;
    CLandscapeBase::ForEachAreaSquare(position, props->GetBuildBlockingAreas(), orientation, [&](int32_t x, int32_t y) {
        // The callback cannot stop the walk, so after the first failure the remaining squares are
        // passed over.
        if (!consistent) return;
        // A square outside the grid reads as 0 and so lacks the build-blocked bit: a building
        // whose area reaches over the map edge fails.
        const uint32_t word = grid.IsInside(x, y) ? grid.GetCell(x, y) : 0;
        // With a 4 by 4 blocking area inside a 6 by 6 build-blocking one, a blocked square in the
        // outer ring fails and one in the inner 16 passes. For walls only the build-blocked bit
        // counts.
        if (!(word & EPath::CellBuildBlocked)) {
            consistent = false;
        } else if (!wall && EPath::IsBlockingCell(word, false) && own.count({x, y}) == 0) {
            consistent = false;
        }
    });
    return consistent;
}

bool IsBuildingEntranceFree(const CLandscape& landscape, const CEntity& building) {
    if (!g_BuildingPlacementChecksActive) return true;
    const auto* asBuilding = dynamic_cast<const CBuilding*>(&building);
    if (asBuilding == nullptr || IsWallType(building.EntityType)) return true;
    return !landscape.IsPositionBlocked(asBuilding->GetEntrancePosition());
}

std::vector<uint32_t> CheckAllBuildingPlacements(const CLandscape& landscape) {
    std::vector<uint32_t> failing;
    // Sizes are reduced by one before the division, so 65 gives 64 / 32 = 2 columns. The lower
    // bound of 0 leaves a landscape of size 0 without regions.
    const int32_t columns = std::max(landscape.GetSizeX() - 1, 0) / kEntityRegionSquares;
    const int32_t rows = std::max(landscape.GetSizeY() - 1, 0) / kEntityRegionSquares;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            CRegionEntityIterator buildings(-1, column, row, 1u << AccessCategoryBuilding);
            while (buildings.Next()) {
                const CEntity& building = *buildings.GetCurrent();
                // Both tests run before either result is looked at, so that the log line can name
                // both faults of one building.
                const bool ground = IsBuildingPlacementConsistent(landscape, building);
                const bool entrance = IsBuildingEntranceFree(landscape, building);
                if (ground && entrance) continue;
                failing.push_back(building.GetID());
                Tw::LogPrintf("Building %u at (%.0f, %.0f):%s%s\n", building.GetID(), building.GetPosition().X,
                              building.GetPosition().Y, ground ? "" : " ground not kept for it",
                              entrance ? "" : " entrance blocked");
            }
        }
    }
    return failing;
}

}  // namespace EGL
