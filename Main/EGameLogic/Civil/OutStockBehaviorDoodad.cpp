/*
 * Presents a resource doodad to readers of the out-stock slot as a stock of one entry.
 * AttachToEntity creates the entry and registers the slot, and CopyArgs brings the entry up to
 * date each time the slot is read. Both go through Doodad, which finds the doodad again by way of
 * the entity.
 */
#include "EGameLogic/Civil/OutStockBehaviorDoodad.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

TW_REGISTER_CLASS(EGL::COutStockBehaviorDoodad, EGL::COutStockBehaviorDoodad::kClassId);

namespace EGL {

void COutStockBehaviorDoodad::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<COutStockBehaviorDoodad, CBehavior>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

// Looked up at each use: the behavior keeps no pointer that could outlive
// the doodad.
CResourceDoodad* COutStockBehaviorDoodad::Doodad() const { return dynamic_cast<CResourceDoodad*>(GetEntity()); }

void COutStockBehaviorDoodad::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Emptied first so that attaching again leaves one entry and not two.
    m_Entry.clear();
    if (const CResourceDoodad* doodad = Doodad()) m_Entry.emplace_back(0u, doodad->Amount);
    // The cast picks the slot part of the object. With two base classes its address can differ
    // from that of the behavior, and readers of the slot expect the slot part.
    entity->SetTypeSlotValue(static_cast<COutStockSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

void COutStockBehaviorDoodad::CopyArgs(SSlotArgsOutStock& args) const {
    const CResourceDoodad* doodad = Doodad();
    // The stored amount may be out of date, so it is renewed here; this is why m_Entry is mutable
    // in a const method. If the doodad is gone, the entry keeps its last amount while the
    // capacities below become 0.
    if (doodad != nullptr && !m_Entry.empty()) m_Entry.front().Amount = doodad->Amount;
    // Hands out the address of the member and not a copy: it holds as long as this behavior does,
    // and the next call changes what it shows.
    args.Stock = &m_Entry;
    args.GrowFraction = 0.0f;
    args.CurrentMaxAmountOnStock = doodad != nullptr ? doodad->Capacity : 0;
    args.MaxAmountOnStock = args.CurrentMaxAmountOnStock;
    args.CurrentMaxAmountOnStockGold = 0;
    args.ModelIndex = 0;
}

}  // namespace EGL
