#pragma once
// ED::CFlyingEffect: a model flying along a projectile's ballistic path.
// Each update computes its pose from the logic's flight record: moving at
// the horizontal speed from the start toward the target, at the height of
// the flight's parabola and pitched along it.

#include <cstdint>

#include "EDisplay/Services/Effects/Effect.h"

namespace Platform::Kit {
class Clump;
}

namespace ED {

// The pose of a flight t seconds after its start.  A flight whose target
// is its start, or whose speed is 0, has no direction and no pitch.
struct SFlightPose {
    float X = 0, Y = 0, Z = 0;
    float Pitch = 0;  // radians, 0 at the top of the arc
};
SFlightPose ComputeFlightPose(const EGL::SSlotArgsFlyingEffect& flight, float t);

class CFlyingEffect final : public IEffect {
public:
    static constexpr uint32_t kClassId = 0xFCD5C1E7u;

    CFlyingEffect() = default;
    CFlyingEffect(const CFlyingEffect&) = delete;
    CFlyingEffect& operator=(const CFlyingEffect&) = delete;
    ~CFlyingEffect() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // For flying-effect props with a model: the model in the world, turned
    // to the flight's orientation and placed at its start.
    void Init(const EGL::IEffectDisplay* view, const CEffectProps* props) override;
    void Update(uint32_t turn, float time) override;
    void Render() override {}

    Platform::Kit::Clump* GetClump() const { return m_Clump; }

private:
    bool ReadFlight(EGL::SSlotArgsFlyingEffect& flight) const;
    void Place(const EGL::SSlotArgsFlyingEffect& flight, float t);

    Platform::Kit::Clump* m_Clump = nullptr;
};

}  // namespace ED
