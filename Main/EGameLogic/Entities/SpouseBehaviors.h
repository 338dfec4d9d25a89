#pragma once
// The two behaviors whose presence the entity's random task-list choice
// asks about: the settler's spouse behavior and the building's spouse
// animations (BuildingSpouseAnimsBehavior.h) with the task lists they
// allow.

#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/BuildingSpouseAnimsBehavior.h"
#include "EGameLogic/Entities/Behavior.h"

namespace EGL {

class CSpouseBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x55F039F3u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    // A bachelorette's place in the order in which a festival brought them.
    virtual void SetFestivalBachloretteIndex(uint32_t index) { FestivalBachloretteIndex = index; }

    uint32_t FestivalBachloretteIndex = 0;
};

}  // namespace EGL
