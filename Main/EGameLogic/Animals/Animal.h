#pragma once
// EGL::CAnimal: the entity of wild animals (game, predators, fish, birds).
// An animal keeps to a territory around the place where it was created,
// wanders to random spots inside it, notices dangers (people, soldiers
// and, for prey, predators) within its type's shy range and flees from
// them, visits its den when it has one, and hides during the seasons in
// which its type is inactive.  Its task lists drive the wandering and the
// flight through the animal's task handlers; the danger check of each turn
// starts the flight list.
//
// EGL::CDetermineDangers gathers the dangers of one search: their number
// within the shy range, the sum of their positions and of the flight
// vectors away from each.  EGL::CIgnoreFamiliarEntities lets pass the
// entities that are no friends of the animal.

#include <cstdint>

#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Search/AdaptiveSearchRange.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"

namespace EGL {

class CAnimalProps;
class CLandscape;
class CUnblockedInPlayerSectorWithSizePredicate;
class CTaskArgs;

class CAnimal : public CMovingEntity {
public:
    static constexpr uint32_t kClassId = 0x05D6B737u;
    // Events the animal sends itself.
    static constexpr uint32_t kEventFleeingStarted = 0x2010E;
    static constexpr uint32_t kEventNotifyFleeingStarted = 0x20117;
    static constexpr uint32_t kEventNotifyFleeingEnded = 0x20118;
    // Its answer: whether the flight list runs.
    static constexpr uint32_t kQueryIsFleeing = 0x11009;
    // Asked of itself when destroyed: a dying behaviour keeps the corpse.
    static constexpr uint32_t kQueryKeepsCorpse = 0x20062;
    // A script moves the territory's centre (EGL::CEventPosition).
    static constexpr uint32_t kEventSetTerritoryCenter = 0x11002;
    static constexpr int32_t kTaskStateWalking = 4;
    static constexpr int32_t kTaskStateWaitInDen = 48;
    static constexpr int32_t kWanderTries = 8;
    static constexpr int32_t kFreeWindowMargin = 16;
    // Access categories of the dangers: soldiers, attackable settlers and
    // settlers, and for animals that are not carnivores the carnivores too.
    static constexpr uint32_t kDangerMaskCarnivore = 0x0E;
    static constexpr uint32_t kDangerMaskOthers = 0x4E;
    static constexpr uint32_t kAccessCategoryCarnivore = 6;

    CAnimal();

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // CEntity
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    void ExecuteTurn() override;
    // Idle until its next danger search or season check is due, or its
    // moving entity's turn does more.
    int32_t GetIdleUntil(int32_t turn) const override;
    // Turns hidden by the season run nothing of the animal.
    void CatchUpIdleTurns(int32_t turns, int32_t lastTurn) override;

    // CMovingEntity
    float GetFleeSpeedModifier() const override;
    int32_t GetHealingSeconds() const override;
    int32_t GetHealingPoints() const override;
    void OnDrowned() override;

    // Null when the type's props are no animal props.
    const CAnimalProps* GetAnimalProps() const;
    void SetTerritoryRadius(float radius);
    float GetTerritoryRadiusSquared() const { return m_TerritoryRadiusSquared; }
    // The top of the task-list stack is the flight list.
    bool IsFleeing() const;
    // The danger check of a turn (its cheap exits first); true when the
    // animal starts to flee.
    bool CheckDangers();
    // One wander step (the task's work); true when the animal sets off.
    bool Wander();

    CAdaptiveSearchRange FleeSearchRange;
    C2DVector TerritoryCenter;
    C2DVector FleeToPosition;
    float TerritoryRadius = 1000.0f;
    int32_t NextSeasonCheckTurn = 0;
    int32_t NextWanderTurn = 0;
    bool FleeingEnabled = true;
    bool SeasonHandlingEnabled = true;
    bool UseDefaultTLIfNoTLSet = true;

private:
    int32_t CurrentTurn() const;
    uint32_t SectorPlayer() const { return static_cast<uint32_t>(PlayerID); }
    uint32_t SectorType() const { return static_cast<uint32_t>(GetPlayerSectorType()); }
    // The player sector of the animal's square for its player, sector type
    // and size (0: none).
    uint32_t OwnPlayerSector(const CLandscape& landscape) const;
    // Squares unblocked for the animal's size in the sector.
    CUnblockedInPlayerSectorWithSizePredicate InOwnSector(uint32_t sector, const CLandscape& landscape) const;
    void StartDefaultTaskList();
    // Runs the season check when it is due; true while the season hides the
    // animal (its turn ends).
    bool HandleSeason();
    // The season hides the animal: its turns end before anything runs.
    bool IsHiddenTurn() const;
    bool FindWanderTarget(const CAnimalProps& props, uint32_t sector, C2DVector& target);

    void HandleTaskWander(CTaskArgs& task);
    void HandleTaskFlee(CTaskArgs& task);
    void HandleTaskEnableFleeing(CTaskArgs& task);
    void HandleTaskDisableFleeing(CTaskArgs& task);
    void HandleTaskSetDefaultTaskList(CTaskArgs& task);
    void HandleTaskNotifyFleeingStarted(CTaskArgs& task);
    void HandleTaskNotifyFleeingEnded(CTaskArgs& task);
    void HandleTaskLeaveDen(CTaskArgs& task);
    void HandleTaskLeaveDenDone(CTaskArgs& task);
    void HandleTaskEnterDen(CTaskArgs& task);
    void HandleTaskGoToDen(CTaskArgs& task);
    void HandleTaskVanishInDen(CTaskArgs& task);
    void HandleTaskAppearInDen(CTaskArgs& task);
    void HandleTaskWaitInDen(CTaskArgs& task);
    int32_t HandleStateWaitInDen(int32_t budget);
    void HandleEventDestroyed(Tw::CEvent& event);
    void HandleEventIsFleeing(Tw::CEvent& event);
    void HandleEventSetTerritoryCenter(Tw::CEvent& event);

    // Not stored.
    float m_TerritoryRadiusSquared = 1000000.0f;
    // The last season check hid the animal: it skips its turns until the
    // next one.
    bool m_HiddenBySeason = false;
};

// Accepts every entity when the required familiarity is 0; otherwise the
// entities that do not answer the avoid-alert query (0x1100D) as friends.
class CIgnoreFamiliarEntities : public IEntityPredicate {
public:
    static constexpr uint32_t kEventQueryAvoidAlert = 0x1100D;
    explicit CIgnoreFamiliarEntities(uint32_t requiredFamiliarity) : m_RequiredFamiliarity(requiredFamiliarity) {}
    bool Test(CEntity* entity) const override;

private:
    uint32_t m_RequiredFamiliarity;
};

class CDetermineDangers : public CDistanceLess {
public:
    CDetermineDangers(const CEntity& animal, float shyRange)
        : m_Animal(animal), m_ShyRange(shyRange), m_ShyRangeSquared(shyRange * shyRange) {}
    void Reset() override;
    bool Consider(CEntity* entity) override;
    // The squared distance of the entity last considered.
    float GetDistance(CEntity* entity) override;

    uint32_t GetDangerCount() const { return m_DangerCount; }
    C2DVector GetFlightSum() const { return m_FlightSum; }
    C2DVector GetPositionSum() const { return m_PositionSum; }

private:
    const CEntity& m_Animal;
    C2DVector m_FlightSum;
    C2DVector m_PositionSum;
    uint32_t m_DangerCount = 0;
    float m_ShyRange;
    float m_ShyRangeSquared;
    float m_LastSquaredDistance = 0.0f;
};

}  // namespace EGL
