// The sample animations (".anm", chunk 0x1B) and the frames of one
// animated texture ("%s%04u.dds").

#include <cmath>
#include <cstdio>
#include <string>

#include "Paint.h"
#include "Platform/Kit/Writer/AnimationWriter.h"
#include "Recipes.h"

namespace AssetGen {
namespace {

// Puts two kinds of sample data into the asset set: turning animations built from a small table,
// and the numbered frames of one rippling texture. MakeAnimations drives both, and the table and
// the frame count are the places to extend. Each name has to be new, since the set throws on a
// path it already holds.
struct SSampleAnimation {
    const char* Name;
    uint32_t Nodes;
    float Duration;
    uint32_t Keys;
    float Turn;
};

constexpr SSampleAnimation kSampleAnimations[] = {
    {"A_Sheep_Walk", 3, 1.2f, 4, 0.4f},
    {"B_Workshop_Work", 2, 3.0f, 7, 2.0f},
};

// Frames of the sample animated texture: a ripple ring moving outwards.
constexpr const char* kAnimatedTextureName = "W_Ripple";
constexpr uint32_t kAnimatedTextureFrames = 4;

Image RippleFrame(uint32_t frame) {
    constexpr uint32_t size = 32;
    Image image = Canvas(size, size, Rgba8{40, 80, 140, 255});
    // The radius runs 4, 7, 10, 13 over the four frames; with the 1.5 pixel half-width the last
    // ring reaches 14.5, just inside the 15.5 from centre to edge. A fifth frame would be cut off
    // at the sides.
    const float radius = 4.0f + 3.0f * static_cast<float>(frame);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = static_cast<float>(x) - 15.5f;
            const float dy = static_cast<float>(y) - 15.5f;
            // Distance from the ring's centre line, so the blend weight falls from 1 on the circle
            // to 0 at 1.5 pixels either side.
            const float d = std::fabs(std::sqrt(dx * dx + dy * dy) - radius);
            if (d < 1.5f) Put(image, x, y, Mix(Rgba8{40, 80, 140, 255}, Rgba8{200, 230, 255, 255}, 1.0f - d / 1.5f));
        }
    }
    return image;
}

}  // namespace

void MakeAnimations(CAssetSet& set) {
    for (const SSampleAnimation& sample : kSampleAnimations) {
        const Platform::Kit::Animation animation =
            Platform::Kit::Writer::MakeTurningAnimation(sample.Nodes, sample.Duration, sample.Keys, sample.Turn);
        set.Add("base/shr/graphics/animations/" + Lower(sample.Name) + ".anm",
                Platform::Kit::Writer::WriteAnimation(animation));
    }
    for (uint32_t frame = 0; frame < kAnimatedTextureFrames; ++frame) {
        char name[64];
        // Gives W_Ripple0000 to W_Ripple0003.
        std::snprintf(name, sizeof name, "%s%04u", kAnimatedTextureName, frame);
        AddTexture(set, name, RippleFrame(frame), Platform::Gfx::FMT_A8R8G8B8);
    }
}

}  // namespace AssetGen
