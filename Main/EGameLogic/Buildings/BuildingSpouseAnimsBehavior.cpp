/*
 * Lets a spouse working in a building take a floor, play her animation there and give the floor up
 * again. Her event reaches HandleEventSetSpouseAnim, which updates Vacant, the list with one entry
 * per floor holding a spouse ID or 0 for free, then starts her animation and records the request
 * in SlotArgs. The handlers exist only after AttachToEntity, and events are ignored until
 * InitFromProperties or InitAfterLoad has supplied the matching props.
 */
#include "EGameLogic/Buildings/BuildingSpouseAnimsBehavior.h"

#include <algorithm>
#include <type_traits>

#include "EGameLogic/Animation/BehaviorAnimationEx.h"
#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Buildings/StoredList.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/AnimProps.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CBuildingSpouseAnimsProps, EGL::CBuildingSpouseAnimsProps::kClassId);
TW_REGISTER_CLASS(EGL::CBuildingSpouseAnimsBehavior, EGL::CBuildingSpouseAnimsBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kSpouseAnimsOptional = Tw::SerializationFlagOptional;
constexpr const char* kFloorCaller =
    "void __thiscall EGL::CBuildingSpouseAnimsBehavior::HandleEventSetSpouseAnim(class EGL::CEventSpouseAnim &)";

}  // namespace

// ---- props -------------------------------------------------------------

void CBuildingSpouseAnimsProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CBuildingSpouseAnimsProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, BuildingAnimSet), CAnimationSets::kAnimSetsKey,
                                   "BuildingAnimSet", kSpouseAnimsOptional);
    });
    table.Serialize(serializer, this);
    // The position in this array is the floor number, so the order must stay. If kFloors grew
    // without new names here, the extra entries would be null pointers.
    const char* const names[kFloors] = {"NodesUpgrade0", "NodesUpgrade1", "NodesUpgrade2"};
    for (uint32_t floor = 0; floor < kFloors; ++floor) {
        BuildingSupport::SerializeStoredList(serializer, Nodes[floor], names[floor], kMaxNodes, kSpouseAnimsOptional,
                                             [&](uint32_t& node) { serializer->SerializeUInt32(node, "Node", 0); });
    }
}

void CBuildingSpouseAnimsProps::CollectSpouseAnimNodes(std::vector<uint32_t>& nodes) const {
    // Overwrites the caller's list with floor 0 and then appends only nodes not yet present, in
    // floor order. Floors {3, 5}, {5, 7} and {3, 9} give {3, 5, 7, 9}.
    nodes = Nodes[0];
    for (uint32_t floor = 1; floor < kFloors; ++floor) {
        for (const uint32_t node : Nodes[floor]) {
            if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
        }
    }
}

// ---- behavior --------------------------------------------------------------

void SBuildingSpouseAnimArgs::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    serializer->SerializeUInt32(Animation, "BuildingAnimation", kSpouseAnimsOptional);
    serializer->SerializeInt32(NodeID, "NodeId", kSpouseAnimsOptional);
    // Some stored names differ from the members, as here with PlaceIndex and \"FloorIndex\". The
    // strings belong to the data format, so renaming a member must not change them.
    serializer->SerializeInt32(PlaceIndex, "FloorIndex", kSpouseAnimsOptional);
    serializer->SerializeUInt32(SpouseID, "SpouseId", kSpouseAnimsOptional);
    serializer->SerializeInt32(StartTurn, "StartTurn", kSpouseAnimsOptional);
    serializer->SerializeInt32(Duration, "BuildingAnimDuration", kSpouseAnimsOptional);
}

void CSlotBuildingSpouseAnims::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The arguments are the slot's only base and it adds no data: they start
    // where the slot starts.
    static_assert(std::is_standard_layout_v<CSlotBuildingSpouseAnims>);
    static_assert(sizeof(CSlotBuildingSpouseAnims) == sizeof(SBuildingSpouseAnimArgs));
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<SBuildingSpouseAnimArgs>(b.Next(), 0, "BuildingSpouseAnimArgs",
                                                                kSpouseAnimsOptional);
    });
    // Offset 0 in the table counts from this pointer, so the object is passed as its argument
    // base.
    table.Serialize(serializer, static_cast<SBuildingSpouseAnimArgs*>(this));
}

void CBuildingSpouseAnimsBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CBuildingSpouseAnimsBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CSlotBuildingSpouseAnims>(b.Next(), TW_MEMBER_OFFSET(B, SlotArgs), "SlotArgs",
                                                                 kSpouseAnimsOptional);
    });
    table.Serialize(serializer, this);
    BuildingSupport::SerializeStoredList(serializer, Vacant, "Vacant", kMaxFloors, kSpouseAnimsOptional,
                                         [&](uint32_t& id) { serializer->SerializeUInt32(id, "SpouseID", 0); });
    // A shorter list is padded with 0, meaning free floors, after reading; when writing, the list
    // is left as it is.
    if (serializer->IsReading() && Vacant.size() < CBuildingSpouseAnimsProps::kFloors) {
        Vacant.resize(CBuildingSpouseAnimsProps::kFloors, 0u);
    }
}

void CBuildingSpouseAnimsBehavior::AttachToEntity(uint32_t entityId) {
    // The ID is kept even if no entity is found; in that case neither handlers nor slot are
    // registered.
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    entity->AddEventHandler(kEventSpouseAnim,
                            NewHandler<Tw::CEvent>(this, &CBuildingSpouseAnimsBehavior::HandleEventSpouseAnim));
    entity->AddEventHandler(kEventResetSlot,
                            NewHandler<Tw::CEvent>(this, &CBuildingSpouseAnimsBehavior::HandleEventResetSlot));
    entity->SetTypeSlotValue(static_cast<CBuildingSpouseAnimsSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

void CBuildingSpouseAnimsBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    // The cast gives null for props of another type. Events are then ignored and
    // GetBuildingAnimation returns 0.
    m_AnimsProps = dynamic_cast<const CBuildingSpouseAnimsProps*>(props);
}

void CBuildingSpouseAnimsBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    // Repeated here because Serialize does not store the props pointer, so a loaded behavior must
    // get it again.
    m_AnimsProps = dynamic_cast<const CBuildingSpouseAnimsProps*>(props);
}

uint32_t CBuildingSpouseAnimsBehavior::GetFloorCount() const {
    const auto* upgradable = dynamic_cast<const CUpgradableBuilding*>(GetEntity());
    if (upgradable == nullptr) return 1;
    // Level 0 means one floor and level 1 means two. The clamp keeps the result between 1 and
    // kMaxFloors, even for a negative level. A missing entity or one that is not upgradable has
    // already returned 1.
    const int32_t level = std::clamp<int32_t>(upgradable->GetUpgradeLevel(), 0, static_cast<int32_t>(kMaxFloors) - 1);
    return static_cast<uint32_t>(level) + 1;
}

uint32_t CBuildingSpouseAnimsBehavior::GetBuildingAnimation(uint32_t category) const {
    CEntity* entity = GetEntity();
    const auto* sets = dynamic_cast<const CAnimationSets*>(GetLogicPointers().AnimationSets);
    // Each lookup passes null on to the next, so a missing table, props, set or category all end
    // in the single check below and return 0, no animation.
    const SAnimSet* set = sets != nullptr && m_AnimsProps != nullptr ? sets->GetAnimSet(m_AnimsProps->BuildingAnimSet)
                                                                      : nullptr;
    const CAnimCategory* entry = set != nullptr ? CAnimationSets::FindCategory(*set, category) : nullptr;
    if (entity == nullptr || entry == nullptr) return 0;
    return ChooseCategoryAnimation("CBuildingSpouseAnimBehavior::HandleEventSetSpouseAnim", *entry, *entity);
}

void CBuildingSpouseAnimsBehavior::HandleEventSpouseAnim(Tw::CEvent& event) {
    if (auto* request = dynamic_cast<CEventSpouseAnim*>(&event)) HandleEventSetSpouseAnim(*request);
}

// Clears only the recorded request. Vacant is untouched, so spouses keep their floors.
void CBuildingSpouseAnimsBehavior::HandleEventResetSlot(Tw::CEvent& /*event*/) { SlotArgs = {}; }

