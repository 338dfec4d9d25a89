#pragma once
// ED::CDisplayBehaviorWaterfallAnimation: scrolls a waterfall's three
// texture layers, each once round in its period, by the display's clock.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"

namespace ED {

class CDisplayWaterfall;

class CDisplayBehaviorWaterfallAnimation : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0x29B4B323u;
    static constexpr int kLayers = 3;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Display behaviours are never saved.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    // The first update only notes the time.
    void UpdateWithinTurn(uint32_t turn, float time) override;

    // The layer's phase, 0 .. 1.
    float GetPhase(int layer) const;

private:
    CDisplayWaterfall* m_Waterfall = nullptr;
    float m_Periods[kLayers] = {1000.0f, 1000.0f, 1000.0f};
    float m_Accumulated[kLayers] = {0.0f, 0.0f, 0.0f};
    float m_LastTime = 0.0f;
};

}  // namespace ED
