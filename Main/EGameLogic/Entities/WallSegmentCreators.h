#pragma once
// EGL::CWallSegmentCreator and EGL::CWallSegmentRubbleCreator: entity
// creators of a wall segment and of its rubble, which also give half the
// segment's length in world units.

#include <cstdint>

#include "EGameLogic/Entities/EntityCreator.h"

namespace EGL {

class CWallSegmentCreator : public CEntityCreator {
public:
    static constexpr uint32_t kClassId = 0xFD0F43D5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base creator as a base-class block, then "HalfLength".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    float HalfLength = 0.0f;
};

class CWallSegmentRubbleCreator : public CWallSegmentCreator {
public:
    static constexpr uint32_t kClassId = 0xDC0BDFD5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
};

}  // namespace EGL
