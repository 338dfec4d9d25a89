#pragma once
// The splashes of the rain: 200 slots of (x, y, z, t), x 0 for an empty
// slot, that the rain keeps near the camera on the water (ED::CWaterSplashes)
// and on the ground (ED::CGroundSplashes).  Each update ages the live
// splashes and spawns new ones where the ray through a random screen point
// meets the landscape near the camera, while fewer than the target are
// live; the target follows the environment's "RainStrength" and the set's
// strength factor.  One clump draws every splash: its shader places each
// from its slot ("g_StateData").  Nothing runs on the reduced shader set.

#include <cstdint>

#include "Platform/Common/Rand15.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "TwLib/System/Random16.h"
#include "TwRwExt/Effects/Effect.h"

namespace Platform::Kit {
class Clump;
class Geometry;
class Texture;
}  // namespace Platform::Kit

namespace ED {

class CRainSplashEffect {
public:
    static constexpr uint32_t kSlots = 200;

    explicit CRainSplashEffect(uint32_t effectID);
    virtual ~CRainSplashEffect();
    CRainSplashEffect(const CRainSplashEffect&) = delete;
    CRainSplashEffect& operator=(const CRainSplashEffect&) = delete;

    virtual void Update(uint32_t turn, float time);
    virtual void Render();
    // The height a splash at (x, y) sits on.
    virtual float SurfaceHeight(float x, float y) const = 0;

    // The live slots at most this update.
    uint32_t GetTarget() const;
    uint32_t CountLive() const;
    const Platform::Gfx::Vec4* GetSlots() const { return m_Slots; }
    Platform::Gfx::Vec4* Slots() { return m_Slots; }
    float StrengthFactor = 1.0f;
    Platform::Kit::Clump* GetClump() const { return m_Clump; }

protected:
    // Puts the geometry into a new clump with the set's effect (takes it).
    void MakeClump(Platform::Kit::Geometry* geometry);
    Platform::Kit::Texture* m_Texture = nullptr;

private:
    void Spawn(Platform::Gfx::Vec4& slot, float phase);
    // rand(a, b) of the set's own 15-bit generator.
    float Rand(float a, float b);

    TwRw::CEffectProxyRef m_Effect;
    Platform::Kit::Clump* m_Clump = nullptr;
    float m_LastTime = 0.0f;
    Platform::Gfx::Vec4 m_Slots[kSlots] = {};
    TwRw::CEffectParameterHandle m_StateData;
    Tw::CRandom16 m_Random;
    // Its own, so that the splashes leave the process's generator (the
    // particle emitters' seeds) alone.
    Platform::Rand15 m_Rand15;
};

// One triangle a splash, on the water.
class CWaterSplashes final : public CRainSplashEffect {
public:
    CWaterSplashes();
    float SurfaceHeight(float x, float y) const override;
};

// The raindrop model's first five vertices and four triangles a splash, on
// the ground (or the water where it is higher); none without the model.
class CGroundSplashes final : public CRainSplashEffect {
public:
    CGroundSplashes();
    float SurfaceHeight(float x, float y) const override;
};

}  // namespace ED
