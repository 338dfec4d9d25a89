#pragma once
// ED::CDisplayEffectRain: rain around the camera.  While the weather is wet
// and the environment's "RainStrength" is above 0 the rain's model (a
// sphere of falling streaks) joins the world around the camera, leaning
// with the wind, and the splash sets run: on the water while water is in
// view (none on ice), on the ground always.

#include <cstdint>
#include <memory>

#include "EDisplay/Services/Effects/Effect.h"
#include "EDisplay/Services/Weather/RainSplashes.h"
#include "TwRwExt/Effects/Effect.h"

namespace Platform::Kit {
class Clump;
}

namespace ED {

class CDisplayEffectRainProps;

// The water splashes' strength factor for the ice factor.
float RainWaterSplashFactor(float ice);

class CDisplayEffectRain final : public IEffect {
public:
    static constexpr uint32_t kClassId = 0x8D16CD43u;

    CDisplayEffectRain();
    CDisplayEffectRain(const CDisplayEffectRain&) = delete;
    CDisplayEffectRain& operator=(const CDisplayEffectRain&) = delete;
    ~CDisplayEffectRain() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(const EGL::IEffectDisplay* view, const CEffectProps* props) override;
    void Update(uint32_t turn, float time) override;
    void Render() override;

    bool IsInWorld() const { return m_InWorld; }
    Platform::Kit::Clump* GetClump() const { return m_Clump; }
    CWaterSplashes& GetWaterSplashes() { return *m_Water; }
    CGroundSplashes& GetGroundSplashes() { return *m_Ground; }

private:
    const CDisplayEffectRainProps* m_Props = nullptr;
    float m_Started = 0.0f;
    Platform::Kit::Clump* m_Clump = nullptr;
    bool m_InWorld = false;
    TwRw::CEffectParameterHandle m_RainParameters;
    std::unique_ptr<CWaterSplashes> m_Water;
    std::unique_ptr<CGroundSplashes> m_Ground;
};

}  // namespace ED
