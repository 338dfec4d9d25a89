/*
 * Seats settlers at the fixed places of a host entity and puts them back where they stood when
 * they leave. Requests arrive as events, which the handlers check before calling Occupy or Leave.
 * Two parallel arrays carry the state: EntityIDs[i] names the settler at place i, with 0 for a
 * free place, and OldPositions[i] holds where that settler came from. Both must keep the same
 * length, which initialising, loading and growing preserve.
 */
#include "EGameLogic/Settlers/MultipleSlotBehavior.h"

#include <algorithm>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMultipleSlotBehavior, EGL::CMultipleSlotBehavior::kClassId);

namespace EGL {

// Saves the base class members through the table, then both arrays by hand. Positions come first
// because their count, once read, is what the settler count is checked against.
void CMultipleSlotBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CMultipleSlotBehavior, CBehavior>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    const auto limit = CMultipleSlotBehaviorProps::kMaxSlots;
    uint32_t count = serializer->BeginOfCollection("OldPositions", static_cast<uint32_t>(OldPositions.size()), 0);
    if (reading) {
        // The limit is tested before the array is sized, so a damaged count cannot cause a huge
        // allocation. The collection is closed before the throw to keep begin and end calls
        // paired.
        if (count > limit) {
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("A multiple-slot behavior holds %u places; at most %u are allowed.", count, limit);
        }
        OldPositions.assign(count, SSlotRecord());
    }
    for (SSlotRecord& old : OldPositions) {
        const uint32_t version = serializer->BeginOfBlock("OldPosition", 1, 1, 0);
        old.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    count = serializer->BeginOfCollection("EntityIDs", static_cast<uint32_t>(EntityIDs.size()), 0);
    if (reading) {
        // Each place has its remembered position and its settler.
        if (count != OldPositions.size()) {
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("A multiple-slot behavior holds %u settlers for %zu places.", count,
                                    OldPositions.size());
        }
        EntityIDs.assign(count, 0);
    }
    for (int32_t& id : EntityIDs) serializer->SerializeInt32(id, "EntityID", 0);
    serializer->EndOfCollection();
}

void CMultipleSlotBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CMultipleSlotBehavior;
    const std::pair<uint32_t, void (C::*)(Tw::CEvent&)> events[] = {
        {kEventOccupy, &C::HandleOccupy},
        {kEventLeave, &C::HandleLeave},
        {kQueryHasPlaces, &C::HandleHasPlaces},
        {kEventIgnored, &C::HandleIgnored},
    };
    for (const auto& [id, handler] : events) entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, handler));
}

const CMultipleSlotBehaviorProps* CMultipleSlotBehavior::GetSlotProps() const {
    return dynamic_cast<const CMultipleSlotBehaviorProps*>(GetProps());
}

// Only grows, never shrinks. With 2 loaded places and 4 in the props, two free ones are added;
// with 4 loaded and 2 in the props, all 4 stay, so settlers at the last two can still leave.
void CMultipleSlotBehavior::GrowTo(size_t places) {
    if (OldPositions.size() < places) OldPositions.resize(places);
    if (EntityIDs.size() < places) EntityIDs.resize(places, 0);
}

void CMultipleSlotBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    const CMultipleSlotBehaviorProps* own = GetSlotProps();
    const size_t places = own != nullptr ? own->Slots.size() : 0;
    OldPositions.assign(places, SSlotRecord());
    EntityIDs.assign(places, 0);
}

// Unlike InitFromProperties this must not reset the arrays, since they already hold the loaded
// settlers and their return positions.
void CMultipleSlotBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    if (const CMultipleSlotBehaviorProps* own = GetSlotProps()) GrowTo(own->Slots.size());
}

// Takes the first free place: with EntityIDs {5, 0, 7} the settler gets index 1. Returns false
// without changing anything when the host, the props, a free place or the settler is lacking.
bool CMultipleSlotBehavior::Occupy(uint32_t settlerId) {
    CEntity* host = GetEntity();
    const CMultipleSlotBehaviorProps* props = GetSlotProps();
    if (host == nullptr || props == nullptr) return false;
    // A place the props no longer describe is never handed out.
    const size_t places = std::min(EntityIDs.size(), props->Slots.size());
    size_t place = 0;
    while (place < places && EntityIDs[place] != 0) ++place;
    if (place == places) return false;
    CEntity* settler = GetEntityIfValid(settlerId);
    if (settler == nullptr) return false;
    // The old position and orientation must be recorded before the settler is moved below, or
    // Leave would have nothing to restore.
    OldPositions[place].Position = settler->Position;
    OldPositions[place].Orientation = settler->Orientation;
    EntityIDs[place] = static_cast<int32_t>(settlerId);
    const SSlotRecord& seat = props->Slots[place];
    // Seat positions are relative to the host, so the offset is turned by the host's orientation
    // before its position is added.
    settler->SetPosition(seat.Position.GetRotated(host->Orientation) + host->Position);
    settler->SetOrientation(CEntity::WrapOrientation(seat.Orientation + host->Orientation));
    // The link is given kEventLeave, the event for which AttachToEntity registers HandleLeave.
    host->AttachEntity(ATTACHMENT_SLOT_PROVIDER_SETTLER, settlerId, 0, static_cast<int32_t>(kEventLeave));
    return true;
}

void CMultipleSlotBehavior::Leave(uint32_t settlerId) {
    CEntity* host = GetEntity();
    const auto found = std::find(EntityIDs.begin(), EntityIDs.end(), static_cast<int32_t>(settlerId));
    // Id 0 has to be refused here because it marks free places, so the search would match one of
    // them.
    if (host == nullptr || settlerId == 0 || found == EntityIDs.end()) return;
    const auto place = static_cast<size_t>(found - EntityIDs.begin());
    CEntity* settler = GetEntityIfValid(settlerId);
    // A dead or vanished settler is not moved back, but its place is still freed below.
    if (settler != nullptr && settler->Health > 0) {
        settler->SetPosition(OldPositions[place].Position);
        settler->SetOrientation(OldPositions[place].Orientation);
    }
    host->DetachEntity(ATTACHMENT_SLOT_PROVIDER_SETTLER, settlerId, false);
    OldPositions[place] = SSlotRecord();
    EntityIDs[place] = 0;
}

void CMultipleSlotBehavior::HandleOccupy(Tw::CEvent& event) {
    if (auto* request = dynamic_cast<CEventEntityGetBool*>(&event)) {
        // The sign is tested before the cast, as a negative id would turn into a large unsigned
        // one.
        request->Result = request->EntityID > 0 && Occupy(static_cast<uint32_t>(request->EntityID));
    }
}

void CMultipleSlotBehavior::HandleLeave(Tw::CEvent& event) {
    const auto* leave = dynamic_cast<const CEvent1Entity*>(&event);
    if (leave != nullptr && leave->EntityID > 0) Leave(static_cast<uint32_t>(leave->EntityID));
}

void CMultipleSlotBehavior::HandleHasPlaces(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
}

void CMultipleSlotBehavior::HandleIgnored(Tw::CEvent& /*event*/) {}

}  // namespace EGL
