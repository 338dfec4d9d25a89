#pragma once
// ED::CEffectSnow: falling snow in a cylinder half its radius ahead of the
// camera.  The flake count follows a target that builds up from the
// effect's start and melts away after its duration, scaled by the
// environment's "SnowStrength"; each flake falls at its own speed, is
// carried by a small wind field (stepped once enough time has gathered)
// and stays within the cylinder as the camera moves: a flake the move
// would push out of the cylinder is reflected across the move, and one the
// wind would blow out goes to the opposite side.  The flakes are drawn as
// one particle tank.

#include <cstdint>
#include <vector>

#include "EDisplay/Services/Effects/Effect.h"
#include "EDisplay/Services/Weather/StableFluids.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "TwLib/System/Random16.h"
#include "TwRwExt/Effects/Effect.h"

namespace Platform::Kit {
class PTank;
}

namespace ED {

class CEffectSnowProps;

struct SSnowFlake {
    float X = 0, Y = 0, Z = 0;  // from the cylinder's centre
    float ZSpeed = 0;           // per second
    float Unused = 0;
};

// The flake target: snow builds up at NewParticlesPerSecond from the start
// (`elapsed` seconds ago) and, with a duration (turns, at least 1), melts at
// DeletedParticlesPerSecond after it; at most MaxParticlesNum x strength
// and never more than MaxParticlesNum.
uint32_t SnowTargetCount(const CEffectSnowProps& props, float strength, float elapsed, int32_t duration);
// The next flake count from `count` towards `target`, moving at most
// `grow` up or `shrink` down.
uint32_t SnowNextCount(uint32_t count, uint32_t target, int32_t grow, int32_t shrink);

class CEffectSnow final : public IEffect {
public:
    static constexpr uint32_t kClassId = 0xE6F4B223u;
    static constexpr int32_t kFieldSize = 64;  // wind field cells a side

    CEffectSnow();
    CEffectSnow(const CEffectSnow&) = delete;
    CEffectSnow& operator=(const CEffectSnow&) = delete;
    ~CEffectSnow() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Inert unless the props are snow props.
    void Init(const EGL::IEffectDisplay* view, const CEffectProps* props) override;
    void Update(uint32_t turn, float time) override;
    void Render() override;

    const std::vector<SSnowFlake>& GetFlakes() const { return m_Flakes; }
    std::vector<SSnowFlake>& Flakes() { return m_Flakes; }
    const Platform::Gfx::Vec3& GetCentre() const { return m_Centre; }
    const SFluidGrid& GetWindU() const { return m_U; }
    SFluidGrid& WindU() { return m_U; }
    SFluidGrid& WindV() { return m_V; }
    Platform::Kit::PTank* GetTank() const { return m_Tank; }

private:
    void Spawn(SSnowFlake& flake);
    void StepWind(float dt);

    const CEffectSnowProps* m_Props = nullptr;
    Platform::Gfx::Vec3 m_Centre{};
    float m_LastTime = 0.0f;
    Platform::Kit::PTank* m_Tank = nullptr;
    TwRw::CEffectProxyRef m_Effect;  // the particle effect the tank draws with
    std::vector<SSnowFlake> m_Flakes;
    SFluidGrid m_U, m_V, m_Us, m_Vs;
    int32_t m_GustColumn = 0, m_GustRow = 0;
    float m_GustForceX = 0, m_GustForceY = 0;
    float m_GustLength = 0, m_GustLeft = 0;
    float m_Accumulated = 0;
    Tw::CRandom16 m_Random;
};

}  // namespace ED
