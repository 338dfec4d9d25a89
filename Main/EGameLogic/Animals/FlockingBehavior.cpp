/*
 * Steers an animal as part of a flock. Each logic turn ExecuteTurn updates timers, searches for
 * prey, enemies and mates, and, once the animal has walked far enough on its last step, calls
 * UpdateFlock. That fills the Influences vectors, and MoveStep adds them up, limits the sum with
 * Shape and KeepInSector and orders the walk through OrderMove. A flock has no object of its own:
 * it consists of attachments from members to their leader. GetIdleUntil and CatchUpIdleTurns let
 * resting animals skip turns and mirror the per-turn code, so a change to one needs the matching
 * change in the other.
 */
#include "EGameLogic/Animals/FlockingBehavior.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Animals/Animal.h"
#include "EGameLogic/Animals/AnimalMovementBehavior.h"
#include "EGameLogic/Animals/AnimalProps.h"
#include "EGameLogic/Animals/CarnivoreTerritoryBehavior.h"
#include "EGameLogic/Animals/FlockingSteering.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Landscape/GridPredicates.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/PlayerSectorPredicates.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Paths/WalkDistance.h"
#include "EGameLogic/Predicates/CompositePredicates.h"
#include "EGameLogic/Predicates/StatePredicates.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Resources/RespawnResourceBehavior.h"
#include "EGameLogic/Resources/RespawnResourceEntityBehavior.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Tiling/Tiling.h"

TW_REGISTER_CLASS(EGL::CFlockingBehaviorProps, EGL::CFlockingBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CFlockingBehavior, EGL::CFlockingBehavior::kClassId);

namespace EGL {

namespace {

namespace FS = FlockingSteering;

constexpr uint32_t kFlockOptional = Tw::SerializationFlagOptional;
constexpr const char* kFlockInitTrace = "EGL::CFlockingBehavior::InitFromProperties";
constexpr const char* kFlockLeaderGoneTrace = "EGL::CFlockingBehavior::HandleEventFlockLeaderGone";
constexpr const char* kFlockCruisingTrace = "EGL::CFlockingBehavior::UpdateCruisingInfluence";
constexpr float kFlockPi = 3.14159265358979f;
constexpr float kDegreesToRadians = 0.017453292f;
// Flock members are animals: their access categories (animal, herbivore,
// carnivore).
constexpr uint32_t kFlockMateMask = (1u << 4) | (1u << 5) | (1u << 6);
// Entities that push an animal apart: categories 1 to 6.
constexpr uint32_t kFlockSeparationMask = 0x7Eu;
// Both KeepInSector and OrderMove clamp with this margin, so a target accepted by the first is
// held to the same border by the second.
constexpr float kFlockWorldMargin = 100.0f;
// Counted in turns. The conversions here take ten turns to a second, so 20 turns are two seconds.
constexpr int32_t kFlockPointOfInterestInterval = 20;
// The same event is sent at the end of a new animal's initialisation and at the end of an attack
// cool-down; in both cases it precedes normal flocking.
constexpr uint32_t kEventPostInitDone = CFlockingBehavior::kEventFightStop;
// Military units walk as soldiers and settlers.
constexpr uint32_t kFlockPreyMask = (1u << 1) | (1u << 2) | (1u << 3);
// A predator looks whether it is near its den on one turn in this many.
constexpr uint32_t kFlockNearDenPeriod = 10;
// The enemy search looks again every so many turns at its smallest radius,
// and has two radii up to the flee distance.
constexpr int32_t kFlockEnemySearchFrequency = 5;
// Divides the flee distance to give the smallest search radius: a flee distance of 1000 starts at
// 500.
constexpr float kFlockEnemySearchSteps = 2.0f;
// A cornered animal's dash vector below this length is replaced by one straight ahead, see
// FleeStep.
constexpr float kFlockDashMinLength = 100.0f;
// Sent to the spawner, with the animal's ID, when RunAttackCoolDown has switched the flock on
// again.
constexpr uint32_t kEventCoolDownOver = 0x200F6;
// Sent by the animal to itself with a position, to walk to its feeding place.
constexpr uint32_t kEventFlockWalkTo = 0x20003;
// Side of a grid square in world units: a position of 250 lies in column 2, as 250 / 100 is
// rounded down.
constexpr float kFlockSquare = 100.0f;

CStaticAnimationCategoryID s_FlockIdleCategory("Idle");

// Squares off repelling ground that are free for the animal in its sector.
class CFreeOffRepelling : public EPath::IGridPositionPredicate {
public:
    explicit CFreeOffRepelling(CUnblockedInPlayerSectorWithSizePredicate& free) : m_Free(free) {}
    // Both tests must pass; on a repelling square the first one fails and the sector test is not
    // run.
    bool Test(int32_t column, int32_t row) override { return m_NonRepelling.Test(column, row) && m_Free.Test(column, row); }

private:
    // The wrapped predicate is held by reference, so it must outlive this object; RepellingEscape
    // keeps both on its stack.
    CNonRepelling m_NonRepelling;
    CUnblockedInPlayerSectorWithSizePredicate& m_Free;
};

// Passes null through, so it can be chained onto LiveEntity without a check in between.
CCarnivoreTerritoryBehavior* CarnivoreTerritoryOf(CEntity* spawner) {
    return spawner != nullptr ? spawner->GetBehavior<CCarnivoreTerritoryBehavior>() : nullptr;
}

CFlockingBehavior* FlockingOf(CEntity* entity) {
    return entity != nullptr ? entity->GetBehavior<CFlockingBehavior>() : nullptr;
}

// Turns a stored ID into an entity that may be used. ID 0 stands for none, and an entity that is
// still valid but already removed counts as gone, so callers need to test for null alone.
CEntity* LiveEntity(uint32_t id) {
    CEntity* entity = id != 0 ? CBehavior::GetEntityIfValid(id) : nullptr;
    return entity != nullptr && !entity->IsRemoved() ? entity : nullptr;
}

// The link is held on the spawner's side, so the animal finds it among its observers.
// JoinNotedFlock follows the same link the other way, through the spawner's ObservedEntities.
uint32_t SpawnerOf(CEntity& animal) {
    return CEntity::GetAttachedEntityOfType(animal.ObserverEntities, ATTACHMENT_SPAWNER_SPAWNED);
}

// Collects the positions of the entities offered (all but one).
class CPositionCollector : public IEntitySearchPredicate {
public:
    explicit CPositionCollector(uint32_t skip) : m_Skip(skip) {}
    bool Consider(CEntity* entity) override {
        // The animal that searches is within its own radius; without this test it would push
        // itself away.
        if (entity == nullptr || entity->GetID() == m_Skip) return false;
        Positions.push_back(entity->GetPosition());
        Count(entity);
        return true;
    }
    std::vector<C2DVector> Positions;

private:
    uint32_t m_Skip;
};

// The entities an animal fears: not of its Mates types, of its player
// sector, on ground that a unit of its size could stand on, and not
// familiar to it.
class CEnemyFilter : public IEntityPredicate {
public:
    // Keeps references to the animal and the props, so a filter is built for one search and
    // dropped after it.
    CEnemyFilter(const CAnimal& animal, const CFlockingBehaviorProps& props, uint32_t sector, uint32_t familiarity)
        : m_Animal(animal), m_Props(props), m_Sector(sector), m_Familiar(familiarity) {}
    bool Test(CEntity* entity) const override {
        if (entity == nullptr || entity == &m_Animal || m_Props.IsMate(entity->EntityType)) return false;
        const CLandscape* landscape = GetLogicLandscape();
        if (landscape == nullptr) return false;
        const C2DVector p = entity->GetPosition();
        // Rounded down, not just cast: -50 / 100 gives column -1, which lies outside the grid,
        // where a plain cast would cut -0.5 to column 0.
        const auto column = static_cast<int32_t>(std::floor(p.X / 100.0f));
        const auto row = static_cast<int32_t>(std::floor(p.Y / 100.0f));
        if (!landscape->IsInsideSquareGrid(column, row)) return false;
        // The sector is looked up with the animal's own player, sector type and block size, not
        // with the entity's. Its number can therefore be compared with m_Sector, which OwnSector
        // found with the same values.
        if (landscape->GetPlayerSectorAt(static_cast<uint32_t>(m_Animal.PlayerID),
                                         static_cast<uint32_t>(m_Animal.GetPlayerSectorType()), column, row,
                                         m_Animal.GetBlockSize()) != m_Sector) {
            return false;
        }
        if (static_cast<int32_t>(landscape->GetMaxUnitSizeAt(column, row)) < m_Animal.GetBlockSize()) return false;
        return m_Familiar.Test(entity);
    }

private:
    const CAnimal& m_Animal;
    const CFlockingBehaviorProps& m_Props;
    uint32_t m_Sector;
    CIgnoreFamiliarEntities m_Familiar;
};

// The dangers within the perception range, and their IDs.
class CEnemyCollector : public CDetermineDangers {
public:
    // The IDs are appended to the caller's list, which is not cleared here; SearchEnemies empties
    // it through ClearEnemyState before it builds the collector.
    CEnemyCollector(const CEntity& animal, float perceptionRange, std::vector<uint32_t>& ids)
        : CDetermineDangers(animal, perceptionRange),
          m_Animal(animal),
          m_RangeSquared(perceptionRange * perceptionRange),
          m_Ids(ids) {}
    bool Consider(CEntity* entity) override {
        // Compared as squares, which saves a root. The list takes enemies within the perception
        // range, which may be smaller than the radius searched, and stops growing at
        // kMaxStoredEnemies.
        if (entity != nullptr && entity->GetPosition().GetSquaredDistance(m_Animal.GetPosition()) < m_RangeSquared &&
            m_Ids.size() < CFlockingBehavior::kMaxStoredEnemies) {
            m_Ids.push_back(entity->GetID());
        }
        // The base class gets the entity whether or not its ID was stored, so a full list changes
        // neither the nearest danger nor the sums.
        return CDetermineDangers::Consider(entity);
    }

private:
    const CEntity& m_Animal;
    float m_RangeSquared;
    std::vector<uint32_t>& m_Ids;
};

}  // namespace

// --- props ----------------------------------------------------------------------------------

void CFlockingBehaviorProps::SMapping::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is static and built on the first call, then shared by all mappings.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using M = SMapping;
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(M, Category), 0xE2E1812Du, "Category", kFlockOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(M, Animation), CLogicProperties::kAnimationsKey,
                                   "Animation", kFlockOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(M, RequiredSpeed), "RequiredSpeed", 0);
    });
    table.Serialize(serializer, this);
}

// Plain fields go through the member table; the two lists and the cruising interval follow by
// hand. The reading and the writing branch visit the same names in the same order, so a new entry
// belongs in both.
void CFlockingBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CFlockingBehaviorProps;
        constexpr uint32_t o = kFlockOptional;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, Limit), "Limit", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, SeparationDistance), "SeparationDistance", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MaxMoveDistance), "MaxMoveDistance", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MoveDistanceTillFlockingUpdate),
                                "MoveDistanceTillFlockingUpdate", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, CenterWeight), "CenterWeight", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, TargetWeight), "TargetWeight", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, EnemyWeight), "EnemyWeight", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, PointOfInterestWeight), "PointOfInterestWeight", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, PerceptionRange), "PerceptionRange", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, PerceptionAngle), "PerceptionAngle", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, UpdateFlockIntervalInSeconds),
                                "UpdateFlockIntervalInSeconds", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, ProcreationIntervalInSeconds),
                                "ProcreationIntervalInSeconds", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, FleeDistance), "FleeDistance", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, CruisingDistance), "CruisingDistance", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, HuntSpeedModifier), "HuntSpeedModifier", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, CatchUpSpeedModifier), "CatchUpSpeedModifier", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, AttackCoolDownInSeconds), "AttackCoolDownInSeconds",
                                o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, TurnRadius), "TurnRadius", o);
    });
    table.Serialize(serializer, this);

    Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    if (serializer->IsReading()) {
        Mates.clear();
        const uint32_t count = serializer->BeginOfCollection("Mates", 0, kFlockOptional);
        // The length is checked before an entry is read, so an oversized list does not fill
        // memory; the collection is closed before the error is thrown.
        if (count > kMaxMates) {
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("The list Mates holds %u entries; at most %u are allowed.", count, kMaxMates);
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t type = 0;
            serializer->SerializeID(type, types, "EntityType", 0);
            Mates.push_back(type);
        }
        serializer->EndOfCollection();
        SpeedToAnimationMap.clear();
        const uint32_t mappings = serializer->BeginOfCollection("SpeedToAnimationMap", 0, kFlockOptional);
        if (mappings > kMaxMappings) {
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("The list SpeedToAnimationMap holds %u entries; at most %u are allowed.",
                                    mappings, kMaxMappings);
        }
        for (uint32_t i = 0; i < mappings; ++i) {
            SMapping mapping;
            serializer->BeginOfBlock("Mapping", 0, 1, 0);
            mapping.Serialize(serializer, 1);
            serializer->EndOfBlock();
            SpeedToAnimationMap.push_back(mapping);
        }
        serializer->EndOfCollection();
        serializer->SerializeFloat(CruisingIntervalInSeconds, "CruisingIntervalInSeconds", kFlockOptional);
        // The derived values and the sorted mapping list exist after this call, which runs when
        // reading and not when writing.
        Prepare();
        return;
    }
    serializer->BeginOfCollection("Mates", static_cast<uint32_t>(Mates.size()), kFlockOptional);
    for (uint32_t& type : Mates) serializer->SerializeID(type, types, "EntityType", 0);
    serializer->EndOfCollection();
    serializer->BeginOfCollection("SpeedToAnimationMap", static_cast<uint32_t>(SpeedToAnimationMap.size()),
                                  kFlockOptional);
    for (SMapping& mapping : SpeedToAnimationMap) {
        serializer->BeginOfBlock("Mapping", 0, 1, 0);
        mapping.Serialize(serializer, 1);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    serializer->SerializeFloat(CruisingIntervalInSeconds, "CruisingIntervalInSeconds", kFlockOptional);
}

// Brings loaded values into the form the behaviour relies on: seconds become turns, angles
// radians, distances squares, and the mappings are sorted by speed.
void CFlockingBehaviorProps::Prepare() {
    const float turns = CruisingIntervalInSeconds * 10.0f;
    // At ten turns a second, 12.5 seconds become 125 turns. The clamp keeps the value within
    // int32_t, as casting a larger float is undefined. NaN or infinity gives 0, which switches
    // cruising off, since UpdateCruisingInfluence needs at least one turn.
    CruisingIntervalTurns = std::isfinite(turns) ? static_cast<int32_t>(std::clamp(turns, -1e9f, 1e9f)) : 0;
    for (SMapping& mapping : SpeedToAnimationMap) {
        // NaN compares false with everything, which breaks the ordering that the sort below
        // requires.
        if (std::isnan(mapping.RequiredSpeed)) mapping.RequiredSpeed = 0.0f;
    }
    PerceptionRangeSquared = PerceptionRange * PerceptionRange;
    // Capped at a full circle: 360 degrees give about 6.283 radians, and a larger entry gives the
    // same.
    PerceptionAngleRadians = std::min(360.0f, PerceptionAngle) * kDegreesToRadians;
    // At least 1, so that a missing or small weight cannot shrink the push away from an enemy.
    EnemyWeight = std::max(1.0f, EnemyWeight);
    // MappingForSpeed walks the list upwards and relies on this order. The stable sort keeps
    // entries of equal speed in the order of the data.
    std::stable_sort(SpeedToAnimationMap.begin(), SpeedToAnimationMap.end(),
                     [](const SMapping& a, const SMapping& b) { return a.RequiredSpeed < b.RequiredSpeed; });
}

