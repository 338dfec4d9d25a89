#pragma once
// A render list that groups its atomics by the shader effect they are drawn
// with, so that each effect is begun once per pass.  Bucket 0 holds the
// atomics without effect; every other effect gets the next bucket index the
// first time it is added in a frame (no lookup: the index and the stamp it
// was given at live on the effect).
//
// Besides the main passes the list draws its atomics under the effects that
// their own effect names for the shadow-map, occlusion, fog-of-war and
// refraction passes.  Per atomic the owning display entity prepares it for
// the pass, the fog-of-war visibility is set on effects that ask for it and
// the entity's clip height cuts the model by a user clip plane.

#include <cstdint>
#include <functional>
#include <vector>

#include "EDisplay/Services/Sorting/SceneSorting.h"
#include "Platform/Gfx/Math/MathTypes.h"

namespace Platform::Gfx {
class IBaseTexture;
}
namespace Platform::Kit {
class Atomic;
class Clump;
}  // namespace Platform::Kit
namespace TwRw {
class CEffect;
class IEffects;
}  // namespace TwRw

namespace ED {

// The passes an atomic is prepared for.
enum ERenderPass : int32_t {
    RenderPassShadowMap = 0,
    RenderPassRefraction = 1,
    RenderPassMain = 2,
    RenderPassOcclusion = 3,
};

// What the lists need of the display around them; shared by all lists of
// one display logic.  Every binder may be empty.
struct SRenderListServices {
    TwRw::IEffects* Effects = nullptr;
    // Binds the shadow map to an effect that takes it.
    std::function<void(TwRw::CEffect*)> BindShadowMap;
    // Binds the environment texture to an effect that takes it.
    std::function<void(TwRw::CEffect*)> BindEnvironment;
    // Binds the landscape fog-of-war parameters.
    std::function<void(TwRw::CEffect*)> BindFogOfWar;
    // The climate's fog-of-war texture.
    Platform::Gfx::IBaseTexture* FogOfWarTexture = nullptr;
    // The terrain height under a point (for atomics without clump).
    std::function<float(float, float)> TerrainHeight;
    // The logo and pattern textures of a player (either may stay null).
    std::function<void(uint32_t player, Platform::Gfx::IBaseTexture*& logo, Platform::Gfx::IBaseTexture*& pattern)>
        PlayerTextures;
    // Advances a particle atomic's emitters by seconds (null: the kit's
    // particle update).
    std::function<void(Platform::Kit::Atomic*, float)> AdvanceParticles;
    // Gives a clump with the preview mark its tint before its atomics are
    // drawn in the main pass.
    std::function<void(Platform::Kit::Clump*)> PreviewLook;
};

class CEffectRenderList final : public IRenderList {
public:
    struct SBucket {
        int32_t SortKey = 0;
        std::vector<Platform::Kit::Atomic*> Atomics;
    };
    // Called with the bucket's effect once it has begun, before its atomics
    // are drawn.
    using BeginCallback = std::function<void(TwRw::CEffect*)>;

    CEffectRenderList();
    void SetServices(const SRenderListServices* services) { m_Services = services; }

    // Starts a frame: a new stamp, no atomics, one empty bucket for the
    // default effect.
    void Reset() override;
    void Add(Platform::Kit::Atomic* atomic) override;
    // Adds the atomics of buckets 1 and up of `other` whose world bounding
    // sphere `accept` takes.
    void CollectFrom(const CEffectRenderList& other, const std::function<bool(const Platform::Kit::Sphere&)>& accept);

    // Draws the buckets whose effect flags (less `excludedFlags`) share a
    // bit with `passMask`, in ascending order of their effects' sort keys;
    // pass mask -1 also draws bucket 0 through the atomics' own callbacks.
    void RenderEffectBuckets(uint32_t passMask, uint32_t excludedFlags, const BeginCallback& callback = {});
    // Each bucket under its effect's shadow variant.
    void RenderShadowPass();
    // Each bucket under the effect its effect names in "EffectProperty_OcclusionEffect".
    void RenderOcclusionPass();
    // Each bucket under the effect its effect names in "EffectProperty_FoWEffect".
    void RenderFoWPass();
    // The atomics below the water height with a corner in the water box,
    // under the effect their effect names in "EffectProperty_RefractionEffect".
    void RenderRefractionPass(const Platform::Kit::BBox& waterBox, float waterHeight,
                              const std::function<void(TwRw::CEffect*)>& bindTexture,
                              const std::function<void(TwRw::CEffect*)>& bindShadowMatrix,
                              const Platform::Gfx::Vec4& waterColour, const char* textureParameter);
    // The eight corners of the local bounding box of every atomic of
    // buckets 1 and up (atom flag 0x40 leaves an atomic out), moved to its
    // world position.
    void CollectShadowCasterCorners(std::vector<Platform::Kit::Vec3>& points) const;
    // Advances the particles of every atomic, bucket 0 included, by a step
    // of at most 0.1 s: the atomics of a bucket of n get 0.95 a, then a
    // tenth of a more spread over the n, so that equal systems do not move
    // in step.
    void UpdateParticleAtomics(float dt);

    uint32_t GetAtomicCount() const { return m_AtomicCount; }
    uint32_t GetFrameStamp() const { return m_FrameStamp; }
    const std::vector<SBucket>& Buckets() const { return m_Buckets; }

    // Sets the per-entity state of the pass and draws the atomic (unless
    // its entity's clip height hides it wholly).  The clip-plane state is
    // restored afterwards.
    void PrepareAtomicEffect(Platform::Kit::Atomic* atomic, TwRw::CEffect* effect, int32_t pass);
    // The same with the effect's "EffectProperty_FoWVisibility" already read.
    void PrepareAtomicEffect(Platform::Kit::Atomic* atomic, TwRw::CEffect* effect, int32_t pass, bool fogParameter);
    static bool FogVisibilityParameter(TwRw::CEffect* effect);
    // True when the atomic is to be drawn: sets the entity's clip plane (or
    // the reduced effects' clip height) and answers false when the clip
    // height hides the whole model.
    bool SetupAtomicClipping(Platform::Kit::Atomic* atomic, TwRw::CEffect* effect);

private:
    void DrawBucket(const SBucket& bucket, TwRw::CEffect* effect, uint32_t flags, int32_t pass);
    // Runs `draw` for each non-empty bucket from `first` under the effect
    // `variant` gives for the bucket's own effect (skipped when null or
    // when it does not begin).
    void ForEachVariant(size_t first, const std::function<TwRw::CEffect*(TwRw::CEffect*)>& variant,
                        const std::function<void(const SBucket&, TwRw::CEffect* own, TwRw::CEffect*)>& draw);
    TwRw::CEffect* NamedEffect(TwRw::CEffect* own, const char* property) const;
    // The player's logo and pattern on the atomic's own effect when it asks
    // for them ("EffectProperty_UsesPlayerTextures").
    void SetPlayerTextures(Platform::Kit::Atomic* atomic, uint32_t player);

    const SRenderListServices* m_Services = nullptr;
    uint32_t m_FrameStamp = 0;
    uint32_t m_AtomicCount = 0;
    std::vector<SBucket> m_Buckets;
    std::vector<SBucket*> m_Order;
};

}  // namespace ED
