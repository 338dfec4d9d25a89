/*
 * Registers the farmer building class, saves and loads it through its upgradable base alone, and
 * gives its type's props in their farmer form.
 */
#include "EGameLogic/Buildings/FarmerBuilding.h"

#include "EGameLogic/Buildings/FarmerGathererBuildingProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

TW_REGISTER_CLASS(EGL::CFarmerBuilding, EGL::CFarmerBuilding::kClassId);

namespace EGL {

void CFarmerBuilding::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CFarmerBuilding, CUpgradableBuilding>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

// The cast yields null for missing props as well, so callers must check the result.
const CFarmerBuildingProperties* CFarmerBuilding::GetFarmerProps() const {
    return dynamic_cast<const CFarmerBuildingProperties*>(GetBuildingProps());
}

}  // namespace EGL