bool CFlockingBehaviorProps::IsMate(uint32_t entityType) const {
    return std::find(Mates.begin(), Mates.end(), entityType) != Mates.end();
}

// Finds the last entry whose RequiredSpeed does not exceed the speed. With entries at 0, 100 and
// 300, a speed of 150 stops at 300 and returns the one at 100; 300 or more returns the last. A
// speed below the first entry still gets the first. The pointer leads into the props' own list.
const CFlockingBehaviorProps::SMapping* CFlockingBehaviorProps::MappingForSpeed(float speed) const {
    if (SpeedToAnimationMap.empty()) return nullptr;
    for (size_t i = 0; i < SpeedToAnimationMap.size(); ++i) {
        if (SpeedToAnimationMap[i].RequiredSpeed > speed) return &SpeedToAnimationMap[i == 0 ? 0 : i - 1];
    }
    return &SpeedToAnimationMap.back();
}

// --- stored state -----------------------------------------------------------------------------

void CFlockingBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Values derived from the props or from other behaviours, such as m_FleeDistance,
    // m_AttackDistance and m_Movement, are not in this table. CheckProps, InitAfterLoad and
    // HandleEventInitComplete set them again after a load.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using F = CFlockingBehavior;
        constexpr uint32_t o = kFlockOptional;
        Tw::InitMemberDescBaseClass<F, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CAdaptiveSearchRange>(b.Next(), TW_MEMBER_OFFSET(F, EnemySearchRange),
                                                          "EnemySearchRange", o);
        Tw::InitMemberDescMemberObject<CAdaptiveSearchRange>(b.Next(), TW_MEMBER_OFFSET(F, CarnivoreAttackSearchRange),
                                                          "CarnivoreAttackSearchRange", o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(F, LastPosition), "LastPosition", o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(F, PointOfInterest), "PointOfInterest", o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(F, LastIceFreePosition),
                                               "LastIceFreePosition", o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(F, CruisingDirection), "CruisingDirection",
                                               o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(F, LastSearchPosition),
                                               "LastSearchPosition", o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(F, DangerCenter), "DangerCenter", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, LastSearchForFlockMatesTurn),
                                "LastSearchForFlockMatesTurn", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, LastProcreationTurn), "LastProcreationTurn", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, LastCruisingUpdateTurn), "LastCruisingUpdateTurn", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, AttackCoolDownStartTurn), "AttackCoolDownStartTurn",
                                o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, FlockingEndedTurn), "FlockingEndedTurn", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, LastPointOfInterestUpdatedTurn),
                                "LastPointOfInterestUpdatedTurn", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, LastMovementTurn), "LastMovementTurn", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, ContinousMoveTurns), "ContinousMoveTurns", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, LastTurnSearchedForEnemies),
                                "LastTurnSearchedForEnemies", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, IgnoreFearTurns), "IgnoreFearTurns", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, LastTurnCalculatedPointOfInterestInfluence),
                                "LastTurnCalculatedPointOfInterestInfluence", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, MoveCooldownTurns), "MoveCooldownTurns", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, LastTurnStartedFleeing), "LastTurnStartedFleeing", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(F, PointOfInterestWeight), "PointOfInterestWeight", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(F, WantedSpeedModifier), "WantedSpeedModifier", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(F, SpeedModifier), "SpeedModifier", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(F, CatchUpSpeedModifier), "CatchUpSpeedModifier", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(F, FleeSpeedModifier), "FleeSpeedModifier", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(F, LastWantedSpeedModifier), "LastWantedSpeedModifier",
                                o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(F, LastSpeedModifier), "LastSpeedModifier", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(F, LastUsedSearchRange), "LastUsedSearchRange", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(F, FlockingBehaviorFlags), "FlockingBehaviorFlags", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(F, FlockLimit), "FlockLimit", o);
    });
    table.Serialize(serializer, this);

    if (serializer->IsReading()) {
        // Exactly nine slots: a stored list of another length fills what
        // fits and skips the rest.
        Influences.fill(C2DVector());
        const uint32_t count = serializer->BeginOfCollection("Influences", 0, kFlockOptional);
        for (uint32_t i = 0; i < count; ++i) {
            C2DVector value;
            SerializeC2DVector(serializer, value, "Influence");
            // The value is read even if there is no slot for it, so that the reader stays in step
            // with the stored list.
            if (i < kInfluenceCount) Influences[i] = value;
        }
        serializer->EndOfCollection();
        Enemies.clear();
        const uint32_t enemies = serializer->BeginOfCollection("Enemies", 0, kFlockOptional);
        for (uint32_t i = 0; i < enemies; ++i) {
            uint32_t id = 0;
            serializer->SerializeUInt32(id, "ID", 0);
            // Surplus IDs are read and dropped, which keeps the limit that CEnemyCollector
            // observes.
            if (Enemies.size() < kMaxStoredEnemies) Enemies.push_back(id);
        }
        serializer->EndOfCollection();
        return;
    }
    serializer->BeginOfCollection("Influences", kInfluenceCount, kFlockOptional);
    for (C2DVector& value : Influences) SerializeC2DVector(serializer, value, "Influence");
    serializer->EndOfCollection();
    serializer->BeginOfCollection("Enemies", static_cast<uint32_t>(Enemies.size()), kFlockOptional);
    // Enemies are stored as IDs, so one that has vanished since is caught by LiveEntity when the
    // list is used.
    for (uint32_t& id : Enemies) serializer->SerializeUInt32(id, "ID", 0);
    serializer->EndOfCollection();
}

// --- lifecycle -----------------------------------------------------------------------------------

void CFlockingBehavior::AttachToEntity(uint32_t entityId) {
    // Set first, because GetEntity looks the entity up by this ID.
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using F = CFlockingBehavior;
    // The attachment calls pass this same event ID along with each link to a leader.
    entity->AddEventHandler(kEventFlockLeaderGone, NewHandler<Tw::CEvent>(this, &F::HandleEventLeaderGone));
    entity->AddEventHandler(CAnimal::kEventNotifyFleeingStarted, NewHandler<Tw::CEvent>(this, &F::HandleEventFleeSpeedOn));
    entity->AddEventHandler(CAnimal::kEventNotifyFleeingEnded, NewHandler<Tw::CEvent>(this, &F::HandleEventFleeSpeedOff));
    entity->AddEventHandler(kEventAttackCoolDown, NewHandler<Tw::CEvent>(this, &F::HandleEventCoolDown));
    entity->AddEventHandler(EVENT_INITIALIZATION_COMPLETE, NewHandler<Tw::CEvent>(this, &F::HandleEventInitComplete));
    entity->AddEventHandler(EVENT_ENTITY_DYING, NewHandler<Tw::CEvent>(this, &F::HandleEventDying));
    entity->AddEventHandler(kEventSpawnerCount, NewHandler<Tw::CEvent>(this, &F::HandleEventSpawnerCount));
    entity->AddEventHandler(kEventAttackRequest, NewHandler<Tw::CEvent>(this, &F::HandleEventAttackRequest));
    entity->AddTaskHandler(TASK_START_FLOCKING, NewHandler<CTaskArgs>(this, &F::HandleTaskStartFlocking));
    entity->AddTaskHandler(TASK_UPDATE_POSITION_IN_FLOCK, NewHandler<CTaskArgs>(this, &F::HandleTaskUpdatePosition));
    entity->AddTaskHandler(TASK_END_FLOCKING, NewHandler<CTaskArgs>(this, &F::HandleTaskEndFlocking));
    entity->AddTaskHandler(TASK_ENABLE_FLOCKING, NewHandler<CTaskArgs>(this, &F::HandleTaskEnable));
    entity->AddTaskHandler(TASK_DISABLE_FLOCKING, NewHandler<CTaskArgs>(this, &F::HandleTaskDisable));
    entity->AddTaskHandler(TASK_KILL_PREY, NewHandler<CTaskArgs>(this, &F::HandleTaskKillPrey));
    entity->AddTaskHandler(TASK_FEEDING_DONE, NewHandler<CTaskArgs>(this, &F::HandleTaskFeedingDone));
    entity->AddTaskHandler(TASK_STEAL_OUT_STOCK_DONE, NewHandler<CTaskArgs>(this, &F::HandleTaskStealDone));
    entity->AddTaskHandler(TASK_START_FEEDING, NewHandler<CTaskArgs>(this, &F::HandleTaskStartFeeding));
    entity->AddTaskHandler(TASK_WAIT_FOR_FLOCK, NewHandler<CTaskArgs>(this, &F::HandleTaskWaitForFlock));
    entity->AddTaskHandler(TASK_GO_TO_CARCASS, NewHandler<CTaskArgs>(this, &F::HandleTaskGoToCarcass));
    entity->AddTaskHandler(TASK_TURN_TO_CARCASS, NewHandler<CTaskArgs>(this, &F::HandleTaskTurnToCarcass));
}

// Runs for new and for loaded animals. It accepts the props, derives the distances that are not
// stored, and returns false after deleting the entity if the props or the entity do not fit;
// callers must then stop.
bool CFlockingBehavior::CheckProps(CBehaviorProps* props) {
    m_FlockProps = dynamic_cast<const CFlockingBehaviorProps*>(props);
    CEntity* entity = GetEntity();
    CAnimal* animal = dynamic_cast<CAnimal*>(entity);
    const CFlockingBehaviorProps* p = m_FlockProps;
    // The distances must be positive, since they serve as thresholds and search radii, and a NaN
    // fails these comparisons too. At least one mate type is required.
    const bool fits = p != nullptr && animal != nullptr && p->MoveDistanceTillFlockingUpdate > 0.0f &&
                      p->SeparationDistance > 0.0f && !p->Mates.empty() && p->MaxMoveDistance > 0.0f &&
                      p->PerceptionRange > 0.0f;
    if (!fits) {
        // Cleared before the deletion, so that Animal() returns null for whatever still calls this
        // behaviour.
        m_FlockProps = nullptr;
        if (entity != nullptr && !entity->IsRemoved()) entity->Delete(false);
        return false;
    }
    // Squared once, because ExecuteTurn compares it with squared distances: 200 becomes 40000.
    m_MoveThresholdSquared = p->MoveDistanceTillFlockingUpdate * p->MoveDistanceTillFlockingUpdate;
    // The flock does the fleeing.
    animal->FleeingEnabled = false;
    const CAnimalProps* animalProps = animal->GetAnimalProps();
    // A negative flee distance means that the animal's ShyRange applies: -1 with a ShyRange of
    // 1200 gives 1200. Zero stays zero and leaves the animal without fear, as SearchEnemies then
    // clears its state and returns.
    m_FleeDistance = p->FleeDistance < 0.0f ? (animalProps != nullptr ? animalProps->ShyRange : 0.0f) : p->FleeDistance;
    if (!std::isfinite(m_FleeDistance) || m_FleeDistance < 0.0f) m_FleeDistance = 0.0f;
    // Also needed after a load, since the flee distance is worked out again here.
    EnemySearchRange.SetMaxRange(m_FleeDistance);
    return true;
}

// Sets the starting state of a new animal; a loaded one goes through InitAfterLoad and keeps its
// stored timers.
void CFlockingBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    if (IsEntityInvalid() || !CheckProps(props)) return;
    Tw::CRandom16& random = GetLogicRandom16(kFlockInitTrace);
    // Different start values keep animals created together at the start of a game from doing all
    // their searches on the same turn. The draws share one random sequence, so adding or moving
    // one changes the numbers drawn after it.
    LastSearchForFlockMatesTurn = static_cast<int32_t>(random.Random(10));
    LastProcreationTurn = static_cast<int32_t>(random.Random(10));
    LastCruisingUpdateTurn = static_cast<int32_t>(random.Random(10));
    LastPointOfInterestUpdatedTurn = static_cast<int32_t>(random.Random(10));
    LastTurnCalculatedPointOfInterestInfluence = static_cast<int32_t>(random.Random(10));
    PointOfInterestWeight = m_FlockProps->PointOfInterestWeight;
    // Shape measures from this turn how long the animal has stood, so a new animal does not count
    // as long at rest.
    LastMovementTurn = GetLogicTurn();
    // A copy for each animal, because HandleEventSpawnerCount may raise it above the value in the
    // props.
    FlockLimit = m_FlockProps->Limit;
    if (m_FleeDistance > 0.0f) {
        EnemySearchRange.SetMinSearchFrequency(kFlockEnemySearchFrequency);
        // An animal with a flee distance of 0 gets no radii, and NextDueTurn leaves its enemy
        // search out.
        EnemySearchRange.SetMinRange(m_FleeDistance / kFlockEnemySearchSteps);
        EnemySearchRange.LastSearchTurn = static_cast<int32_t>(random.Random(10));
    }
}

// Draws no random numbers and sets no timers, as these were read with the behaviour; it restores
// just the links and the derived values.
void CFlockingBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    if (IsEntityInvalid() || !CheckProps(props)) return;
    if (CEntity* entity = GetEntity()) m_Movement = entity->GetBehavior<CAnimalMovementBehavior>();
    // The cost is not saved with the movement: a walk planned on after the
    // load must search as before it.
    if (m_Movement != nullptr) m_Movement->SetTileCost(&PathTileCost, this);
}

// Looks up the animal's other behaviours, which this one needs to work. Without movement or
// animation the entity is deleted.
void CFlockingBehavior::HandleEventInitComplete(Tw::CEvent& event) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || m_FlockProps == nullptr) return;
    m_Movement = entity->GetBehavior<CAnimalMovementBehavior>();
    if (m_Movement == nullptr || entity->GetBehavior<CBehaviorAnimation>() == nullptr) {
        entity->Delete(false);
        return;
    }
    // Every walk of the animal is searched with its own cost.
    m_Movement->SetTileCost(&PathTileCost, this);
    const auto* complete = dynamic_cast<const CEventInitializationComplete*>(&event);
    const bool loading = complete != nullptr && complete->IsAfterDeserialization;
    if (IsPredator()) {
        const auto* fight = entity->GetBehavior<CStationaryFightBehavior>();
        const auto* fightProps =
            fight != nullptr ? dynamic_cast<const CStationaryFightBehaviorProps*>(fight->GetProps()) : nullptr;
        // The reach of the prey search is the largest range of the animal's fight. Without fight
        // props, or with an unusable range, it becomes 0.
        m_AttackDistance = fightProps != nullptr ? fightProps->GetLargestMaxRange() : 0.0f;
        if (!std::isfinite(m_AttackDistance) || m_AttackDistance < 0.0f) m_AttackDistance = 0.0f;
        // A loaded animal keeps the radii and intervals it was stored with.
        if (!loading) {
            CarnivoreAttackSearchRange.SetMinSearchFrequency(1);
            CarnivoreAttackSearchRange.SetMinRange(m_AttackDistance / kPreySearchSteps);
        }
        // The end of the steps is not saved with them.
        CarnivoreAttackSearchRange.SetMaxRange(m_AttackDistance);
    }
    // A loaded animal keeps the fight it was in.
    if (loading) return;
    Tw::CEvent done(kEventPostInitDone);
    entity->HandleEvent(done);
}

