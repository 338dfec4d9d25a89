/*
 * Handles an army's siege equipment in goals: turning carts into engines, finding crews for the
 * engines, and packing engines back into carts. The ready goal is a batch that runs the cart goal
 * and then the crew goal; the cart goal is itself a batch with one unit goal per cart. The crew
 * goal hands orders to battalions and then polls the engines until they are crewed or its time
 * runs out. The units are selected by army and kind mask and collected as IDs before anything is
 * done to them.
 */
#include "AI/Goals/SiegeGoals.h"

#include <memory>
#include <vector>

#include "AI/Goals/ArmyGoalBase.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/MilitaryForces.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "AI/Military/MilitaryUnitManager.h"
#include "AI/Military/UnitKinds.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Reflection/MemberTableHelpers.inl"
#include "TwLib/Serialization/Serializer.h"

// ReadGoalObject creates goals by class ID through the class factory, so a saved goal of these
// classes can be loaded only if it is registered.
TW_REGISTER_CLASS(EAI::CGoalArmyReadySiegeEngines, EAI::CGoalArmyReadySiegeEngines::kClassId);
TW_REGISTER_CLASS(EAI::CGoalArmyTransformSiegeCarts, EAI::CGoalArmyTransformSiegeCarts::kClassId);
TW_REGISTER_CLASS(EAI::CGoalArmyManSiegeWeapons, EAI::CGoalArmyManSiegeWeapons::kClassId);
TW_REGISTER_CLASS(EAI::CGoalArmyDisassambleSiegeEngine, EAI::CGoalArmyDisassambleSiegeEngine::kClassId);

namespace EAI {

namespace {

// The IDs of the army's visible units of the kinds, in the army's order.
// Taken before acting: packing an engine may end its record.
std::vector<int32_t> VisibleUnitIds(int32_t owner, uint32_t army, uint32_t kinds) {
    std::vector<int32_t> ids;
    for (CMilitaryUnitInfo* unit : GetArmyUnits(owner, army, kinds, false)) ids.push_back(unit->GetUnitID());
    return ids;
}

EGL::CStationaryFightBehavior* EngineFightBehavior(int32_t engine) {
    // The sign is tested before the cast, as a negative ID would turn into a large unsigned one.
    EGL::CEntity* entity = engine > 0 ? LiveEntity(static_cast<uint32_t>(engine)) : nullptr;
    return entity != nullptr ? entity->GetBehavior<EGL::CStationaryFightBehavior>() : nullptr;
}

// An engine without a fight behavior has no crew.
bool HasCrew(int32_t engine) {
    const EGL::CStationaryFightBehavior* fight = EngineFightBehavior(engine);
    return fight != nullptr && fight->HasEnoughWarMachineCrew();
}

// The engine packed into its cart, and the cart given up to army 0.
void PackAndGiveUp(CMilitaryUnitManager& units, int32_t owner, int32_t engine) {
    const uint32_t cart = ReturnEngineToCart(units, owner, engine);
    // A cart ID of 0 means there is no cart to move to another army.
    if (cart != 0) units.SetArmy(static_cast<int32_t>(cart), kArmyUnassigned);
}

// The engine and cart kinds of one kind of siege engine.
struct SSiegePair {
    uint32_t Engine;
    uint32_t Cart;
};
constexpr SSiegePair kSiegePairs[] = {
    {UNIT_KIND_CATAPULT, UNIT_KIND_CATAPULT_CART},
    {UNIT_KIND_SIEGE_TOWER, UNIT_KIND_SIEGE_TOWER_CART},
    {UNIT_KIND_BATTERING_RAM, UNIT_KIND_BATTERING_RAM_CART},
};

// The engine or cart kind (as chosen) of every pair of which the mask has
// either kind.
uint32_t SiegeKindsOf(uint32_t typeMask, uint32_t SSiegePair::*side) {
    uint32_t kinds = 0;
    for (const SSiegePair& pair : kSiegePairs) {
        // Either kind of a pair selects it: a mask of UNIT_KIND_CATAPULT and
        // UNIT_KIND_SIEGE_TOWER_CART, asked for the Cart side, gives the catapult cart and siege
        // tower cart kinds.
        if (typeMask & (pair.Engine | pair.Cart)) kinds |= pair.*side;
    }
    return kinds;
}

}  // namespace

// --- the siege batches
// -------------------------------------------------------------------

int32_t CGoalArmySiegeBatch::DoSubGoalFinished(int32_t status) {
    // The plain batch would fail here and drop its pending goals. Reporting a failure as completed
    // starts the next one instead, so one lost cart does not stop the others.
    return CGoalBatch::DoSubGoalFinished(status == GOAL_STATUS_FAILED ? GOAL_STATUS_COMPLETED : status);
}

void CGoalArmySiegeBatch::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalArmySiegeBatch;
        Tw::InitMemberDescBaseClass<G, CGoalBatch>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, ArmyID), "ArmyID", 1);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, TypeMask), "TypeMask", 1);
    });
    table.Serialize(serializer, this);
}

