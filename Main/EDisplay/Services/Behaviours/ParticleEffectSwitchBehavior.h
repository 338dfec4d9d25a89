#pragma once
// ED::CParticleEffectSwitchBehavior: the logic switches the particle
// emitters of a model's nodes 100 .. 131 on and off, bit i of its mask for
// node 100 + i.  All start switched off; only bits that changed touch the
// emitters.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"
#include "EGameLogic/Entities/DisplaySlots.h"

namespace Platform::Kit {
class Clump;
}

namespace ED {

// Sets or clears the emit flag of the emitters of every particle atomic on
// the clump's frames with the node ID; false when there is none.
bool SwitchNodeEmitters(Platform::Kit::Clump* clump, int32_t node, bool on);

class CParticleEffectSwitchBehavior : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0xD6E2E097u;
    static constexpr int32_t kFirstNode = 100;
    static constexpr int kNodes = 32;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Switches every emitter of the nodes off.
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;

    uint32_t GetLastMask() const { return m_LastMask; }

private:
    CEntity* m_Entity = nullptr;
    const EGL::CParticleEffectSwitchSlot* m_Slot = nullptr;
    uint32_t m_LastMask = 0;
};

}  // namespace ED
