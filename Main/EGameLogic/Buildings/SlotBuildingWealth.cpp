/*
 * Keeps four flags in step with the wealth goods of a building's inhabitants and hands them out on
 * request. Attaching registers a handler for the one-second event and publishes the object in the
 * entity's slot table; each event then recomputes the flags from scratch. CopyArgs only copies the
 * last result, so what it hands out can lag behind the goods until the next event.
 */
#include "EGameLogic/Buildings/SlotBuildingWealth.h"

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CSlotBuildingWealth, EGL::CSlotBuildingWealth::kClassId);

void CSlotBuildingWealth::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CSlotBuildingWealth;
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, Slot1), "Slot1", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, Slot2), "Slot2", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, Slot3), "Slot3", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, Slot4), "Slot4", o);
    });
    table.Serialize(serializer, this);
}

void CSlotBuildingWealth::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    entity->AddEventHandler(EVENT_ENTITY_EVERY_SECOND,
                            NewHandler<Tw::CEvent>(this, &CSlotBuildingWealth::HandleEventSecond));
    // The object has two bases, so the cast selects the CBuildingWealthSlot part, whose address
    // can differ from that of the CBehavior part.
    entity->SetTypeSlotValue(static_cast<CBuildingWealthSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

void CSlotBuildingWealth::CopyArgs(SSlotArgsBuildingWealth& args) const {
    args.Slots[0] = Slot1, args.Slots[1] = Slot2, args.Slots[2] = Slot3, args.Slots[3] = Slot4;
}

void CSlotBuildingWealth::UpdateSlots() {
    bool* slots[4] = {&Slot1, &Slot2, &Slot3, &Slot4};
    // Clearing comes before the early return, so an entity that is no building or has no
    // inhabitant data ends with all flags off.
    for (bool* slot : slots) *slot = false;
    const auto* building = dynamic_cast<const CBuilding*>(GetEntity());
    const CBuildingInhabitantAspect* inhabitants = building != nullptr ? building->GetInhabitantAspect() : nullptr;
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    if (inhabitants == nullptr || goods == nullptr) return;
    for (const uint32_t good : GetLogicPropertiesOrDefaults().GetWealthGoodTypes()) {
        if (inhabitants->GetWealthGoodState(good) <= 0.0f) continue;
        const uint32_t slot = goods->GetGoodProps(good).WealthSlot;
        // WealthSlot counts from 1, so slot 3 sets Slot3 through index 2. Goods sharing a slot are
        // combined: one of them above 0 is enough to set it.
        if (slot >= 1 && slot <= 4) *slots[slot - 1] = true;
    }
}

void CSlotBuildingWealth::HandleEventSecond(Tw::CEvent& /*event*/) { UpdateSlots(); }

}  // namespace EGL
