#pragma once
// EGL::CFlockingBehavior: moves wild animals as flocks.  A flock is no
// object of its own: every member is linked to one leader under
// ATTACHMENT_FLOCK_MEMBER_LEADER, and the leader is the member linked to
// nobody.  Each turn the behaviour looks for mates of its Mates types to
// join, and while its task list brackets flock movement it re-plans the
// animal's step once the animal has come near its last target: towards the
// flock's centre, along the nearest mate's own move, away from crowding,
// towards its point of interest (the spawner by default) and in a slowly
// changing cruising direction, turned and shortened so that it walks
// smoothly and stays on ground it can reach.  The speed factor it sets on
// the animal's movement lets followers catch up with the mate ahead.
// Animals with a flee distance look for enemies (anything not of their
// Mates types: people, soldiers and, for prey, predators); a flock shares
// one member's recent search, pushes away from the enemies found, starts
// the type's flight list while one is near, and a cornered animal dashes
// past the danger, ignoring fear until it is through.  An animal on ice
// makes for firm ground ahead or goes back to where it left it, one on
// repelling ground heads for the nearest square off it, and one on a square
// of no player sector walks to the nearest it can stand on (or vanishes
// when there is none in sight).  A step into a crowd is dropped, a point of
// interest round a long way is walked to straight, and the path search
// shuns the squares near known enemies.
// A predator (an animal of the carnivore access category with a stationary
// fight behaviour) near its den looks, within the attack range of its
// fight behaviour, for the nearest military unit on foot and attacks it:
// flocking goes off and the fight behaviour takes over until the attack's
// cool-down has passed.
//
// EGL::CFlockingBehaviorProps are its type properties.

#include <array>
#include <cstdint>
#include <vector>

#include "EGameLogic/Animals/HerdTerritory.h"
#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Search/AdaptiveSearchRange.h"

namespace EPath {
struct STile;
}

namespace Tw {
class CEvent;
}

namespace EGL {

class CAnimal;
class CAnimalMovementBehavior;
class CBehaviorAnimation;
class CEntity;
class CTaskArgs;

class CFlockingBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xA2285FB5u;
    // Bounds of the lists read from a file.
    static constexpr uint32_t kMaxMates = 64;
    static constexpr uint32_t kMaxMappings = 64;

    struct SMapping {
        uint32_t Category = 0;
        uint32_t Animation = 0;
        float RequiredSpeed = 0.0f;
        void Serialize(Tw::ISerializer* serializer, uint32_t version);
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    bool IsMate(uint32_t entityType) const;
    // The mapping for a speed: the one before the first that needs more
    // (the first when already the first does, the last when none does);
    // null without mappings.
    const SMapping* MappingForSpeed(float speed) const;

    uint32_t Limit = 0;
    float SeparationDistance = 100.0f;
    float MaxMoveDistance = 200.0f;
    float MoveDistanceTillFlockingUpdate = 100.0f;
    float CenterWeight = 1.0f;
    float TargetWeight = 1.0f;
    float EnemyWeight = 1.0f;
    float PointOfInterestWeight = 1.0f;
    float PerceptionRange = 500.0f;
    float PerceptionAngle = 360.0f;
    float UpdateFlockIntervalInSeconds = 3.0f;
    float ProcreationIntervalInSeconds = 0.0f;
    float FleeDistance = -1.0f;
    float CruisingDistance = -100.0f;
    float HuntSpeedModifier = 1.0f;
    float CatchUpSpeedModifier = 1.2f;
    float AttackCoolDownInSeconds = 10.0f;
    float TurnRadius = 1.0f;
    std::vector<uint32_t> Mates;
    std::vector<SMapping> SpeedToAnimationMap;  // by RequiredSpeed, ascending
    float CruisingIntervalInSeconds = 5.0f;
    int32_t CruisingIntervalTurns = 50;  // trunc(seconds x 10)

