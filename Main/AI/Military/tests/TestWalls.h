#pragma once
// Walls built at once and at no cost for tests, and the live entities of a
// type.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"

namespace EAI::Testing {

// The live entities of the type, in slot order.
inline std::vector<uint32_t> LiveEntitiesOfType(uint32_t type) {
    std::vector<uint32_t> ids;
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr) return ids;
    for (int32_t slot = 0; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity != nullptr && entity->EntityType == type && !entity->IsRemoved()) ids.push_back(entity->GetID());
    }
    return ids;
}

// The player's wall of the segment type along x from y0 to y1, built at
// once; its new segments (none when the wall manager refused the plan).
inline std::vector<uint32_t> BuildTestWall(int32_t player, uint32_t segmentType, float x, float y0, float y1) {
    const std::vector<uint32_t> before = LiveEntitiesOfType(segmentType);
    EGL::CWallPlan plan;
    plan.PlayerId = player;
    plan.SetSegmentType(segmentType);
    plan.SetStartPosition(EGL::C2DVector(x, y0));
    plan.SetEndPosition(EGL::C2DVector(x, y1));
    plan.RecalculateSegments();
    plan.BuildImmediately = true;
    plan.IgnoreCost = true;
    plan.ForceValid = true;
    std::vector<uint32_t> made;
    if (!EGL::GetWallManager()->BuildWallFromPlan(plan, nullptr)) return made;
    for (uint32_t id : LiveEntitiesOfType(segmentType)) {
        if (std::find(before.begin(), before.end(), id) == before.end()) made.push_back(id);
    }
    return made;
}

}  // namespace EAI::Testing
