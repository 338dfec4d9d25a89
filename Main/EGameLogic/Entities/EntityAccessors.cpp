#include "EGameLogic/Entities/EntityAccessors.h"

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Props/AbilityAndSlotBehaviorProps.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {

const CLogicProperties& GetLogicPropertiesOrDefaults() {
    if (const CLogicProperties* properties = GetLogicPointers().LogicProperties) return *properties;
    static const CLogicProperties s_Defaults;
    return s_Defaults;
}

const std::map<Tw::CStr, int32_t>* GetScriptNameMap() {
    const CEntityManager* manager = GetEntityManager();
    return manager != nullptr ? &manager->GetScriptNames() : nullptr;
}

Tw::CIDManager* GetEntityTypeIDManager() {
    return Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(kEntityTypesIDManagerKey));
}

CMultipleSlotBehaviorProps* CastToMultipleSlotBehaviorProps(CBehaviorProps* props) {
    return dynamic_cast<CMultipleSlotBehaviorProps*>(props);
}

CKnightGoodAbilityProps* CastToKnightGoodAbilityProps(CBehaviorProps* props) {
    return dynamic_cast<CKnightGoodAbilityProps*>(props);
}

}  // namespace EGL
