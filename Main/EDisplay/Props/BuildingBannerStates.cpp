/*
 * Builds a new list of the three banner states under the fixed numbers 1 to 3; the caller owns it.
 */
#include "EDisplay/Props/BuildingBannerStates.h"

#include "TwLib/IDManager/IDManager.h"

namespace ED {

Tw::CIDManager* CreateBuildingBannerStates() {
    auto* states = new Tw::CIDManager();
    states->RegisterID("BuildingBannerStatusEmpty", 1);
    states->RegisterID("BuildingBannerStatusOccupied", 2);
    states->RegisterID("BuildingBannerStatusFull", 3);
    return states;
}

}  // namespace ED
