/*
 * Decides from type data alone whether one entity type can attack another. It takes the attacker's
 * first fight behavior that holds its place and looks for a category that both its target groups
 * and the target type list.
 */
#include "EGameLogic/Military/PotentialTarget.h"

#include <algorithm>
#include <memory>

#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"

namespace EGL {

namespace {

// The props of the type's first behavior that is a fight behavior holding
// its place (or one derived from it); null for none.
const CStationaryFightBehaviorProps* FirstFightProps(const CEntityProps& type) {
    for (const CBehaviorProps* props : type.Behaviors) {
        if (props == nullptr || props->Class == 0) continue;
        // Props name their behavior only by class id, so a temporary instance is made to test its
        // C++ type; the unique_ptr deletes it on each pass.
        const std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(props->Class));
        if (dynamic_cast<CStationaryFightBehavior*>(made.get()) == nullptr) continue;
        // The first match ends the search even if its props fail the cast; the caller then answers
        // false.
        return dynamic_cast<const CStationaryFightBehaviorProps*>(props);
    }
    return nullptr;
}

}  // namespace

bool IsPotentialTargetType(const CEntityProps& attacker, const CEntityProps& target) {
    const CStationaryFightBehaviorProps* fight = FirstFightProps(attacker);
    if (fight == nullptr) return false;
    const std::vector<uint32_t>& categories = target.EntityCategories;
    for (const CTargetCategory& group : fight->TargetCategoryList) {
        for (uint32_t category : group.EntityCategoryList) {
            if (std::find(categories.begin(), categories.end(), category) != categories.end()) return true;
        }
    }
    return false;
}

}  // namespace EGL
