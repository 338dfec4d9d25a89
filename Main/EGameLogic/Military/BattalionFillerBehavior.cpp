/*
 * Refills battalions that stand near the entity owning the behavior. ExecuteTurn starts a search
 * once the interval has passed; Search drops the links of the previous search, then attaches the
 * entity to the player's own leaders in range that lack soldiers. Making a soldier is a separate
 * step, started by the fill event: its handler asks CanFill, and Fill then creates one soldier,
 * hands it to the leader and pays. LinkedLeaders carries the links from one search to the next,
 * and LastSearchTurn sets when the next one is due.
 */
#include "EGameLogic/Military/BattalionFillerBehavior.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/GameLogic/CommandHelpers.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializationFlags.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CBattalionFillerBehaviorProps, CBattalionFillerBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CBattalionFillerBehavior, CBattalionFillerBehavior::kClassId);

namespace {

constexpr const char* kFillerInitCaller = "void EGL::CBattalionFillerBehavior::InitFromProperties";
// Upper bound of RingCount, whatever range the props give.
constexpr int32_t kFillerMaxRings = 64;

int32_t FillerCurrentTurn() {
    const ILogicForEntities* logic = GetEntityServices().Logic;
    return logic != nullptr ? static_cast<int32_t>(logic->GetCurrentTurn()) : 0;
}

}  // namespace

// --- props ----------------------------------------------------------------------------------------

void CBattalionFillerBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CBattalionFillerBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, RefillingRange), "RefillingRange",
                                Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
    // The unit types are a list of nested blocks, so they are handled by hand after the table.
    // When writing, the size passed in is the count; when reading, the returned count sizes the
    // vector, and the loop below then serves both directions.
    const uint32_t count = serializer->BeginOfCollection("UnitTypes", static_cast<uint32_t>(UnitTypes.size()),
                                                         Tw::SerializationFlagOptional);
    if (serializer->IsReading()) {
        // Tested before the vector is resized, so a bad count in the data cannot cause a huge
        // allocation.
        if (count > kMaxUnitTypes) Tw::ThrowFormattedError("%u unit types, at most %u are allowed", count, kMaxUnitTypes);
        UnitTypes.assign(count, SUnitType());
    }
    Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    for (SUnitType& unit : UnitTypes) {
        serializer->BeginOfBlock("UnitType", 1, 1, 0);
        serializer->SerializeID(unit.EntityType, types, "EntityType", 0);
        const uint32_t version = serializer->BeginOfBlock("Cost", 1, 1, Tw::SerializationFlagOptional);
        unit.Cost.Serialize(serializer, version);
        serializer->EndOfBlock();
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

// Returns a pointer into UnitTypes, valid only while that vector is unchanged. If a type is listed
// twice, the first entry counts.
const CBattalionFillerBehaviorProps::SUnitType* CBattalionFillerBehaviorProps::Find(uint32_t type) const {
    if (type == 0) return nullptr;
    const auto it = std::find_if(UnitTypes.begin(), UnitTypes.end(),
                                 [type](const SUnitType& unit) { return unit.EntityType == type; });
    return it != UnitTypes.end() ? &*it : nullptr;
}

// --- the behavior -----------------------------------------------------------------------------------

void CBattalionFillerBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using F = CBattalionFillerBehavior;
        Tw::InitMemberDescBaseClass<F, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, LastSearchTurn), "LastSearchTurn", 0);
    });
    table.Serialize(serializer, this);
}

void CBattalionFillerBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    if (CEntity* entity = GetEntityIfValid(entityId)) {
        entity->AddEventHandler(kEventFillLeader,
                                NewHandler<Tw::CEvent>(this, &CBattalionFillerBehavior::HandleEventFill));
    }
}

void CBattalionFillerBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    // Fillers made in the same turn search in different turns.
    LastSearchTurn = FillerCurrentTurn() + static_cast<int32_t>(GetLogicRandom16(kFillerInitCaller).Random(10));
}

// Null when there are no props or they are of another class; callers have to test for it.
const CBattalionFillerBehaviorProps* CBattalionFillerBehavior::GetFillerProps() const {
    return dynamic_cast<const CBattalionFillerBehaviorProps*>(m_Props);
}

// Gives the same turn that ExecuteTurn tests for, held at INT32_MAX where the sum would overflow.
int32_t CBattalionFillerBehavior::GetIdleUntil(int32_t /*turn*/) const {
    return LastSearchTurn > INT32_MAX - kSearchInterval ? INT32_MAX : LastSearchTurn + kSearchInterval;
}