// --- ready
// --------------------------------------------------------------------------------

uint32_t CGoalArmyReadySiegeEngines::CartKindsOf(uint32_t typeMask) { return SiegeKindsOf(typeMask, &SSiegePair::Cart); }

uint32_t CGoalArmyReadySiegeEngines::EngineKindsOf(uint32_t typeMask) {
    return SiegeKindsOf(typeMask, &SSiegePair::Engine);
}

int32_t CGoalArmyReadySiegeEngines::DoActivate() {
    SetGoalFlags(GOAL_FLAG_PROCESS_WITH_SUBGOAL, false);
    // The order matters: the crew goal collects the army's engines when it is activated, which
    // happens only after the cart goal has ended, so engines made from carts are among them.
    AddGoal(std::make_unique<CGoalArmyTransformSiegeCarts>(OwnerID, ArmyID, CartKindsOf(TypeMask)));
    AddGoal(std::make_unique<CGoalArmyManSiegeWeapons>(OwnerID, ArmyID, EngineKindsOf(TypeMask)));
    return CGoalBatch::DoActivate();
}

// --- transform carts
// ----------------------------------------------------------------------

int32_t CGoalArmyTransformSiegeCarts::DoActivate() {
    SetGoalFlags(GOAL_FLAG_PROCESS_WITH_SUBGOAL, false);
    // The carts are listed once, at activation. Without any the batch stays empty and completes in
    // its first update.
    for (int32_t cart : VisibleUnitIds(OwnerID, ArmyID, TypeMask)) {
        AddGoal(std::make_unique<CGoalUnitTransformSiegeEngineCart>(OwnerID, static_cast<uint32_t>(cart)));
    }
    return CGoalBatch::DoActivate();
}

// --- man siege weapons
// --------------------------------------------------------------------

int32_t CGoalArmyManSiegeWeapons::DoActivate() {
    // 0 marks that the wait has not started; the first DoProcess puts its turn here.
    GoalStartTime = 0;
    CMilitaryUnitManager* units = FindArmyUnitManager(OwnerID);
    const std::vector<int32_t> engines = VisibleUnitIds(OwnerID, ArmyID, SiegeEngineMask);
    // Ending in the activation is enough: the parent sees the status at its next update.
    if (units == nullptr || engines.empty()) return GOAL_STATUS_COMPLETED;
    // The candidates are taken once: the crew goal hides its battalion, yet
    // every engine chooses among the same battalions.
    std::vector<int32_t> candidates = VisibleUnitIds(OwnerID, ArmyID, UNIT_KIND_RANGED);
    // Melee battalions go behind the ranged ones and the crew is taken from the back, so a ranged
    // battalion is used only when the army has no visible melee one.
    for (int32_t melee : VisibleUnitIds(OwnerID, ArmyID, UNIT_KIND_MELEE)) candidates.push_back(melee);
    for (auto engine = engines.rbegin(); engine != engines.rend(); ++engine) {
        if (HasCrew(*engine)) continue;
        CMilitaryUnitInfo* crew = !candidates.empty() ? units->GetUnit(candidates.back()) : nullptr;
        if (crew == nullptr) {
            // With no battalion to man it, the engine is packed at once rather than waiting for
            // the timeout.
            PackAndGiveUp(*units, OwnerID, *engine);
            continue;
        }
        if (EGL::CStationaryFightBehavior* fight = EngineFightBehavior(*engine)) fight->SetCrewRequested(true);
        // The order goes to the battalion's own record, not into a sub-goal of this goal. No end
        // of it is reported here, which is why DoProcess looks at the engines themselves.
        crew->SetGoal(std::make_unique<CGoalUnitOperateCatapult>(OwnerID, static_cast<uint32_t>(crew->GetUnitID()),
                                                                 static_cast<uint32_t>(*engine)));
    }
    return GOAL_STATUS_ACTIVE;
}

