/*
 * Picks the effect for an atomic and binds it through the atom data and the pipeline.
 * AssignAtomicEffectFromUserData chooses a reference, and AssignAtomicEffect stores it, possibly
 * swapped for the fallback. The particle and UV animation marks and the blend modes must be set
 * beforehand, since the default choice reads them.
 */
#include "TwRwExt/Models/AtomicEffects.h"

#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/AtomicCallbacks.h"
#include "TwRwExt/Models/UserProperties.h"
#include "TwRwExt/Pipeline/EffectPipeline.h"

namespace Kit = Platform::Kit;

namespace TwRw {
// The order of tests sets the priority: skin, then UV animation, then particles. A skinned atomic
// with animated materials thus gets "SkinnedObject".
const char* GetDefaultEffectNameForAtomic(Kit::Atomic* atomic) {
    if (IsSkinnedAtomic(atomic)) return "SkinnedObject";
    if ((atomic->GetFlags() & kAtomicUVAnimated) != 0) return "SimpleObjectUVAnim";
    if (IsParticleAtomic(atomic)) {
        const CAtomData* data = GetAtomData(atomic);
        if (data != nullptr && data->SourceBlend == 5 && data->DestinationBlend == 2) return "SimpleParticleAdditive";
        return "SimpleParticle";
    }
    return "SimpleObject";
}

CEffectProxyRef GetDefaultEffectForAtomic(IEffects* effects, Kit::Atomic* atomic) {
    if (effects == nullptr || atomic == nullptr) return {};
    return effects->GetProxyByName(GetDefaultEffectNameForAtomic(atomic));
}

void AssignAtomicEffect(IEffects* effects, Kit::Atomic* atomic, const CEffectProxyRef& effect) {
    CAtomData* data = GetAtomData(atomic);
    // Without atom data there is nowhere to keep the reference, so the pipeline is left alone as
    // well.
    if (data == nullptr) return;
    CEffectProxyRef chosen = effect;
    // The unit flag follows the effect passed in, before any swap to the fallback, and is only
    // added here, never cleared.
    if (const CEffect* resolved = Tw::ResolveResourceProxy(chosen))
        if ((resolved->m_Flags & EffectFlag_IsUnit) != 0) data->Flags |= kAtomFlagUnit;
    Kit::Geometry* geometry = atomic->GetGeometry();
    if (effects != nullptr && !IsParticleAtomic(atomic) && (geometry == nullptr || geometry->GetNumTexCoordSets() == 0))
        chosen = effects->GetProxyByName("Fallback");
    // Resolved again because the choice may have changed; the tangent mark must match the effect
    // that is really stored.
    if (const CEffect* resolved = Tw::ResolveResourceProxy(chosen))
        if ((resolved->m_Flags & EffectFlag_RequiresTangents) != 0 && geometry != nullptr)
            MarkGeometryForTangents(atomic, nullptr);
    data->Effect = chosen;
    if (Kit::Pipeline* pipeline = GetEffectKitPipeline(effects)) atomic->SetPipeline(pipeline);
}

Kit::Atomic* AssignAtomicEffectFromUserData(Kit::Atomic* atomic, void* args) {
    auto* a = static_cast<SAssignEffectArgs*>(args);
    IEffects* effects = a != nullptr ? a->Effects : nullptr;
    CEffectProxyRef effect;
    // A named effect wins outright and skips the particle check below. Without an effects object
    // the name cannot be looked up, and the default path is taken.
    if (const char* name = GetUserProperty(atomic, "effect"); name != nullptr && effects != nullptr) {
        effect = effects->GetProxyByName(name);
    } else {
        if (a != nullptr) effect = a->Default;
        bool useDefault = effect.IsEmpty();
        // A caller's default meant for meshes must not draw particles, so on a particle atomic it
        // has to resolve and declare itself a particle effect; otherwise the default by kind
        // replaces it.
        if (!useDefault && IsParticleAtomic(atomic)) {
            CEffect* resolved = Tw::ResolveResourceProxy(effect);
            useDefault = resolved == nullptr || !resolved->GetBoolByName("EffectProperty_ParticleEffect", false);
        }
        if (useDefault) effect = GetDefaultEffectForAtomic(effects, atomic);
    }
    AssignAtomicEffect(effects, atomic, effect);
    return atomic;
}

}  // namespace TwRw
