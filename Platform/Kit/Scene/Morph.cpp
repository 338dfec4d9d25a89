/*
 * Plays morph animation by turning an atomic's interpolator index and time into a pair of targets
 * with a fraction, and those into vertex data. The interpolators belong to the geometry and the
 * play position to the atomic, so every change to the geometry's list affects all atomics sharing
 * it. MorphAtomicAddTime moves the position, MorphAtomicGetBlend reads it, and MorphGeometryBlend
 * mixes the vertices. Interpolators must be created before they can be set or selected.
 */
#include "Platform/Kit/Scene/Morph.h"

#include <algorithm>
#include <cmath>

#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Scene/Atomic.h"

namespace Platform::Kit {

Geometry* MorphGeometryCreateInterpolators(Geometry* geometry, int count) {
    if (geometry == nullptr || count < 0 || count > kMaxMorphInterpolators) {
        SetError(PLUGIN_MORPH, ERR_INVALID_ARGUMENT, "morph interpolator count out of range");
        return nullptr;
    }
    // Replaces the whole list, so earlier settings are lost, and a count of 0 removes the
    // interpolators. Atomics keep their old index, which the functions below therefore check or
    // clamp.
    geometry->MorphInterpolators().assign(static_cast<size_t>(count), MorphInterpolator{});
    return geometry;
}

Geometry* MorphGeometrySetInterpolator(Geometry* geometry, int index, int startTarget, int endTarget, float time) {
    // The time must be above 0 because MorphAtomicGetBlend divides by it. Writing the test as a
    // negated comparison also rejects NaN.
    if (geometry == nullptr || index < 0 || index >= MorphGeometryGetNumInterpolators(geometry) || startTarget < 0 ||
        startTarget >= geometry->GetNumMorphTargets() || endTarget < 0 ||
        endTarget >= geometry->GetNumMorphTargets() || !std::isfinite(time) || !(time > 0.0f)) {
        SetError(PLUGIN_MORPH, ERR_INVALID_ARGUMENT, "morph interpolator out of range");
        return nullptr;
    }
    geometry->MorphInterpolators()[static_cast<size_t>(index)] = MorphInterpolator{startTarget, endTarget, time};
    return geometry;
}

int MorphGeometryGetNumInterpolators(const Geometry* geometry) {
    return geometry != nullptr ? static_cast<int>(geometry->MorphInterpolators().size()) : 0;
}

Atomic* MorphAtomicSetCurrentInterpolator(Atomic* atomic, int index) {
    if (atomic == nullptr || index < 0 || index >= MorphGeometryGetNumInterpolators(atomic->GetGeometry())) {
        SetError(PLUGIN_MORPH, ERR_INVALID_ARGUMENT, "no such morph interpolator");
        return nullptr;
    }
    atomic->Morph = Atomic::MorphState{index, 0.0f};
    return atomic;
}

Atomic* MorphAtomicSetTime(Atomic* atomic, float time) {
    if (atomic == nullptr || !std::isfinite(time)) return nullptr;
    // Only the lower end is limited. A time past the interpolator's end shows its end target, and
    // the next MorphAtomicAddTime carries the excess into the following interpolators.
    atomic->Morph.position = std::max(time, 0.0f);
    return atomic;
}

Atomic* MorphAtomicAddTime(Atomic* atomic, float time) {
    const Geometry* geometry = atomic != nullptr ? atomic->GetGeometry() : nullptr;
    if (geometry == nullptr || !std::isfinite(time) || time < 0.0f) return atomic;
    const std::vector<MorphInterpolator>& interpolators = geometry->MorphInterpolators();
    if (interpolators.empty()) return atomic;
    // The time into the whole round, moved on and brought back into it,
    // then found among the interpolators.
    double round = 0.0, at = 0.0;
    // The stored index may lie past the end if the list was made shorter since, so it is clamped
    // before use.
    const auto current = static_cast<size_t>(std::clamp<int32_t>(atomic->Morph.interpolator, 0,
                                                                 static_cast<int32_t>(interpolators.size()) - 1));
    for (size_t i = 0; i < interpolators.size(); ++i) {
        // With times 1, 2 and 1, an atomic 1.5 into interpolator 1 stands at 2.5 of 4. Adding 2
        // gives 4.5, which wraps to 0.5, so it lands in interpolator 0 at 0.5.
        if (i == current) at = round + atomic->Morph.position;
        round += interpolators[i].time;
    }
    at += time;
    if (at >= round) at = std::fmod(at, round);
    for (size_t i = 0; i < interpolators.size(); ++i) {
        // The last interpolator takes whatever is left, so rounding in the subtractions cannot
        // leave the position unset; the minimum below keeps it within that interpolator's time.
        if (at < interpolators[i].time || i + 1 == interpolators.size()) {
            atomic->Morph = Atomic::MorphState{static_cast<int32_t>(i),
                                               static_cast<float>(std::min<double>(at, interpolators[i].time))};
            break;
        }
        at -= interpolators[i].time;
    }
    return atomic;
}

MorphBlend MorphAtomicGetBlend(const Atomic* atomic) {
    const Geometry* geometry = atomic != nullptr ? atomic->GetGeometry() : nullptr;
    if (geometry == nullptr || geometry->MorphInterpolators().empty()) return {};
    const std::vector<MorphInterpolator>& interpolators = geometry->MorphInterpolators();
    const int32_t index = atomic->Morph.interpolator;
    if (index < 0 || static_cast<size_t>(index) >= interpolators.size()) return {};
    const MorphInterpolator& interpolator = interpolators[static_cast<size_t>(index)];
    // A position of 0.5 in an interpolator of 2 seconds gives 0.25.
    const float fraction = std::clamp(atomic->Morph.position / interpolator.time, 0.0f, 1.0f);
    return MorphBlend{interpolator.startTarget, interpolator.endTarget, fraction};
}

bool MorphGeometryBlend(Geometry* geometry, const MorphBlend& blend, std::vector<Vec3>& positions,
                        std::vector<Vec3>& normals) {
    const MorphTarget* start = geometry != nullptr ? geometry->GetMorphTarget(blend.startTarget) : nullptr;
    const MorphTarget* end = geometry != nullptr ? geometry->GetMorphTarget(blend.endTarget) : nullptr;
    if (start == nullptr || end == nullptr) return false;
    const auto n = static_cast<size_t>(geometry->GetNumVertices());
    const float t = blend.fraction;
    const auto mix = [t](const Vec3& a, const Vec3& b) { return a + (b - a) * t; };
    positions.resize(n);
    for (size_t v = 0; v < n; ++v) positions[v] = mix(start->positions[v], end->positions[v]);
    normals.clear();
    // Normals need both targets to have them; otherwise the cleared vector tells the caller there
    // are none.
    if (start->normals != nullptr && end->normals != nullptr) {
        normals.resize(n);
        for (size_t v = 0; v < n; ++v) {
            const Vec3 normal = mix(start->normals[v], end->normals[v]);
            const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
            // Mixing shortens unit normals, so they are scaled back to length 1. Opposite normals
            // cancel to zero halfway, and the start normal then avoids a division by zero.
            normals[v] = length > 0.0f ? normal * (1.0f / length) : start->normals[v];
        }
    }
    return true;
}

}  // namespace Platform::Kit
