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

// The props of a valid entity type when they are resource doodad props,
// else null.
const CResourceDoodadProperties* GetResourceDoodadTypeProps(uint32_t entityType);
// The resource doodad type an entity stands for: a doodad's own type, else
// the doodad entity its type props name (a standing tree's); 0 for an
// unknown ID and without one.
uint32_t GetResourceTypeOfEntity(const CEntity& entity);
uint32_t GetResourceTypeOfEntity(uint32_t entityID);
// The props of that resource type; null without one.
const CResourceDoodadProperties* GetResourceEntityProps(uint32_t entityID);
const CResourceDoodadProperties* GetResourceEntityProps(const CEntity& entity);
// The good of those props, 0 without.
uint32_t GetResourceGoodTypeOfEntity(uint32_t entityID);
// The good and fresh amount of a resource doodad type, or of the doodad
// entity another type names; false (both left) when there is none.
bool GetResourceGoodAndCapacityOfType(uint32_t entityType, uint32_t& good, uint32_t& capacity);

}  // namespace EGL
