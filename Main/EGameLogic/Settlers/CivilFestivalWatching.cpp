// What civil settlers watch at their player's festival: an entertainer at
// the marketplace, a dancing couple or a speaker, and where they stand to
// watch it.

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Civil/EntertainerBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityUtility.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Landscape/LandscapeRingSearch.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Predicates/AttachmentPredicates.h"
#include "EGameLogic/Predicates/CompositePredicates.h"
#include "EGameLogic/Predicates/PlayerPredicates.h"
#include "EGameLogic/Predicates/StatePredicates.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Props/Festivals.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Search/NearbySearchHelpers.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/Settlers/SpouseBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskArgs.h"

namespace EGL {

namespace {

// Links a settler to a performer or speaker, then sends it to a random spot in a ring around the
// one it watches. The two check handlers drop the old link, search for the nearest entity that
// passes a set of predicates, attach it and set the task list named by the task. That attachment
// is the state they share with HandleTaskGoToSpectatorPosition, which reads it back to learn whom
// to stand around, so a check has to come first. A check that finds nobody leaves its link empty.
constexpr uint32_t kWatchAccessMask = 14;
constexpr uint32_t kWatchCategoryWorker = 13;
constexpr uint32_t kWatchEventBack = 0x13003;
// The same two event numbers are defined again in CivilIdleLife.cpp as kIdleEventWalkTo and
// kIdleEventBackToFramework, so a change has to be made in both places.
constexpr uint32_t kWatchEventWalkTo = 0x20003;
constexpr float kWatchDancersRange = 600.0f;
constexpr uint32_t kWatchMaxDancerSpectators = 2;
constexpr float kWatchRingWidth = 50.0f;
constexpr float kWatchSpeakerRingWidth = 200.0f;
constexpr float kWatchSpeakerSector = std::numbers::pi_v<float> / 2.0f;
constexpr uint32_t kWatchRingAttempts = 16;

// A settler of the civil behaviors that is dancing.
class CIsDancing final : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override {
        const auto* civil = entity != nullptr ? entity->GetBehavior<CCivilUnitBehavior>() : nullptr;
        // The flag is set by HandleTaskStartDancing and cleared by HandleTaskStopDancing, so a
        // dancer can be found only between those two tasks.
        return civil != nullptr && civil->IsDancing;
    }
};

const CFestivalsProperties* WatchFestivals() { return GetLogicPointers().FestivalsProps; }

// The tests are joined by AND and handed on as pointers, so the caller's predicate objects must
// live until the call returns; the callers here keep them on the stack. The radius bounds both the
// ordering and the search itself. Callers read a result of 0 as nobody found.
uint32_t FindNearestWatched(const CEntity& settler, float radius, std::initializer_list<const IEntityPredicate*> tests) {
    TStaticEntityPredicateConjunction<16> all;
    for (const IEntityPredicate* test : tests) all.Add(test);
    CLineOfSightDistanceLess nearest(settler.GetPosition(), radius);
    return FindNearestEntity(nearest, settler.GetPosition(), radius, kWatchAccessMask, &all);
}

// Compares the squared length, so vectors up to 0.00001 long count as zero. A zero target stands
// for no position, which means the world origin can't serve as a place to walk to.
bool IsWatchZero(const C2DVector& v) { return v.X * v.X + v.Y * v.Y <= 1e-10f; }

}  // namespace

void CCivilUnitBehavior::HandleTaskCheckForFestivalEntertainment(CTaskArgsTaskListID& task) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The old ID is remembered for the comparison at the end. The link is cut before the search
    // and before the checks below, so each later return that attaches nobody leaves the settler
    // watching nobody.
    const uint32_t before = entity->GetAttachedEntityOfType(ATTACHMENT_ENTERTAINMENT_AT_FESTIVAL);
    if (before != 0) entity->DetachEntity(ATTACHMENT_ENTERTAINMENT_AT_FESTIVAL, before, false);
    const CFestivalsProperties* festivals = WatchFestivals();
    if (task.TaskList == 0 || GetFestivalMarketplace() == nullptr || festivals == nullptr) return;
    if (const auto* spouse = dynamic_cast<const CSpouseBehavior*>(this); spouse != nullptr && spouse->IsKeptFromWatching()) {
        return;
    }
    CNotRemovedFromLogic present;
    CPlayerPredicate ours(entity->PlayerID, CPlayerPredicate::ModeSamePlayer);
    CIsMoving moving;
    // The negation keeps a pointer to moving, so moving must be declared first and stay alive as
    // long as still is used.
    CNegatePredicate still(&moving);
    CEntityAttachmentCondition performing(ATTACHMENT_MARKETPLACE_ENTERTAINER, 0, 1, 0);
    CEntityAttachmentCondition room(ATTACHMENT_ENTERTAINMENT_AT_FESTIVAL, 1, 0,
                                    festivals->MaxNumberOfSpectatorsPerEntertainer);
    uint32_t chosen = FindNearestWatched(*entity, GetMaxSearchRadius(), {&present, &ours, &still, &performing, &room});
    CEntity* entertainer = chosen != 0 ? GetEntityIfValid(chosen) : nullptr;
    // An entertainer that has its fill of spectators is only a fallback.
    const bool fallback = entertainer != nullptr &&
                          entertainer->ObserverEntities.Count(ATTACHMENT_ENTERTAINMENT_AT_FESTIVAL) >=
                              festivals->MinNumberOfSpectatorsPerEntertainer;
    // With a minimum of 3, an entertainer with 2 spectators is taken at once. With 3 spectators
    // the dancers within 600 are tried first, and the entertainer stays chosen if none are found.
    // Only the nearest entertainer is weighed; a farther one with fewer spectators isn't
    // considered.
    if (entertainer == nullptr || fallback) {
        CEntityCategoryPredicate worker(kWatchCategoryWorker);
        CIsDancing dancing;
        CEntityAttachmentCondition few(ATTACHMENT_ENTERTAINMENT_AT_FESTIVAL, 1, 0, kWatchMaxDancerSpectators);
        const uint32_t dancers = FindNearestWatched(*entity, kWatchDancersRange, {&present, &ours, &worker, &dancing, &few});
        if (dancers != 0) chosen = dancers;
    }
    if (chosen == 0 || (entity = GetEntity()) == nullptr) return;
    // The link is made before the task list is set, because HandleTaskGoToSpectatorPosition finds
    // the performer through it.
    entity->AttachEntity(ATTACHMENT_ENTERTAINMENT_AT_FESTIVAL, chosen, 0, static_cast<int32_t>(kWatchEventBack));
    // Choosing the same performer again renews the link but doesn't restart the task list, so a
    // repeated check doesn't interrupt a settler that is already watching.
    if (chosen != before) entity->SetTaskList(task.TaskList, true, false);
}

