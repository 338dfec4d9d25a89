#pragma once
// ED::CWell: a replace-upgrade building that shows a well's water.  The
// well behaviour (ED::CWellBehavior) hands it the amount to show and the
// capacity; its effect receives them as the level parameter, and no
// colour, dirt or snow is set for it.

#include <cstdint>

#include "EDisplay/Services/DisplayEntities/ReplaceUpgradeBuilding.h"

namespace ED {

class CWell : public CReplaceUpgradeBuilding {
public:
    static constexpr uint32_t kClassId = 0xB663DB04u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Every pass, every atomic with an effect: "g_WaterLevel".
    void PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t pass) override;

    void SetWaterAmount(float amount) { m_WaterAmount = amount; }
    void SetWaterCapacity(uint32_t capacity) { m_WaterCapacity = capacity; }
    float GetWaterAmount() const { return m_WaterAmount; }
    uint32_t GetWaterCapacity() const { return m_WaterCapacity; }

private:
    float m_WaterAmount = 0.0f;
    uint32_t m_WaterCapacity = 0;
    TwRw::CEffectParameterHandle m_WaterLevelParameter;
};

}  // namespace ED
