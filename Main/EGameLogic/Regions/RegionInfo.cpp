/*
 * Answers the per-region change counters by reading them from the installed global grid on each
 * call, with no copy kept here. The logic-wide totals are separate fields of the object and do not
 * depend on an installed grid.
 */
#include "EGameLogic/Regions/RegionInfo.h"

#include "EGameLogic/Regions/EntityRegion.h"
#include "EGameLogic/Regions/EntityRegionArray.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"

namespace EGL {

namespace {

// Null both while no grids are installed and for a column or row outside the grid; the getters
// below turn either case into 0.
const CEntityRegion* GlobalRegion(int32_t column, int32_t row) {
    const CEntityRegionGrids* grids = GetEntityRegionGrids();
    return grids != nullptr ? grids->GetGlobal().GetRegion(column, row) : nullptr;
}

}  // namespace

uint32_t CRegionInfo::GetRegionOrnamentalCounter(int32_t column, int32_t row) const {
    const CEntityRegion* region = GlobalRegion(column, row);
    return region != nullptr ? region->OrnamentalItemsUpdateCounter : 0;
}

uint32_t CRegionInfo::GetRegionBatchedCounter(int32_t column, int32_t row) const {
    const CEntityRegion* region = GlobalRegion(column, row);
    return region != nullptr ? region->BatchedItemsUpdateCounter : 0;
}

uint32_t CRegionInfo::GetRegionSpeedTreeCounter(int32_t column, int32_t row) const {
    const CEntityRegion* region = GlobalRegion(column, row);
    return region != nullptr ? region->SpeedTreesUpdateCounter : 0;
}

}  // namespace EGL
