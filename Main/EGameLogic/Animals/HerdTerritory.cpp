/*
 * Works out who belongs to a herd from the spawner's links each time it is asked, so no member
 * list is kept between calls. AreMembersReady builds on Members and FlockOf and only reads, while
 * StartTaskList and ValidatePosition change the entity they are given. Distances and blocked
 * squares come from the walk distance service and the landscape.
 */
#include "EGameLogic/Animals/HerdTerritory.h"

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Errors/Exception.h"

namespace EGL::HerdTerritory {

std::vector<CEntity*> Members(CEntity& spawner) {
    std::vector<int32_t> ids;
    CEntity::CollectAttachedIDs(spawner.ObservedEntities, ATTACHMENT_SPAWNER_SPAWNED, ids);
    std::vector<CEntity*> members;
    for (const int32_t id : ids) {
        // An ID of 0 or below is dropped before the cast, since -1 would become 4294967295 as an
        // unsigned ID.
        CEntity* member = id > 0 ? CBehavior::GetEntityIfValid(static_cast<uint32_t>(id)) : nullptr;
        if (member != nullptr && !member->IsRemoved()) members.push_back(member);
    }
    return members;
}

IFlockMember* FlockOf(CEntity& member) {
    for (uint32_t i = 0; i < member.GetBehaviorCount(); ++i) {
        if (auto* flock = dynamic_cast<IFlockMember*>(member.GetBehavior(i))) return flock;
    }
    return nullptr;
}

bool AreMembersReady(CEntity& spawner) {
    for (CEntity* member : Members(spawner)) {
        const IFlockMember* flock = FlockOf(*member);
        // A member without a flock does not hold the group back, and a spawner without live
        // members counts as ready.
        if (flock != nullptr && !flock->IsFlockActive()) return false;
    }
    return true;
}

void StartTaskList(CEntity& entity, uint32_t taskList, bool forced) {
    // The priority changes only when the entity accepts the list; a refusal leaves it as it was.
    if (taskList != 0 && entity.SetTaskList(taskList, false, forced)) entity.CurrentTaskPriority = 1;
}

float WalkDistance(const CEntity& entity, const C2DVector& from, const C2DVector& to) {
    return GetWalkDistanceService()->GetWalkDistance(entity.PlayerID, entity.GetPlayerSectorType(), from, to,
                                                     CDistanceCompare::kUnreachable, entity.GetBlockSize());
}

bool ValidatePosition(CEntity& spawner, const char* caller) {
    const CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr) Tw::ThrowFormattedError("Couldn't get CLandscape in %s", caller);
    const C2DVector position = spawner.GetPosition();
    if (!landscape->IsPositionBlocked(position)) return true;
    C2DVector found = position;
    landscape->FindNearestUnblockedPosition(found, position, GetMaxEntitySearchRange(), 0, 0.0f, 0);
    // The result was seeded with the old position, so finding it unchanged means the search found
    // no other square.
    if (found == position) return false;
    spawner.SetPosition(found);
    return true;
}

}  // namespace EGL::HerdTerritory
