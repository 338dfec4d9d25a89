#pragma once
// ED::CLimitedAttachmentBannerBehavior: a banner at a node of a building
// that shows how full it is (empty, occupied, full) from the logic's count
// of attached entities against their limit; the banner group of the props
// names the model of each state.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Services/DisplayEntities/AttachedModel.h"
#include "EGameLogic/Attachments/LimitedAttachmentBehavior.h"

namespace ED {

class CDisplayStaticEntity;
class CLimitedAttachmentBannerBehaviorProps;

class CLimitedAttachmentBannerBehavior : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0x1DE7EFFDu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t /*turn*/, float /*time*/) override {}
    // The banner of the state the logic's count gives.
    void UpdateNextTurn(uint32_t turn, float time) override;
    void UpdateAfterJump(uint32_t turn, float time) override { UpdateNextTurn(turn, time); }
    void ReleaseModelResources() override { m_Banner.Remove(); }

    const CAttachedModel& GetBanner() const { return m_Banner; }

private:
    CDisplayStaticEntity* m_Entity = nullptr;
    const CLimitedAttachmentBannerBehaviorProps* m_Props = nullptr;
    const EGL::CLimitedAttachmentSlot* m_Slot = nullptr;
    CAttachedModel m_Banner;
};

}  // namespace ED