// Turns a range into whole squares of 100 units, at least 1 and at most kFillerMaxRings. Doubling,
// adding a half and halving again rounds to the nearest square: 240 gives 5.3, then 5, then 2
// rings; 260 gives 5.7, then 6, then 3.
int32_t CBattalionFillerBehavior::RingCount(float range) {
    const double squares = static_cast<double>(range) * 0.01;
    // Rounded to the nearest, ties to even (the default rounding mode).
    const double rounded = std::nearbyint(2.0 * squares + 0.5);
    // Written as a negation so that NaN also ends here, along with negative values.
    if (!(rounded >= 0.0)) return 1;
    // The cap at 1.0e9 keeps the conversion to an integer defined for enormous or infinite ranges.
    const int64_t rings = static_cast<int64_t>(std::min(rounded, 1.0e9)) >> 1;
    return static_cast<int32_t>(std::clamp<int64_t>(rings, 1, kFillerMaxRings));
}

// Takes the type from one attached soldier. A leader without a living soldier gives 0, and such a
// battalion is not refilled: IsFull then says true, NeedsSoldiers false, and Fill makes nothing.
uint32_t CBattalionFillerBehavior::GetSoldierType(CEntity& leader) {
    const uint32_t last = leader.GetAttachedEntityOfType(ATTACHMENT_LEADER_SOLDIER);
    const CEntity* soldier = last != 0 ? GetEntityIfValid(last) : nullptr;
    return soldier != nullptr ? soldier->EntityType : 0u;
}

bool CBattalionFillerBehavior::IsFull(CEntity& leader) {
    if (GetSoldierType(leader) == 0) return true;
    // The leader itself answers how many soldiers it has room for. With 10 slots, 9 attached
    // soldiers leave room and 10 do not.
    CEventAttachmentTypeGetInteger capacity(CMilitaryLeader::kQuerySlotCount, ATTACHMENT_LEADER_SOLDIER);
    leader.HandleEvent(capacity);
    return static_cast<int64_t>(leader.ObservedEntities.Count(ATTACHMENT_LEADER_SOLDIER)) >= capacity.Result;
}

bool CBattalionFillerBehavior::NeedsSoldiers(CEntity& leader) const {
    const CBattalionFillerBehaviorProps* props = GetFillerProps();
    const CEntity* building = GetEntity();
    if (props == nullptr || building == nullptr) return false;
    const uint32_t type = GetSoldierType(leader);
    if (type == 0) return false;
    const float range = props->RefillingRange;
    // Strictly inside the range.
    const C2DVector apart = leader.Position - building->Position;
    // Compares squares, which saves the root. With a range of 500, a leader 300 and 400 away gives
    // 250000 < 250000 and is out.
    if (!(apart.X * apart.X + apart.Y * apart.Y < range * range)) return false;
    return props->Find(type) != nullptr && !IsFull(leader);
}

// Adds to NeedsSoldiers what depends on the player: room under the soldier limit and the cost.
// Search asks only NeedsSoldiers, so a leader stays linked while its player cannot pay.
bool CBattalionFillerBehavior::CanFill(CEntity& leader) const {
    if (!NeedsSoldiers(leader)) return false;
    const CEntity* building = GetEntity();
    const CGameLogic* logic = CGameLogic::Get();
    const CEntityManager* manager = GetEntityManager();
    if (building == nullptr || logic == nullptr || manager == nullptr) return false;
    const auto* castle = dynamic_cast<const CCastle*>(GetEntityIfValid(manager->GetHeadquartersID(building->PlayerID)));
    // The added 1 is the soldier about to be made: at a limit of 200, a count of 199 passes and
    // 200 is refused. The 64-bit sum cannot overflow.
    if (castle == nullptr || static_cast<int64_t>(castle->GetSoldierCount()) + 1 > castle->GetSoldierLimit()) {
        return false;
    }
    // Neither the props nor the entry needs a null test here, since NeedsSoldiers has already
    // found both.
    const CBattalionFillerBehaviorProps::SUnitType* unit = GetFillerProps()->Find(GetSoldierType(leader));
    return CanAffordCosts(*logic, unit->Cost, building->PlayerID, building->GetID());
}

