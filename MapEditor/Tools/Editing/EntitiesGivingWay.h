#pragma once
// The entities that give way to a building, a wall piece or a road (the
// logic deletes flowers and other removable entities from the ground it
// builds on): described before the change, and recorded as deleted after
// it when they are gone, so that undoing the change brings them back.

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/EntityCreator.h"

class CEntitiesGivingWay {
public:
    // Describes every entity that may give way.
    CEntitiesGivingWay();
    // Appends a deletion action for each of them that is gone (or going)
    // now, to the current group; nothing while recording is off.
    void RecordGone() const;

private:
    struct SEntity {
        uint32_t ID = 0;
        EGL::CEntityCreator Creator;
    };
    std::vector<SEntity> m_Entities;
};
