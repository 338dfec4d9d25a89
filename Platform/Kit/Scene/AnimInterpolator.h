#pragma once
// Key-frame playback for a hierarchy: the interpolator holds the animation
// a hierarchy plays, its current time and, per node, the key frame
// (rotation and translation) interpolated at that time.  Two interpolators
// of the same node count blend into a third.

#include <cstdint>
#include <vector>

#include "Platform/Kit/Core/Types.h"
#include "Platform/Kit/Scene/Animation.h"

namespace Platform::Kit {

class AnimInterpolator {
public:
    explicit AnimInterpolator(int numNodes = 0) : m_Frames(static_cast<size_t>(numNodes < 0 ? 0 : numNodes)) {}

    // False (and nothing changes) for an animation of another node count.
    // The animation is borrowed and must outlive its use here.
    bool SetCurrentAnim(const Animation* animation);
    const Animation* GetCurrentAnim() const { return m_Animation; }
    // Interpolates every node at the time, clamped to 0 .. duration.
    // Nothing without an animation.
    void SetCurrentTime(float time);
    float GetCurrentTime() const { return m_Time; }
    // out = a blended towards b by weight (0: a, 1: b): rotations by
    // spherical interpolation, translations linearly.  False when the node
    // counts differ.
    static bool Blend(AnimInterpolator& out, const AnimInterpolator& a, const AnimInterpolator& b, float weight);

    int NumNodes() const { return static_cast<int>(m_Frames.size()); }
    const AnimKey& Frame(int node) const { return m_Frames[static_cast<size_t>(node)]; }
    // True once a pose was set (by time or by a blend).
    bool HasPose() const { return m_HasPose; }

private:
    const Animation* m_Animation = nullptr;
    float m_Time = 0.0f;
    bool m_HasPose = false;
    std::vector<AnimKey> m_Frames;
};

// A key's rotation and translation as a modelling matrix.
Matrix AnimKeyMatrix(const AnimKey& key);
// Interpolates a and b at u (0: a, 1: b), rotations along the shorter arc.
AnimKey AnimKeyLerp(const AnimKey& a, const AnimKey& b, float u);

}  // namespace Platform::Kit
