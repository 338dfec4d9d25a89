#pragma once
// Which effect draws an atomic: the "effect" user property, else the
// caller's default, else the default for the atomic's kind (skinned,
// UV-animated, particles, plain).  The reference is kept in the atom data.

#include "TwRwExt/Effects/Effect.h"

namespace Platform::Kit {
class Atomic;
}

namespace TwRw {

class IEffects;

// "SkinnedObject", "SimpleObjectUVAnim", "SimpleParticleAdditive" (blends 5
// and 2), "SimpleParticle" or "SimpleObject".
const char* GetDefaultEffectNameForAtomic(Platform::Kit::Atomic* atomic);
CEffectProxyRef GetDefaultEffectForAtomic(IEffects* effects, Platform::Kit::Atomic* atomic);

// Stores `effect` in the atom data: a unit effect sets the atom's unit flag;
// an atomic without texture coordinates that draws no particles gets
// "Fallback"; an effect that needs tangents marks the geometry for them;
// the atomic is then drawn by the effect pipeline.
void AssignAtomicEffect(IEffects* effects, Platform::Kit::Atomic* atomic, const CEffectProxyRef& effect);

struct SAssignEffectArgs {
    IEffects* Effects = nullptr;
    CEffectProxyRef Default;  // may be empty
};
// The per-atomic callback (data: SAssignEffectArgs*).
Platform::Kit::Atomic* AssignAtomicEffectFromUserData(Platform::Kit::Atomic* atomic, void* args);

}  // namespace TwRw