// Decided by the access category alone, so the prey search, the den test and the attacks follow
// from the animal's category, not from its props.
bool CFlockingBehavior::IsPredator() const {
    const CEntity* entity = GetEntity();
    return entity != nullptr && entity->GetAccessCategory() == CAnimal::kAccessCategoryCarnivore;
}

// The common gate for work on the animal: null if the entity is no animal, has been removed, or
// had its props rejected. Code that has passed it may use m_FlockProps without a check.
CAnimal* CFlockingBehavior::Animal() const {
    CAnimal* animal = dynamic_cast<CAnimal*>(GetEntity());
    return animal != nullptr && !animal->IsRemoved() && m_FlockProps != nullptr ? animal : nullptr;
}

// Seconds into turns, with at least one: 0.05 seconds give 0.5, cut to 0 and raised to 1.
// HandleEventLeaderGone uses the result as the bound of a random draw, which a 0 would leave
// empty.
int32_t CFlockingBehavior::UpdateInterval() const {
    const float seconds = m_FlockProps != nullptr ? m_FlockProps->UpdateFlockIntervalInSeconds : 0.0f;
    const float turns = std::isfinite(seconds) ? std::clamp(seconds * 10.0f, 0.0f, 1e9f) : 0.0f;
    return std::max(1, static_cast<int32_t>(turns));
}

// --- flock membership ----------------------------------------------------------------------------

uint32_t CFlockingBehavior::GetFlockLeader() const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return 0;
    // Members hold this attachment, the leader does not. An animal without it is therefore its own
    // leader, whether others follow it or it is alone.
    const uint32_t leader = entity->GetAttachedEntityOfType(ATTACHMENT_FLOCK_MEMBER_LEADER);
    return leader != 0 ? leader : entity->GetID();
}

// The leader's observers plus the leader itself: three followers make a flock of four. If the
// leader is gone the answer is 1.
uint32_t CFlockingBehavior::GetFlockSize() const {
    CEntity* leader = LiveEntity(GetFlockLeader());
    return leader != nullptr ? leader->ObserverEntities.Count(ATTACHMENT_FLOCK_MEMBER_LEADER) + 1 : 1;
}

// The leader comes first, then its followers; an animal on its own gets a list with just itself.
// The list is a copy, so callers may change attachments while they walk through it. The followers
// are not checked here, hence the LiveEntity calls in the loops that use it.
std::vector<uint32_t> CFlockingBehavior::FlockMembers() const {
    std::vector<uint32_t> members;
    const uint32_t leaderId = GetFlockLeader();
    CEntity* leader = LiveEntity(leaderId);
    if (leader == nullptr) return members;
    members.push_back(leaderId);
    std::vector<int32_t> ids;
    CEntity::CollectAttachedIDs(leader->ObserverEntities, ATTACHMENT_FLOCK_MEMBER_LEADER, ids);
    for (const int32_t id : ids) {
        if (id > 0) members.push_back(static_cast<uint32_t>(id));
    }
    return members;
}

void CFlockingBehavior::LeaveFlock() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const uint32_t leader = entity->GetAttachedEntityOfType(ATTACHMENT_FLOCK_MEMBER_LEADER);
    // A leader holds no such attachment, so for it this does nothing and its followers stay with
    // it.
    if (leader != 0) entity->DetachEntity(ATTACHMENT_FLOCK_MEMBER_LEADER, leader, false);
}

// Moves the other leader and its followers under this entity. It expects to run on the leader of
// its own flock, as SearchMates arranges, because each follower must point directly at a leader
// and not at another follower.
void CFlockingBehavior::JoinFlocks(uint32_t otherLeader) {
    CEntity* self = GetEntity();
    CEntity* other = LiveEntity(otherLeader);
    if (self == nullptr || other == nullptr || otherLeader == self->GetID()) return;
    std::vector<int32_t> ids;
    // Collected up front, since the loop below changes the very attachments it is based on.
    CEntity::CollectAttachedIDs(other->ObserverEntities, ATTACHMENT_FLOCK_MEMBER_LEADER, ids);
    for (const int32_t id : ids) {
        CEntity* member = id > 0 ? LiveEntity(static_cast<uint32_t>(id)) : nullptr;
        if (member == nullptr) continue;
        // The old link goes first, so that a member is not attached to two leaders, of which
        // GetFlockLeader would report one.
        member->DetachEntity(ATTACHMENT_FLOCK_MEMBER_LEADER, otherLeader, false);
        member->AttachEntity(ATTACHMENT_FLOCK_MEMBER_LEADER, self->GetID(), 0, kEventFlockLeaderGone);
    }
    // The other leader comes last, when its living followers have already moved over.
    other->AttachEntity(ATTACHMENT_FLOCK_MEMBER_LEADER, self->GetID(), 0, kEventFlockLeaderGone);
}

void CFlockingBehavior::HandleEventLeaderGone(Tw::CEvent& /*event*/) {
    // A value below the interval lies long past in a running game, so the wait in SearchMates is
    // over: with an interval of 50 and a flock of one, 49 + 50 is far below turn 5000.
    LastSearchForFlockMatesTurn =
        static_cast<int32_t>(GetLogicRandom16(kFlockLeaderGoneTrace).Random(static_cast<uint32_t>(UpdateInterval())));
}

// Hands the flock of a dying leader to one of its members. With followers 7, 9 and 12, of which 12
// is dead, 12 is dropped, 9 becomes leader and 7 is attached to 9.
void CFlockingBehavior::HandleEventDying(Tw::CEvent& /*event*/) {
    CEntity* self = GetEntity();
    // A dying follower needs no handover.
    if (self == nullptr || GetFlockLeader() != self->GetID()) return;
    std::vector<int32_t> ids;
    CEntity::CollectAttachedIDs(self->ObserverEntities, ATTACHMENT_FLOCK_MEMBER_LEADER, ids);
    // The last living member leads on; dead ones at the end stay behind.
    CAlivePredicate alive;
    while (!ids.empty()) {
        CEntity* last = ids.back() > 0 ? GetEntityIfValid(static_cast<uint32_t>(ids.back())) : nullptr;
        if (last != nullptr && alive.Test(last)) break;
        ids.pop_back();
    }
    if (ids.empty()) return;
    const uint32_t newLeader = static_cast<uint32_t>(ids.back());
    ids.pop_back();
    CEntity* leader = GetEntityIfValid(newLeader);
    // Losing its link is what makes this member a leader, see GetFlockLeader. The pointer is
    // valid, as the loop above stopped at an entity that passed the test.
    leader->DetachEntity(ATTACHMENT_FLOCK_MEMBER_LEADER, self->GetID(), false);
    // The events go out after all links are set, so that a handler that looks at the flock sees it
    // complete under its new leader.
    std::vector<CEntity*> handedOver{leader};
    for (const int32_t id : ids) {
        CEntity* member = id > 0 ? GetEntityIfValid(static_cast<uint32_t>(id)) : nullptr;
        if (member == nullptr) continue;
        member->DetachEntity(ATTACHMENT_FLOCK_MEMBER_LEADER, self->GetID(), false);
        member->AttachEntity(ATTACHMENT_FLOCK_MEMBER_LEADER, newLeader, 0, kEventFlockLeaderGone);
        handedOver.push_back(member);
    }
    // Every member has lost its leader: each searches for mates again soon.
    for (CEntity* member : handedOver) {
        Tw::CEvent gone(kEventFlockLeaderGone);
        member->HandleEvent(gone);
    }
}

// Looks for one animal to unite with and merges the two flocks whole. It runs on each member, not
// just on the leader.
void CFlockingBehavior::SearchMates(CAnimal& animal, int32_t turn) {
    // A limit of 0 or 1 means an animal that lives alone.
    if (FlockLimit <= 1 || animal.Health <= 0) return;
    const int32_t interval = UpdateInterval();
    // The flock's size is read from its leader, another entity: only once
    // the interval is up.
    if (turn < LastSearchForFlockMatesTurn + interval) return;
    const uint32_t size = GetFlockSize();
    // The wait grows with the flock: with an interval of 50 turns, a flock of four searches again
    // after 200. A full flock does not search at all, and its timer is left as it is.
    if (size >= FlockLimit || turn < LastSearchForFlockMatesTurn + static_cast<int32_t>(size) * interval) return;
    LastSearchForFlockMatesTurn = turn;
    const uint32_t sector = OwnSector(animal);
    const uint32_t ownLeader = GetFlockLeader();
    // With a limit of 8 and a flock of 5, another flock of up to 3 fits.
    const uint32_t freePlaces = FlockLimit - size;
    const C2DVector position = animal.GetPosition();
    const float facing = animal.Orientation;
    const CFlockingBehaviorProps& props = *m_FlockProps;
    // The nearest animal of a mate type, of the same player and sector, in
    // view, that can flock and whose flock fits into the free places.
    class CMateSearch : public IEntitySearchPredicate {
    public:
        // The plain comparisons come first; the flock, the sector and the view are looked up for
        // candidates that passed them.
        bool Consider(CEntity* entity) override {
            if (entity == nullptr || entity == Self || entity->PlayerID != Self->PlayerID ||
                !Props->IsMate(entity->EntityType)) {
                return false;
            }
            CFlockingBehavior* flock = FlockingOf(entity);
            // An equal leader means that the two are already in one flock.
            if (flock == nullptr || flock->GetFlockLeader() == OwnLeader || flock->GetFlockSize() > FreePlaces) {
                return false;
            }
            // Looked up for the searching animal, so that the number can be compared with its own
            // sector.
            if (Owner->SectorAt(*Self, entity->GetPosition()) != Sector) return false;
            if (!FS::IsInFieldOfView(Position, Facing, Props->PerceptionAngleRadians, entity->GetPosition())) {
                return false;
            }
            const float distance = entity->GetPosition().GetSquaredDistance(Position);
            // Of two candidates at the same distance the first one stays.
            if (m_Best != nullptr && !(distance < m_BestDistance)) return false;
            m_Best = entity;
            m_BestDistance = distance;
            Count(entity);
            return true;
        }
        CEntity* Self = nullptr;
        const CFlockingBehavior* Owner = nullptr;
        const CFlockingBehaviorProps* Props = nullptr;
        C2DVector Position;
        float Facing = 0.0f;
        uint32_t Sector = 0;
        uint32_t OwnLeader = 0;
        uint32_t FreePlaces = 0;

    private:
        float m_BestDistance = 0.0f;
    } search;
    search.Self = &animal;
    search.Owner = this;
    search.Props = &props;
    search.Position = position;
    search.Facing = facing;
    search.Sector = sector;
    search.OwnLeader = ownLeader;
    search.FreePlaces = freePlaces;
    // The radius may not exceed what the entity search allows.
    FindEntitiesInRange(search, position, std::min(props.PerceptionRange, GetMaxEntitySearchRange()),
                        kFlockMateMask);
    CEntity* mate = search.GetBest();
    if (mate == nullptr) return;
    CFlockingBehavior* ownLeaderFlock = FlockingOf(LiveEntity(ownLeader));
    // Done on the own leader's behaviour, because JoinFlocks attaches the others to its own
    // entity. The mate has a flocking behaviour, as Consider rejects those without one.
    if (ownLeaderFlock != nullptr) ownLeaderFlock->JoinFlocks(FlockingOf(mate)->GetFlockLeader());
}

// --- ground ----------------------------------------------------------------------------------

uint32_t CFlockingBehavior::SectorAt(const CEntity& animal, const C2DVector& position) const {
    const CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr) return 0;
    // A sector of 0 stands for none: no landscape, a position off the grid, or ground that has no
    // sector for this animal. Callers test for 0 before they search in a sector.
    const int32_t column = static_cast<int32_t>(std::floor(position.X / 100.0f));
    const int32_t row = static_cast<int32_t>(std::floor(position.Y / 100.0f));
    if (!landscape->IsInsideSquareGrid(column, row)) return 0;
    return landscape->GetPlayerSectorAt(static_cast<uint32_t>(animal.PlayerID),
                                        static_cast<uint32_t>(animal.GetPlayerSectorType()), column, row,
                                        animal.GetBlockSize());
}

// Names the ground at a position as this animal sees it. An expectedSector of 0 asks for no
// comparison; with another value, ground in a different sector gives GroundOtherSector.
int32_t CFlockingBehavior::ClassifyGround(const CEntity& animal, const C2DVector& position,
                                          uint32_t expectedSector) const {
    const CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr) return GroundOutside;
    const auto column = static_cast<int32_t>(std::floor(position.X / kFlockSquare));
    const auto row = static_cast<int32_t>(std::floor(position.Y / kFlockSquare));
    if (!landscape->IsInsideSquareGrid(column, row)) return GroundOutside;
    const uint32_t word = landscape->GetGrid().GetCell(column, row);
    // Tested before the sector, so frozen ground is reported as ice whatever its sector. A frozen
    // square that is blocked or carries a bridge is not ice and goes on to the sector test.
    if ((word & EPath::CellFrozen) != 0 && (word & (EPath::CellBlocked | EPath::CellBridge)) == 0) return GroundIce;
    const uint32_t sector = landscape->GetPlayerSectorAt(static_cast<uint32_t>(animal.PlayerID),
                                                         static_cast<uint32_t>(animal.GetPlayerSectorType()), column,
                                                         row, animal.GetBlockSize());
    if (expectedSector != 0 && sector != expectedSector) return GroundOtherSector;
    return sector == 0 ? GroundUnreachable : GroundNormal;
}

// Returns true if the animal may go on with its turn. On false it has been sent to reachable
// ground or deleted, and the caller must not order another step.
bool CFlockingBehavior::LeaveUnreachableSquare(CAnimal& animal) {
    if (m_Ground != GroundUnreachable) return true;
    const CLandscape* landscape = GetLogicLandscape();
    C2DVector found;
    if (landscape != nullptr) {
        // Accepts a free square of any sector, because the animal's own square has none to compare
        // with.
        CUnblockedInPlayerSectorTypeWithSizePredicate anySector(static_cast<uint32_t>(animal.PlayerID),
                                                                static_cast<uint32_t>(animal.GetPlayerSectorType()),
                                                                animal.GetBlockSize(), landscape);
        if (landscape->FindNearestPositionWithPredicate(animal.GetPosition(), m_FlockProps->PerceptionRange, anySector,
                                                        found)) {
            // Off it without the start's sector check: it has none.
            LastPosition = animal.GetPosition();
            animal.MoveToPosition(found, 1, CAnimal::kTaskStateWalking);
            return false;
        }
    }
    // Nowhere to go: the animal is stuck for good.
    animal.Delete(false);
    return false;
}

uint32_t CFlockingBehavior::OwnSector(const CEntity& animal) const { return SectorAt(animal, animal.GetPosition()); }