    // Worked out when read.
    float PerceptionRangeSquared = 250000.0f;
    float PerceptionAngleRadians = 6.2831853f;
    float SpeedChangePerTurn = 0.1f;

    // The values worked out from the read ones.
    void Prepare();
};

class CFlockingBehavior : public CBehavior, public IFlockMember {
public:
    static constexpr uint32_t kClassId = 0x12246915u;
    static constexpr uint32_t kInfluenceCount = 9;
    static constexpr uint32_t kMaxStoredEnemies = 256;
    // Events.
    static constexpr uint32_t kEventFlockLeaderGone = 0x200CB;
    static constexpr uint32_t kEventAttackCoolDown = 0x200F4;
    static constexpr uint32_t kEventSpawnerCount = 0x2011C;
    // The attack request (EGL::CEvent1Entity with the prey), the fight
    // behaviour's stop and take-over, and the spawner's hunt stop.
    static constexpr uint32_t kEventAttackRequest = 0x14005;
    static constexpr uint32_t kEventFightStop = 0x2008E;
    static constexpr uint32_t kEventFightTakeOver = 0x2008F;
    static constexpr uint32_t kEventSpawnerStopHunting = 0x200F5;
    static constexpr uint32_t kOrderStationaryFight = 0x30004;
    // A predator attacks military units; its prey search has this many
    // radius steps up to its attack range.
    static constexpr uint32_t kPreyCategory = 18;
    static constexpr float kPreySearchSteps = 20.0f;
    // The task state of a unit the fight behaviour controls.
    static constexpr int32_t kTaskStateFight = 9;
    // Flag bits.
    static constexpr uint32_t kFlagPointOfInterestSet = 0x1;
    static constexpr uint32_t kFlagUpdatesRunning = 0x2;
    static constexpr uint32_t kFlagEnabled = 0x4;
    static constexpr uint32_t kFlagHunting = 0x8;
    static constexpr uint32_t kFlagLongPath = 0x10;
    static constexpr uint32_t kFlagOnIce = 0x20;
    static constexpr uint32_t kFlagEnemyNear = 0x40;
    static constexpr uint32_t kFlagCoolDown = 0x80;
    static constexpr uint32_t kFlagCharge = 0x100;
    static constexpr uint32_t kFlagFleeSpeed = 0x200;
    static constexpr uint32_t kFlagRetreatDone = 0x400;
    static constexpr uint32_t kFlagSearchFromSmallest = 0x800;
    static constexpr uint32_t kFlagRestDone = 0x1000;
    static constexpr uint32_t kFlagNearDen = 0x2000;
    static constexpr uint32_t kFlagsInitial = kFlagEnabled | kFlagSearchFromSmallest;
    // The ground under a square, for the animal.
    enum EGround : int32_t {
        GroundOutside = 0,
        GroundIce = 1,          // frozen water, neither blocked nor bridged
        GroundOtherSector = 2,  // in a player sector other than the one expected
        GroundUnreachable = 3,  // in no player sector of the animal
        GroundNormal = 4,
    };
    // The point of interest counts as far when the walk to it is longer
    // than the perception range; looked at every so many turns.
    static constexpr int32_t kLongPathCheckInterval = 50;
    // Influence slots.
    enum EInfluence : uint32_t {
        InfluenceEnemy = 0,
        InfluenceSeparation = 1,
        InfluencePointOfInterest = 2,
        InfluenceIce = 3,
        InfluenceRepelling = 4,
        InfluenceCruising = 5,
        InfluenceCohesion = 6,
        InfluenceUnused = 7,
        InfluenceAlignment = 8,
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;
    // An animal at rest (standing, its speed factors settled, nothing left
    // to turn off) sleeps until its next search, cruising change, point of
    // interest update or cool-down end; its rest count-down is caught up.
    int32_t GetIdleUntil(int32_t turn) const override;
    void CatchUpIdleTurns(int32_t turns, int32_t lastTurn) override;

