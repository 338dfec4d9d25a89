#pragma once
// ED::CTreeBehavior: a felled tree falls over.  While the logic's placement
// holds a height value other than 0 (the display time the fall began) the
// model tips about its x axis, (a / 3)^3 * 180 degrees after a seconds, up
// to 180 degrees at 3 s, and sinks 40 units into the ground.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Services/DisplayEntities/Entity.h"

namespace ED {

class CDisplayStaticEntity;

// The angle (degrees) of a tree `seconds` after its fall began.
float TreeFallAngle(float seconds);

class CTreeBehavior : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0xC78A0BF5u;
    static constexpr float kFallSeconds = 3.0f;
    static constexpr float kSinkHeight = -40.0f;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;
    void UpdateNextTurn(uint32_t turn, float time) override;

    float GetAngle() const { return m_Angle; }

private:
    CDisplayStaticEntity* m_Entity = nullptr;
    SLogicPlacement m_Placement;
    float m_Angle = 0.0f;
    bool m_Dirty = false;
};

}  // namespace ED