// Looks for the nearest free square around the given point, but in the sector where the animal
// stands, so the result can be reached on foot. It fails if the animal itself stands in no sector;
// use found only on true.
bool CFlockingBehavior::FindFreeInOwnSector(const CEntity& animal, const C2DVector& around, float radius,
                                            C2DVector& found) const {
    const CLandscape* landscape = GetLogicLandscape();
    const uint32_t sector = OwnSector(animal);
    if (landscape == nullptr || sector == 0) return false;
    CUnblockedInPlayerSectorWithSizePredicate free(static_cast<uint32_t>(animal.PlayerID),
                                                   static_cast<uint32_t>(animal.GetPlayerSectorType()), sector,
                                                   animal.GetBlockSize(), landscape);
    return landscape->FindNearestPositionWithPredicate(around, radius, free, found);
}

// --- the turn --------------------------------------------------------------------------------

void CFlockingBehavior::ExecuteTurn(int32_t turn) {
    CAnimal* animal = Animal();
    if (animal == nullptr) return;
    // Switched off, for instance during a fight, the behaviour does nothing but run the attack
    // cool-down.
    if ((FlockingBehaviorFlags & kFlagEnabled) == 0) {
        if ((FlockingBehaviorFlags & kFlagCoolDown) != 0) RunAttackCoolDown(*animal, turn);
        return;
    }
    // During a charge the flock neither searches nor steers; SetHunting(false) clears this flag.
    if ((FlockingBehaviorFlags & kFlagCharge) != 0) return;
    if (animal->GetPlayerSectorType() != PlayerSectorTypeNone) ResetPlayerSectorModifier(*animal);
    // Kept for the rest of the turn: the mate search, LeaveUnreachableSquare and the idle test
    // read it.
    m_Ground = ClassifyGround(*animal, animal->GetPosition(), 0);
    // IceEscape leads back to this place if no firm ground lies ahead.
    if (m_Ground != GroundIce && m_Ground != GroundUnreachable) LastIceFreePosition = animal->GetPosition();
    // Taken before the searches, so the tests below use the distance to the target the animal had
    // at the start of its turn.
    const float toTarget = animal->GetPosition().GetSquaredDistance(animal->TargetPos);
    if (IsPredator()) {
        UpdateNearDen(*animal, turn);
        SearchPrey(*animal, turn);
        // The prey search may have started a fight, which switches the flock off; the rest of the
        // turn would then steer against it.
        if (animal->IsRemoved() || (FlockingBehaviorFlags & kFlagEnabled) == 0) return;
    }
    // Counted down before the enemy search, so an animal with 1 turn left already looks for
    // enemies in this turn.
    if (IgnoreFearTurns > 0) --IgnoreFearTurns;
    SearchEnemies(turn);
    if (animal->IsRemoved()) return;
    UpdateMovementCounters(*animal, turn);
    UpdatePointOfInterest(*animal, turn);
    UpdateCruisingInfluence(*animal, turn);
    UpdateSpeedFactors(toTarget);
    UpdateAnimationBySpeed(*animal);
    if (m_Ground != GroundUnreachable) SearchMates(*animal, turn);
    // A new step is planned when the target is still far and the animal has moved far enough since
    // the last order. With a threshold of 200, an animal 250 along and 900 from its target gets
    // one; at 150 from the target it just walks on. LeaveUnreachableSquare comes last, because it
    // may move or delete the animal.
    if ((FlockingBehaviorFlags & kFlagUpdatesRunning) != 0 && toTarget > m_MoveThresholdSquared &&
        LastPosition.GetSquaredDistance(animal->GetPosition()) > m_MoveThresholdSquared &&
        LeaveUnreachableSquare(*animal)) {
        UpdateFlock(turn);
    }
}

// Keeps the length of the current walk and the rest that follows it. MoveStep ends a long walk by
// ContinousMoveTurns and holds still while MoveCooldownTurns runs.
void CFlockingBehavior::UpdateMovementCounters(CAnimal& animal, int32_t turn) {
    if (animal.IsMoving()) {
        ++ContinousMoveTurns;
        LastMovementTurn = turn;
        return;
    }
    ContinousMoveTurns = 0;
    if (MoveCooldownTurns < 1) {
        // True on the first turn of standing: an animal that last moved on turn 100 starts its
        // rest on turn 101. Later turns fail this test, so the rest is not started again.
        if (LastMovementTurn == turn - 1) MoveCooldownTurns = m_FlockProps->CruisingIntervalTurns;
    } else {
        --MoveCooldownTurns;
    }
}

// Draws the animal towards its spawner. A point given through SetPointOfInterest is left alone
// until ClearPointOfInterest releases it.
void CFlockingBehavior::UpdatePointOfInterest(CAnimal& animal, int32_t turn) {
    if (!(PointOfInterestWeight > 0.0f) || (FlockingBehaviorFlags & kFlagPointOfInterestSet) != 0 ||
        turn < LastPointOfInterestUpdatedTurn + kFlockPointOfInterestInterval) {
        return;
    }
    LastPointOfInterestUpdatedTurn = turn;
    CEntity* spawner = LiveEntity(SpawnerOf(animal));
    if (spawner == nullptr) {
        // The zero vector stands for no point of interest; UpdateInfluences then adds no pull.
        PointOfInterest = C2DVector();
        return;
    }
    C2DVector found;
    // If there is no free square, the animal's own position is used, which makes the pull zero.
    PointOfInterest = FindFreeInOwnSector(animal, spawner->GetPosition(), GetMaxEntitySearchRange(), found)
                          ? found
                          : animal.GetPosition();
}

// Gives the animal a random heading that holds for one cruising interval. On the turn of a new
// draw the influence stays zero and takes effect on the next turn; IsAtRest relies on this.
void CFlockingBehavior::UpdateCruisingInfluence(CAnimal& animal, int32_t turn) {
    Influences[InfluenceCruising] = C2DVector();
    const int32_t interval = m_FlockProps->CruisingIntervalTurns;
    if (!(m_FlockProps->CruisingDistance > 0.0f) || interval < 1) return;
    if (turn < LastCruisingUpdateTurn + interval) {
        Influences[InfluenceCruising] = CruisingDirection * m_FlockProps->CruisingDistance;
        return;
    }
    LastCruisingUpdateTurn = turn;
    // The angle covers a full circle around the current orientation, so the new heading can point
    // anywhere.
    const float angle = GetLogicRandom16(kFlockCruisingTrace).RandomFloat(-kFlockPi, kFlockPi);
    CruisingDirection = C2DVector(1.0f, 0.0f).GetRotated(animal.Orientation + angle);
}

// Works out the next turn's factors without storing them, so that UpdateSpeedFactors and
// CatchUpIdleTurns share one calculation. Hunting comes before fleeing, and fleeing before
// catching up.
CFlockingBehavior::SSpeedFactors CFlockingBehavior::NextSpeedFactors(float squaredDistanceToTarget) const {
    SSpeedFactors next = CurrentSpeedFactors();
    if ((FlockingBehaviorFlags & kFlagHunting) != 0) {
        next.Flee = 1.0f;
        next.Wanted = m_FlockProps->HuntSpeedModifier;
    } else if ((FlockingBehaviorFlags & kFlagFleeSpeed) != 0) {
        // In flight the speed jumps to the flee factor at once; the gradual steps below then have
        // nothing left to do.
        next.Wanted = next.Flee;
        next.Speed = next.Flee;
    } else {
        const float c = next.CatchUp;
        // Halves the distance to 1 each turn: 1.5 becomes 1.25, then 1.125, and 0.6 becomes 0.8.
        // UpdateInfluences sets the factor afresh when the next step is planned.
        next.CatchUp = c > 1.0f ? (c - 1.0f) * 0.5f + 1.0f : 1.0f - (1.0f - c) * 0.5f;
        next.Wanted = next.CatchUp;
        // Close to its target the animal slows to half the wanted speed.
        if (squaredDistanceToTarget < m_MoveThresholdSquared) next.Wanted *= 0.5f;
    }
    const float step = m_FlockProps->SpeedChangePerTurn;
    // Steps towards the wanted factor without passing it: with a step of 0.1, a speed of 1.0
    // reaches 1.25 over 1.1 and 1.2.
    if (next.Speed < next.Wanted) {
        next.Speed = std::min(next.Speed + step, next.Wanted);
    } else if (next.Speed > next.Wanted) {
        next.Speed = std::max(next.Speed - step, next.Wanted);
    }
    return next;
}

void CFlockingBehavior::SetSpeedFactors(const SSpeedFactors& factors) {
    FleeSpeedModifier = factors.Flee;
    WantedSpeedModifier = factors.Wanted;
    SpeedModifier = factors.Speed;
    CatchUpSpeedModifier = factors.CatchUp;
}

void CFlockingBehavior::UpdateSpeedFactors(float squaredDistanceToTarget) {
    SetSpeedFactors(NextSpeedFactors(squaredDistanceToTarget));
    // The movement walks with this copy, so each change of SpeedModifier must be passed on for it
    // to take effect.
    if (m_Movement != nullptr) m_Movement->FlockingSpeedModifier = SpeedModifier;
}

// --- idle turns ------------------------------------------------------------------------------

void CFlockingBehavior::WakeAnimal() {
    // A resting animal skips its turns up to the one GetIdleUntil named. Changes from outside wake
    // it, because that answer was worked out from the old state.
    if (CEntity* entity = GetEntity()) entity->WakeUp();
}

// True if the coming turns would do no more than count down the rest and settle the speed factors.
// Each test matches something that ExecuteTurn would change, so a new effect there needs a test
// here.
bool CFlockingBehavior::IsAtRest(CAnimal& animal, int32_t turn) const {
    // Standing, and standing since before this turn: the next turn only
    // counts the rest down.
    if (animal.IsMoving() || ContinousMoveTurns != 0 || LastMovementTurn == turn || IgnoreFearTurns != 0) {
        return false;
    }
    const CEntityProps* typeProps = animal.GetTypeProps();
    // ExecuteTurn would put the type's sector type back.
    if (animal.GetPlayerSectorType() != PlayerSectorTypeNone &&
        (typeProps == nullptr || animal.PlayerSectorType != static_cast<int32_t>(typeProps->PlayerSectorType))) {
        return false;
    }
    const C2DVector position = animal.GetPosition();
    const bool iceFree = m_Ground != GroundIce && m_Ground != GroundUnreachable;
    // ExecuteTurn would store the present position as ice-free.
    if (iceFree && !(LastIceFreePosition == position)) return false;
    // Nothing left that a turn without a search clears.
    const bool searches = m_FleeDistance > 0.0f && (FlockingBehaviorFlags & kFlagHunting) == 0;
    // Without a search SearchEnemies clears these four on its next call, so a leftover means one
    // more turn has to run.
    if (!searches && ((FlockingBehaviorFlags & kFlagEnemyNear) != 0 || !Enemies.empty() ||
                      !(Influences[InfluenceEnemy] == C2DVector()) || !(DangerCenter == C2DVector()))) {
        return false;
    }
    const CFlockingBehaviorProps& props = *m_FlockProps;
    const bool cruising = props.CruisingDistance > 0.0f && props.CruisingIntervalTurns >= 1;
    const C2DVector cruise = cruising ? CruisingDirection * props.CruisingDistance : C2DVector();
    // A heading that was just drawn is not yet in its slot; the next turn puts it there.
    if (!(Influences[InfluenceCruising] == cruise)) return false;
    // The speed factors settle on their own (caught up on waking).
    const float toTarget = position.GetSquaredDistance(animal.TargetPos);
    if ((FlockingBehaviorFlags & kFlagUpdatesRunning) != 0) {
        // Flock movement would re-plan the step.
        if (toTarget > m_MoveThresholdSquared && LastPosition.GetSquaredDistance(position) > m_MoveThresholdSquared) {
            return false;
        }
        const CBehaviorAnimation* animation =
            m_Movement != nullptr ? animal.GetBehavior<CBehaviorAnimation>() : nullptr;
        const uint32_t idle = s_FlockIdleCategory.GetID();
        // UpdateAnimationBySpeed would still have to switch to the idle animation.
        if (animation != nullptr && idle != 0 && animation->AnimCategory != idle) return false;
    }
    return true;
}

// Takes the earliest of the timers that apply to this animal. Each condition repeats the one under
// which ExecuteTurn runs that job, so that no job is slept through.
int32_t CFlockingBehavior::NextDueTurn(const CAnimal& animal, int32_t turn) const {
    const auto dueFrom = [turn](int64_t due) {
        // Worked out in 64 bits, so that adding an interval cannot overflow. An overdue timer
        // gives the next turn, not one in the past.
        return static_cast<int32_t>(std::clamp<int64_t>(due, int64_t{turn} + 1, INT32_MAX));
    };
    const auto searchDue = [&](const CAdaptiveSearchRange& range) {
        // A range that is in a search or has no radii sets no date.
        if (range.Searching || range.GetRanges().empty()) return INT32_MAX;
        return range.ForceSearch ? turn + 1 : dueFrom(range.GetNextSearchTurn());
    };
    int32_t due = INT32_MAX;
    if (IsPredator()) {
        const auto period = static_cast<int64_t>(kFlockNearDenPeriod);
        const int64_t next = int64_t{turn} + 1;
        // Finds the next turn whose remainder by 10 equals that of the ID, as UpdateNearDen tests
        // it. For ID 47 and next turn 101, 7 - 1 gives 6, so turn 107. For ID 43 and next turn
        // 107, 3 - 7 gives -4, which the added period turns into 6, so turn 113.
        due = dueFrom(next + ((static_cast<int64_t>(animal.GetID() % kFlockNearDenPeriod) - next % period) % period +
                              period) % period);
        // Prey is looked for near the den alone, and the den test above is itself a due date that
        // can set this flag.
        if ((FlockingBehaviorFlags & kFlagNearDen) != 0) due = std::min(due, searchDue(CarnivoreAttackSearchRange));
    }
    if (m_FleeDistance > 0.0f && (FlockingBehaviorFlags & kFlagHunting) == 0) {
        due = std::min(due, searchDue(EnemySearchRange));
    }
    if (PointOfInterestWeight > 0.0f && (FlockingBehaviorFlags & kFlagPointOfInterestSet) == 0) {
        due = std::min(due, dueFrom(int64_t{LastPointOfInterestUpdatedTurn} + kFlockPointOfInterestInterval));
    }
    const CFlockingBehaviorProps& props = *m_FlockProps;
    if (props.CruisingDistance > 0.0f && props.CruisingIntervalTurns >= 1) {
        due = std::min(due, dueFrom(int64_t{LastCruisingUpdateTurn} + props.CruisingIntervalTurns));
    }
    // A full flock searches again when it loses a member (which wakes every
    // member).
    const bool searches = FlockLimit > 1 && animal.Health > 0 && m_Ground != GroundUnreachable;
    // The flock's size is read from the leader, so it is asked for only if the animal can search
    // at all; otherwise the value makes the next test fail.
    const uint32_t size = searches ? GetFlockSize() : FlockLimit;
    if (size < FlockLimit) {
        // The same wait as in SearchMates, last search plus size times interval.
        due = std::min(due, dueFrom(int64_t{LastSearchForFlockMatesTurn} +
                                    static_cast<int64_t>(std::max<uint32_t>(size, 1)) * UpdateInterval()));
    }
    return due;
}

