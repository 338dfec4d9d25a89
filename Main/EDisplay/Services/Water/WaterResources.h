#pragma once
// ED::CWaterResources: what every water region draws with: the water
// types' effects (kept loaded), the ice and water fog-of-war effects, the
// water types' bump animations and large normal maps, the environment
// texture, the vertex pool of the regions' meshes, the refraction target
// (the terrain and objects below a water level, seen from the view, for the
// water effects' g_TexTerrainRefraction) and the water reflection targets.
// The landscape's water pass runs, per water level: the monsoon blend of
// the level's first water type, the refraction and the reflection
// (RenderLevelRefraction), then each water effect (BeginWaterEffect, the
// regions' patches, EndWaterEffect).
//
// Colours blended towards the monsoon colours are computed for each use:
// the water type records stay as the type files gave them.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "EDisplay/Services/Culling/ReflectionTargets.h"
#include "EDisplay/Services/Utils/AnimatedTexture.h"
#include "EDisplay/Services/Utils/RenderTarget.h"
#include "EDisplay/Services/Utils/TextureList.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Resources/VBPool.h"

namespace Platform::Kit {
class Camera;
class Texture;
struct BBox;
}  // namespace Platform::Kit
namespace TwRw {
class IEffects;
}
namespace Tw {
class CIDManager;
}

namespace ED {

class CDisplayProps;
class CRenderQualityOptions;
class CWaterProps;
class CWaterTypeProps;
class IWaterCircleSource;
struct SRegionBounds;

extern const TwRw::CStaticEffectID g_EffectID_LandscapeIce;
extern const TwRw::CStaticEffectID g_EffectID_LandscapeWaterFoW;
extern const TwRw::CStaticEffectID g_EffectID_LandscapeTerrainRefraction;

inline constexpr int32_t kRefractionSize = 512;
inline constexpr uint32_t kWaterVerticesPerBucket = 16384;

struct SWaterResourcesParams {
    Platform::Gfx::IDevice* Device = nullptr;
    const CWaterProps* Props = nullptr;
    // The texture names the water's textures are (null: none load).
    Tw::CIDManager* TextureNames = nullptr;
    TwRw::IEffects* Effects = nullptr;
    // MonsunWaterColor, MonsunWaterTransparency, MonsunDeepWaterColor and
    // EnvironmentTexture (null: black monsoon colours, no environment).
    const CDisplayProps* DisplayProps = nullptr;
    // The textures' reader (null: the kit's DDS reader) and the animation
    // frames' loader (null: the engine's).
    KitTextureReader Reader = nullptr;
    FrameLoader Frames = nullptr;
    // The engine's second start value: the pool's buckets (0: 8).
    int32_t EngineStartValue2 = 0;
    // The Reflections option the reflection targets follow (null: level 2).
    CRenderQualityOptions* Quality = nullptr;
    // The effective environment value MonsunWater (null: 0).
    std::function<float()> MonsunWater;
};

// What the refraction and reflection of one level draw besides the water
// resources' own: every part may be missing.
struct SWaterLevelPassParts {
    // The camera the view is drawn with (its update running).
    Platform::Kit::Camera* Camera = nullptr;
    // The terrain below the level with the refraction effect; fills the box
    // of the regions drawn.
    std::function<void(SRegionBounds& box, TwRw::CEffect* effect, float level)> RenderTerrain;
    // The frame's render lists' objects with a refraction effect.
    std::function<void(const Platform::Kit::BBox& box, float level, const Platform::Gfx::Vec4& waterColor)>
        RenderObjects;
    // The trails and roads (only while the render flag Roads is clear).
    std::function<void()> RenderRoads;
    bool RoadsOff = false;
    // The reflection.
    SReflectionPassParts Reflection;
    const IWaterCircleSource* Regions = nullptr;
    const CVisibleCellSet* Cells = nullptr;
    bool Batches = false;
};

class CWaterResources {
public:
    explicit CWaterResources(const SWaterResourcesParams& params);
    ~CWaterResources();
    CWaterResources(const CWaterResources&) = delete;
    CWaterResources& operator=(const CWaterResources&) = delete;

