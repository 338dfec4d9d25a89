#pragma once
// EGL::CShallowWater: a water place outside buildings where settlers fetch
// water, an entity that can be approached like a building: at its type's
// approach position, turned with it.  EGL::CShallowWaterProps: its type's
// props, the entity props and nothing more.

#include <cstdint>

#include "EGameLogic/Buildings/Approachable.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Props/EntityProps.h"

namespace EGL {

class CShallowWaterProps : public CEntityProps {
public:
    static constexpr uint32_t kClassId = 0x4EDA1AD5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
};

class CShallowWater : public CEntity, public IApproachable {
public:
    static constexpr uint32_t kClassId = 0x445D7AF5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The entity's part as a base-class block.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;

    // IApproachable: the free place nearest the approach position.
    C2DVector GetApproachPositionForPlayer(int32_t player, int32_t playerSectorType, int32_t unitSize) const override;
    C2DVector GetPosition() const override { return Position; }
    float GetOrientation() const override { return Orientation; }
    C2DVector GetApproachPos() const override { return CEntity::GetApproachPos(); }
    // The approach position in the world.
    C2DVector GetWorldApproachPosition() const;

    // Null when the type's props are no shallow-water props.
    const CShallowWaterProps* GetShallowWaterProps() const { return m_ShallowProps; }

private:
    void TakeProps();

    const CShallowWaterProps* m_ShallowProps = nullptr;
};

}  // namespace EGL
