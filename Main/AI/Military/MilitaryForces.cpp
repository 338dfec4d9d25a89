/*
 * Keeps a computer player's armies in step with its units: new units get records, destroyed ones
 * count as losses, and a converted cart or engine hands its army on to its successor. Which army a
 * unit belongs to is held by the unit manager, while flags and losses sit in the army array, so
 * moving units and changing an army's flags are separate steps. Attack plans wait first in, first
 * out. Code that may end goals or convert entities goes by unit ID, since records can vanish on
 * the way.
 */
#include "AI/Military/MilitaryForces.h"

#include "AI/Goals/AIHost.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/UnitKinds.h"
#include "EGameLogic/Attachments/Attachable.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Serialization/Serializer.h"

namespace EAI {

CMilitaryForces::CMilitaryForces(int32_t player) : m_Player(player) {
    for (int32_t army = 0; army < kFirstFreeArmy; ++army) {
        m_Armies[army].ResetArmy();
        // The flags are set after the reset, so these armies end up in use and not reserved
        // whatever ResetArmy leaves behind.
        m_Armies[army].Flags = (m_Armies[army].Flags & ~CArmyData::kFlagReserved) | CArmyData::kFlagInUse |
                               CArmyData::kFlagTouched;
    }
}

void CMilitaryForces::RegisterUnit(int32_t id, uint32_t kind, bool queue) {
    if (queue) {
        m_Spawned.push_back(id);
        return;
    }
    // AddUnit does nothing for an ID that already has a record, so registering twice keeps the
    // unit's goal. A new record starts in army 0, and only stationary kinds are moved on.
    m_Units.AddUnit(id);
    if ((kind & kStationaryKinds) != 0) m_Units.SetArmy(id, kArmyStationary);
}

void CMilitaryForces::RegisterSpawnedUnits() {
    // The queue is taken out before the walk, so an ID queued meanwhile waits for the next call
    // and cannot disturb the loop.
    std::vector<int32_t> spawned = std::move(m_Spawned);
    // A moved-from vector is valid but its content is unspecified; clearing makes it surely empty.
    m_Spawned.clear();
    for (int32_t id : spawned) {
        if (id > 0 && LiveEntity(static_cast<uint32_t>(id)) != nullptr) {
            // Registered without queueing, even if the soldiers are still unknown: the unit gets
            // its record now, and GetUnitType classifies it again later.
            RegisterUnit(id, ClassifyUnit(static_cast<uint32_t>(id), kAllMilitaryKindsAndUnknownLeaders), false);
        }
    }
}

void CMilitaryForces::OnUnitDestroyed(int32_t id) {
    CMilitaryUnitInfo* unit = m_Units.GetUnit(id);
    if (unit == nullptr) return;
    // Kind and army are read first because RemoveUnit destroys the record. A kind already known
    // comes from the record and needs no living entity.
    const uint32_t kind = unit->GetUnitType();
    CArmyData* army = GetArmyData(unit->GetArmyID());
    if ((kind & kAllMilitaryKinds) != 0 && army != nullptr && (army->Flags & CArmyData::kFlagInUse) != 0) {
        army->Losses += GetUnitWeight(kind);
    }
    m_Units.RemoveUnit(id);
}

int32_t CMilitaryForces::GetFreeArmyIndex() {
    for (int32_t army = kFirstFreeArmy; army < kArmyCount; ++army) {
        // Either flag alone keeps an army from being handed out. The in-use flag is not set here;
        // that is left to MarkArmy, directly or through PushAttackPlan.
        if ((m_Armies[army].Flags & (CArmyData::kFlagReserved | CArmyData::kFlagInUse)) == 0) {
            m_Armies[army].ResetArmy();
            return army;
        }
    }
    return -1;
}

bool CMilitaryForces::MarkArmy(int32_t army, bool inUse) {
    CArmyData* data = GetArmyData(army);
    if (data == nullptr) return false;
    // Both flags go before in-use is set again, so marking an army either way also ends its
    // reservation.
    data->Flags &= ~(CArmyData::kFlagReserved | CArmyData::kFlagInUse);
    data->Flags |= CArmyData::kFlagTouched | (inUse ? CArmyData::kFlagInUse : 0u);
    // Called after the flags have changed, and at each call with inUse false, even if the army was
    // not in use before. The army's units are not moved here.
    if (!inUse) CallScriptIfDefined(kArmyDisbandedCallback, m_Player, army);
    return true;
}

bool CMilitaryForces::DisbandArmy(int32_t army) {
    if (army < kFirstFreeArmy || army >= kArmyCount) return false;
    // Only the reservation ends here; the in-use flag and the notice to the script belong to
    // MarkArmy.
    m_Armies[army].Flags &= ~CArmyData::kFlagReserved;
    CMilitaryUnitManager::CUnitList units;
    // The full mask makes the manager skip the kind test, so units whose kind is still 0 are sent
    // back too.
    m_Units.GetUnitsOfArmy(units, army, 0xFFFFFFFFu, true, false);
    std::vector<int32_t> ids;
    for (CMilitaryUnitInfo* unit : units) ids.push_back(unit->GetUnitID());
    // Ending a goal may touch the records: go by ID.
    for (int32_t id : ids) {
        if (CMilitaryUnitInfo* unit = m_Units.GetUnit(id)) {
            unit->DropGoal();
            // Goes by ID again instead of through the pointer: if ending the goal removed the
            // record, SetArmy finds nothing and does nothing.
            m_Units.SetArmy(id, kArmyUnassigned);
        }
    }
    return true;
}

bool CMilitaryForces::DisbandUnusedArmy(int32_t army) {
    const CArmyData* data = GetArmyData(army);
    if (data == nullptr || (data->Flags & CArmyData::kFlagInUse) != 0) return false;
    DisbandArmy(army);
    return true;
}

int32_t CMilitaryForces::CountFreeUnits(uint32_t kind, int32_t reserve) {
    CMilitaryUnitManager::CUnitList units;
    m_Units.GetUnitsOfArmy(units, kArmyUnassigned, kind, false, false);
    // Appends to the units of army 0. The kind must be narrower than 0xFFFFFFFF, a mask for which
    // the manager starts the list afresh even when appending.
    m_Units.GetUnitsOfArmy(units, kArmyDefend, kind, false, true);
    // With 5 units in army 0, 2 in the defend army and a reserve of 3 the answer is 4. It turns
    // negative when the reserve exceeds the units, so callers must not take it for a size.
    return static_cast<int32_t>(units.size()) - reserve;
}

CArmyData* CMilitaryForces::GetArmyData(int32_t army) { return IsArmyIndex(army) ? &m_Armies[army] : nullptr; }

float CMilitaryForces::GetArmyStrength(int32_t army) {
    float strength = 0.0f;
    // An army without a list yields an empty one, so an unknown army number gives strength 0.
    for (CMilitaryUnitInfo* unit : m_Units.GetArmyList(army)) strength += unit->GetStrength();
    return strength;
}

namespace {

int32_t RecordedArmy(const CMilitaryUnitManager& units, int32_t id) {
    const CMilitaryUnitInfo* record = units.GetUnit(id);
    return record != nullptr ? record->GetArmyID() : kArmyUnassigned;
}

// Gives a converted unit its predecessor's army. An ID of 0, the sign of a failed conversion,
// passes through without a record, so callers can return this result directly.
uint32_t PlaceUnitInArmy(CMilitaryUnitManager& units, uint32_t unit, int32_t army) {
    if (unit == 0) return 0;
    // The logic's creation notice registers the new unit; a record is made
    // here when that has not happened.
    const int32_t id = static_cast<int32_t>(unit);
    units.AddUnit(id);
    units.SetArmy(id, army);
    return unit;
}

}  // namespace

uint32_t CMilitaryForces::TransformCartToEngine(int32_t cart) {
    return EAI::TransformCartToEngine(m_Units, m_Player, cart);
}

uint32_t TransformCartToEngine(CMilitaryUnitManager& units, int32_t player, int32_t cart) {
    EGL::CEntity* entity = cart > 0 ? LiveEntity(static_cast<uint32_t>(cart)) : nullptr;
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    if (entity == nullptr || logic == nullptr) return 0;
    // Read before the conversion, since the cart's record may be gone once the logic has replaced
    // the cart.
    const int32_t army = RecordedArmy(units, cart);
    const uint32_t engineType = GetEngineTypeOfCart(entity->EntityType);
    const uint32_t engine =
        engineType != 0 ? logic->ConvertEntityType(static_cast<uint32_t>(cart), player, engineType, false) : 0;
    return PlaceUnitInArmy(units, engine, army);
}

uint32_t CMilitaryForces::ReturnEngineToCart(int32_t engine) { return EAI::ReturnEngineToCart(m_Units, m_Player, engine); }

uint32_t ReturnEngineToCart(CMilitaryUnitManager& units, int32_t player, int32_t engine) {
    EGL::CEntity* entity = engine > 0 ? LiveEntity(static_cast<uint32_t>(engine)) : nullptr;
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    if (entity == nullptr || logic == nullptr) return 0;
    const int32_t army = RecordedArmy(units, engine);
    // The crew's leader gives up whatever it was told to do with the engine.
    const auto* fight = entity->GetBehavior<EGL::CStationaryFightBehavior>();
    if (fight != nullptr && fight->HasEnoughWarMachineCrew()) {
        const uint32_t leader = EGL::CAttachablePart::GetAttachedEntityOfType(
            entity->ObserverEntities, EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE);
        // A leader without a record in this manager is left alone, as there is no goal here to
        // end.
        if (CMilitaryUnitInfo* crew = leader != 0 ? units.GetUnit(static_cast<int32_t>(leader)) : nullptr) {
            crew->DropGoal();
        }
    }
    // Tested after the crew's goal has been dropped, so the leader stays without a goal even when
    // a busy engine is turned down here.
    if (IsBusyUnit(static_cast<uint32_t>(engine))) return 0;
    const uint32_t cartType = GetCartTypeOfEngine(entity->EntityType);
    // The logic's own readiness test asks for a full crew; an engine without
    // one is packed too (that is what becomes of engines nobody mans).
    const uint32_t cart =
        cartType != 0 ? logic->ConvertToSiegeType(static_cast<uint32_t>(engine), player, cartType, true) : 0;
    return PlaceUnitInArmy(units, cart, army);
}

bool CMilitaryForces::PushAttackPlan(const SAttackPlan& plan, bool markArmy) {
    // Refused before anything is queued, so each plan in the queue names an army that has a
    // record.
    if (!IsArmyIndex(plan.ArmyID)) return false;
    m_AttackPlans.push_back(plan);
    if (markArmy) MarkArmy(plan.ArmyID, true);
    return true;
}

bool CMilitaryForces::PopAttackPlan(SAttackPlan& out) {
    if (m_AttackPlans.empty()) return false;
    out = m_AttackPlans.front();
    m_AttackPlans.pop_front();
    return true;
}

// Returns a pointer into the deque. Pushing at the back or popping other plans from the front
// leaves it valid, which a vector would not promise.
SAttackPlan* CMilitaryForces::FindAttackPlan(int32_t army) {
    for (SAttackPlan& plan : m_AttackPlans) {
        if (plan.ArmyID == army) return &plan;
    }
    return nullptr;
}

// Reading and writing run through the same calls, so the order of these parts is the saved format
// and must stay the same for both.
void CMilitaryForces::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const uint32_t managerVersion = serializer->BeginOfBlock("MilitaryUnitManager", 1, 1, 1);
    m_Units.Serialize(serializer, managerVersion);
    serializer->EndOfBlock();
    SerializeSpawnedQueue(serializer);
    SerializeAttackPlans(serializer);
    SerializeArmies(serializer);
}