// Names the next turn that has to run; those before it may be skipped and are made up for by
// CatchUpIdleTurns. INT32_MAX means there is nothing to do until the animal is woken.
int32_t CFlockingBehavior::GetIdleUntil(int32_t turn) const {
    CAnimal* animal = Animal();
    // Without its animal the turn does nothing.
    if (animal == nullptr) return INT32_MAX;
    if ((FlockingBehaviorFlags & kFlagEnabled) == 0) {
        if ((FlockingBehaviorFlags & kFlagCoolDown) == 0) return INT32_MAX;
        // The step back comes on the cool-down's first turn, the end once
        // its time is up.
        if ((FlockingBehaviorFlags & kFlagRetreatDone) == 0) return turn + 1;
        // The same end as in RunAttackCoolDown, and at the earliest the next turn.
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{AttackCoolDownStartTurn} + AttackCoolDownTurns(),
                                                        int64_t{turn} + 1, INT32_MAX));
    }
    if ((FlockingBehaviorFlags & kFlagCharge) != 0) return INT32_MAX;
    return IsAtRest(*animal, turn) ? NextDueTurn(*animal, turn) : turn + 1;
}

// Brings the animal to the state it would have had if the skipped turns had run.
void CFlockingBehavior::CatchUpIdleTurns(int32_t turns, int32_t /*lastTurn*/) {
    // Only an animal at rest sleeps through flocking turns: each of them
    // counted its rest down, stepped its speed factors and changed nothing
    // else.
    const CAnimal* animal = Animal();
    // Passes when the flock is enabled and no charge is on. In the other states ExecuteTurn
    // touches neither the rest nor the speed factors.
    if ((FlockingBehaviorFlags & (kFlagEnabled | kFlagCharge)) != kFlagEnabled || animal == nullptr || turns <= 0) {
        return;
    }
    if (MoveCooldownTurns >= 1) {
        // A rest of 30 turns with 12 slept leaves 18; with 50 slept it ends at 0.
        MoveCooldownTurns = static_cast<int32_t>(std::max<int64_t>(int64_t{MoveCooldownTurns} - turns, 0));
    }
    // The speed factors step towards their wanted values; they settle
    // within a few dozen turns.
    const float toTarget = animal->GetPosition().GetSquaredDistance(animal->TargetPos);
    for (int32_t i = 0; i < turns; ++i) {
        const SSpeedFactors next = NextSpeedFactors(toTarget);
        // Once a step changes nothing, the following ones would not either, so a long sleep costs
        // a few rounds of this loop.
        if (next == CurrentSpeedFactors()) break;
        SetSpeedFactors(next);
    }
    if (m_Movement != nullptr) m_Movement->FlockingSpeedModifier = SpeedModifier;
}

// --- prey and attacks ------------------------------------------------------------------------

void CFlockingBehavior::UpdateNearDen(CAnimal& animal, int32_t turn) {
    // Spreads the work by ID: animal 47 looks on turns that end in 7. In between the flag keeps
    // its last value.
    if (static_cast<uint32_t>(turn) % kFlockNearDenPeriod != animal.GetID() % kFlockNearDenPeriod) return;
    CEntity* spawner = LiveEntity(SpawnerOf(animal));
    const CCarnivoreTerritoryBehavior* den = CarnivoreTerritoryOf(spawner);
    const float radius = den != nullptr ? den->GetHuntingRadius() : 0.0f;
    // A radius above 0 implies a den and with it a spawner, so the distance is not worked out with
    // a null pointer.
    const bool near = radius > 0.0f && OwnSector(animal) != 0 &&
                      animal.GetPosition().GetSquaredDistance(spawner->GetPosition()) <= radius * radius;
    FlockingBehaviorFlags = near ? FlockingBehaviorFlags | kFlagNearDen : FlockingBehaviorFlags & ~kFlagNearDen;
}

// Looks for the nearest prey by walking distance and, if it is within attack range, sends the
// animal an attack request.
void CFlockingBehavior::SearchPrey(CAnimal& animal, int32_t turn) {
    // BeginSearch says whether a search is due. Each path after it calls Adapt, the early one
    // included.
    if ((FlockingBehaviorFlags & kFlagNearDen) == 0 || !CarnivoreAttackSearchRange.BeginSearch(turn)) return;
    if (OwnSector(animal) == 0) {
        CarnivoreAttackSearchRange.Adapt();
        return;
    }
    const CAlivePredicate alive;
    const CVisiblePredicate visible;
    const CEntityCategoryPredicate military(kPreyCategory);
    const CAttackablePredicate attackable;
    TStaticEntityPredicateConjunction<4> prey;
    prey.Add(&alive);
    prey.Add(&visible);
    prey.Add(&military);
    prey.Add(&attackable);
    // Ranks candidates by the length of the walk, not the straight line, so prey behind a wall
    // does not win over prey that can be reached sooner.
    CWalkDistanceLess nearest(animal.PlayerID, animal.GetPlayerSectorType(), animal.GetPosition(),
                              CDistanceCompare::kUnreachable, animal.GetBlockSize());
    FindNearestEntity(nearest, animal.GetPosition(), CarnivoreAttackSearchRange.GetRange(), kFlockPreyMask, &prey);
    const CEntity* found = nearest.GetBest();
    if (found != nullptr) CarnivoreAttackSearchRange.NoteFoundDistance(nearest.GetBestDistance());
    CarnivoreAttackSearchRange.Adapt();
    // The search radius is a straight line but the distance is a walk, so prey inside the circle
    // may still be too far to attack.
    if (found == nullptr || !(nearest.GetBestDistance() <= m_AttackDistance)) return;
    // Sent as an event, so the request takes the same way as one from another sender:
    // HandleEventAttackRequest and then RequestAttack.
    CEvent1Entity request(kEventAttackRequest, static_cast<int32_t>(found->GetID()));
    animal.HandleEvent(request);
}

// Returns whether the prey is acceptable, not whether a fight began. A flock that is already
// switched off also gets true, but StartAttack is not called.
bool CFlockingBehavior::RequestAttack(uint32_t prey) {
    WakeAnimal();
    CAnimal* animal = Animal();
    if (animal == nullptr || !animal->IsAttackable() || !IsPredator()) return false;
    CEntity* target = LiveEntity(prey);
    // Buildings are no prey, and the target must stand on ground that has a sector for this
    // animal. The sector need not be the animal's own.
    if (target == nullptr || target->CastToBuilding() != nullptr || !IsInsideEntityWorld(target->GetPosition()) ||
        SectorAt(*animal, target->GetPosition()) == 0) {
        return false;
    }
    FlockingBehaviorFlags &= ~kFlagCoolDown;
    if ((FlockingBehaviorFlags & kFlagEnabled) != 0) StartAttack(*animal);
    return true;
}

// Hands the animal over to its fight behaviour and switches the flock off. Success is read from
// CurrentTaskState, which the take-over event is expected to set.
void CFlockingBehavior::StartAttack(CAnimal& animal) {
    FlockingBehaviorFlags &= ~kFlagCoolDown;
    const bool enabled = (FlockingBehaviorFlags & kFlagEnabled) != 0;
    Tw::CEvent takeOver(kEventFightTakeOver);
    // Already in the fight state: the flock lets go, and the fight takes over again after it.
    if (animal.CurrentTaskState == kTaskStateFight) {
        if (!enabled) return;
        // Before the event, because SetEnabled(false) orders a walk to the animal's own position,
        // which could end the fight state.
        SetEnabled(false, GetLogicTurn());
        animal.HandleEvent(takeOver);
        return;
    }
    animal.HandleEvent(takeOver);
    // The fight did not take over, so the flock goes on as before.
    if (animal.CurrentTaskState != kTaskStateFight) return;
    if (enabled) {
        SetEnabled(false, GetLogicTurn());
        // Told once, when the flock was still in charge of the animal.
        PostToSpawner(kEventSpawnerStopHunting);
    }
    // Stopping the flock's walk may have left the fight state: the fight
    // takes over again and defends from where the animal stands.
    Tw::CEvent again(kEventFightTakeOver);
    animal.HandleEvent(again);
    CQueuedEvent order(kOrderStationaryFight);
    animal.HandleEvent(order);
}

void CFlockingBehavior::HandleEventAttackRequest(Tw::CEvent& event) {
    // An event of another class or without a positive ID is ignored.
    const auto* request = dynamic_cast<const CEvent1Entity*>(&event);
    if (request != nullptr && request->EntityID > 0) RequestAttack(static_cast<uint32_t>(request->EntityID));
}

// --- the attack cool-down ---------------------------------------------------------------------

int32_t CFlockingBehavior::AttackCoolDownTurns() const {
    // Ten turns to a second: 3.5 seconds make 35 turns. The result is at least 1, also for zero,
    // negative or unusable values.
    const float turns = m_FlockProps->AttackCoolDownInSeconds * 10.0f;
    return std::max(1, std::isfinite(turns) ? static_cast<int32_t>(std::clamp(turns, 0.0f, 1e9f)) : 1);
}

// Runs while the flock is switched off: first one step away from the fight, then waiting, and at
// the end the return to flocking with the default task list.
void CFlockingBehavior::RunAttackCoolDown(CAnimal& animal, int32_t turn) {
    if (static_cast<int64_t>(turn) < static_cast<int64_t>(AttackCoolDownStartTurn) + AttackCoolDownTurns()) {
        if ((FlockingBehaviorFlags & kFlagRetreatDone) != 0) return;
        // Once: a step back to the nearest free square around.
        FlockingBehaviorFlags |= kFlagRetreatDone;
        // The flag is already set at this point, so the exits below do not lead to a second
        // attempt, and GetIdleUntil can let the animal sleep until the end.
        const CLandscape* landscape = GetLogicLandscape();
        const uint32_t sector = OwnSector(animal);
        if (landscape == nullptr || sector == 0) return;
        // Rounded to whole squares, with at least one: a perception range of 760 gives 800, and
        // one of 20 gives 100.
        const float outer = std::max(1.0f, std::round(m_FlockProps->PerceptionRange / 100.0f)) * 100.0f;
        CUnblockedInPlayerSectorWithSizePredicate free(static_cast<uint32_t>(animal.PlayerID),
                                                       static_cast<uint32_t>(animal.GetPlayerSectorType()), sector,
                                                       animal.GetBlockSize(), landscape);
        // The inner radius of one square leaves out the ground right around the animal, so the
        // step leads away from where it stands.
        CInTorus ring(animal.GetPosition(), 100.0f, outer, &free);
        C2DVector found;
        if (!landscape->FindNearestPositionWithPredicate(animal.GetPosition(), outer, ring, found)) return;
        const auto square = [](const C2DVector& p) {
            return std::make_pair(std::floor(p.X / 100.0f), std::floor(p.Y / 100.0f));
        };
        // Compared by square, because a different point in the same square is no step back.
        if (square(found) == square(animal.GetPosition())) return;
        CQueuedEventMove move(QUEUED_EVENT_MOVE, 0, found);
        animal.HandleEvent(move);
        return;
    }
    // Over: the flag goes too, so that a later switch-off of the flock is
    // no cool-down that ended long ago.
    FlockingBehaviorFlags &= ~kFlagCoolDown;
    // The animal is told that the fight has ended before the flock is switched on and the default
    // list is set, so that the list starts under the flock.
    Tw::CEvent done(kEventPostInitDone);
    animal.HandleEvent(done);
    SetEnabled(true, turn);
    const CAnimalProps* props = animal.GetAnimalProps();
    // The priority changes only if the list was accepted.
    if (props != nullptr && props->DefaultTaskList != 0 && animal.SetTaskList(props->DefaultTaskList, false, false)) {
        animal.CurrentTaskPriority = 1;
    }
    PostToSpawner(kEventCoolDownOver);
}

// --- enemies ---------------------------------------------------------------------------------

void CFlockingBehavior::ClearEnemyState() {
    // These four values describe one danger and are reset together. IsAtRest checks the same four.
    Influences[InfluenceEnemy] = C2DVector();
    FlockingBehaviorFlags &= ~kFlagEnemyNear;
    Enemies.clear();
    DangerCenter = C2DVector();
}

// Spares this animal a search if a flock mate has just found no enemy in an area that covers its
// surroundings. On true the mate's search area has been taken over.
bool CFlockingBehavior::BorrowEnemySearch(const CAnimal& animal, int32_t turn) {
    const float perception = m_FlockProps->PerceptionRange;
    // No borrowing after a danger, when the animal was told to look near first, nor with a radius
    // that does not exceed its perception range.
    if ((FlockingBehaviorFlags & kFlagSearchFromSmallest) != 0 || !(perception < LastUsedSearchRange) ||
        FlockLimit <= 1) {
        return false;
    }
    const auto& ranges = EnemySearchRange.GetRanges();
    // The interval of the radius now in use, which decides how old a mate's search may be.
    const int32_t interval =
        EnemySearchRange.RangeIndex < ranges.size() ? ranges[EnemySearchRange.RangeIndex].Interval : 0;
    for (const uint32_t id : FlockMembers()) {
        if (id == animal.GetID()) continue;
        const CFlockingBehavior* mate = FlockingOf(LiveEntity(id));
        if (mate == nullptr) continue;
        // One mate that knows of a danger is enough for the animal to look for itself.
        if ((mate->FlockingBehaviorFlags & kFlagEnemyNear) != 0 || !FS::IsZero(mate->DangerCenter)) return false;
        // The mate's search may be half an interval old and must cover the animal's perception
        // circle. With a mate's radius of 1500 and a perception range of 600, a distance of 800
        // fits, as 600 + 800 is below 1500; a distance of 950 does not.
        if (turn - mate->LastTurnSearchedForEnemies <= interval / 2 && mate->LastUsedSearchRange > perception &&
            mate->LastUsedSearchRange > perception + animal.GetPosition().GetDistance(mate->LastSearchPosition)) {
            // The area is noted as the mate searched it, not around this animal.
            // LastTurnSearchedForEnemies stays as it is, so a borrowed result does not look fresh
            // to the next mate.
            LastSearchPosition = mate->LastSearchPosition;
            LastUsedSearchRange = mate->LastUsedSearchRange;
            return true;
        }
    }
    return false;
}

