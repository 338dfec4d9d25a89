#pragma once
// EGL::IEffectRegionIndex: the logic's spatial index of effects, kept
// current by the effects as they are made, moved and destroyed.  The logic
// installs its index; while none is installed the effects skip it.

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CEffect;

class IEffectRegionIndex {
public:
    virtual ~IEffectRegionIndex() = default;
    virtual void AddEffect(CEffect& effect) = 0;
    virtual void RemoveEffect(CEffect& effect) = 0;
    virtual void MoveEffect(CEffect& effect, const C2DVector& oldPosition) = 0;
};

IEffectRegionIndex* GetEffectRegionIndex();
// Answers the previous one.
IEffectRegionIndex* SetEffectRegionIndex(IEffectRegionIndex* index);

}  // namespace EGL
