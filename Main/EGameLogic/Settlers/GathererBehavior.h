#pragma once
// EGL::CGathererBehavior: the worker of an outer-rim workplace who takes a
// good from the land (a woodcutter from trees, a miner from a mine, a fisher
// from a shoal) or hunts prey of a huntable category.  Each job it searches
// the nearest resource in reach of its workplace that not too many others
// work already, claims a place at it, walks there, extracts an amount into
// its right hand and carries it home; a hunter follows its prey, shoots it
// and gathers the carcass.  When nothing is found the map script hears of
// it.  EGL::CGathererBehaviorProps holds the amounts and the hunter's
// settings.

#include <cfloat>
#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Settlers/OuterRimBaseBehavior.h"

namespace EGL {

class CResourceProviderPredicate;

class CGathererBehaviorProps : public CWorkerBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x77E5BC44u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t ExtractionDelay = 0;   // milliseconds
    uint32_t ExtractionAmount = 0;  // required
    uint32_t HuntableCategory = 0;  // entity category: a hunter when set
    uint32_t HuntingTaskList = 0;
    float HunterRange = 0.0f;
    float HuntProjectileOffsetHeight = 0.0f;
    float HuntProjectileOffsetFront = 0.0f;
    float HuntProjectileOffsetRight = 0.0f;
    int32_t HuntProjectileDamage = 0;
    uint32_t HuntProjectileEffectID = 0;
};

// Accepts a resource doodad while (the gatherers linked to it) x limit is
// below its remaining amount, so that each of them still gets a full share;
// another entity when its type has resource props.
class CNotTooManyGatherers final : public IEntityPredicate {
public:
    explicit CNotTooManyGatherers(uint32_t limit) : m_Limit(limit) {}
    bool Test(CEntity* entity) const override;

private:
    uint32_t m_Limit;
};

// The walk to a resource's work place; given a flag (and the search's
// provider predicate, which then lets them through), a resource the season
// keeps from being taken now (frozen over, out of season) sets the flag and
// is never chosen.
class CDistanceToResourceSlotLessCollectSeasonInfo final : public CWalkDistanceToResourceSlotLess {
public:
    CDistanceToResourceSlotLessCollectSeasonInfo(int32_t player, int32_t sectorType, const C2DVector& start,
                                                 float limit, bool ignoreOtherWorkers, bool* seasonFlag,
                                                 const CResourceProviderPredicate* provider)
        : CWalkDistanceToResourceSlotLess(player, sectorType, start, limit, ignoreOtherWorkers),
          m_SeasonFlag(seasonFlag),
          m_Provider(provider) {}
    float GetDistance(CEntity* entity) override;

private:
    bool* m_SeasonFlag;
    const CResourceProviderPredicate* m_Provider;
};

// A search's choice: the entity and its walk distance (none: 0 and FLT_MAX).
struct SGathererTarget {
    uint32_t EntityID = 0;
    float Distance = FLT_MAX;
    bool Found() const { return EntityID != 0; }
};

class CGathererBehavior : public COuterRimBaseBehavior {
public:
    static constexpr uint32_t kClassId = 0x8B4D13F4u;
    // Idle reasons handed to the task history.
    static constexpr int32_t kIdleReasonNoResource = 2;
    static constexpr int32_t kIdleReasonBuildingStopped = 4;
    static constexpr int32_t kIdleReasonNoStoreHouse = 13;
    // The hunter waits in this state for its prey to die.
    static constexpr int32_t kStateWaitForPreyDeath = 31;
    // Events: a link to the resource or prey ended, forget the resource, the
    // place a worker holds at its resource.
    static constexpr uint32_t kEventResourceLinkEnded = 0x10003;
    static constexpr uint32_t kEventPreyLinkEnded = 0x20061;
    static constexpr uint32_t kEventForgetResource = 0x13002;
    static constexpr uint32_t kEventGetResourceSlot = 0x20053;
    // Tells a doodad made from a standing resource the type it replaced.
    static constexpr uint32_t kEventReplacedResourceType = 0x10005;
    // Tells an untouched doodad that the first share taken from it felled
    // it (a tree then lies felled; other doodads do not listen).
    static constexpr uint32_t kEventResourceFelled = 0x10006;
    static constexpr const char* kCannotFindResourceCallback = "GameCallback_Feedback_GathererCannotFindResource";

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // CBehavior
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;

    // CCivilUnitBehavior
    void ResetActivity() override;

