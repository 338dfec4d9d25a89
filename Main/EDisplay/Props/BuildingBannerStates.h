#pragma once
// The building banner states: an unregistered ID manager naming the three
// states a building banner shows, the index manager of the building banner
// groups ("Config\BuildingBanners.xml").

namespace Tw {
class CIDManager;
}

namespace ED {

// "BuildingBannerStatusEmpty" 1, "BuildingBannerStatusOccupied" 2,
// "BuildingBannerStatusFull" 3.  The caller owns the result.
Tw::CIDManager* CreateBuildingBannerStates();

}  // namespace ED
