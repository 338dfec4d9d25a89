/*
 * Turns the key lists of an Animation into one pose, held as a key per node. SetCurrentAnim picks
 * the animation and rewinds the time, but the pose changes only when SetCurrentTime looks up the
 * two keys around the time and passes them to AnimKeyLerp. Blend mixes the finished poses of two
 * interpolators with the same function, and AnimKeyMatrix turns a key into a matrix.
 */
#include "Platform/Kit/Scene/AnimInterpolator.h"

#include <algorithm>
#include <cmath>

namespace Platform::Kit {

AnimKey AnimKeyLerp(const AnimKey& a, const AnimKey& b, float u) {
    AnimKey out;
    out.time = a.time + (b.time - a.time) * u;
    float dot = 0.0f;
    for (int i = 0; i < 4; ++i) dot += a.rotation[i] * b.rotation[i];
    // A quaternion and its negative are the same rotation; flipping b when the dot product is
    // negative takes the shorter arc.
    const float sign = dot < 0.0f ? -1.0f : 1.0f;
    dot = std::fabs(dot);
    float wa = 1.0f - u, wb = u;
    // Below about 1.8 degrees of quaternion angle the sine in the divisor gets close to 0, so the
    // linear weights are kept there.
    if (dot < 0.9995f) {
        const float angle = std::acos(std::min(dot, 1.0f));
        const float s = std::sin(angle);
        wa = std::sin((1.0f - u) * angle) / s;
        wb = std::sin(u * angle) / s;
    }
    float length = 0.0f;
    for (int i = 0; i < 4; ++i) {
        out.rotation[i] = wa * a.rotation[i] + wb * sign * b.rotation[i];
        length += out.rotation[i] * out.rotation[i];
    }
    // Linear weights give a quaternion slightly shorter than 1, and AnimKeyMatrix needs unit
    // length.
    length = std::sqrt(length);
    if (length > 0.0f)
        for (float& c : out.rotation) c /= length;
    for (int i = 0; i < 3; ++i) out.translation[i] = a.translation[i] + (b.translation[i] - a.translation[i]) * u;
    return out;
}

Matrix AnimKeyMatrix(const AnimKey& key) {
    const float x = key.rotation[0], y = key.rotation[1], z = key.rotation[2], w = key.rotation[3];
    Matrix m = MatrixIdentityKit();
    m.right = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)};
    m.up = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
    m.at = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)};
    m.pos = {key.translation[0], key.translation[1], key.translation[2]};
    m.flags = 0;
    return m;
}

bool AnimInterpolator::SetCurrentAnim(const Animation* animation) {
    if (animation != nullptr && animation->GetNumNodes() != NumNodes()) return false;
    m_Animation = animation;
    m_Time = 0.0f;
    return true;
}

void AnimInterpolator::SetCurrentTime(float time) {
    if (m_Animation == nullptr) return;
    const float duration = m_Animation->GetDuration();
    // std::clamp needs its lower bound not to exceed the upper one, hence the max for a negative
    // duration.
    time = std::isfinite(time) ? std::clamp(time, 0.0f, std::max(duration, 0.0f)) : 0.0f;
    m_Time = time;
    const auto& nodes = m_Animation->Nodes();
    for (size_t n = 0; n < m_Frames.size() && n < nodes.size(); ++n) {
        const std::vector<AnimKey>& keys = nodes[n].keys;
        if (keys.empty()) continue;
        // The last key at or before the time and the one after it.
        const auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                            [](float t, const AnimKey& key) { return t < key.time; });
        if (after == keys.begin()) {
            m_Frames[n] = keys.front();
        } else if (after == keys.end()) {
            m_Frames[n] = keys.back();
        } else {
            const AnimKey& a = *(after - 1);
            // With keys at 0, 1 and 3 and a time of 1.5, a is the key at 1, the span is 2 and u is
            // 0.25.
            const float span = after->time - a.time;
            m_Frames[n] = AnimKeyLerp(a, *after, span > 0.0f ? (time - a.time) / span : 1.0f);
        }
        m_Frames[n].time = time;
    }
    m_HasPose = true;
}

bool AnimInterpolator::Blend(AnimInterpolator& out, const AnimInterpolator& a, const AnimInterpolator& b,
                             float weight) {
    if (a.NumNodes() != b.NumNodes() || out.NumNodes() != a.NumNodes()) return false;
    weight = std::clamp(weight, 0.0f, 1.0f);
    // AnimKeyLerp returns a new key, so out may be the same object as a or b. The time and
    // animation of out stay as they were.
    for (size_t n = 0; n < out.m_Frames.size(); ++n) out.m_Frames[n] = AnimKeyLerp(a.m_Frames[n], b.m_Frames[n], weight);
    out.m_HasPose = true;
    return true;
}

}  // namespace Platform::Kit
