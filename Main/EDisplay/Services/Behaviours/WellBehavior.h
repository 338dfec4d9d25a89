#pragma once
// ED::CWellBehavior: hands a well the water its logic reports.  A change of
// the amount is shown as a blend over five seconds from what the well
// shows at that moment; the capacity is passed on at once.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Services/DisplayEntities/WellWater.h"
#include "EGameLogic/Buildings/WellBehavior.h"

namespace ED {

class CWell;

class CWellBehavior : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0x82599214u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The well shows the logic's amount at once.
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;
    // A changed amount starts a blend.
    void UpdateNextTurn(uint32_t turn, float time) override;
    void UpdateAfterJump(uint32_t turn, float time) override { UpdateNextTurn(turn, time); }

    const CWellWaterBlend& GetBlend() const { return m_Blend; }

private:
    CWell* m_Well = nullptr;
    const EGL::CWellSlot* m_Slot = nullptr;
    CWellWaterBlend m_Blend;
};

}  // namespace ED
