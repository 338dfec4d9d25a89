#pragma once
// EAI::CMilitaryForces: the military part of a computer player's General:
// the unit records, the 32 army records, the queue of freshly spawned
// leaders whose soldier type is not known yet, and the queue of attack
// plans.  The General owns one by value and stores it after its base class.
//
// Armies 0 to 3 are reset and in use from the start; GetFreeArmyIndex and
// DisbandArmy hand out and take back the armies 4 to 31 only.  Army numbers
// outside 0 to 31 are refused everywhere.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "AI/Military/ArmyData.h"
#include "AI/Military/AttackPlan.h"
#include "AI/Military/MilitaryUnitManager.h"

namespace Tw {
class ISerializer;
}

namespace EAI {

class CMilitaryForces {
public:
    // The script callback told when an army is marked as no longer in use.
    static constexpr const char* kArmyDisbandedCallback = "GameCallback_AIOnArmyDisbanded";

    explicit CMilitaryForces(int32_t player = 0);

    CMilitaryUnitManager& GetUnitManager() { return m_Units; }
    int32_t GetPlayerID() const { return m_Player; }
    void SetPlayerID(int32_t player) { m_Player = player; }

    // With queue set (a leader whose soldier type is not known yet) the ID
    // waits in the spawned-unit queue; otherwise the unit gets a record, and
    // a ballista or trap joins army 1.
    void RegisterUnit(int32_t id, uint32_t kind, bool queue);
    // The queued units that still exist are registered, first to last.
    void RegisterSpawnedUnits();
    const std::vector<int32_t>& GetSpawnedQueue() const { return m_Spawned; }

    // A destroyed unit: a military unit's army (in use) adds the unit's
    // kind weight to its losses; the record goes (its goal ended first).
    void OnUnitDestroyed(int32_t id);

    // The first army 4 to 31 neither reserved nor in use, reset; -1 when
    // there is none.
    int32_t GetFreeArmyIndex();
    // Clears the reserved flag, sets in-use as given and the touched flag;
    // an army no longer in use is reported to the script.  False for an
    // army outside 0 to 31.
    bool MarkArmy(int32_t army, bool inUse);
    // Armies 4 to 31: clears the reserved flag and sends every unit of the
    // army (hidden ones too) back to army 0 without a goal.  False for any
    // other army.
    bool DisbandArmy(int32_t army);
    // Disbands an army 0 to 31 that is not in use; false otherwise.
    bool DisbandUnusedArmy(int32_t army);
    // Visible units of the kind in army 0 and in the defend army, less the
    // reserve the caller keeps back for the kind.
    int32_t CountFreeUnits(uint32_t kind, int32_t reserve);
    // The army record, null outside 0 to 31.
    CArmyData* GetArmyData(int32_t army);
    // The strengths of all the army's units, hidden ones included.
    float GetArmyStrength(int32_t army);

    // The logic assembles the cart into the engine of its cart type for this
    // player; the engine joins the cart's army and is answered.  0 when the
    // cart does not exist or the logic makes no engine.
    uint32_t TransformCartToEngine(int32_t cart);
    // The way back: the logic packs the engine into the cart of its engine
    // type for this player; the cart joins the engine's army and is
    // answered.  A crewed engine's crew leader loses its unit goal first.
    // 0 when the engine does not exist, is busy, has no cart type or the
    // logic makes no cart.
    uint32_t ReturnEngineToCart(int32_t engine);

    // Appends a copy; with markArmy its army is marked in use.  A plan for
    // an army outside 0 to 31 is refused (false).
    bool PushAttackPlan(const SAttackPlan& plan, bool markArmy);
    // The oldest plan, taken off the queue; false when it is empty.
    bool PopAttackPlan(SAttackPlan& out);
    size_t GetAttackPlanCount() const { return m_AttackPlans.size(); }
    // The first queued plan of the army, or null.  The pointer holds until
    // that plan leaves the queue.
    SAttackPlan* FindAttackPlan(int32_t army);

    // The General's members after its base class: "MilitaryUnitManager",
    // "SpawnedMilitaryQueue", "AttackPlanStack", "ArmyDataArray".
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

private:
    void SerializeSpawnedQueue(Tw::ISerializer* serializer);
    void SerializeAttackPlans(Tw::ISerializer* serializer);
    void SerializeArmies(Tw::ISerializer* serializer);

    int32_t m_Player;
    CMilitaryUnitManager m_Units;
    std::vector<int32_t> m_Spawned;
    std::deque<SAttackPlan> m_AttackPlans;
    std::array<CArmyData, kArmyCount> m_Armies;
};

// The logic assembles the player's cart into the engine of its cart type;
// the engine gets a record in the cart's army.  0 when the cart does not
// exist or the logic makes no engine.
uint32_t TransformCartToEngine(CMilitaryUnitManager& units, int32_t player, int32_t cart);
// The player's engine packed into the cart of its engine type; the cart
// gets a record in the engine's army.  0 when the engine does not exist, is
// busy, has no cart type or the logic makes no cart.
uint32_t ReturnEngineToCart(CMilitaryUnitManager& units, int32_t player, int32_t engine);

}  // namespace EAI