    // IFlockMember (the herd territories steer their members through it).
    bool IsFlockActive() const override { return (FlockingBehaviorFlags & kFlagEnabled) != 0; }
    // The point becomes the point of interest; outside flock movement the
    // animal walks there at once.
    void SetFlockTarget(const C2DVector& point) override;
    void ClearFlockTarget() override { ClearPointOfInterest(); }
    void SetFlockSpeedFactor(float factor) override;
    void SetPursuit(bool pursuit) override { SetHunting(pursuit); }
    void SetHuntMode(bool hunt) override { SetHunting(hunt); }

    const CFlockingBehaviorProps* GetFlockingProps() const { return m_FlockProps; }
    void SetPointOfInterest(const C2DVector& point);
    void ClearPointOfInterest();
    void SetPointOfInterestWeight(float weight);
    void SetHunting(bool hunting);
    void SetEnabled(bool enabled, int32_t turn);
    // The leader of the animal's flock (the animal itself when it leads).
    uint32_t GetFlockLeader() const;
    uint32_t GetFlockSize() const;
    void LeaveFlock();
    // The leader of the other flock and all its members join this flock.
    void JoinFlocks(uint32_t otherLeader);
    // The influence update and the move step of one re-planning.
    void UpdateFlock(int32_t turn);
    // The enemy search of a turn (flocking enabled).
    void SearchEnemies(int32_t turn);
    // The ground class of the square at the position; with an expected
    // sector (not 0) a square of another sector is GroundOtherSector.
    int32_t ClassifyGround(const CEntity& animal, const C2DVector& position, uint32_t expectedSector) const;
    int32_t GetGround() const { return m_Ground; }
    // The cost of a coarse path step between two tiles for this animal:
    // 6 straight, 8 diagonal per square, 16 times as much onto a tile near
    // a known enemy while the animal is fearful (halved, at least 1).
    static int32_t PathTileCost(const EPath::STile& from, const EPath::STile& to, void* flocking);
    // FleeDistance, or the animal type's shy range when negative.
    float GetFleeDistance() const { return m_FleeDistance; }

    // Predators: animals of the carnivore access category.
    bool IsPredator() const;
    // The attack range of the predator's stationary fight behaviour (0
    // without one), known from the initialisation's end on.
    float GetAttackDistance() const { return m_AttackDistance; }
    // The attack request: an attack-capable predator attacks a prey that
    // exists, is no building and stands in the world on a square of its
    // player sectors; false when refused.
    bool RequestAttack(uint32_t prey);

    // Spawning into the flock: a spawner whose spawns flock places a new
    // animal next to the largest of their flocks that has room.
    // The flock takes a newcomer now: flocking is on, the animal is alive on
    // ground of its sector, and the flock is below its limit.
    bool CanSpawnIntoFlock() const;
    // The free place nearest to a point one separation distance from the
    // flock's centre towards its spawner (behind the leader without one), in
    // the animal's sector and within its perception range, with the leader's
    // facing; false when there is none.
    bool ChooseFlockSpawnPlacement(C2DVector& position, float& orientation) const;
    // The animal its spawner makes next, in this turn, joins this flock.
    void NoteFlockSpawn();

