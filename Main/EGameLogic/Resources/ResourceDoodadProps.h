#pragma once
// The type props of resources: EGL::CDiscoverableResourceProperties (the
// good a resource yields) and EGL::CResourceDoodadProperties (its fill, its
// models by amount, and where workers stand to take from it: a circle of
// `Radius` around `Center`, else the line from `LineStart` to `LineEnd`,
// both in the entity's own frame).

#include <cstdint>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CDiscoverableResourceProperties : public CBuildBlockProperties {
public:
    static constexpr uint32_t kClassId = 0x7A1DB934u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t GoodType = 0;
};

class CResourceDoodadProperties : public CDiscoverableResourceProperties {
public:
    static constexpr uint32_t kClassId = 0x9B03A097u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    float Radius = 200.0f;  // used when above 0
    C2DVector Center;
    C2DVector LineStart;
    C2DVector LineEnd;
    uint32_t Model1 = 0;
    uint32_t Model2 = 0;
    uint32_t DepletedModel = 0;
    uint32_t Capacity = 0;
    bool CanFreezeOver = false;
};

class CEntity;

// The resource props of the entity's type, or of the doodad type a
// standing resource (a tree, a deposit) turns into; null for an unknown ID
// and for entities that are no resource.
const CResourceDoodadProperties* GetResourceEntityProps(uint32_t entityID);
const CResourceDoodadProperties* GetResourceEntityProps(const CEntity& entity);

}  // namespace EGL