void CMilitaryForces::SerializeSpawnedQueue(Tw::ISerializer* serializer) {
    const uint32_t count = serializer->BeginOfCollection("SpawnedMilitaryQueue", static_cast<uint32_t>(m_Spawned.size()), 1);
    if (serializer->IsReading()) {
        m_Spawned.clear();
        for (uint32_t i = 0; i < count; ++i) {
            int32_t id = 0;
            serializer->SerializeInt32(id, "Entry", 0);
            m_Spawned.push_back(id);
        }
    } else {
        for (int32_t& id : m_Spawned) serializer->SerializeInt32(id, "Entry", 0);
    }
    serializer->EndOfCollection();
}

void CMilitaryForces::SerializeAttackPlans(Tw::ISerializer* serializer) {
    const uint32_t count = serializer->BeginOfCollection("AttackPlanStack", static_cast<uint32_t>(m_AttackPlans.size()), 1);
    if (serializer->IsReading()) {
        m_AttackPlans.clear();
        for (uint32_t i = 0; i < count; ++i) {
            SAttackPlan plan;
            const uint32_t version = serializer->BeginOfBlock("AttackPlan", 1, SAttackPlan::kSerializationVersion, 0);
            // Read in full even if the plan is dropped below, so that the next one starts at its
            // own block.
            plan.Serialize(serializer, version);
            serializer->EndOfBlock();
            // A plan for an army no record has cannot run: dropped.
            if (IsArmyIndex(plan.ArmyID)) m_AttackPlans.push_back(std::move(plan));
        }
    } else {
        for (SAttackPlan& plan : m_AttackPlans) {
            serializer->BeginOfBlock("AttackPlan", 1, SAttackPlan::kSerializationVersion, 0);
            plan.Serialize(serializer, SAttackPlan::kSerializationVersion);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

void CMilitaryForces::SerializeArmies(Tw::ISerializer* serializer) {
    const uint32_t count = serializer->BeginOfCollection("ArmyDataArray", kArmyCount, 1);
    // When reading, the stored count rules: with 20 records armies 20 to 31 stay as they were, and
    // with 40 the last 8 are still consumed, so the collection ends where it should.
    const uint32_t stored = serializer->IsReading() ? count : static_cast<uint32_t>(kArmyCount);
    // Records beyond the 32 armies are read into a spare one and dropped.
    CArmyData spare;
    for (uint32_t i = 0; i < stored; ++i) {
        CArmyData& army = i < static_cast<uint32_t>(kArmyCount) ? m_Armies[i] : spare;
        const uint32_t version = serializer->BeginOfBlock("ArmyData", 1, 1, 0);
        army.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

}  // namespace EAI
