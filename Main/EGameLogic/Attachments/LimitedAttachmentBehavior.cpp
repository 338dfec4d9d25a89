/*
 * Limits how many entities may observe this one under each attachment type. The map holds only the
 * limit and the open flag; the current number is counted from the entity's observer list on each
 * request, so there is no counter to keep in step. Requests arrive as events registered in
 * AttachToEntity: attaching checks for room first, while lowering a limit or closing a type runs
 * ReleaseSurplus. The handlers make and dissolve links through the other entity, because it is the
 * observer.
 */
#include "EGameLogic/Attachments/LimitedAttachmentBehavior.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "EGameLogic/Attachments/LimitedAttachmentBehaviorProps.h"
#include "EGameLogic/Buildings/StoredList.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/EventsWithoutIdentifier.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CLimitedAttachmentBehavior, EGL::CLimitedAttachmentBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kAttachmentTypesKey = 0xFAEF7D2Du;

}  // namespace

void CLimitedAttachmentBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CLimitedAttachmentBehavior, CBehavior>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);

    Tw::CIDManager* types = Tw::GetIDManagerByKey(kAttachmentTypesKey);
    // The map goes through a list of pairs because a map's keys are const and could not be read
    // into in place. When reading, the list starts empty.
    std::vector<std::pair<uint32_t, SAttachmentInfo>> elements;
    if (!serializer->IsReading()) {
        for (const auto& [type, info] : m_AttachmentMap) elements.emplace_back(static_cast<uint32_t>(type), info);
    }
    BuildingSupport::SerializeStoredList(
        serializer, elements, "AttachmentMap", kMaxStoredTypes, Tw::SerializationFlagOptional,
        [&](std::pair<uint32_t, SAttachmentInfo>& element) {
            // The same calls serve reading and writing, so their order and nesting are the stored
            // layout. A change here changes what existing data must look like.
            serializer->BeginOfBlock("AttachmentElement", 1, 1, 0);
            serializer->SerializeID(element.first, types, "AttachmentType", 0);
            serializer->BeginOfBlock("AttachmentInfo", 1, 1, 0);
            serializer->SerializeInt32(element.second.Limit, "Limit", 0);
            serializer->SerializeBool(element.second.IsActive, "IsActive", 0);
            serializer->EndOfBlock();
            serializer->EndOfBlock();
        });
    if (serializer->IsReading()) {
        // Clearing first keeps types entered from the properties from surviving a load. If a type
        // occurs twice in the list, the later element wins.
        m_AttachmentMap.clear();
        for (const auto& [type, info] : elements) m_AttachmentMap[static_cast<int32_t>(type)] = info;
    }
}

void CLimitedAttachmentBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using B = CLimitedAttachmentBehavior;
    entity->AddEventHandler(kEventAttach, NewHandler<Tw::CEvent>(this, &B::HandleAttach));
    entity->AddEventHandler(kEventDetach, NewHandler<Tw::CEvent>(this, &B::HandleDetach));
    entity->AddEventHandler(kQueryHasRoom, NewHandler<Tw::CEvent>(this, &B::HandleHasRoom));
    entity->AddEventHandler(kQueryIsActive, NewHandler<Tw::CEvent>(this, &B::HandleIsActive));
    entity->AddEventHandler(kEventSetLimit, NewHandler<Tw::CEvent>(this, &B::HandleSetLimit));
    entity->AddEventHandler(kQueryLimit, NewHandler<Tw::CEvent>(this, &B::HandleGetLimit));
    entity->AddEventHandler(kQueryFreePlaces, NewHandler<Tw::CEvent>(this, &B::HandleFreePlaces));
    entity->AddEventHandler(kEventActivate, NewHandler<Tw::CEvent>(this, &B::HandleActivate));
    entity->AddEventHandler(kEventDeactivate, NewHandler<Tw::CEvent>(this, &B::HandleDeactivate));
    // The pointer is handed over as the slot base explicitly, since with two base classes its
    // address can differ from that of the behavior.
    entity->SetTypeSlotValue(static_cast<CLimitedAttachmentSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

// Turns the configured type names into the numeric types used as map keys. Properties of another
// class leave the map as it was, and a type listed twice keeps its last entry.
void CLimitedAttachmentBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    const auto* limited = dynamic_cast<const CLimitedAttachmentBehaviorProps*>(props);
    if (limited == nullptr) return;
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(kAttachmentTypesKey);
    for (const auto& attachment : limited->Attachments) {
        const int32_t type = types != nullptr ? static_cast<int32_t>(types->GetIDByName(attachment.Type.c_str())) : 0;
        m_AttachmentMap[type] = SAttachmentInfo{attachment.Limit, attachment.IsActive};
    }
}

int32_t CLimitedAttachmentBehavior::GetAllowed(int32_t type) const {
    const auto found = m_AttachmentMap.find(type);
    // An unknown type and a closed one are answered alike, so a caller cannot tell them apart from
    // the 0.
    if (found == m_AttachmentMap.end() || !found->second.IsActive) return 0;
    return found->second.Limit;
}

int32_t CLimitedAttachmentBehavior::GetCurrent(int32_t type) const {
    const CEntity* entity = GetEntity();
    if (entity == nullptr) return 0;
    for (const SAttachmentEntry& entry : entity->ObserverEntities.GetEntries()) {
        // Pairs are counted, not distinct entities: one that attached twice under the type counts
        // as two. HandleAttach prevents this, but a direct AttachEntity call does not.
        if (entry.AttachmentType == type) return static_cast<int32_t>(entry.Pairs.size());
    }
    return 0;
}