// Finds what the animal must flee from and turns it into the enemy influence, the danger's centre
// and the list of known enemies. These stay as they are until the next search, which starts by
// clearing them.
void CFlockingBehavior::SearchEnemies(int32_t turn) {
    CAnimal* animal = Animal();
    // During a dash past a danger the state is kept as it is, since MoveStep still needs the enemy
    // influence.
    if (animal == nullptr || IgnoreFearTurns >= 1) return;
    if (!(m_FleeDistance > 0.0f) || (FlockingBehaviorFlags & kFlagHunting) != 0) {
        ClearEnemyState();
        return;
    }
    if (!EnemySearchRange.BeginSearch(turn)) return;
    ClearEnemyState();
    // Noted before the search, because mates read both values to decide whether they can borrow
    // it.
    LastUsedSearchRange = EnemySearchRange.GetRange();
    LastSearchPosition = animal->GetPosition();
    if (BorrowEnemySearch(*animal, turn)) {
        EnemySearchRange.Adapt();
        return;
    }
    FlockingBehaviorFlags &= ~kFlagSearchFromSmallest;
    LastTurnSearchedForEnemies = turn;
    const uint32_t sector = OwnSector(*animal);
    const CAnimalProps* animalProps = animal->GetAnimalProps();
    if (sector == 0 || animalProps == nullptr) {
        EnemySearchRange.Adapt();
        return;
    }
    const CFlockingBehaviorProps& props = *m_FlockProps;
    const uint32_t mask = animal->GetAccessCategory() == CAnimal::kAccessCategoryCarnivore
                              ? CAnimal::kDangerMaskCarnivore
                              : CAnimal::kDangerMaskOthers;
    CEnemyFilter filter(*animal, props, sector, animalProps->RequiredFamiliarityToAllowApproch);
    // Fills Enemies with the IDs within perception range as the search goes on, and adds up the
    // directions and positions of the dangers.
    CEnemyCollector dangers(*animal, props.PerceptionRange, Enemies);
    FindNearestEntity(dangers, animal->GetPosition(), LastUsedSearchRange, mask, &filter);
    const bool found = dangers.GetBest() != nullptr;
    // The best distance is a square here, as the call's name and the comparison with the squared
    // flee distance below show.
    if (found) EnemySearchRange.NoteFoundSquaredDistance(dangers.GetBestDistance());
    EnemySearchRange.Adapt();
    if (found && dangers.GetDangerCount() > 0) {
        const auto count = static_cast<float>(dangers.GetDangerCount());
        // The mean of the flight directions, so ten enemies on one side do not push ten times as
        // hard as one; the weight is at least 1.
        const C2DVector push = dangers.GetFlightSum() / count * props.EnemyWeight;
        Influences[InfluenceEnemy] = push;
        DangerCenter = dangers.GetPositionSum() / count;
        // The next search is the animal's own and does not borrow, see BorrowEnemySearch.
        FlockingBehaviorFlags |= kFlagSearchFromSmallest;
        if (FlockLimit > 1) {
            // Mates behind or beside this one look again at once, near first.
            for (const uint32_t id : FlockMembers()) {
                CEntity* member = id != animal->GetID() ? LiveEntity(id) : nullptr;
                CFlockingBehavior* mate = FlockingOf(member);
                if (mate == nullptr || (mate->FlockingBehaviorFlags & kFlagEnemyNear) != 0 ||
                    !FS::IsZero(mate->DangerCenter)) {
                    continue;
                }
                const C2DVector offset = member->GetPosition() - animal->GetPosition();
                // The product is negative or zero for a mate on the danger's side or level with
                // this animal. With a push of (1, 0), a mate at (-300, 50) gives -300 and is
                // alerted; one at (200, 0) is ahead and is not.
                if (offset.X * push.X + offset.Y * push.Y <= 0.0f) {
                    // A resting mate would otherwise wait for its own planned search turn.
                    member->WakeUp();
                    mate->FlockingBehaviorFlags |= kFlagSearchFromSmallest;
                    mate->EnemySearchRange.ResetToSmallest();
                }
            }
        }
    }
    // An enemy beyond the flee distance still leaves an influence and a danger centre, but it does
    // not put the animal to flight.
    const bool near = found && dangers.GetBestDistance() <= m_FleeDistance * m_FleeDistance;
    if (near) FlockingBehaviorFlags |= kFlagEnemyNear;
    // Called with false as well, since that is what ends a flight.
    StartFlightOrDefaultList(*animal, near);
}

// Switches the animal's task list to match the danger.
void CFlockingBehavior::StartFlightOrDefaultList(CAnimal& animal, bool enemyNear) {
    const CAnimalProps* props = animal.GetAnimalProps();
    if (props == nullptr) return;
    if (enemyNear) {
        // Set at each search that finds a near enemy, not just the first, so MoveStep can tell how
        // long the danger has been past.
        LastTurnStartedFleeing = GetLogicTurn();
        // An animal already in flight keeps its running list; setting it again would start it from
        // the beginning.
        if (props->FleeTaskList != 0 && !animal.IsFleeing() && animal.SetTaskList(props->FleeTaskList, false, true)) {
            animal.CurrentTaskPriority = 1;
        }
        return;
    }
    // Back to the default list only from the flight list: a list some
    // other part set (a herd's, a den's) runs on.
    if (props->DefaultTaskList != 0 && animal.IsFleeing() &&
        animal.SetTaskList(props->DefaultTaskList, false, false)) {
        animal.CurrentTaskPriority = 1;
    }
}

// Bends a step around the known enemies, and drops from the list those that are gone or have
// fallen out of perception range.
C2DVector CFlockingBehavior::AvoidKnownEnemies(CAnimal& animal, const C2DVector& step) {
    const float range = m_FlockProps->PerceptionRange;
    std::vector<C2DVector> positions;
    for (size_t i = 0; i < Enemies.size();) {
        CEntity* enemy = LiveEntity(Enemies[i]);
        if (enemy == nullptr || enemy->GetPosition().GetSquaredDistance(animal.GetPosition()) >= range * range) {
            // The last entry fills the gap, so the index stays where it is and that entry is
            // looked at next. The order of the list has no meaning.
            Enemies[i] = Enemies.back();
            Enemies.pop_back();
            continue;
        }
        positions.push_back(enemy->GetPosition());
        ++i;
    }
    return FS::AvoidEnemies(animal.GetPosition(), animal.Orientation, step, range, positions);
}

// Plans the step of an animal with an enemy near. If it stands in a narrow place with no way out,
// it commits to a dash past the danger instead.
void CFlockingBehavior::FleeStep(CAnimal& animal, C2DVector v, int32_t turn) {
    const C2DVector position = animal.GetPosition();
    v = Shape(animal, v, turn);
    // The other influences can cancel the push; the enemy influence alone then sets the direction.
    if (FS::IsZero(v)) v = Influences[InfluenceEnemy];
    v = Shape(animal, v, turn);
    // Noted before KeepInSector, so that a step lost for lack of ground differs from having had no
    // step at all.
    const bool hadStep = !FS::IsZero(v);
    v = KeepInSector(animal, v);
    const CLandscape* landscape = GetLogicLandscape();
    const auto column = static_cast<int32_t>(std::floor(position.X / 100.0f));
    const auto row = static_cast<int32_t>(std::floor(position.Y / 100.0f));
    // A square that takes units of size 2 at most counts as narrow; in the open the animal can
    // turn aside and needs no dash.
    const bool narrow = landscape != nullptr && landscape->IsInsideSquareGrid(column, row) &&
                        landscape->GetMaxUnitSizeAt(column, row) <= 2;
    if (narrow && hadStep && !FS::IsZero(DangerCenter)) {
        const C2DVector away = position - DangerCenter;
        // A way out takes the animal further from the danger and does not turn towards it, which
        // the sign of the product tells.
        const bool wayOut = !FS::IsZero(v) && DangerCenter.GetSquaredDistance(position) < DangerCenter.GetSquaredDistance(position + v) &&
                            away.X * v.X + away.Y * v.Y >= 0.0f;
        const float speed = m_Movement != nullptr ? m_Movement->GetBaseSpeed() : 0.0f;
        const float rotation = m_Movement != nullptr ? m_Movement->GetCurrentRotationSpeed() : 0.0f;
        const float f = animal.GetFleeSpeedModifier();
        // Speed, rotation and flee factor are divisors below, hence all three must be positive.
        if (!wayOut && speed > 0.0f && rotation > 0.0f && f > 0.0f) {
            // Cornered: straight past the danger, fear ignored until through.
            C2DVector dash = DangerCenter - position;
            // The danger is almost on top of the animal, so the vector gives no useful direction
            // and it runs straight ahead.
            if (dash.GetLength() < kFlockDashMinLength) {
                dash = C2DVector(m_FleeDistance, 0.0f).GetRotated(animal.Orientation);
            }
            // MoveStep falls back on this influence while IgnoreFearTurns runs, which is how the
            // dash is carried out over the following steps.
            Influences[InfluenceEnemy] = dash;
            // The turn towards the danger, the shorter way round.
            float alpha = 0.0f;
            if (!FS::IsZero(away)) {
                const C2DVector facing = C2DVector(1.0f, 0.0f).GetRotated(animal.Orientation);
                const C2DVector towards = (DangerCenter - position).GetNormalized();
                alpha = std::acos(std::clamp(facing.X * towards.X + facing.Y * towards.Y, -1.0f, 1.0f));
            }
            const auto turns = [](float value) {
                // An infinite or NaN value gives the upper limit, as casting it to an integer is
                // undefined.
                return static_cast<int32_t>(std::isfinite(value) ? std::clamp(value, 0.0f, 1e6f) : 1e6f);
            };
            // The time to run the dash plus the time to turn. The speed is per second, hence the
            // 10: a dash of 600 at speed 300 and flee factor 1.5 takes 600 / 450 * 10, which is
            // cut to 13 turns.
            IgnoreFearTurns = turns(dash.GetLength() / (speed * f) * 10.0f) + turns(alpha / (rotation * f));
            FlockingBehaviorFlags |= kFlagSearchFromSmallest;
            EnemySearchRange.ResetToSmallest();
        }
    }
    // Shaped once more, because KeepInSector may have moved the target, and checked again, because
    // shaping turns or shortens the step.
    v = KeepInSector(animal, Shape(animal, v, turn));
    OrderMove(animal, position + v);
}

// --- the flock update ------------------------------------------------------------------------

C2DVector CFlockingBehavior::Separation(CAnimal& animal, const C2DVector& at, float facing) const {
    // The place and the facing are parameters, not taken from the animal, so IsCrowdedThere can
    // ask about a spot the animal has not reached yet.
    const uint32_t sector = OwnSector(animal);
    CPositionCollector near(animal.GetID());
    CNotRemovedFromLogic notRemoved;
    FindEntitiesInRange(near, at, m_FlockProps->SeparationDistance, kFlockSeparationMask, &notRemoved);
    std::vector<C2DVector> seen;
    for (const C2DVector& p : near.Positions) {
        // A neighbour in another sector, say across a wall, does not push.
        if (SectorAt(animal, p) != sector) continue;
        if (!FS::IsInFieldOfView(at, facing, m_FlockProps->PerceptionAngleRadians, p)) continue;
        seen.push_back(p);
    }
    return FS::AccumulateRepulsion(at, facing, m_FlockProps->SeparationDistance, seen);
}

// Finds out whether the walk to the point of interest is long, in which case MoveStep orders it in
// one go. Small steps towards a point behind an obstacle would end at the obstacle.
void CFlockingBehavior::CheckLongPath(CAnimal& animal, int32_t turn) {
    if (static_cast<int64_t>(turn) <
        static_cast<int64_t>(LastTurnCalculatedPointOfInterestInfluence) + kLongPathCheckInterval) {
        return;
    }
    // Looked at again after the interval, not on every re-plan: a walk
    // search per step would cost a herd dearly.
    LastTurnCalculatedPointOfInterestInfluence = turn;
    FlockingBehaviorFlags &= ~kFlagLongPath;
    const CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr) return;
    CWalkDistance walk(*landscape, animal.PlayerID, animal.GetPlayerSectorType(), animal.GetPosition(),
                       PointOfInterest, animal.GetBlockSize());
    // The same cost as for the real walk, so that the length belongs to the path the animal would
    // take.
    walk.SetTileCost(&PathTileCost, this);
    const float length = walk.GetWalkDistance();
    // An unreachable point does not count as a long way, so the flag stays clear for it.
    if (length != CWalkDistance::kUnreachable && length > m_FlockProps->PerceptionRange) {
        FlockingBehaviorFlags |= kFlagLongPath;
    }
}

C2DVector CFlockingBehavior::IceEscape(CAnimal& animal) const {
    const float range = m_FlockProps->PerceptionRange;
    const C2DVector position = animal.GetPosition();
    const uint32_t sector = OwnSector(animal);
    const C2DVector ahead = C2DVector(kFlockSquare, 0.0f).GetRotated(animal.Orientation);
    // Straight on while firm ground of its own sector lies ahead within
    // sight, else back to where it last stood off the ice.
    C2DVector escape = LastIceFreePosition - position;
    // Looks one square at a time: with a perception range of 600 it tests 100 to 500 ahead.
    for (int32_t i = 1; static_cast<float>(i) * kFlockSquare < range; ++i) {
        const int32_t ground = ClassifyGround(animal, position + ahead * static_cast<float>(i), sector);
        if (ground == GroundNormal) {
            // Goes on for the full range and not just to the edge, so the animal ends up well off
            // the ice.
            escape = ahead * range;
            break;
        }
        if (ground == GroundOutside) break;
    }
    const float length = escape.GetLength();
    // Shortened to the perception range with its direction kept.
    return length > range ? escape * (range / length) : escape;
}

// Leads from repelling ground to the nearest free square that is not repelling. The result is zero
// if the animal does not stand on such ground or there is no such square within its perception
// range.
C2DVector CFlockingBehavior::RepellingEscape(CAnimal& animal) const {
    const CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr) return C2DVector();
    const C2DVector position = animal.GetPosition();
    const auto column = static_cast<int32_t>(std::floor(position.X / kFlockSquare));
    const auto row = static_cast<int32_t>(std::floor(position.Y / kFlockSquare));
    if (landscape->IsInsideSquareGrid(column, row) && !landscape->IsRepellingSquare(column, row)) return C2DVector();
    CUnblockedInPlayerSectorWithSizePredicate free(static_cast<uint32_t>(animal.PlayerID),
                                                   static_cast<uint32_t>(animal.GetPlayerSectorType()),
                                                   OwnSector(animal), animal.GetBlockSize(), landscape);
    CFreeOffRepelling off(free);
    C2DVector found;
    if (!landscape->FindNearestPositionWithPredicate(position, m_FlockProps->PerceptionRange, off, found)) {
        return C2DVector();
    }
    return found - position;
}

// Tells whether a planned step would bring the animal into a tighter crowd than it is in now;
// MoveStep then stays put.
bool CFlockingBehavior::IsCrowdedThere(CAnimal& animal, const C2DVector& step) const {
    COccupationGrid* occupation = GetEntityServices().OccupationGrid;
    if (FS::IsZero(step) || occupation == nullptr) return false;
    const C2DVector position = animal.GetPosition();
    int32_t column = 0;
    int32_t row = 0;
    animal.GetSquare(column, row);  // the square it is counted on
    // A count of 1 is the animal itself. If it shares its square it should move in any case, so
    // the step is not held back.
    if (occupation->GetCount(column, row) != 1) return false;
    // The push is worked out for the end of the step, with the animal facing the way it went.
    const C2DVector pushThere = Separation(animal, position + step, step.GetAngle());
    const float there = pushThere.X * pushThere.X + pushThere.Y * pushThere.Y;
    const C2DVector pushHere = Influences[InfluenceSeparation];
    // The push there must exceed both the push here and this margin. With a separation distance of
    // 300 and an update distance of 200 the margin is 100, so a squared push above 10000 is
    // needed.
    const float margin = m_FlockProps->SeparationDistance - m_FlockProps->MoveDistanceTillFlockingUpdate;
    return pushHere.X * pushHere.X + pushHere.Y * pushHere.Y < there && margin * margin < there;
}

