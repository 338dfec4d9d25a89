#pragma once
// ED::CAlphaBlendingBehavior: fades the model's alpha from the logic's
// start alpha to its target over the fade's duration (display seconds); a
// fade that has not started yet leaves the alpha alone.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"
#include "EGameLogic/Entities/DisplaySlots.h"

namespace ED {

// The alpha a fade gives at display time t, truncated towards zero; false
// while the fade has not started (the alpha stays).
bool AlphaBlendAt(const EGL::SSlotArgsAlphaBlending& fade, float time, int32_t& alpha);

class CAlphaBlendingBehavior : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0xBDB4C703u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void OnCreated(CEntity* entity, const CBehaviorProps* props, uint32_t& modelOverride) override;
    void Init(CEntity* /*entity*/, const CBehaviorProps* /*props*/) override {}
    void UpdateWithinTurn(uint32_t turn, float time) override;

private:
    CEntity* m_Entity = nullptr;
    const EGL::CAlphaBlendingSlot* m_Slot = nullptr;
};

}  // namespace ED
