#pragma once
// ED::CSiegeCartBehavior: a siege cart being assembled grows out of the
// ground (its model clipped at the built share of its height, closing on
// the logic's progress within each turn) with particle effects at eight
// points on a circle of 250 units around it and one at its centre, which
// rise with it.  The effects run while the assembly does and start anew
// when more than half of them are gone.

#include <cstdint>
#include <vector>

#include "EDisplay/Props/BehaviorProps.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {
class Frame;
}

namespace ED {

// The kind of building particle effect the display picks for an
// assembling siege cart.
inline constexpr int32_t kSiegeCartParticleKind = 4;

class CSiegeCartBehavior : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0x0F298FA5u;
    static constexpr int kFrames = 9;
    static constexpr float kRadius = 250.0f;

    CSiegeCartBehavior() = default;
    ~CSiegeCartBehavior() override;
    CSiegeCartBehavior(const CSiegeCartBehavior&) = delete;
    CSiegeCartBehavior& operator=(const CSiegeCartBehavior&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;
    void UpdateNextTurn(uint32_t turn, float time) override;

    // The effect frames' positions relative to the model.
    const std::vector<Platform::Kit::Vec3>& GetOffsets() const { return m_Offsets; }
    const std::vector<uint32_t>& GetHandles() const { return m_Handles; }
    bool IsInProgress() const { return m_InProgress; }

private:
    void CreateEffects();
    void ReleaseEffects();

    CEntity* m_Entity = nullptr;
    const EGL::CSiegeCartSlot* m_Slot = nullptr;
    float m_Previous = 0.0f, m_Current = 0.0f;
    bool m_InProgress = false;
    std::vector<Platform::Kit::Vec3> m_Offsets;
    std::vector<Platform::Kit::Frame*> m_Frames;  // owned
    std::vector<uint32_t> m_Handles;  // one a frame; 0: none
};

}  // namespace ED
