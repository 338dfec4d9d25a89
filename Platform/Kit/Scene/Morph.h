#pragma once
// Morph animation.  A geometry's morph targets (Geometry::AddMorphTargets)
// are key shapes of its vertices; its interpolators each blend one target
// into another over a time, and play one after another, round again after
// the last.  An atomic keeps the interpolator it is in and the time into it
// (Atomic::Morph; clones copy it), so clones sharing a geometry morph each
// on their own.  The pipelines draw a geometry of more than one target at
// its atomic's blend.

#include <cstdint>
#include <vector>

#include "Platform/Kit/Core/Types.h"
#include "Platform/Kit/Scene/Geometry.h"

namespace Platform::Kit {

class Atomic;

// Interpolators a geometry may have.
inline constexpr int kMaxMorphInterpolators = 1024;

// Makes `count` interpolators, each holding target 0 for one second; null
// (with the last error) for a count out of range.
Geometry* MorphGeometryCreateInterpolators(Geometry* geometry, int count);
// Interpolator `index` blends `startTarget` into `endTarget` over `time`
// seconds (finite, above 0); null (with the last error) for anything out of
// range.
Geometry* MorphGeometrySetInterpolator(Geometry* geometry, int index, int startTarget, int endTarget, float time);
int MorphGeometryGetNumInterpolators(const Geometry* geometry);

// Puts the atomic at the start of interpolator `index`.
Atomic* MorphAtomicSetCurrentInterpolator(Atomic* atomic, int index);
// Sets the time into the current interpolator (from its start).
Atomic* MorphAtomicSetTime(Atomic* atomic, float time);
// Moves the atomic's morph on by `time` seconds, into the next
// interpolators as each one's time runs out (after the last, the first).
// A time that is not finite, or below 0, moves nothing.
Atomic* MorphAtomicAddTime(Atomic* atomic, float time);
// Where the atomic's vertices stand: its interpolator's targets and the
// fraction of the way (0 .. 1); target 0 alone without interpolators.
MorphBlend MorphAtomicGetBlend(const Atomic* atomic);

// The geometry's positions (and normals, when it has them; else `normals`
// is left empty) at a blend; false for targets it does not have.
bool MorphGeometryBlend(Geometry* geometry, const MorphBlend& blend, std::vector<Vec3>& positions,
                        std::vector<Vec3>& normals);

}  // namespace Platform::Kit