    CAdaptiveSearchRange EnemySearchRange;
    CAdaptiveSearchRange CarnivoreAttackSearchRange;
    C2DVector LastPosition;
    C2DVector PointOfInterest;
    C2DVector LastIceFreePosition;
    C2DVector CruisingDirection;
    C2DVector LastSearchPosition;
    C2DVector DangerCenter;
    int32_t LastSearchForFlockMatesTurn = 0;
    int32_t LastProcreationTurn = 0;
    int32_t LastCruisingUpdateTurn = 0;
    int32_t AttackCoolDownStartTurn = 0;
    int32_t FlockingEndedTurn = 0;
    int32_t LastPointOfInterestUpdatedTurn = 0;
    int32_t LastMovementTurn = 0;
    int32_t ContinousMoveTurns = 0;
    int32_t LastTurnSearchedForEnemies = 0;
    int32_t IgnoreFearTurns = 0;
    int32_t LastTurnCalculatedPointOfInterestInfluence = 0;
    int32_t MoveCooldownTurns = 0;
    int32_t LastTurnStartedFleeing = 0;
    float PointOfInterestWeight = 1.0f;
    float WantedSpeedModifier = 1.0f;
    float SpeedModifier = 1.0f;
    float CatchUpSpeedModifier = 1.0f;
    float FleeSpeedModifier = 1.0f;
    float LastWantedSpeedModifier = 1.0f;
    float LastSpeedModifier = 1.0f;
    float LastUsedSearchRange = 0.0f;
    uint32_t FlockLimit = 0;
    uint32_t FlockingBehaviorFlags = kFlagsInitial;
    std::array<C2DVector, kInfluenceCount> Influences{};
    std::vector<uint32_t> Enemies;

private:
    // Keeps the props and checks them with the entity; false (the entity
    // deleted) when they do not fit.
    bool CheckProps(CBehaviorProps* props);
    CAnimal* Animal() const;
    int32_t UpdateInterval() const;
    uint32_t OwnSector(const CEntity& animal) const;
    uint32_t SectorAt(const CEntity& animal, const C2DVector& position) const;
    // The nearest square around the point that is free for the animal in
    // its own sector, within the radius.
    bool FindFreeInOwnSector(const CEntity& animal, const C2DVector& around, float radius, C2DVector& found) const;
    void SearchMates(CAnimal& animal, int32_t turn);
    void UpdateMovementCounters(CAnimal& animal, int32_t turn);
    void UpdatePointOfInterest(CAnimal& animal, int32_t turn);
    void UpdateCruisingInfluence(CAnimal& animal, int32_t turn);
    struct SSpeedFactors {
        float Flee = 1.0f;
        float Wanted = 1.0f;
        float Speed = 1.0f;
        float CatchUp = 1.0f;
        bool operator==(const SSpeedFactors&) const = default;
    };
    SSpeedFactors CurrentSpeedFactors() const {
        return SSpeedFactors{FleeSpeedModifier, WantedSpeedModifier, SpeedModifier, CatchUpSpeedModifier};
    }
    // The factors one more turn at the distance leaves.
    SSpeedFactors NextSpeedFactors(float squaredDistanceToTarget) const;
    void SetSpeedFactors(const SSpeedFactors& factors);
    void UpdateSpeedFactors(float squaredDistanceToTarget);
    // The animal's turn would change nothing but count its rest down.
    bool IsAtRest(CAnimal& animal, int32_t turn) const;
    // The first turn after this one whose flocking turn does more than that.
    int32_t NextDueTurn(const CAnimal& animal, int32_t turn) const;
    // Called before a write from outside that can bring a due turn nearer.
    void WakeAnimal();
    void UpdateInfluences(CAnimal& animal, int32_t turn);
    // Flag 0x10: the walk to the point of interest is longer than the
    // perception range.
    void CheckLongPath(CAnimal& animal, int32_t turn);
    C2DVector IceEscape(CAnimal& animal) const;
    C2DVector RepellingEscape(CAnimal& animal) const;
    // On a square of no player sector the animal is sent to the nearest
    // one of its kind within its perception range (or deletes itself when
    // there is none); true when the flock update may run.
    bool LeaveUnreachableSquare(CAnimal& animal);
    // A fight changes the sector kind the animal moves in; flocking moves it
    // in its type's own kind again.
    static void ResetPlayerSectorModifier(CEntity& animal);
    // The step would take the animal from a square it has alone into a
    // crowd.
    bool IsCrowdedThere(CAnimal& animal, const C2DVector& step) const;
    void UpdateAnimationBySpeed(CAnimal& animal);
    bool IsNearKnownEnemy(const C2DVector& square) const;
    void MoveStep(CAnimal& animal, int32_t turn);
    void ClearEnemyState();
    // A flock mate's recent search that covers this animal too; true when
    // its result was taken over.
    bool BorrowEnemySearch(const CAnimal& animal, int32_t turn);
    void StartFlightOrDefaultList(CAnimal& animal, bool enemyNear);
    // The step of a fleeing animal, with the cornered animal's dash.
    void FleeStep(CAnimal& animal, C2DVector v, int32_t turn);
    // The known enemies' push on a step; gone or distant ones are dropped.
    C2DVector AvoidKnownEnemies(CAnimal& animal, const C2DVector& step);
    int32_t AttackCoolDownTurns() const;
    // The cool-down after an attack (flocking off): a step back once, then
    // flocking on again with the default list.
    void RunAttackCoolDown(CAnimal& animal, int32_t turn);
    C2DVector Separation(CAnimal& animal, const C2DVector& at, float facing) const;
    // Turn limit and length clamp of one step.
    C2DVector Shape(CAnimal& animal, const C2DVector& step, int32_t turn) const;
    // The step ends on ground of the animal's sector (or is dropped).
    C2DVector KeepInSector(CAnimal& animal, const C2DVector& step) const;
    void OrderMove(CAnimal& animal, const C2DVector& target);
    std::vector<uint32_t> FlockMembers() const;
    void PostToSpawner(uint32_t eventId);
    // A newcomer from the spawner joins the flock of its spawns that noted
    // a spawn this turn.
    void JoinNotedFlock(CEntity& spawner);

