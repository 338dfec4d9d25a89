#pragma once
// The talking heads of settlers with slaves: the head is the settler's
// first slave model.
//
// ED::CFaceFXSlaveAnimBehavior animates the body as the usual animation
// behaviour does and plays on the head the facial animation the logic
// names, started anew whenever the logic's facial start turn changes.
// ED::CMovementBehaviorSlaveFaceFX, last of all behaviours, sets the head
// onto the body's node 802 (turned to face the way the body faces).

#include <cstdint>
#include <memory>

#include "EDisplay/Services/Behaviours/MovementSlaveBehaviors.h"
#include "EDisplay/Services/DisplayEntities/AnimationBehaviors.h"

namespace EGL {
struct SSlotArgsAnimationFaceFX;
}

namespace ED {

class CFacialAnimationInstance;

class CFaceFXSlaveAnimBehavior : public CDisplayBehaviorAnimation {
public:
    static constexpr uint32_t kClassId = 0x6AA433C5u;

    CFaceFXSlaveAnimBehavior();
    ~CFaceFXSlaveAnimBehavior() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;
    void UpdateNextTurn(uint32_t turn, float time) override;
    void UpdateAfterJump(uint32_t turn, float time) override;

    CFacialAnimationInstance* GetInstance() const { return m_Instance.get(); }

protected:
    bool ReadRecord(SAnimationRecord& record) const override;

private:
    // Keeps the head's hierarchy current, then updates the instance.
    void UpdateFace(uint32_t turn, float time);

    const EGL::TSlot<EGL::SSlotArgsAnimationFaceFX, -1281776299>* m_FaceSlot = nullptr;
    CDisplaySettlerWithSlave* m_Settler = nullptr;
    std::unique_ptr<CFacialAnimationInstance> m_Instance;
    int32_t m_LastStartTurn = 0;
};

class CMovementBehaviorSlaveFaceFX : public CMovementBehaviorSlaveStatic {
public:
    static constexpr uint32_t kClassId = 0xC901F2F5u;
    static constexpr int32_t kHeadNode = 802;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void UpdateWithinTurn(uint32_t turn, float time) override;
    int32_t GetPriority() const override { return kBehaviorPriorityFaceFXSlaveMovement; }
};

}  // namespace ED
