// Key-frame animations: writer output reads back, files through the
// default file system, bad input refused, destroy and duration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Scene/Animation.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Kit/Testing/MemoryFileSystem.h"
#include "Platform/Kit/Writer/AnimationWriter.h"

namespace Platform::Kit {
namespace {

// The stream is closed on the refusal path as well, before the result is handed back, so an
// animation must not need its stream after reading. The caller gets a null pointer for refused
// bytes, and otherwise an animation it has to destroy itself.
Animation* ReadAnimationBytes(const std::vector<uint8_t>& bytes) {
    Stream* stream = Stream::OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    Animation* animation = Animation::StreamRead(stream);
    stream->Close();
    return animation;
}

using AnimationTest = Testing::KitDataTest;

TEST_F(AnimationTest, WriterOutputReadsBackWithItsDuration) {
    const Animation made = Writer::MakeTurningAnimation(3, 1.5f, 4, 1.0f);
    Animation* read = ReadAnimationBytes(Writer::WriteAnimation(made));
    ASSERT_NE(read, nullptr) << GetLastErrorMessage();
    EXPECT_EQ(read->GetDuration(), 1.5f);
    EXPECT_EQ(read->GetNumNodes(), 3);
    EXPECT_EQ(read->GetKeyFrameScheme(), 1u);
    // The count is asserted, not just expected, because the next lines index up to keys[3].
    ASSERT_EQ(read->Nodes()[2].keys.size(), 4u);
    EXPECT_EQ(read->Nodes()[2].keys[3].time, 1.5f);
    EXPECT_EQ(read->Nodes()[2].keys[0].translation[0], 2.0f);
    // A quaternion stores the sine of half the angle: the last key lies at 1.5 s and has turned
    // 1.5 radians, so the expected component is sin(1.5 / 2) = sin(0.75).
    EXPECT_FLOAT_EQ(read->Nodes()[1].keys[3].rotation[2], std::sin(0.75f));
    EXPECT_TRUE(Animation::Destroy(read));
    EXPECT_FALSE(Animation::Destroy(nullptr));

    // Through a write stream and back.
    Stream* out = Stream::OpenMemory(nullptr, 0, true);
    ASSERT_TRUE(made.StreamWrite(out));
    // The bytes are copied into a vector of their own before Close, so the second read does not
    // depend on the stream.
    const std::vector<uint8_t> written = out->Memory();
    out->Close();
    Animation* again = ReadAnimationBytes(written);
    ASSERT_NE(again, nullptr);
    // Comparing the serialised form covers whatever ToBytes writes, without listing fields here.
    EXPECT_EQ(again->ToBytes(), made.ToBytes());
    Animation::Destroy(again);
}

TEST_F(AnimationTest, FilesReadThroughTheDefaultFileSystem) {
    Testing::MemoryFileSystem files;
    ASSERT_TRUE(files.Install());
    ASSERT_TRUE(Writer::MakeTurningAnimation(1, 2.0f, 2, 0.5f).Write("Graphics\\Animations\\Walk.anm"));
    ASSERT_TRUE(files.Has("Graphics\\Animations\\Walk.anm"));
    Animation* walk = Animation::Read("Graphics\\Animations\\Walk.anm");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->GetDuration(), 2.0f);
    Animation::Destroy(walk);
    EXPECT_EQ(Animation::Read("Graphics\\Animations\\None.anm"), nullptr);
    files.Set("Graphics\\Animations\\Empty.anm", std::string_view(""));
    EXPECT_EQ(Animation::Read("Graphics\\Animations\\Empty.anm"), nullptr);
}

void PutFloat(std::vector<uint8_t>& bytes, size_t at, float value) { std::memcpy(&bytes[at], &value, 4); }
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

TEST_F(AnimationTest, BadAnimationsAreRefused) {
    const std::vector<uint8_t> good = Writer::WriteAnimation(Writer::MakeTurningAnimation(2, 1.0f, 3, 1.0f));
    // The unpatched bytes have to read first; otherwise the refusals below could come from a fault
    // shared by every case and would prove nothing.
    Animation* valid = ReadAnimationBytes(good);
    ASSERT_NE(valid, nullptr);
    Animation::Destroy(valid);
    // Payload offsets: 12 header; scheme 12, nodes 16, flags 20, duration 24;
    // node 0 key count 28, key 0 time 32, key 1 time 64.
    struct SCase {
        const char* What;
        size_t At;
        // Selects which of the two value members is written at At; the other is left at 0 and
        // ignored.
        bool IsFloat;
        float FloatValue;
        uint32_t Value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each entry breaks one rule by overwriting four bytes. The 200 nodes are claimed by bytes
    // that hold two. The huge key count would wrap in 32-bit size arithmetic: a key takes 64 - 32
    // = 32 bytes, and 0xFFFFFFFF * 32 keeps only 0xFFFFFFE0. The last case leaves the keys alone
    // and raises the duration to 2, while the last key still stands at 1.
    for (const SCase& c : {SCase{"scheme 2", 12, false, 0, 2}, SCase{"257 nodes", 16, false, 0, 257},
                           SCase{"more nodes than bytes", 16, false, 0, 200},
                           SCase{"negative duration", 24, true, -1.0f, 0}, SCase{"NaN duration", 24, true, nan, 0},
                           SCase{"one key", 28, false, 0, 1}, SCase{"huge key count", 28, false, 0, 0xFFFFFFFFu},
                           SCase{"first key not at 0", 32, true, 0.25f, 0},
                           SCase{"falling times", 64, true, -0.5f, 0}, SCase{"infinite rotation", 36, true, INFINITY, 0},
                           SCase{"ends before the duration", 24, true, 2.0f, 0}}) {
        // A fresh copy for each case keeps earlier patches out, so a refusal can only come from
        // the field named in What.
        std::vector<uint8_t> bad = good;
        if (c.IsFloat) {
            PutFloat(bad, c.At, c.FloatValue);
        } else {
            PutU32(bad, c.At, c.Value);
        }
        Animation* read = ReadAnimationBytes(bad);
        EXPECT_EQ(read, nullptr) << c.What;
        // The pointer is null when the case passes, which Destroy answers with false; if bad bytes
        // were accepted, this frees the animation.
        Animation::Destroy(read);
    }
    // The cuts fall at nothing at all, one byte short of the 12-byte header, after the node count
    // but before the flags at 20, and one byte short of the whole.
    for (size_t cut : {size_t{0}, size_t{11}, size_t{20}, good.size() - 1}) {
        std::vector<uint8_t> shorter(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(ReadAnimationBytes(shorter), nullptr) << cut;
    }
    EXPECT_EQ(Animation::StreamRead(nullptr), nullptr);
}

}  // namespace
}  // namespace Platform::Kit