// Asked by PathTileCost while paths are searched, so it works on the stored IDs and squared
// distances and starts no entity search. An animal that does not fear gets false throughout.
bool CFlockingBehavior::IsNearKnownEnemy(const C2DVector& square) const {
    if (m_FlockProps == nullptr || !(m_FleeDistance > 0.0f) || (FlockingBehaviorFlags & kFlagHunting) != 0) {
        return false;
    }
    for (const uint32_t id : Enemies) {
        const CEntity* enemy = LiveEntity(id);
        if (enemy != nullptr && enemy->GetPosition().GetSquaredDistance(square) <= m_FlockProps->PerceptionRangeSquared) {
            return true;
        }
    }
    return false;
}

// A plain function with a pointer, as the path search takes it. The pointer must be the behaviour
// that was given to SetTileCost, and that behaviour must exist for as long as its paths are
// searched.
int32_t CFlockingBehavior::PathTileCost(const EPath::STile& from, const EPath::STile& to, void* flocking) {
    const auto* self = static_cast<const CFlockingBehavior*>(flocking);
    const int32_t x = EPath::CellX(to.Anchor);
    const int32_t y = EPath::CellY(to.Anchor);
    const bool near = self != nullptr &&
                      self->IsNearKnownEnemy(C2DVector(static_cast<float>(x), static_cast<float>(y)) * kFlockSquare);
    return FS::PathStepCost(x - EPath::CellX(from.Anchor), y - EPath::CellY(from.Anchor), near);
}

void CFlockingBehavior::UpdateAnimationBySpeed(CAnimal& animal) {
    // Outside flock movement the animal's task list chooses its animations.
    if ((FlockingBehaviorFlags & kFlagUpdatesRunning) == 0 || m_Movement == nullptr) return;
    CBehaviorAnimation* animation = animal.GetBehavior<CBehaviorAnimation>();
    if (animation == nullptr) return;
    if (!animal.IsMoving()) {
        const uint32_t idle = s_FlockIdleCategory.GetID();
        if (idle != 0 && animation->AnimCategory != idle) animation->SetAnimation(0, false, idle, true);
        return;
    }
    // The speed it walks at, the flock's factor included.
    const float speed = m_Movement->GetCurrentSpeed() * m_Movement->GetSpeedModifier();
    const CFlockingBehaviorProps::SMapping* mapping = m_FlockProps->MappingForSpeed(speed);
    // A mapping that names neither an animation nor a category leaves the current one running.
    if (mapping == nullptr || (mapping->Animation == 0 && mapping->Category == 0)) return;
    // Setting an animation that is already playing would start it again on each turn.
    if ((mapping->Animation != 0 && mapping->Animation == animation->Animation) ||
        (mapping->Category != 0 && mapping->Category == animation->AnimCategory)) {
        return;
    }
    animation->SetAnimation(mapping->Animation, false, mapping->Category, true);
}

// Fills the influence slots from the animal's present surroundings. The cruising and enemy slots
// are not touched, as UpdateCruisingInfluence and SearchEnemies own them. It also sets the
// catch-up factor and the on-ice flag.
void CFlockingBehavior::UpdateInfluences(CAnimal& animal, int32_t turn) {
    const CFlockingBehaviorProps& props = *m_FlockProps;
    // These slots are filled under conditions further down and must not keep an old value.
    Influences[InfluenceCohesion] = C2DVector();
    Influences[InfluenceUnused] = C2DVector();
    Influences[InfluenceAlignment] = C2DVector();
    const C2DVector position = animal.GetPosition();
    const uint32_t sector = OwnSector(animal);

    // The flock's centre over the members in the animal's sector; others
    // leave their flock.
    C2DVector centre = position;
    CEntity* nearest = nullptr;
    const std::vector<uint32_t> members = FlockMembers();
    if (members.size() > 1) {
        C2DVector sum;
        int32_t counted = 0;
        float nearestDistance = 0.0f;
        for (const uint32_t id : members) {
            CEntity* member = LiveEntity(id);
            if (member == nullptr) continue;
            if (SectorAt(animal, member->GetPosition()) != sector) {
                // A follower gives up its link. The leader has none, so for a leader in another
                // sector nothing changes here.
                if (CFlockingBehavior* flock = FlockingOf(member)) flock->LeaveFlock();
                continue;
            }
            sum += member->GetPosition();
            // The animal itself is counted too, so its own place pulls the centre towards it.
            ++counted;
            if (member == &animal) continue;
            const float d = member->GetPosition().GetSquaredDistance(position);
            if (nearest == nullptr || d < nearestDistance) {
                nearest = member;
                nearestDistance = d;
            }
        }
        // None of the others shares the animal's sector, so it has no flock to follow.
        if (nearest == nullptr) LeaveFlock();
        centre = counted > 1 ? sum / static_cast<float>(counted) : sum;
    }
    // With the centre at (500, 300), the animal at (400, 300) and a weight of 0.5, the pull is
    // (50, 0).
    Influences[InfluenceCohesion] = (centre - position) * props.CenterWeight;

    // Starts at normal speed; the factor changes below for an animal behind a mate that goes its
    // way.
    CatchUpSpeedModifier = 1.0f;
    if (nearest != nullptr) {
        CMovingEntity* mate = nearest->AsMovingEntity();
        if (mate != nullptr && mate->IsMoving() && props.TargetWeight > 0.0f) {
            // The rest of the mate's own walk, so the animal tends to go where its neighbour is
            // heading. A standing mate adds nothing.
            Influences[InfluenceAlignment] = (mate->TargetPos - mate->GetPosition()) * props.TargetWeight;
        }
        const C2DVector facing = C2DVector(1.0f, 0.0f).GetRotated(animal.Orientation);
        const C2DVector mateFacing = C2DVector(1.0f, 0.0f).GetRotated(nearest->Orientation);
        const C2DVector offset = nearest->GetPosition() - position;
        const float d = offset.GetLength();
        if (d > 0.0f) {
            const C2DVector towards = offset / d;
            // All vectors have length 1, so 0.5 is the cosine of 60 degrees: the mate lies within
            // 60 degrees of straight ahead. The next test compares the two facings in the same
            // way.
            const bool ahead = towards.X * facing.X + towards.Y * facing.Y > 0.5f;
            const bool sameWay = mateFacing.X * facing.X + mateFacing.Y * facing.Y > 0.5f;
            if (ahead && sameWay) {
                CatchUpSpeedModifier = FS::CatchUpFactor(d, props.SeparationDistance, props.PerceptionRange,
                                                         props.CatchUpSpeedModifier);
            }
        }
    }

    Influences[InfluencePointOfInterest] = C2DVector();
    if (PointOfInterestWeight > 0.0f && !FS::IsZero(PointOfInterest)) {
        C2DVector d = PointOfInterest - position;
        const float length = d.GetLength();
        // Capped so that a distant point does not outweigh the other influences: at 2000 away with
        // a perception range of 800 the vector is scaled by 0.4.
        if (length > props.PerceptionRange) d = d * (props.PerceptionRange / length);
        Influences[InfluencePointOfInterest] = d * PointOfInterestWeight;
        CheckLongPath(animal, turn);
    }
    Influences[InfluenceRepelling] = RepellingEscape(animal);
    const bool onIce = m_Ground == GroundIce;
    // Follows m_Ground, which UpdateFlock classified just before this call.
    FlockingBehaviorFlags = onIce ? FlockingBehaviorFlags | kFlagOnIce : FlockingBehaviorFlags & ~kFlagOnIce;
    Influences[InfluenceIce] = onIce ? IceEscape(animal) : C2DVector();
    // Measured at the animal's own place; IsCrowdedThere later compares this value with the push
    // at the end of the step.
    Influences[InfluenceSeparation] = Separation(animal, position, animal.Orientation);
}

// Limits a wished step to what the animal can do: how sharply it may turn and how far one step may
// go.
C2DVector CFlockingBehavior::Shape(CAnimal& animal, const C2DVector& step, int32_t turn) const {
    C2DVector v = step;
    // An animal that has stood for longer than the cruising interval may set off in any direction.
    // One that walks or has just stopped is held to its turn radius.
    const bool resting = !animal.IsMoving() && turn > LastMovementTurn + m_FlockProps->CruisingIntervalTurns;
    if (!resting) v = FS::LimitTurn(v, animal.Orientation, m_FlockProps->TurnRadius);
    return FS::ClampStepLength(v, m_FlockProps->MaxMoveDistance);
}

// Returns a step that ends in the animal's own sector and inside the world, or zero if none is
// found. The result may differ from the wish in length and direction.
C2DVector CFlockingBehavior::KeepInSector(CAnimal& animal, const C2DVector& step) const {
    const CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr || FS::IsZero(step)) return step;
    const C2DVector position = animal.GetPosition();
    const C2DVector target = landscape->ClampToWorld(position + step, kFlockWorldMargin);
    if (SectorAt(animal, target) == OwnSector(animal)) return target - position;
    C2DVector found;
    // The search radius is the length of the step, so the substitute lies no further from the
    // wished target than the animal does now.
    if (FindFreeInOwnSector(animal, target, (target - position).GetLength(), found) &&
        landscape->IsPositionInWorld(found)) {
        return found - position;
    }
    return C2DVector();
}

// The common end of the step planning: turns a target into a walk, or into standing idle if the
// target is where the animal already stands.
void CFlockingBehavior::OrderMove(CAnimal& animal, const C2DVector& target) {
    // ExecuteTurn measures from here how far the animal has come before it plans again.
    LastPosition = animal.GetPosition();
    // A moving animal does not take this branch: for it an order to its own position goes on to
    // MoveToPosition below and replaces the walk it is on.
    if (target.IsNearlyEqual(animal.GetPosition(), 1e-10f) && !animal.IsMoving()) {
        CBehaviorAnimation* animation = animal.GetBehavior<CBehaviorAnimation>();
        const uint32_t idle = s_FlockIdleCategory.GetID();
        if (animation != nullptr && idle != 0) animation->SetAnimation(0, false, idle, true);
        animal.SetTimeToWait(1000);
        return;
    }
    const CLandscape* landscape = GetLogicLandscape();
    const C2DVector inWorld = landscape != nullptr ? landscape->ClampToWorld(target, kFlockWorldMargin) : target;
    animal.MoveToPosition(inWorld, 0, CAnimal::kTaskStateWalking);
}

// Chooses the next step by rank: the hunt comes first, then a running dash, flight from a near
// enemy, rest, a long walk to the point of interest, and last the ordinary sum of influences. Each
// branch gives at most one order and returns.
void CFlockingBehavior::MoveStep(CAnimal& animal, int32_t turn) {
    const C2DVector position = animal.GetPosition();
    if ((FlockingBehaviorFlags & kFlagHunting) != 0) {
        OrderMove(animal, PointOfInterest);
        return;
    }
    // An animal that is too close to others must not be pulled towards the flock's centre at the
    // same time.
    if (!FS::IsZero(Influences[InfluenceSeparation])) Influences[InfluenceCohesion] = C2DVector();
    C2DVector v = Influences[InfluenceCohesion] + Influences[InfluenceAlignment] + Influences[InfluenceSeparation];
    if (IgnoreFearTurns != 0) {
        // A committed dash.
        v = Shape(animal, v, turn);
        if (FS::IsZero(v)) v = Influences[InfluenceEnemy];
        OrderMove(animal, position + KeepInSector(animal, Shape(animal, v, turn)));
        return;
    }
    v += Influences[InfluenceEnemy];
    const bool fearful = m_FleeDistance > 0.0f && (FlockingBehaviorFlags & kFlagHunting) == 0;
    // The enemy push is already in v at this point; the point of interest, the rest and the
    // cruising heading do not count in flight.
    if (fearful && (FlockingBehaviorFlags & kFlagEnemyNear) != 0) {
        FleeStep(animal, v, turn);
        return;
    }
    v += Influences[InfluencePointOfInterest];
    if (MoveCooldownTurns > 0) {
        // The rest allows one closing step; later updates during the same rest order nothing.
        if ((FlockingBehaviorFlags & kFlagRestDone) != 0) return;
        FlockingBehaviorFlags |= kFlagRestDone;
        const float speed = m_Movement != nullptr ? m_Movement->GetBaseSpeed() : 0.0f;
        // As long as the way covered in one second at base speed, straight ahead.
        const C2DVector forward = C2DVector(speed, 0.0f).GetRotated(animal.Orientation);
        const C2DVector kept = KeepInSector(animal, forward);
        // The step is taken if KeepInSector left it unchanged. If it had to be bent, the animal
        // stays where it is instead.
        OrderMove(animal, position + (kept == forward ? forward : C2DVector()));
        return;
    }
    FlockingBehaviorFlags &= ~kFlagRestDone;
    // Not within a cruising interval of the last near danger, so that the walk does not lead an
    // animal straight back after its flight.
    if ((FlockingBehaviorFlags & kFlagLongPath) != 0 &&
        static_cast<int64_t>(turn) - LastTurnStartedFleeing > m_FlockProps->CruisingIntervalTurns) {
        // A point of interest round a long way: walked to straight away.
        FlockingBehaviorFlags &= ~kFlagLongPath;
        OrderMove(animal, PointOfInterest);
        return;
    }
    v += Influences[InfluenceIce];
    // On ice neither repelling ground nor the random heading counts, and the walk is not cut
    // short; getting off comes first.
    if ((FlockingBehaviorFlags & kFlagOnIce) == 0) {
        v += Influences[InfluenceRepelling];
        const bool noSeparation = Influences[InfluenceSeparation] == C2DVector();
        if (noSeparation) v += Influences[InfluenceCruising];
        const float speed = m_Movement != nullptr ? m_Movement->GetBaseSpeed() : 0.0f;
        // Ends a walk that has gone on long enough: at speed 300, 40 turns cover 300 * 40 / 10 =
        // 1200, which is enough for a MaxMoveDistance of 1000. The stop then starts the rest in
        // UpdateMovementCounters.
        if (noSeparation &&
            speed * static_cast<float>(ContinousMoveTurns) / 10.0f >= m_FlockProps->MaxMoveDistance) {
            OrderMove(animal, position);
            return;
        }
    }
    if (fearful) v += AvoidKnownEnemies(animal, v);
    v = KeepInSector(animal, Shape(animal, v, turn));
    // A zero step makes OrderMove hold the animal in place.
    if (IsCrowdedThere(animal, v)) v = C2DVector();
    OrderMove(animal, position + v);
}

// Also called straight from a task, so the ground is classified again here. The influences must be
// filled before MoveStep reads them.
void CFlockingBehavior::UpdateFlock(int32_t turn) {
    CAnimal* animal = Animal();
    if (animal == nullptr) return;
    m_Ground = ClassifyGround(*animal, animal->GetPosition(), 0);
    UpdateInfluences(*animal, turn);
    MoveStep(*animal, turn);
}

// --- switches and operations -----------------------------------------------------------------

