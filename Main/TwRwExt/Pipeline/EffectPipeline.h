#pragma once
// The effect pipeline: the kit pipeline every atomic with an effect is drawn
// by.  Its one node instances the atomic's geometry for shader effects
// (PipelineInstance.h) and draws it through an effect: normally the
// atomic's own (its atom data), or, between UseEffectPipelineCurrent and
// UseEffectPipelinePerAtomic, the effect the caller began with
// BeginEffectScope.  Per atomic it sets only the object parameters the
// effect's technique uses, the bone palette of skinned geometry and, per
// mesh, the material's textures and UV transform.
//
// The effect manager owns it: its pool set-up makes it through the maker
// registered with SetEffectPipelineMaker.

#include <cstdint>
#include <vector>

#include "TwRwExt/Effects/Effects.h"

namespace Platform::Kit {
class Atomic;
class Pipeline;
}  // namespace Platform::Kit

namespace TwRw {

struct SEffectInstance;

class CEffectPipelineBase : public IEffectPipeline {
public:
    ~CEffectPipelineBase() override;
    Platform::Kit::Pipeline* GetKitPipeline() const { return m_Pipeline; }

protected:
    Platform::Kit::Pipeline* m_Pipeline = nullptr;
};

class CEffectPipelineVS final : public CEffectPipelineBase {
public:
    using RenderFunction = bool (*)(Platform::Kit::Atomic* atomic, SEffectInstance* instance);

    explicit CEffectPipelineVS(IEffects* effects);
    ~CEffectPipelineVS() override;
    void UseCurrentEffect() override;
    void UseAtomicEffect() override;
    RenderFunction GetRenderFunction() const;

    static bool DrawWithCurrentEffect(Platform::Kit::Atomic* atomic, SEffectInstance* instance);
    static bool DrawWithAtomicEffect(Platform::Kit::Atomic* atomic, SEffectInstance* instance);

private:
    IEffects* m_Effects;
};

// The pool set-up's maker.
IEffectPipeline* CreateEffectPipeline(IEffects* effects);
// The effect manager with the effect pipeline (the engine's maker).
IEffects* CreateEffectsWithPipeline(Platform::Gfx::IDevice* device);

// The kit pipeline of the manager's effect pipeline (null without one).
Platform::Kit::Pipeline* GetEffectKitPipeline(IEffects* effects);

// The effect drawing now (null outside a scope or an atomic's drawing).
CEffect* GetCurrentEffect();
// BeginFirstPass and make the effect current; false (nothing begun) when
// the effect cannot be drawn.
bool BeginEffectScope(CEffect* effect);
// End and clear the current effect.
void EndEffectScope(CEffect* effect);
void UseEffectPipelineCurrent(IEffects* effects);
void UseEffectPipelinePerAtomic(IEffects* effects);

// The player colours (four floats per entry, `entries` of them) the display
// gives; PlayerColor is entry (atom colour index & 0x7F), entry 0 for an
// index beyond the table.  Null: not set.
void SetPlayerColorTable(const float* table, uint32_t entries = 128);
const float* GetPlayerColorTable();

// The bone palette of a skinned atomic: three float4 rows a bone (the
// transposed 3 x 4 of bone-to-skin times bone world matrix), for `bones`
// (null: every bone of the skin, or, with the reduced set, those not merged
// away).  Empty when the atomic has no skin or hierarchy.
void BuildBonePalette(Platform::Kit::Atomic* atomic, const uint8_t* bones, uint32_t count,
                      std::vector<Platform::Gfx::Vec4>& palette);

inline constexpr uint32_t kMaxPaletteBones = 56;

}  // namespace TwRw
