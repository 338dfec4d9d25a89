/*
 * Keeps the mount places of a building: where they lie, which entity holds which one, whether the
 * door still stands and whether mounting is open. The properties hold the places sorted by
 * priority, and the behavior keeps a parallel list of entity ids, so one index means the same
 * place in both. InitFromProperties or InitAfterLoad has to run first, since without properties
 * the place count is 0 and no place can be taken. Afterwards callers take a place, ask for its
 * position and free it by index, while other code can reach the same state through the events
 * registered in AttachToEntity.
 */
#include "EGameLogic/Military/MountableBehavior.h"

#include <algorithm>

#include "EGameLogic/Core/AngleSerializer.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Players/StoredCount.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMountableBehaviorProps, EGL::CMountableBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CMountableBehavior, EGL::CMountableBehavior::kClassId);

namespace EGL {

namespace {

constexpr int32_t kMountableDoorPercentMax = 100;

}  // namespace

// Orientation is stored after the table's members because it goes through the angle serializer,
// not a plain float entry. Reading and writing share this one path, so their order stays the same.
void CMountableBehaviorProps::SSlot::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SSlot, Priority), "Priority", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(SSlot, RelativePos), "RelativePos", 0);
    });
    table.Serialize(serializer, this);
    serializer->SerializeFormatted(&Orientation, GetAngleSerializer(), "Orientation", 0);
}

void CMountableBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built once on the first call and reused for later objects, which works because it holds
    // member offsets and not addresses.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CMountableBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, DoorBreaksAtPercentHealth), "DoorBreaksAtPercentHealth",
                                0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, HeightOffset), "HeightOffset", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(P, RelativeMountDoorPos),
                                                  "RelativeMountDoorPos", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(P, RelativeMountLeavePos),
                                                  "RelativeMountLeavePos", 0);
    });
    table.Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    const uint32_t count = serializer->BeginOfCollection("Slots", static_cast<uint32_t>(Slots.size()), 0);
    if (reading) {
        // The stored count is checked before it drives the loop below.
        CheckStoredCount(serializer, count, "The mount places");
        Slots.clear();
        for (uint32_t i = 0; i < count; ++i) {
            SSlot slot;
            const uint32_t version = serializer->BeginOfBlock("Slot", 1, 1, 0);
            slot.Serialize(serializer, version);
            serializer->EndOfBlock();
            Slots.push_back(slot);
        }
    } else {
        for (SSlot& slot : Slots) {
            const uint32_t version = serializer->BeginOfBlock("Slot", 1, 1, 0);
            slot.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
    if (!reading) return;
    // Only loaded values are limited to 0 to 100. At 100 the door counts as broken even at full
    // health; at 0 it breaks once health falls below one percent.
    DoorBreaksAtPercentHealth = std::clamp(DoorBreaksAtPercentHealth, 0, kMountableDoorPercentMax);
    // Lower priority values come first, and TakeFreeSlot relies on this order. The sort is stable,
    // so places of equal priority keep their stored order: priorities 2, 1, 2 become 1, then the
    // first 2, then the second. Slot indices refer to this sorted list, so a changed order would
    // move stored users to other places.
    std::stable_sort(Slots.begin(), Slots.end(),
                     [](const SSlot& a, const SSlot& b) { return a.Priority < b.Priority; });
}

// --- the behavior -------------------------------------------------------------------------------

void CMountableBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using M = CMountableBehavior;
        Tw::InitMemberDescBaseClass<M, CBehavior>(b.Next(), nullptr, 0);
        // InitAfterLoad counts the users again, so the loaded number is replaced there.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(M, UsedSlotCount), "UsedSlotCount", 0);
    });
    table.Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("SlotUsers", static_cast<uint32_t>(SlotUsers.size()), 0);
    if (serializer->IsReading()) {
        CheckStoredCount(serializer, count, "The mount places' users");
        SlotUsers.clear();
        for (uint32_t i = 0; i < count; ++i) {
            int32_t id = 0;
            serializer->SerializeInt32(id, "ID", 0);
            SlotUsers.push_back(id);
        }
    } else {
        for (int32_t& id : SlotUsers) serializer->SerializeInt32(id, "ID", 0);
    }
    serializer->EndOfCollection();
}

// The id is kept even if the entity isn't found, but then no handlers are registered. The handlers
// are bound to this object.
void CMountableBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntityIfValid(entityId);
    if (entity == nullptr) return;
    using M = CMountableBehavior;
    entity->AddEventHandler(kQueryFreeToMount, NewHandler<Tw::CEvent>(this, &M::HandleQueryFreeToMount));
    entity->AddEventHandler(kQueryDoorBroken, NewHandler<Tw::CEvent>(this, &M::HandleQueryDoorBroken));
    entity->AddEventHandler(kQueryFreeSlotCount, NewHandler<Tw::CEvent>(this, &M::HandleQueryFreeSlotCount));
    entity->AddEventHandler(kEventMountedUnitLeft, NewHandler<Tw::CEvent>(this, &M::HandleEventMountedUnitLeft));
}

void CMountableBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    // Properties of another type give null here, which GetSlotCount turns into 0 places. This must
    // be set before the user list is sized.
    m_MountableProps = dynamic_cast<const CMountableBehaviorProps*>(props);
    SlotUsers.assign(static_cast<size_t>(GetSlotCount()), 0);
    UsedSlotCount = 0;
}

void CMountableBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    m_MountableProps = dynamic_cast<const CMountableBehaviorProps*>(props);
    // Fits the loaded users to the present number of places: surplus ids at the end are dropped
    // and new places start free with 0. Loaded ids 7, 0, 9 with two places become 7, 0, and the
    // count below becomes 1.
    SlotUsers.resize(static_cast<size_t>(GetSlotCount()), 0);
    UsedSlotCount = static_cast<int32_t>(std::count_if(SlotUsers.begin(), SlotUsers.end(),
                                                        [](int32_t id) { return id != 0; }));
}

int32_t CMountableBehavior::GetSlotCount() const {
    return m_MountableProps != nullptr ? static_cast<int32_t>(m_MountableProps->Slots.size()) : 0;
}

// Hands out the free place with the lowest index, thus the lowest priority value, and returns that
// index, or -1 when all are taken. UsedSlotCount must match the number of nonzero ids, as it alone
// decides the early exit.
int32_t CMountableBehavior::TakeFreeSlot(uint32_t entityId) {
    if (UsedSlotCount >= GetSlotCount()) return -1;
    for (size_t i = 0; i < SlotUsers.size(); ++i) {
        if (SlotUsers[i] != 0) continue;
        SlotUsers[i] = static_cast<int32_t>(entityId);
        ++UsedSlotCount;
        return static_cast<int32_t>(i);
    }
    return -1;
}

// Returns -1 for an unknown entity. An id of 0 would match the first free place, which FreeSlot
// then leaves alone.
int32_t CMountableBehavior::FindSlotOfEntity(uint32_t entityId) const {
    for (size_t i = 0; i < SlotUsers.size(); ++i) {
        if (SlotUsers[i] == static_cast<int32_t>(entityId)) return static_cast<int32_t>(i);
    }
    return -1;
}

void CMountableBehavior::FreeSlot(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(SlotUsers.size())) return;
    // A place that is already free must not lower the count a second time.
    if (SlotUsers[static_cast<size_t>(index)] == 0) return;
    SlotUsers[static_cast<size_t>(index)] = 0;
    UsedSlotCount = std::max(UsedSlotCount - 1, 0);
}

C2DVector CMountableBehavior::ToWorld(const C2DVector& relative) const {
    const CEntity* building = GetEntity();
    if (building == nullptr) return relative;
    // The offset is turned by the building's orientation before its position is added; the other
    // way round, the position itself would be rotated about the world origin.
    return relative.GetRotated(building->Orientation) + building->Position;
}

C2DVector CMountableBehavior::GetSlotPosition(int32_t index) const {
    // An index out of range, such as the -1 of a failed TakeFreeSlot, gives the default offset
    // instead of reading past the list.
    if (index < 0 || index >= GetSlotCount()) return ToWorld(C2DVector());
    return ToWorld(m_MountableProps->Slots[static_cast<size_t>(index)].RelativePos);
}

// Returned as stored in the properties; unlike the positions, it doesn't have the building's
// orientation added.
float CMountableBehavior::GetSlotOrientation(int32_t index) const {
    if (index < 0 || index >= GetSlotCount()) return 0.0f;
    return m_MountableProps->Slots[static_cast<size_t>(index)].Orientation;
}

int32_t CMountableBehavior::GetSlotPriority(int32_t index) const {
    if (index < 0 || index >= GetSlotCount()) return 0;
    return m_MountableProps->Slots[static_cast<size_t>(index)].Priority;
}

C2DVector CMountableBehavior::GetMountDoorPosition() const {
    return ToWorld(m_MountableProps != nullptr ? m_MountableProps->RelativeMountDoorPos : C2DVector());
}

C2DVector CMountableBehavior::GetMountLeavePosition() const {
    return ToWorld(m_MountableProps != nullptr ? m_MountableProps->RelativeMountLeavePos : C2DVector());
}

bool CMountableBehavior::IsDoorBroken() const {
    const CEntity* building = GetEntity();
    if (building == nullptr || m_MountableProps == nullptr) return false;
    const int32_t maximum = building->GetMaxHealth();
    // A building without health has no door to break.
    if (maximum <= 0) return false;
    // The 64-bit product can't overflow, and the division drops the fraction. With a limit of 20
    // and a maximum of 1000, health 209 gives 20 and the door is broken, while 210 gives 21 and it
    // holds.
    const int64_t percent = static_cast<int64_t>(building->Health) * 100 / maximum;
    return percent <= m_MountableProps->DoorBreaksAtPercentHealth;
}

// Looks only at the entities observing the building: one blocking attachment or one construction
// site closes it. Free places aren't considered here; they have their own query.
bool CMountableBehavior::IsFreeToMount() const {
    CEntity* building = GetEntity();
    if (building == nullptr) return false;
    return building->ObserverEntities.Count(ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING) == 0 &&
           building->ObserverEntities.Count(ATTACHMENT_CONSTRUCTION_SITE_BUILDING) == 0;
}

int32_t CMountableBehavior::GetFreeSlotCount() const { return GetSlotCount() - UsedSlotCount; }

void CMountableBehavior::HandleQueryFreeToMount(Tw::CEvent& event) {
    // An event of another type is left unanswered, so its result stays as the sender set it.
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = IsFreeToMount();
}

void CMountableBehavior::HandleQueryDoorBroken(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = IsDoorBroken();
}

void CMountableBehavior::HandleQueryFreeSlotCount(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = GetFreeSlotCount();
}

void CMountableBehavior::HandleEventMountedUnitLeft(Tw::CEvent& event) {
    if (const auto* left = dynamic_cast<CEvent1Entity*>(&event)) {
        // A unit without a place here gives -1, which FreeSlot ignores.
        FreeSlot(FindSlotOfEntity(static_cast<uint32_t>(left->EntityID)));
    }
}

}  // namespace EGL