void CFlockingBehavior::SetEnabled(bool enabled, int32_t turn) {
    // Done for both directions, since the planned idle time depends on whether the flock is
    // enabled.
    WakeAnimal();
    if (enabled) {
        FlockingBehaviorFlags |= kFlagEnabled;
        if (CAnimal* animal = Animal(); animal != nullptr) {
            ResetPlayerSectorModifier(*animal);
            m_Ground = ClassifyGround(*animal, animal->GetPosition(), 0);
        }
        return;
    }
    // The movement keeps its own copy of the factor, so it is reset with the rest; otherwise the
    // animal would fight at flock speed.
    WantedSpeedModifier = SpeedModifier = CatchUpSpeedModifier = FleeSpeedModifier = 1.0f;
    if (m_Movement != nullptr) m_Movement->FlockingSpeedModifier = 1.0f;
    // The cool-down flag alone survives, because it has to run while the flock is off. The flags
    // for running updates, hunting, flight and the retreat step are cleared with the others.
    FlockingBehaviorFlags = (FlockingBehaviorFlags & kFlagCoolDown) | kFlagSearchFromSmallest;
    LastMovementTurn = turn;
    ContinousMoveTurns = IgnoreFearTurns = MoveCooldownTurns = LastTurnStartedFleeing = 0;
    Enemies.clear();
    DangerCenter = C2DVector();
    Influences.fill(C2DVector());
    LeaveFlock();
    if (CAnimal* animal = dynamic_cast<CAnimal*>(GetEntity()); animal != nullptr && !animal->IsRemoved()) {
        // A walk to its own position ends the flock's last step. It also passes the walking state,
        // which is why StartAttack lets the fight take over again afterwards.
        animal->MoveToPosition(animal->GetPosition(), 0, CAnimal::kTaskStateWalking);
    }
}

// Puts the type's own sector type back on the entity, as sectors are looked up with it.
void CFlockingBehavior::ResetPlayerSectorModifier(CEntity& animal) {
    if (const CEntityProps* props = animal.GetTypeProps(); props != nullptr) {
        animal.PlayerSectorType = static_cast<int32_t>(props->PlayerSectorType);
    }
}

// Fixes the point until ClearPointOfInterest, as the flag keeps UpdatePointOfInterest from
// replacing it with the spawner's place.
void CFlockingBehavior::SetPointOfInterest(const C2DVector& point) {
    WakeAnimal();
    FlockingBehaviorFlags |= kFlagPointOfInterestSet;
    CAnimal* animal = Animal();
    if (animal == nullptr) {
        PointOfInterest = point;
        return;
    }
    C2DVector found;
    // Moved to the nearest free square in the animal's sector, so that it can be reached, or to
    // the animal's own place if there is none.
    PointOfInterest =
        FindFreeInOwnSector(*animal, point, GetMaxEntitySearchRange(), found) ? found : animal->GetPosition();
}

void CFlockingBehavior::SetFlockTarget(const C2DVector& point) {
    SetPointOfInterest(point);
    CAnimal* animal = Animal();
    // While flock updates run, MoveStep heads for the point by itself; otherwise the walk has to
    // be ordered here.
    if (animal != nullptr && (FlockingBehaviorFlags & kFlagUpdatesRunning) == 0) OrderMove(*animal, PointOfInterest);
}

void CFlockingBehavior::ClearPointOfInterest() {
    WakeAnimal();
    FlockingBehaviorFlags &= ~kFlagPointOfInterestSet;
    // Long past, so the update below is due at once; half of the minimum leaves room to add the
    // interval without overflow.
    LastPointOfInterestUpdatedTurn = INT32_MIN / 2;
    if (CAnimal* animal = Animal()) UpdatePointOfInterest(*animal, GetLogicTurn());
}

void CFlockingBehavior::SetPointOfInterestWeight(float weight) {
    WakeAnimal();
    // Ignored while the flock is switched off; the weight then keeps its earlier value.
    if ((FlockingBehaviorFlags & kFlagEnabled) != 0) PointOfInterestWeight = weight;
}

void CFlockingBehavior::SetHunting(bool hunting) {
    WakeAnimal();
    if (hunting) {
        FlockingBehaviorFlags |= kFlagHunting;
        return;
    }
    // The charge goes with the hunt, as ExecuteTurn would otherwise go on skipping the flock's
    // turns.
    FlockingBehaviorFlags &= ~(kFlagHunting | kFlagCharge);
    WantedSpeedModifier = SpeedModifier = 1.0f;
}

void CFlockingBehavior::SetFlockSpeedFactor(float factor) {
    WakeAnimal();
    // Sets both values, so the speed does not climb to the factor step by step. The next
    // UpdateSpeedFactors works out the wanted value again.
    WantedSpeedModifier = SpeedModifier = factor;
    if (m_Movement != nullptr) m_Movement->FlockingSpeedModifier = factor;
}

// Tells the spawner something about this animal, whose ID the event carries. Without a live
// spawner nothing is sent.
void CFlockingBehavior::PostToSpawner(uint32_t eventId) {
    CEntity* self = GetEntity();
    CEntity* spawner = self != nullptr ? LiveEntity(SpawnerOf(*self)) : nullptr;
    if (spawner == nullptr) return;
    CEvent1Entity told(eventId, static_cast<int32_t>(self->GetID()));
    spawner->HandleEvent(told);
}

// --- handlers -------------------------------------------------------------------------------

void CFlockingBehavior::HandleEventFleeSpeedOn(Tw::CEvent& /*event*/) {
    // The factor is fetched once when the flight begins; NextSpeedFactors uses the stored value
    // until the flight ends.
    if (CAnimal* animal = Animal()) FleeSpeedModifier = animal->GetFleeSpeedModifier();
    FlockingBehaviorFlags |= kFlagFleeSpeed;
}

void CFlockingBehavior::HandleEventFleeSpeedOff(Tw::CEvent& /*event*/) {
    FlockingBehaviorFlags &= ~kFlagFleeSpeed;
    FleeSpeedModifier = 1.0f;
}

void CFlockingBehavior::HandleEventCoolDown(Tw::CEvent& /*event*/) {
    // A repeated event does not lengthen a cool-down that is already running.
    if ((FlockingBehaviorFlags & kFlagCoolDown) != 0) return;
    // Clearing the retreat flag allows the one step back for the new cool-down. Its turns are run
    // once the flock is off.
    FlockingBehaviorFlags = (FlockingBehaviorFlags | kFlagCoolDown) & ~kFlagRetreatDone;
    AttackCoolDownStartTurn = GetLogicTurn();
}

void CFlockingBehavior::HandleEventSpawnerCount(Tw::CEvent& event) {
    // A spawner that respawns animals lets the flock grow to its capacity.
    const auto* told = dynamic_cast<const CEvent1Entity*>(&event);
    CEntity* spawner =
        told != nullptr && told->EntityID > 0 ? LiveEntity(static_cast<uint32_t>(told->EntityID)) : nullptr;
    auto* respawn = spawner != nullptr ? spawner->GetBehavior<CRespawnResourceEntityBehavior>() : nullptr;
    const auto* props = respawn != nullptr ? dynamic_cast<const CRespawnResourceBehaviorProps*>(respawn->GetProps())
                                           : nullptr;
    // The limit can grow here but not shrink, so a small capacity does not cut the value from the
    // props.
    if (props != nullptr) FlockLimit = std::max(FlockLimit, props->MaxCapacity);
    if (spawner != nullptr) JoinNotedFlock(*spawner);
}

// --- spawning into the flock -------------------------------------------------------------------

bool CFlockingBehavior::CanSpawnIntoFlock() const {
    // Asks whether a newcomer may be placed in this animal's flock: it must be alive, have the
    // flock enabled, stand on ground with a sector and have room left.
    CAnimal* animal = Animal();
    if (animal == nullptr || animal->Health <= 0 || (FlockingBehaviorFlags & kFlagEnabled) == 0) return false;
    return FlockLimit > 1 && GetFlockSize() < FlockLimit && OwnSector(*animal) != 0;
}

// Picks a free square beside the flock and the leader's facing for a newcomer. The two outputs are
// written on success and left alone on false.
bool CFlockingBehavior::ChooseFlockSpawnPlacement(C2DVector& position, float& orientation) const {
    CAnimal* animal = Animal();
    if (animal == nullptr) return false;
    C2DVector sum;
    uint32_t count = 0;
    for (const uint32_t id : FlockMembers()) {
        if (const CEntity* member = LiveEntity(id)) {
            sum = sum + member->GetPosition();
            ++count;
        }
    }
    const CEntity* leader = LiveEntity(GetFlockLeader());
    if (count == 0 || leader == nullptr) return false;
    const float facing = leader->Orientation;
    const float step = m_FlockProps->SeparationDistance;
    const C2DVector centre(sum.X / static_cast<float>(count), sum.Y / static_cast<float>(count));
    // The newcomer comes from its spawner's side of the flock; without a
    // spawner it falls in behind the leader.
    C2DVector around(centre.X - step * std::cos(facing), centre.Y - step * std::sin(facing));
    if (const CEntity* spawner = LiveEntity(SpawnerOf(*animal))) {
        const C2DVector towards = spawner->GetPosition() - centre;
        const float length = std::sqrt(towards.X * towards.X + towards.Y * towards.Y);
        // A spawner in the middle of the flock gives no direction and would divide by almost zero,
        // so the place behind the leader is kept.
        if (length > 1.0f) {
            // At most one separation distance from the centre, and not beyond the spawner: with a
            // step of 300 and the spawner 1200 away the share is 0.25, so 300 units; at 200 away
            // it is 1, the spawner's own place.
            const float reach = std::min(step, length) / length;
            around = C2DVector(centre.X + towards.X * reach, centre.Y + towards.Y * reach);
        }
    }
    C2DVector found;
    if (!FindFreeInOwnSector(*animal, around, m_FlockProps->PerceptionRange, found)) return false;
    position = found;
    orientation = facing;
    return true;
}

// Marks this animal's flock as the one for a newcomer of this turn. JoinNotedFlock looks for the
// mark on the same turn, so a later spawn does not match it.
void CFlockingBehavior::NoteFlockSpawn() { m_NotedSpawnTurn = GetLogicTurn(); }

// Attaches a newly spawned animal to the flock that was noted for it among the spawner's other
// animals. It is reached from HandleEventSpawnerCount.
void CFlockingBehavior::JoinNotedFlock(CEntity& spawner) {
    CEntity* self = GetEntity();
    // An animal that leads followers or has a leader already keeps its flock.
    if (self == nullptr || self->ObserverEntities.Count(ATTACHMENT_FLOCK_MEMBER_LEADER) != 0 ||
        self->GetAttachedEntityOfType(ATTACHMENT_FLOCK_MEMBER_LEADER) != 0) {
        return;
    }
    const int32_t turn = GetLogicTurn();
    std::vector<int32_t> spawned;
    CEntity::CollectAttachedIDs(spawner.ObservedEntities, ATTACHMENT_SPAWNER_SPAWNED, spawned);
    for (const int32_t id : spawned) {
        CEntity* other = id > 0 ? LiveEntity(static_cast<uint32_t>(id)) : nullptr;
        CFlockingBehavior* flock = other != self ? FlockingOf(other) : nullptr;
        if (flock == nullptr || flock->m_NotedSpawnTurn != turn) continue;
        // The mark is used up, so that a second newcomer on the same turn does not take the same
        // place.
        flock->m_NotedSpawnTurn = -1;
        // Tested again, because the flock may have filled up or changed since it was noted.
        if (!flock->CanSpawnIntoFlock()) return;
        // Attached to the leader and not to the marked animal, which may itself be a follower.
        self->AttachEntity(ATTACHMENT_FLOCK_MEMBER_LEADER, flock->GetFlockLeader(), 0, kEventFlockLeaderGone);
        return;
    }
}

void CFlockingBehavior::HandleTaskStartFlocking(CTaskArgs& /*task*/) {
    FlockingBehaviorFlags |= kFlagUpdatesRunning;
    // A task list that ends flocking and starts it again on the same turn carries on at the speed
    // it had, without a jump.
    if (FlockingEndedTurn == GetLogicTurn()) {
        WantedSpeedModifier = LastWantedSpeedModifier;
        SpeedModifier = LastSpeedModifier;
    }
}

// Plans a step at once, without the distance test of ExecuteTurn, and switches the flock on first
// if need be.
void CFlockingBehavior::HandleTaskUpdatePosition(CTaskArgs& /*task*/) {
    if ((FlockingBehaviorFlags & kFlagEnabled) == 0) SetEnabled(true, GetLogicTurn());
    CAnimal* animal = Animal();
    if (animal == nullptr) return;
    ResetPlayerSectorModifier(*animal);
    m_Ground = ClassifyGround(*animal, animal->GetPosition(), 0);
    // On false the animal has been sent off or deleted, so no step may follow.
    if (LeaveUnreachableSquare(*animal)) UpdateFlock(GetLogicTurn());
}

void CFlockingBehavior::HandleTaskEndFlocking(CTaskArgs& /*task*/) {
    FlockingBehaviorFlags &= ~kFlagUpdatesRunning;
    FlockingEndedTurn = GetLogicTurn();
    // Kept for HandleTaskStartFlocking, in case the flock starts again on this turn.
    LastWantedSpeedModifier = WantedSpeedModifier;
    LastSpeedModifier = SpeedModifier;
    // Outside flock movement the animal walks at its normal speed, while SpeedModifier keeps its
    // value.
    if (m_Movement != nullptr) m_Movement->FlockingSpeedModifier = 1.0f;
}

void CFlockingBehavior::HandleTaskEnable(CTaskArgs& /*task*/) { SetEnabled(true, GetLogicTurn()); }
void CFlockingBehavior::HandleTaskDisable(CTaskArgs& /*task*/) { SetEnabled(false, GetLogicTurn()); }
// This and the next three tasks just report to the spawner, each with an event ID of its own.
void CFlockingBehavior::HandleTaskKillPrey(CTaskArgs& /*task*/) { PostToSpawner(0x200EA); }
void CFlockingBehavior::HandleTaskFeedingDone(CTaskArgs& /*task*/) { PostToSpawner(0x200EB); }
void CFlockingBehavior::HandleTaskStealDone(CTaskArgs& /*task*/) { PostToSpawner(0x200EC); }
void CFlockingBehavior::HandleTaskStartFeeding(CTaskArgs& /*task*/) { PostToSpawner(0x200ED); }
void CFlockingBehavior::HandleTaskWaitForFlock(CTaskArgs& /*task*/) {}

void CFlockingBehavior::HandleTaskGoToCarcass(CTaskArgs& /*task*/) {
    CEntity* self = GetEntity();
    if (self == nullptr) return;
    const CCarnivoreTerritoryBehavior* pack = CarnivoreTerritoryOf(LiveEntity(SpawnerOf(*self)));
    C2DVector place;
    // Without a live den, or if it has no place for this animal, the task ends without a walk.
    if (pack == nullptr || !pack->GetFeedingPlaceOf(*self, place)) return;
    CEventPosition walk(kEventFlockWalkTo, place);
    self->HandleEvent(walk);
}

void CFlockingBehavior::HandleTaskTurnToCarcass(CTaskArgs& /*task*/) {
    CEntity* self = GetEntity();
    CMovingEntity* moving = self != nullptr ? self->AsMovingEntity() : nullptr;
    if (moving == nullptr) return;
    const CCarnivoreTerritoryBehavior* pack = CarnivoreTerritoryOf(LiveEntity(SpawnerOf(*self)));
    if (pack == nullptr) return;
    // The target angle depends on where the animal stands now, and it must be set before the
    // turning task below, which turns to it.
    moving->SetTargetOrientation(pack->GetFeedingAngle(moving->GetPosition()));
    CTaskArgs turn(TASK_TURN_TO_TARGET_ORIENTATION, false);
    moving->HandleTask(turn);
}

}  // namespace EGL