    const CWaterProps* GetProps() const { return m_Params.Props; }
    Platform::Gfx::IDevice* GetDevice() const { return m_Params.Device; }
    TwRw::CVBPool* GetVertexPool() const { return m_Pool; }
    CTextureListByID& GetTextures() { return *m_Textures; }
    CAnimatedTextureSet& GetAnimations() { return *m_Animations; }
    Platform::Kit::Texture* GetEnvironmentTexture() const { return m_Environment; }
    CReflectionTargets& GetReflectionTargets() { return m_Reflection; }
    CRenderTarget* GetRefractionTarget() const { return m_Refraction.get(); }
    int32_t GetRefractionLevel() const { return m_RefractionLevel; }

    // The effect of an effect ID (null when it does not load).
    TwRw::CEffect* ResolveEffect(uint32_t id) const;
    TwRw::CEffect* GetIceEffect() const;
    TwRw::CEffect* GetWaterFoWEffect() const;
    TwRw::CEffect* GetRefractionEffect() const;
    // The effect ID of a water type's EffectName (0: none).
    uint32_t GetTypeEffectID(uint32_t type) const;

    // Loads a type's bump animation and its large normal map.
    void PrepareType(const CWaterTypeProps& type);
    // The type's large normal map as g_TexBumpBig, its bump frame as Diffuse0.
    void BindTypeTextures(TwRw::CEffect* effect, const CWaterTypeProps& type);
    // Once per begin: the flattened sun direction, the camera, the
    // reflection textures, the environment texture and the refraction.
    void SetWaterEffectParameters(TwRw::CEffect* effect);
    // Per patch: transparency, bump strength and the colours blended
    // towards the monsoon's.
    void SetWaterTypeParameters(TwRw::CEffect* effect, const CWaterTypeProps& type);
    // Sets the shared parameters and begins the effect; false when it is
    // missing, not drawable or does not begin.
    bool BeginWaterEffect(uint32_t effectID);
    void EndWaterEffect(uint32_t effectID);
    // The ice effect with the reflection, the shadow map and the base
    // texture; false when it does not begin.
    bool BeginIceEffect(Platform::Gfx::IBaseTexture* shadowMap);
    void EndIceEffect();
    // The refraction target as g_TexTerrainRefraction (nothing without it).
    void BindRefraction(TwRw::CEffect* effect);
    // The water animations at the frame time.
    void UpdateAnimations(float time);

    // The water colour (bytes blue, green, red, alpha) and transparency of a
    // type blended towards the monsoon's by the MonsunWater value.
    void BlendMonsoon(const CWaterTypeProps& type, uint8_t color[4], float& transparency) const;
    float GetMonsunWater() const;
    // The level's step of the water pass: the monsoon blend of `firstType`,
    // then (unless skipped or on the pixel-shader 1.3 effects) the
    // refraction and the reflection.
    void RenderLevelRefraction(float level, uint32_t firstType, bool skip, const SWaterLevelPassParts& parts);
    // The clip height of the refraction for a camera at height z.
    static float RefractionClipHeight(float level, float cameraZ);
    // What the last refraction set as g_WaterColor (tests).
    const Platform::Gfx::Vec4& GetRefractionWaterColor() const { return m_RefractionColor; }

private:
    void CreateReflectionTargets();
    void OnQualityChanged();
    Platform::Gfx::IBaseTexture* TextureOf(uint32_t id) const;

    SWaterResourcesParams m_Params;
    std::unique_ptr<CTextureListByID> m_Textures;
    std::unique_ptr<CAnimatedTextureSet> m_Animations;
    Platform::Kit::Texture* m_Environment = nullptr;
    TwRw::CEffectProxyRef m_Ice;
    std::vector<TwRw::CEffectProxyRef> m_TypeEffects;  // by water type
    std::vector<uint32_t> m_TypeEffectIDs;
    TwRw::CEffectProxyRef m_WaterFoW;
    TwRw::CVBPool* m_Pool = nullptr;
    // The refraction renderer.
    int32_t m_RefractionLevel = 0;
    std::unique_ptr<CRenderTarget> m_Refraction;
    TwRw::CEffectProxyRef m_RefractionEffect;
    Platform::Gfx::Vec4 m_RefractionColor{0, 0, 0, 0};
    // The reflection targets and the option they were made for.
    CReflectionTargets m_Reflection;
    int32_t m_ReflectionLevel = -1;
    bool m_ReflectionPS13 = false;
    // Parameter handles by name.
    struct SHandles;
    std::unique_ptr<SHandles> m_Handles;
};

}  // namespace ED