    // CWorkerBehavior
    uint32_t GetGatheredAmountPerTrip() const override;
    int32_t GetWorkWaitTime() const override;
    void StartWorkWaitUntil(CTaskArgsStateWorkWaitUntil& arguments) override;

    // The range around the workplace in which the gatherer searches: the
    // workplace type's MaxEffectRange (0 without a gatherer workplace).
    float GetWorkSearchRange() const;
    bool IsHunter() const;

    // The searches of the gatherer (extended: the range is not cut to the
    // search regions' radius).
    SGathererTarget FindResource(bool extended);
    SGathererTarget FindPrey(bool extended);
    // The choice of the next target: a gatherer's resource, or a hunter's
    // resource or prey.
    void ChooseTarget(SGathererTarget& resource, SGathererTarget& prey);
    // Replaces a standing resource by an entity of its doodad type (full, at
    // its place, with its script name); null when its props name none or
    // the doodad cannot be made.
    CEntity* ReplaceByDoodad(CEntity& standing);
    // Claims a place at the resource and links it; false when it cannot.
    bool ClaimResource(uint32_t resourceID);
    // Forgets the resource and the prey (LastUsedResource stays).
    void ForgetResource();
    // After a failure: the next resource or prey, else back to the framework.
    void Replan();
    // Takes the amount from the linked resource into the right hand.
    void ExtractResource();

    // The searches the logic's GUI facade offers for a building type: the
    // nearest resource of the good, or prey of the category, in the range of
    // the centre; a list given collects every accepted candidate.
    static SGathererTarget FindResourceInRange(const C2DVector& centre, float range, int32_t player, uint32_t good,
                                               std::vector<uint32_t>* candidates);
    static SGathererTarget FindPreyInRange(const C2DVector& centre, float range, int32_t player, uint32_t category,
                                           std::vector<uint32_t>* candidates);

    C2DVector ResourceSlotPosition;
    float ResourceSlot = 0.0f;
    uint32_t NrTimesGatheredAtResource = 0;
    int32_t LastUsedResource = 0;
    bool IsWorking = false;
    bool HasSeasonallyUnavailableResource = false;

private:
    const CGathererBehaviorProps* GetGathererProps() const;
    // Deletes the entity when the props do not fit; answers whether it lives.
    bool CheckGathererProps(CBehaviorProps* props);
    // The linked resource (null when none or gone).
    CEntity* GetLinkedResource() const;
    CEntity* GetLinkedPrey() const;
    bool IsLinkedResourceAvailable() const;
    // The workplace's entrance when the gatherer may search from it (civil
    // sector kind, a workplace, the entrance in the world and in the
    // gatherer's sector); false otherwise.
    bool GetSearchCentre(C2DVector& centre) const;
    bool FindSlot(CEntity& resource);
    void LinkPrey(uint32_t preyID);
    void DetachGatheringLinks();
    void StartHunt();
    void HandToHistory(int32_t idleReason);
    bool LastMoveFailed() const;
    void PostWalk(const C2DVector& position);
    // Sets the target orientation towards the position; the task waits
    // while the gatherer turns.
    void TurnTo(const C2DVector& target, CTaskArgs& task);

    void HandleEventLinkEnded(Tw::CEvent& event);
    void HandleEventForgetResource(Tw::CEvent& event);
    void HandleEventGetResourceSlot(Tw::CEvent& event);
    void HandleTaskStartWorkIfSomethingToDo(CTaskArgs& task);
    void HandleTaskGoToNearestResource(CTaskArgs& task);
    void HandleTaskGoToResourceSlot(CTaskArgs& task);
    void HandleTaskTurnToResource(CTaskArgs& task);
    void HandleTaskWaitExtractionDelay(CTaskArgs& task);
    void HandleTaskExtractResource(CTaskArgs& task);
    void HandleTaskGoToPrey(CTaskArgs& task);
    void HandleTaskFireArrowAtPrey(CTaskArgs& task);
    void HandleTaskCheckFollowSuccess(CTaskArgs& task);
    void HandleTaskCheckPreyDead(CTaskArgs& task);
    void HandleTaskWaitForPreyDeath(CTaskArgs& task);
    void HandleTaskTurnToPrey(CTaskArgs& task);
    void HandleTaskClearWorkingFlag(CTaskArgs& task);
    int32_t HandleStateWaitForPreyDeath(int32_t budget);
};

}  // namespace EGL