void CBuildingSpouseAnimsBehavior::HandleEventSetSpouseAnim(CEventSpouseAnim& event) {
    if (m_AnimsProps == nullptr) return;
    const uint32_t floors = GetFloorCount();
    // The list only grows. An upgrade from one floor to three adds two free entries, while
    // existing occupants keep their index.
    if (Vacant.size() < floors) Vacant.resize(floors, 0u);

    const uint32_t animation = event.BuildingAnimCategory != 0 ? GetBuildingAnimation(event.BuildingAnimCategory) : 0;
    const CAnimsProps* anims = GetLogicPointers().AnimsProps;
    const int32_t duration = anims != nullptr && animation != 0 ? anims->GetDuration(animation) : 0;

    const uint32_t spouse = static_cast<uint32_t>(event.SenderEntityID);
    int32_t floor = -1;
    // Searches the whole list, not just the current floor count, so a spouse is found wherever she
    // was entered.
    for (uint32_t i = 0; i < Vacant.size(); ++i) {
        if (Vacant[i] == spouse) {
            floor = static_cast<int32_t>(i);
            break;
        }
    }
    // A node of 0 from a spouse with a floor frees it, and a node from one without a floor asks
    // for one. In the two remaining cases Vacant does not change: she keeps her floor, or has none
    // and floor stays -1.
    if (floor >= 0 && event.BuildingNodeID == 0) {
        Vacant[static_cast<uint32_t>(floor)] = 0;
    } else if (floor < 0 && event.BuildingNodeID != 0) {
        // One number is drawn per request for a floor, even with a single floor, where the
        // remainder is 0 anyway.
        const uint32_t drawn = GetLogicRandom16(kFloorCaller).Step() % floors;
        const std::vector<uint32_t>& nodes = m_AnimsProps->GetNodes(drawn);
        bool refused = std::find(nodes.begin(), nodes.end(), event.BuildingNodeID) == nodes.end();
        if (!refused) {
            // Starts at the drawn floor and wraps around, visiting each floor once at most. With
            // three floors, 2 drawn and Vacant {0, 41, 57}, floor 2 is taken and floor 0 is chosen
            // next.
            for (uint32_t step = 0; step < floors && floor < 0; ++step) {
                const uint32_t candidate = (drawn + step) % floors;
                if (Vacant[candidate] == 0) floor = static_cast<int32_t>(candidate);
            }
            refused = floor < 0;
        }
        if (refused) {
            // The spouse gives up what she was doing and falls back to her
            // default list.
            if (CEntity* wife = GetEntityIfValid(spouse)) {
                // The stack is emptied before the idle list is set, so no older list remains to
                // return to. Without an idle list she is only left with the cleared stack.
                wife->ClearTaskListStack();
                const auto* props = dynamic_cast<const CSettlerProps*>(wife->GetTypeProps());
                if (props != nullptr && props->IdleTaskList != 0) wife->SetTaskList(props->IdleTaskList, false, true);
            }
            // Leaves before any floor is claimed, so SlotArgs still describes the previous
            // accepted request.
            return;
        }
        Vacant[static_cast<uint32_t>(floor)] = spouse;
    }
    // Reached when she arrives, stays or leaves, so the event that frees a floor can also set her
    // next animation.
    if (CEntity* wife = GetEntityIfValid(spouse)) {
        CTaskArgsAnimation play(TASK_SET_ANIM, event.SpouseAnim, false, 0, event.LoopSpouseAnim);
        wife->HandleTask(play);
    }
    // There is one record for the whole building: each accepted event overwrites it, whichever
    // spouse sent it. PlaceIndex is -1 if she had no floor, and after leaving it still names the
    // floor just freed.
    SlotArgs.Animation = animation;
    SlotArgs.NodeID = static_cast<int32_t>(event.BuildingNodeID);
    SlotArgs.PlaceIndex = floor;
    SlotArgs.SpouseID = spouse;
    SlotArgs.StartTurn = GetLogicTurn();
    SlotArgs.Duration = duration;
}

}  // namespace EGL
