/*
 * Keeps two switches for optional huntables and a typed pointer to the gatherer props of the
 * building's type. The switches are saved through the member table, while the pointer is looked up
 * again each time the entity is initialised or loaded. The base class step runs first in both
 * cases, then TakeProps.
 */
#include "EGameLogic/Buildings/GathererBuilding.h"

#include "EGameLogic/Buildings/FarmerGathererBuildingProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CGathererBuilding, EGL::CGathererBuilding::kClassId);

namespace EGL {

// The table is built once, on the first call, and serves all later buildings; the base class's
// members come first.
void CGathererBuilding::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CGathererBuilding;
        Tw::InitMemberDescBaseClass<B, CUpgradableBuilding>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, OptionalHuntable1Active), "OptionalHuntable1Active",
                               Tw::SerializationFlagOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, OptionalHuntable2Active), "OptionalHuntable2Active",
                               Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

// Cleared first, so a removed building or props of another class leave null rather than an old
// pointer.
void CGathererBuilding::TakeProps() {
    m_GathererProps = nullptr;
    if (!IsRemoved()) m_GathererProps = dynamic_cast<const CGathererBuildingProperties*>(GetBuildingProps());
}

void CGathererBuilding::InitEntityFromProperties() {
    CUpgradableBuilding::InitEntityFromProperties();
    TakeProps();
}

// The pointer is not in the member table, so a loaded building has to take it again.
void CGathererBuilding::InitEntityAfterLoad() {
    CUpgradableBuilding::InitEntityAfterLoad();
    TakeProps();
}

bool CGathererBuilding::IsOptionalHuntableActive(int32_t kind) const {
    return kind == 1 ? OptionalHuntable1Active : kind == 2 ? OptionalHuntable2Active : false;
}

void CGathererBuilding::SetOptionalHuntableActive(int32_t kind, bool active) {
    if (kind == 1) OptionalHuntable1Active = active;
    if (kind == 2) OptionalHuntable2Active = active;
}

CGathererBuilding* CastEntityToGathererBuilding(CEntity* entity) { return dynamic_cast<CGathererBuilding*>(entity); }

}  // namespace EGL