// Makes one soldier and returns its ID, or 0 if none was made. It tests neither range, limit nor
// cost, so the caller must ask CanFill first.
uint32_t CBattalionFillerBehavior::Fill(CEntity& leader) {
    const uint32_t type = GetSoldierType(leader);
    CEntity* entity = GetEntity();
    const CBattalionFillerBehaviorProps* props = GetFillerProps();
    if (type == 0 || entity == nullptr || props == nullptr) return 0;
    CBuilding* building = CEntity::CastEntityToBuilding(entity);
    // A building lets the soldier appear at a free leave position; for another kind of entity it
    // appears at the entity's own position.
    const C2DVector at = building != nullptr ? building->GetFreeLeavePosition() : entity->Position;
    CEntityCreator creator;
    creator.EntityType = type;
    creator.Position = at;
    creator.PlayerID = entity->PlayerID;
    creator.Scale = 1.0f;
    const uint32_t id = BuildingSupport::CreateEntity(creator);
    CEntity* soldier = id != 0 ? GetEntityIfValid(id) : nullptr;
    if (soldier == nullptr) return 0;
    CEventAddSoldier add(CMilitaryLeader::kEventAddSoldier, static_cast<int32_t>(id), 3);
    leader.HandleEvent(add);
    // Paid only for a soldier made; the entry is looked up again, the
    // props stay as they are.
    if (const CBattalionFillerBehaviorProps::SUnitType* unit = props->Find(type)) {
        if (const CGameLogic* logic = CGameLogic::Get()) PayCosts(*logic, unit->Cost, entity->PlayerID, entity->GetID());
    }
    return id;
}

void CBattalionFillerBehavior::ExecuteTurn(int32_t turn) {
    // Summed in 64 bits, so a late LastSearchTurn cannot wrap around and make a search due at
    // once.
    if (static_cast<int64_t>(turn) < static_cast<int64_t>(LastSearchTurn) + kSearchInterval) return;
    Search(turn);
}

void CBattalionFillerBehavior::Search(int32_t turn) {
    // Set before the early return below, so a search that finds no entity or props also waits a
    // full interval for the next try.
    LastSearchTurn = turn;
    CEntity* entity = GetEntity();
    const CBattalionFillerBehaviorProps* props = GetFillerProps();
    if (entity == nullptr || props == nullptr) return;
    const uint32_t self = entity->GetID();
    // All old links go first, so leaders that moved away or became full lose theirs. They are kept
    // as IDs because a leader may have been destroyed since.
    for (const uint32_t id : LinkedLeaders) {
        if (CEntity* leader = GetEntityIfValid(id)) leader->DetachEntity(ATTACHMENT_REFILLER_LEADER, self, false);
    }
    LinkedLeaders.clear();
    const int32_t rings = RingCount(props->RefillingRange);
    const int32_t cx = BuildingSupport::SquareOf(entity->Position.X);
    const int32_t cy = BuildingSupport::SquareOf(entity->Position.Y);
    // Nearest ring first; within a ring by ID.
    std::vector<std::pair<int32_t, uint32_t>> found;
    // Only this logic's leaders are visited, not every entity of the world;
    // by index, since a query below may make a leader.  A leader removed from
    // the world stays listed until it is destroyed, out of the table.
    CEntityManager* manager = GetEntityManager();
    for (size_t i = 0; manager != nullptr && i < manager->GetLeaders().size(); ++i) {
        CMilitaryLeader* leader = manager->GetLeaders()[i];
        if (leader->PlayerID != entity->PlayerID || GetEntityIfValid(leader->GetID()) != leader) continue;
        // The ring is the larger of the two distances in squares: 3 across and 1 down is ring 3.
        const int32_t ring = std::max(std::abs(BuildingSupport::SquareOf(leader->Position.X) - cx),
                                      std::abs(BuildingSupport::SquareOf(leader->Position.Y) - cy));
        // The cheap tests come before NeedsSoldiers, which may send the leader an event. A leader
        // has to pass both the ring test and the exact distance test in there.
        if (ring > rings || leader->IsRemoved() || leader->GetID() == self || !NeedsSoldiers(*leader)) continue;
        found.emplace_back(ring, leader->GetID());
    }
    std::sort(found.begin(), found.end());
    // Attaching waits until the walk over the leader list is done. Each leader is looked up again
    // by ID, and one that is gone by then is skipped.
    for (const auto& [ring, id] : found) {
        CEntity* leader = GetEntityIfValid(id);
        if (leader == nullptr) continue;
        leader->AttachEntity(ATTACHMENT_REFILLER_LEADER, self, 0, 0);
        LinkedLeaders.push_back(id);
    }
}

// One event adds at most one soldier. The conditions are tested afresh here, because the leader
// may have moved or filled up since the search that linked it.
void CBattalionFillerBehavior::HandleEventFill(Tw::CEvent& event) {
    auto* request = dynamic_cast<CEvent1Entity*>(&event);
    CEntity* leader = request != nullptr ? GetEntityIfValid(static_cast<uint32_t>(request->EntityID)) : nullptr;
    if (leader != nullptr && CanFill(*leader)) Fill(*leader);
}

}  // namespace EGL
