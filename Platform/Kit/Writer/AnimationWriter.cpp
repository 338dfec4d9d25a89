/*
 * Makes a simple animation of turning nodes and passes animations on to their own serialiser.
 */
#include "Platform/Kit/Writer/AnimationWriter.h"

#include <algorithm>
#include <cmath>

namespace Platform::Kit::Writer {

std::vector<uint8_t> WriteAnimation(const Animation& animation) { return animation.ToBytes(); }

Animation MakeTurningAnimation(uint32_t nodes, float duration, uint32_t keys, float turn) {
    Animation animation;
    animation.SetDuration(duration);
    // At least two keys keep the divisor keys - 1 above zero.
    keys = std::max(keys, 2u);
    animation.Nodes().resize(nodes);
    for (uint32_t n = 0; n < nodes; ++n) {
        AnimNodeKeys& node = animation.Nodes()[n];
        node.keys.resize(keys);
        for (uint32_t k = 0; k < keys; ++k) {
            AnimKey& key = node.keys[k];
            // The last key takes the duration itself, free of rounding; 5 keys over 2 seconds fall
            // at 0, 0.5, 1, 1.5 and 2.
            key.time = k + 1 == keys ? duration : duration * static_cast<float>(k) / static_cast<float>(keys - 1);
            // A quaternion holds half the angle.
            const float half = 0.5f * turn * key.time;
            key.rotation[0] = 0.0f;
            key.rotation[1] = 0.0f;
            key.rotation[2] = std::sin(half);
            key.rotation[3] = std::cos(half);
            key.translation[0] = static_cast<float>(n);
        }
    }
    return animation;
}

}  // namespace Platform::Kit::Writer
