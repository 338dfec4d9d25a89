#pragma once
// EAI::CGoalDefend2: defends a computer player's city walls while hostile
// armies threaten them.  The goal reserves three armies: the ranged
// leaders of the mounted army man the threatened wall segments, the
// defending army stands in front of the most important threatened gate or
// segment, and the sally army hunts a threatening army through an ordinary
// attack plan.  It rethinks the situation every kRethinkInterval turns; in
// between it only updates the defending army's gather goal.  While it runs
// the player's fact "FDEF" is 1, which holds back the building goals.
//
// Threatened entities are ordered by ascending threat: the defending army
// goes to the least threatened gate (or segment), so that it meets the
// attackers before they reach the most threatened one.

#include <cstdint>
#include <map>
#include <vector>

#include "AI/Goals/Goal.h"
#include "AI/Goals/GoalSlot.h"
#include "AI/Military/MilitaryUnitManager.h"

namespace EAI {

class CFactListOfOminousArmies;
class CGoalArmyProcessAttackPlan;
struct SOminousArmy;

// An entity of the owner near the threat units with its threat.
struct SThreatenedEntity {
    int32_t EntityID = 0;
    float Threat = 0.0f;
};

class CGoalDefend2 : public CGoal {
public:
    static constexpr uint32_t kClassId = 0xDD729585;
    static constexpr int32_t kRethinkInterval = 50;
    // A threat unit farther away than this adds nothing to an entity's
    // threat; standing on it adds 1.
    static constexpr float kThreatRange = 5500.0f;
    // A mounted unit stays on a segment that is no longer threatened until
    // it has stood there this many turns.
    static constexpr uint32_t kReleaseMountDuration = 101;
    // How far in front of its gate or segment the defending army stands.
    static constexpr float kDefendDistance = 1800.0f;
    static constexpr int32_t kThreatLevelWallsThreatened = 10;
    static constexpr int32_t kSallyReinforcements = 100;
    // The sally plan's flags: battle kind 1 (hunt) in bits 7 to 10, the
    // army kept when the plan ends (0x20), and 0x40.
    static constexpr uint32_t kSallyFlagsCleared = 0x700;
    static constexpr uint32_t kSallyFlagsSet = 0xE0;

    explicit CGoalDefend2(int32_t owner = 0) : CGoal(owner) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The goal's members, then the collection "WallToUnitMap".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 2; }

    // "FDEF" becomes 1.
    int32_t DoActivate() override;
    // The gather goal runs every turn; the rest every kRethinkInterval turns.
    int32_t DoProcess(int32_t turn) override;
    // "FDEF" becomes 0, the gather goal ends and the three armies are
    // released.
    void DoTerminate() override;

    // One look at the threat: reserves the armies at the first call
    // (GOAL_STATUS_FAILED when fewer than three are free), then mans the
    // walls, places the defending army and manages the sally.
    // GOAL_STATUS_COMPLETED once no threat unit is left and no sally runs.
    int32_t Rethink(int32_t turn);

    // The owner's entities of the entity category whose threat from the
    // units is above 0, by ascending threat (equal threats in entity
    // order).
    std::vector<SThreatenedEntity> FindThreatenedEntities(const char* category,
                                                          const CMilitaryUnitManager::CUnitList& threatUnits) const;

    uint32_t GetLastRethinkTurn() const { return LastRethinkTurn; }
    int32_t GetMountedArmyID() const { return MountedArmyID; }
    int32_t GetDefendingArmyID() const { return DefendingArmyID; }
    int32_t GetSallyArmyID() const { return SallyArmyID; }
    int32_t GetLastDefendWallID() const { return LastDefendWallID; }
    int32_t GetSallyEnemyArmy() const { return SallyEnemyArmy; }
    CGoal* GetDefendGoal() const { return DefendGoal.GetGoal(); }
    const std::map<int32_t, int32_t>& GetWallToUnitMap() const { return WallToUnitMap; }

protected:
    uint32_t LastRethinkTurn = 0;
    int32_t MountedArmyID = -1;
    int32_t DefendingArmyID = -1;
    int32_t SallyArmyID = -1;
    int32_t LastDefendWallID = 0;
    // Kept in the stored form only; nothing reads it.
    int32_t SallyEnemyArmy = -1;
    CGoalSlot DefendGoal;
    // Wall segment to the unit mounted on it.
    std::map<int32_t, int32_t> WallToUnitMap;

private:
    void ReleaseWallMounts(CAIPlayer& player, const std::vector<SThreatenedEntity>& walls);
    void BalanceArmies(CAIPlayer& player, size_t wanted);
    void MountWalls(CAIPlayer& player, const std::vector<SThreatenedEntity>& walls);
    void PlaceDefendingArmy(CAIPlayer& player, const std::vector<SThreatenedEntity>& walls,
                            const std::vector<SThreatenedEntity>& gates);
    void ManageSally(CAIPlayer& player, CFactListOfOminousArmies* armies, const std::vector<SOminousArmy>& threatening);
    // The threatening army the sally goes for; false when there is none.
    bool ChooseSallyEnemy(CAIPlayer& player, CFactListOfOminousArmies& armies,
                          const std::vector<SOminousArmy>& threatening, SOminousArmy& chosen) const;
    // Brings the sally army up to the enemy's ranking; false when no sally
    // is to start.
    bool StrengthenSally(CAIPlayer& player, float ranking);
    // The sally army has an attack plan queued or running.
    bool IsSallyRunning(CAIPlayer& player) const;
    // The attack task's running attack-plan goal of the sally army, or null.
    CGoalArmyProcessAttackPlan* FindSallyAttack(CAIPlayer& player) const;
};

}  // namespace EAI