int32_t CGoalArmyManSiegeWeapons::DoProcess(int32_t turn) {
    if (GoalStartTime == 0) {
        GoalStartTime = static_cast<uint32_t>(turn);
        return GOAL_STATUS_ACTIVE;
    }
    // The sum is made in 64 bits so that it cannot wrap. A wait begun in turn 100 is still running
    // in turn 100 + kTimeOut and is over one turn later.
    const bool timedOut = static_cast<int64_t>(GoalStartTime) + kTimeOut < static_cast<int64_t>(turn);
    CMilitaryUnitManager* units = FindArmyUnitManager(OwnerID);
    const std::vector<int32_t> engines = VisibleUnitIds(OwnerID, ArmyID, SiegeEngineMask);
    // Counted down for each crewed engine. If the army has no visible engines left, it starts at 0
    // and the goal completes.
    size_t uncrewed = engines.size();
    for (int32_t engine : engines) {
        if (LiveEntity(static_cast<uint32_t>(engine)) == nullptr) continue;
        if (HasCrew(engine)) {
            --uncrewed;
        } else if (timedOut && units != nullptr) {
            // The list of IDs was taken before the loop, so packing an engine here does not
            // disturb the iteration.
            PackAndGiveUp(*units, OwnerID, engine);
        }
    }
    // After the timeout the goal completes even if engines were left without a crew; it does not
    // fail.
    return timedOut || uncrewed == 0 ? GOAL_STATUS_COMPLETED : GOAL_STATUS_ACTIVE;
}

void CGoalArmyManSiegeWeapons::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalArmyManSiegeWeapons;
        Tw::InitMemberDescBaseClass<G, CGoal>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, ArmyID), "ArmyID", 1);
        // Saved so that a loaded game continues the wait from its original start instead of
        // beginning it anew.
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, GoalStartTime), "GoalStartTime", 1);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, SiegeEngineMask), "SiegeEngineMask", 1);
    });
    table.Serialize(serializer, this);
}

// --- disassemble
// --------------------------------------------------------------------------

int32_t CGoalArmyDisassambleSiegeEngine::DoProcess(int32_t /*turn*/) {
    // All engines are packed in a single turn and the goal completes whatever came of it, also
    // without a unit manager. Unlike PackAndGiveUp, this does not assign the carts to army 0.
    if (CMilitaryUnitManager* units = FindArmyUnitManager(OwnerID)) {
        for (int32_t engine : VisibleUnitIds(OwnerID, ArmyID, kArmyDeployedSiegeKinds)) {
            // An ID in the list may no longer have a live entity, so each is checked just before
            // it is packed.
            if (LiveEntity(static_cast<uint32_t>(engine)) != nullptr) ReturnEngineToCart(*units, OwnerID, engine);
        }
    }
    return GOAL_STATUS_COMPLETED;
}

void CGoalArmyDisassambleSiegeEngine::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalArmyDisassambleSiegeEngine;
        Tw::InitMemberDescBaseClass<G, CGoal>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, ArmyID), "ArmyID", 1);
    });
    table.Serialize(serializer, this);
}

}  // namespace EAI