// Works like the entertainment check but with one search and no fallback. The previous speaker
// isn't remembered, so finding the same one again sets the task list again.
void CCivilUnitBehavior::HandleTaskCheckForFestivalSpeech(CTaskArgsTaskListID& task) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    DetachAllOfType(*entity, ATTACHMENT_SPEECH_AT_FESTIVAL);
    if (task.TaskList == 0) return;
    CNotRemovedFromLogic present;
    CPlayerPredicate ours(entity->PlayerID, CPlayerPredicate::ModeSamePlayer);
    CIsMoving moving;
    CNegatePredicate still(&moving);
    CEntityAttachmentCondition speaking(ATTACHMENT_FESTIVAL_SPEAKER, 1, 1, 0);
    const uint32_t speaker = FindNearestWatched(*entity, GetMaxSearchRadius(), {&present, &ours, &still, &speaking});
    if (speaker == 0 || (entity = GetEntity()) == nullptr) return;
    entity->AttachEntity(ATTACHMENT_SPEECH_AT_FESTIVAL, speaker, 0, static_cast<int32_t>(kWatchEventBack));
    entity->SetTaskList(task.TaskList, true, false);
}

// A settler already inside the ring stays put; otherwise it is sent to a random position there. An
// entertainment link takes precedence over a speech link, and with neither the task does nothing.
// A link whose entity is no longer valid sends the settler back to the framework.
void CCivilUnitBehavior::HandleTaskGoToSpectatorPosition(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const CFestivalsProperties* festivals = WatchFestivals();
    const CLandscape* ground = GetLogicLandscape();
    if (entity == nullptr || festivals == nullptr) return;
    C2DVector target;
    if (const uint32_t watchedId = entity->GetAttachedEntityOfType(ATTACHMENT_ENTERTAINMENT_AT_FESTIVAL)) {
        const CEntity* watched = GetEntityIfValid(watchedId);
        if (watched == nullptr) {
            ReturnToFramework();
            return;
        }
        const bool entertainer = const_cast<CEntity*>(watched)->GetBehavior<CEntertainerBehavior>() != nullptr;
        // Anything without an entertainer behavior is treated as a dancing couple and gets one
        // extra ring width of room. With a keep-out range of 200 for both, an entertainer is
        // watched from 200 to 250 and a couple from 250 to 300.
        const float inner =
            entertainer ? festivals->EntertainerKeepOutRange : festivals->DancingCoupleKeepOutRange + kWatchRingWidth;
        const float distance = entity->GetPosition().GetDistance(watched->GetPosition());
        if (distance >= inner && distance <= inner + kWatchRingWidth) return;
        // The landscape is needed only to search for a new place, so its absence doesn't matter to
        // a settler that already stands well.
        if (ground == nullptr) return;
        const CLandscapeRingSearch ring(*ground);
        target = EntityUtility::GetRandomTorusPositionFullCircle(ring, watched->GetPosition(), inner,
                                                                 inner + kWatchRingWidth, kWatchRingAttempts);
    } else if (const uint32_t speakerId = entity->GetAttachedEntityOfType(ATTACHMENT_SPEECH_AT_FESTIVAL)) {
        const CEntity* speaker = GetEntityIfValid(speakerId);
        if (speaker == nullptr) {
            ReturnToFramework();
            return;
        }
        const float inner = festivals->SpeakerKeepOutRange;
        const float outer = inner + kWatchSpeakerRingWidth;
        const float distance = entity->GetPosition().GetDistance(speaker->GetPosition());
        const float angle = speaker->GetPosition().GetAngleTo(entity->GetPosition());
        const float quarter = std::numbers::pi_v<float> / 4.0f;
        const bool inFront = angle <= quarter || angle >= 2.0f * std::numbers::pi_v<float> - quarter;
        if (distance >= inner && distance <= outer && inFront) return;
        if (ground == nullptr) return;
        const CLandscapeRingSearch ring(*ground);
        target = EntityUtility::GetRandomTorusPosition(ring, speaker->GetPosition(), speaker->Orientation,
                                                       kWatchSpeakerSector, inner, outer, kWatchRingAttempts);
    } else {
        return;
    }
    // A zero target is taken as no place found, and the settler then stays where it is.
    if (IsWatchZero(target) || (entity = GetEntity()) == nullptr) return;
    CEventPosition walk(kWatchEventWalkTo, target);
    entity->HandleEvent(walk);
}

}  // namespace EGL
