/*
 * Finds the building whose position serves as the height reference for a given place. One search
 * runs over the buildings in the sector of that place and remembers a marketplace and another
 * building on the way; a marketplace within its own range wins at the end. When the result is
 * false, the caller's reference is left untouched.
 */
#include <algorithm>
#include <cfloat>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {

namespace {

// The entity category of buildings that leave the city height alone; 0
// while the categories do not name it.
uint32_t IgnoredForCityHeightCategory() {
    const Tw::CIDManager* categories = Tw::GetIDManagerByKey(kEntityCategoriesIDManagerKey);
    return categories != nullptr ? categories->GetIDByName("DoesntAffectCityHeight") : 0;
}

}  // namespace

bool FindHeightReferenceBuilding(const CLandscape& landscape, const C2DVector& position, C2DVector& reference) {
    const CLogicProperties& props = landscape.GetLogicPropertiesOrDefaults();
    const float marketRange = props.GetMarketHeightChoiceRange();
    // One search has to cover both distances, so the larger is taken: 2000 and 3000 search 3000.
    // The market range is applied separately after the loop.
    const float range = std::max(props.GetBuildingHeightChoiceRange(), marketRange);
    if (!(range > 0.0f)) return false;
    const uint32_t ignored = IgnoredForCityHeightCategory();
    CNearbyEntityIteratorWithoutPredicate buildings(position, range, 1u << AccessCategoryBuilding);
    buildings.SetSectorFilter(static_cast<int32_t>(landscape.GetSectorAtPosition(position)));
    const CEntity* market = nullptr;
    float marketDistance = FLT_MAX;
    const CEntity* other = nullptr;
    float otherDistance = FLT_MAX;
    while (buildings.Next()) {
        const CEntity* building = buildings.GetCurrent();
        const CEntityProps* type = building->GetTypeProps();
        // A category id of 0 excludes no building.
        if (type == nullptr || (ignored != 0 && type->HasCategory(ignored))) continue;
        const float d = building->GetPosition().GetDistance(position);
        // The market distance is FLT_MAX until a marketplace turns up, so up to then this stops
        // nothing; afterwards only nearer buildings get past.
        if (!(d < marketDistance)) continue;
        if (type->HasCategory(CEntityManager::kCategoryMarketplace)) {
            market = building;
            marketDistance = d;
        } else if (market == nullptr && d < otherDistance) {
            other = building;
            otherDistance = d;
        }
    }
    // With a market range of 1000, a marketplace at 900 is taken even if another building stands
    // at 500.
    if (market != nullptr && marketDistance <= marketRange) other = market;
    if (other == nullptr) return false;
    reference = other->GetPosition();
    return true;
}

}  // namespace EGL