bool CLimitedAttachmentBehavior::HasRoom(int32_t type) const {
    const auto found = m_AttachmentMap.find(type);
    // The comparison is strict because it asks about one more attachment: with a limit of 3, two
    // observers leave room and three do not.
    return found != m_AttachmentMap.end() && found->second.IsActive && GetCurrent(type) < found->second.Limit;
}

void CLimitedAttachmentBehavior::FillSlotArgs(SSlotArgsLimitedAttachment& args) const {
    args = SSlotArgsLimitedAttachment{};
    if (m_AttachmentMap.empty()) return;
    const auto& [type, info] = *m_AttachmentMap.begin();
    args.Current = GetCurrent(type);
    // This is the limit as configured, not GetAllowed(), so a closed type still shows its limit.
    args.Limit = info.Limit;
}

// A refusal is not reported: the handler returns without writing to the event. A sender that must
// know can ask kQueryHasRoom beforehand.
void CLimitedAttachmentBehavior::HandleAttach(CEventEntityAttachment& event) {
    if (!HasRoom(event.AttachmentType)) return;
    CEntity* other = GetEntityIfValid(static_cast<uint32_t>(event.EntityID));
    // An entity that already observes this one under the type is turned away, so it cannot take a
    // second place.
    if (other == nullptr || other->ObservesEntity(event.AttachmentType, static_cast<uint32_t>(EntityID))) return;
    // The 0 is the event for this entity when the other one goes. The sender's SubjectGoneEvent is
    // what the other entity hears when this one goes.
    other->AttachEntity(event.AttachmentType, static_cast<uint32_t>(EntityID), 0, event.SubjectGoneEvent);
}

// The map is not consulted, so a link can be dissolved even under a closed or unlisted type.
// Nobody is notified.
void CLimitedAttachmentBehavior::HandleDetach(CEventEntityDetachment& event) {
    CEntity* other = GetEntityIfValid(static_cast<uint32_t>(event.EntityID));
    if (other == nullptr || !other->ObservesEntity(event.AttachmentType, static_cast<uint32_t>(EntityID))) return;
    other->DetachEntity(event.AttachmentType, static_cast<uint32_t>(EntityID), false);
}

void CLimitedAttachmentBehavior::HandleHasRoom(CEventAttachmentTypeGetBool& event) {
    event.Result = HasRoom(event.AttachmentType);
}

void CLimitedAttachmentBehavior::HandleIsActive(CEventAttachmentTypeGetBool& event) {
    // An unknown type is entered closed.
    event.Result = m_AttachmentMap[event.AttachmentType].IsActive;
}

void CLimitedAttachmentBehavior::HandleSetLimit(CEventAttachmentTypeInteger& event) {
    const auto found = m_AttachmentMap.find(event.AttachmentType);
    if (found == m_AttachmentMap.end()) return;
    found->second.Limit = event.Value;
    // After a raise there is no surplus and nothing happens. On a closed type the allowed number
    // stays 0, and the new limit counts once the type is opened.
    ReleaseSurplus(event.AttachmentType);
}

void CLimitedAttachmentBehavior::HandleGetLimit(CEventAttachmentTypeGetInteger& event) {
    const auto found = m_AttachmentMap.find(event.AttachmentType);
    // Unlike GetAllowed, this reports the limit whether or not the type is open.
    event.Result = found != m_AttachmentMap.end() ? found->second.Limit : 0;
}

void CLimitedAttachmentBehavior::HandleFreePlaces(CEventAttachmentTypeGetInteger& event) {
    if (m_AttachmentMap.find(event.AttachmentType) == m_AttachmentMap.end()) {
        event.Result = 0;
        return;
    }
    // The result can be negative, because entities may attach directly without passing
    // HandleAttach: a limit of 2 with three observers gives -1.
    event.Result = GetAllowed(event.AttachmentType) - GetCurrent(event.AttachmentType);
}

void CLimitedAttachmentBehavior::HandleActivate(CEventAttachmentType& event) {
    const auto found = m_AttachmentMap.find(event.Type);
    // The limit from before the closing applies again, but observers released at that time are not
    // brought back.
    if (found != m_AttachmentMap.end()) found->second.IsActive = true;
}

void CLimitedAttachmentBehavior::HandleDeactivate(CEventAttachmentType& event) {
    const auto found = m_AttachmentMap.find(event.Type);
    if (found == m_AttachmentMap.end()) return;
    // The flag must fall before ReleaseSurplus runs, since GetAllowed then yields 0 and every
    // observer of the type is released.
    found->second.IsActive = false;
    ReleaseSurplus(event.Type);
}

void CLimitedAttachmentBehavior::ReleaseSurplus(int32_t type) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    std::vector<int32_t> observers;
    // The IDs are copied out first because detaching alters the observer list while the loop runs.
    CAttachablePart::CollectAttachedIDs(entity->ObserverEntities, type, observers);
    // Limits are stored as given and may be negative. Without the clamp, -1 would become a huge
    // size_t and nothing would be released.
    const size_t allowed = static_cast<size_t>(std::max(GetAllowed(type), 0));
    // Works from the back of the list: with observers 11, 12, 13, 14 and two allowed, 14 goes
    // first, then 13.
    while (observers.size() > allowed) {
        const int32_t id = observers.back();
        observers.pop_back();
        CEntity* other = GetEntityIfValid(static_cast<uint32_t>(id));
        if (other != nullptr) {
            other->DetachEntity(type, static_cast<uint32_t>(EntityID), true);
        } else {
            // An observer that no longer exists cannot detach itself, so its entry is taken out
            // from this side.
            entity->RemoveObserverEntity(type, static_cast<uint32_t>(id));
        }
    }
}

}  // namespace EGL
