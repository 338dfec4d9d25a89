// The medicine need: an illness of a building's inhabitants.  The work
// and idle tasks roll whether they fall ill; an ill settler walks with the
// logic properties' "IllSpeedModifier" until the illness ends, walks to a
// medic and is healed to full health when he takes his medicine.

#include <cstdint>
#include <utility>

#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Movement/SettlerMovementBehavior.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/SettlerNeedBehavior.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

void CSettlerNeedMedicine::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using M = CSettlerNeedMedicine;
        Tw::InitMemberDescBaseClass<M, CSettlerNeedBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(M, IllnessSpeedModifierActive), "IllnessSpeedModifierActive",
                               Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

void CSettlerNeedMedicine::AttachToEntity(uint32_t entityId) {
    TSettlerNeed::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using M = CSettlerNeedMedicine;
    const SNeedConstants::STasks& tasks = GetNeedConstants().Tasks;
    const std::pair<uint32_t, void (M::*)(CTaskArgs&)> own[] = {
        {tasks.WorkAffect, &M::HandleTaskRollIllness},
        {tasks.IdleAffect, &M::HandleTaskRollIllness},
        {tasks.TryToFulfil, &M::HandleTaskTryToFulfilMedicine},
        {TASK_GO_TO_MEDIC, &M::HandleTaskGoToMedic},
    };
    for (const auto& [task, handler] : own) entity->AddTaskHandler(task, NewHandler<CTaskArgs>(this, handler));
}

bool CSettlerNeedMedicine::IsCritical() const {
    const CBuildingInhabitantAspect* inhabitants = GetBuilding() != nullptr ? GetInhabitants() : nullptr;
    return inhabitants != nullptr && inhabitants->IsNeedCritical(CBuildingInhabitantAspect::NeedMedicine);
}

float CSettlerNeedMedicine::GetNeedState() const { return IsCritical() ? 0.0f : 1.0f; }

void CSettlerNeedMedicine::SetIllness(bool ill) {
    if (ill == IllnessSpeedModifierActive) return;
    CEntity* entity = GetEntity();
    auto* movement = entity != nullptr ? entity->GetBehavior<CSettlerMovement>() : nullptr;
    if (movement != nullptr) movement->ExtraFactor = ill ? GetLogicPropertiesOrDefaults().GetIllSpeedModifier() : 1.0f;
    IllnessSpeedModifierActive = ill;
}

void CSettlerNeedMedicine::HandleTaskRollIllness(CTaskArgs& /*task*/) {
    if (CBuildingInhabitantAspect* inhabitants = GetInhabitants()) inhabitants->CheckIllness();
}

// Healed only when the medicine was taken: a settler who got none stays
// ill (and reset).
void CSettlerNeedMedicine::HandleTaskTryToFulfilMedicine(CTaskArgs& /*task*/) {
    if (!TryToFulfil()) return;
    SetIllness(false);
    if (CEntity* entity = GetEntity()) entity->SetHealth(entity->GetMaxHealth());
}

void CSettlerNeedMedicine::HandleTaskGoToMedic(CTaskArgs& /*task*/) {
    if (!WalkNearProvider(kMedicRadiusQuery, kMedicRadius)) ResetSettler();
}

}  // namespace EGL