    void HandleEventLeaderGone(Tw::CEvent& event);
    void HandleEventFleeSpeedOn(Tw::CEvent& event);
    void HandleEventFleeSpeedOff(Tw::CEvent& event);
    void HandleEventCoolDown(Tw::CEvent& event);
    void HandleEventInitComplete(Tw::CEvent& event);
    void HandleEventDying(Tw::CEvent& event);
    void HandleEventSpawnerCount(Tw::CEvent& event);
    void HandleEventAttackRequest(Tw::CEvent& event);
    // Flag 0x2000: the predator stands in a player sector within its den's
    // hunting radius (looked at on the animal's turns in ten).
    void UpdateNearDen(CAnimal& animal, int32_t turn);
    // The search for the nearest prey on foot within the current radius;
    // one in attack range is attacked.
    void SearchPrey(CAnimal& animal, int32_t turn);
    void StartAttack(CAnimal& animal);
    void HandleTaskStartFlocking(CTaskArgs& task);
    void HandleTaskUpdatePosition(CTaskArgs& task);
    void HandleTaskEndFlocking(CTaskArgs& task);
    void HandleTaskEnable(CTaskArgs& task);
    void HandleTaskDisable(CTaskArgs& task);
    void HandleTaskKillPrey(CTaskArgs& task);
    void HandleTaskFeedingDone(CTaskArgs& task);
    void HandleTaskStealDone(CTaskArgs& task);
    void HandleTaskStartFeeding(CTaskArgs& task);
    void HandleTaskWaitForFlock(CTaskArgs& task);
    void HandleTaskGoToCarcass(CTaskArgs& task);
    void HandleTaskTurnToCarcass(CTaskArgs& task);

    const CFlockingBehaviorProps* m_FlockProps = nullptr;
    CAnimalMovementBehavior* m_Movement = nullptr;
    float m_MoveThresholdSquared = 0.0f;
    float m_FleeDistance = 0.0f;
    int32_t m_Ground = GroundNormal;
    float m_AttackDistance = 0.0f;
    // The turn of the last noted spawn (-1: none); it only lives from the
    // spawner's placement to the newcomer's arrival within one turn.
    int32_t m_NotedSpawnTurn = -1;
};

}  // namespace EGL
