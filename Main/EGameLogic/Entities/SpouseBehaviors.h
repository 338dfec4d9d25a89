#pragma once
// The two behaviors whose presence the entity's random task-list choice
// asks about: the settler's spouse behavior (EGL::CSpouseBehavior, with
// the settlers) and the building's spouse animations
// (BuildingSpouseAnimsBehavior.h) with the task lists they allow.
// ISpouseBehavior is what the entities and buildings see of a spouse.

#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/BuildingSpouseAnimsBehavior.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Predicates/EntityConditions.h"

namespace EGL {

class ISpouseBehavior : public ISpouseConditions {
public:
    // The class identifier of the spouse behavior.
    static constexpr uint32_t kClassId = 0x55F039F3u;
    // A festival's bachelorettes leave the keep one after the other; the
    // spouse is told her place in that queue.
    virtual void StartLeavingKeep(uint32_t place) = 0;
};

}  // namespace EGL
