// UV-animation dictionaries: the reader and writer, bad input, slot
// resolution when a clump is read, and the animation of material transforms.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/UVAnim.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Kit/Testing/SampleModels.h"

namespace Platform::Kit {
namespace {

// Key fields run time, scale u and v, rotation, offset u and v. "flow" slides to (1, 0.5) over two
// seconds; "ripple" has a single key, so its scale of 2 holds at any time.
UVAnimDictionary MakeDictionary() {
    UVAnimDictionary dictionary;
    dictionary.Add(UVAnim{"flow", 2.0f, {{0, 1, 1, 0, 0, 0}, {2.0f, 1, 1, 0, 1.0f, 0.5f}}});
    dictionary.Add(UVAnim{"ripple", 1.0f, {{0, 2, 2, 0, 0, 0}}});
    return dictionary;
}

// Returns null when the bytes are refused. Otherwise the caller owns the dictionary, which
// outlives the stream closed here.
UVAnimDictionary* ReadBytes(const std::vector<uint8_t>& bytes) {
    Stream* stream = Stream::OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    UVAnimDictionary* dictionary = UVAnimDictionary::StreamRead(stream);
    stream->Close();
    return dictionary;
}

using UVAnimTest = Testing::KitDataTest;

// Writes the two animations and reads them back, checking a duration and a key field that would
// differ if the layouts disagreed.
TEST_F(UVAnimTest, WriterOutputReadsBack) {
    const std::vector<uint8_t> bytes = Writer::WriteUVAnimDictionary(MakeDictionary());
    UVAnimDictionary* read = ReadBytes(bytes);
    ASSERT_NE(read, nullptr) << GetLastErrorMessage();
    ASSERT_EQ(read->Animations().size(), 2u);
    const UVAnim* flow = read->Find("flow");
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->duration, 2.0f);
    ASSERT_EQ(flow->keys.size(), 2u);
    EXPECT_EQ(flow->keys[1].offsetU, 1.0f);
    // An unknown name gives null, not an error.
    EXPECT_EQ(read->Find("none"), nullptr);
    UVAnimDictionary::Destroy(read);
}

// Damages one field at a time in otherwise good bytes, so a refusal can be put down to that field.
TEST_F(UVAnimTest, BadDictionariesAreRefused) {
    const std::vector<uint8_t> good = Writer::WriteUVAnimDictionary(MakeDictionary());
    // Works on a fresh copy each time and overwrites four bytes, leaving the good bytes as they
    // were for the next case.
    const auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t nanBits = 0;
    // The bits are copied rather than converted, since converting NaN to an integer would not keep
    // them.
    std::memcpy(&nanBits, &nan, 4);
    // The payload starts with the animation count, followed by the first name's length.
    const size_t payload = kChunkHeaderSize;
    const size_t firstName = payload + 4;
    // Skips the length word and the four letters. After the duration come the key count and the
    // first key, so duration + 8 is that key's first float and + 12 its second.
    const size_t firstDuration = firstName + 4 + 4;  // "flow"
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"count beyond the bytes", patched(payload, 1000000)},
        {"name too long", patched(firstName, kMaxUVAnimNameBytes + 1)},
        {"name past the end", patched(firstName, 4000)},
        {"NaN duration", patched(firstDuration, nanBits)},
        {"key count beyond the bytes", patched(firstDuration + 4, 0x10000000)},
        {"NaN key", patched(firstDuration + 8 + 4, nanBits)},
        {"cut", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        UVAnimDictionary* read = ReadBytes(c.bytes);
        EXPECT_EQ(read, nullptr) << c.what;
        // On the expected path this passes null, which Destroy has to accept; a dictionary read by
        // mistake is still freed.
        UVAnimDictionary::Destroy(read);
    }
}

TEST_F(UVAnimTest, SlotsResolveFromTheCurrentDictionaryAndAnimate) {
    UVAnimDictionary* dictionary = ReadBytes(Writer::WriteUVAnimDictionary(MakeDictionary()));
    ASSERT_NE(dictionary, nullptr);
    // Must come before the clump is read, because slots look up their animations by name in the
    // current dictionary at that moment.
    UVAnimDictionary::SetCurrent(dictionary);
    const std::vector<uint8_t> model = Testing::SampleModelBytes();
    Stream* stream = Stream::OpenMemory(model.data(), static_cast<uint32_t>(model.size()));
    Clump* clump = Clump::StreamRead(stream);
    stream->Close();
    ASSERT_NE(clump, nullptr) << GetLastErrorMessage();
    // The destroyed dictionary leaves resolved slots valid.
    UVAnimDictionary::Destroy(dictionary);
    // Destroying the current dictionary also clears the current pointer, so later reads cannot
    // find a freed one.
    EXPECT_EQ(UVAnimDictionary::GetCurrent(), nullptr);

    Material* water = nullptr;
    for (Atomic* atomic : clump->Atomics()) {
        Geometry* g = atomic->GetGeometry();
        // Atomics without geometry are skipped; if several materials are animated, the last one
        // found is used.
        for (int i = 0; g != nullptr && i < g->GetNumMaterials(); ++i)
            if (g->GetMaterial(i)->UVAnimExists()) water = g->GetMaterial(i);
    }
    ASSERT_NE(water, nullptr);
    ASSERT_EQ(water->UVAnimSlots().size(), 2u);
    ASSERT_NE(water->UVAnimSlots()[0].anim, nullptr);
    EXPECT_EQ(water->UVAnimSlots()[0].anim->name, "flow");

    // Adding time only moves the slots' clocks; the matrices follow with UVAnimApplyUpdate. Half a
    // second of two is a quarter of the way.
    UVAnimAddAnimTime(water, 0.5f);
    UVAnimApplyUpdate(water);
    const Matrix* base = nullptr;
    const Matrix* dual = nullptr;
    water->GetUVTransformMatrices(&base, &dual);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(dual, nullptr);
    EXPECT_NEAR(base->pos.x, 0.25f, 1e-6f);  // a quarter of the way to offset (1, 0.5)
    EXPECT_NEAR(base->pos.y, 0.125f, 1e-6f);
    EXPECT_NEAR(base->right.x, 1.0f, 1e-6f);
    EXPECT_NEAR(dual->right.x, 2.0f, 1e-6f);  // "ripple" scales by 2 (only rotation turns about the centre)
    EXPECT_NEAR(dual->up.y, 2.0f, 1e-6f);
    EXPECT_NEAR(dual->pos.x, 0.0f, 1e-6f);
    // Time wraps at the duration.
    UVAnimAddAnimTime(water, 2.0f);
    // 0.5 + 2.0 = 2.5, less the duration of 2, is 0.5 again.
    EXPECT_NEAR(water->UVAnimSlots()[0].time, 0.5f, 1e-6f);
    Clump::Destroy(clump);
}

TEST_F(UVAnimTest, RotationTurnsAboutTheCentre) {
    // A single key at time 0 with a quarter turn, unit scale and no offset, so only rotation is at
    // work.
    const UVAnim turn{"turn", 1.0f, {{0, 1, 1, static_cast<float>(M_PI / 2), 0, 0}}};
    const Matrix m = turn.Evaluate(0.0f);
    // The centre stays, (1, 0.5) goes to (0.5, 1).
    const auto apply = [&](float u, float v) {
        // Coordinates multiply as a row vector: u times right plus v times up plus pos. Here right
        // is (0, 1), up is (-1, 0) and pos is (1, 0), so (1, 0.5) gives (-0.5 + 1, 1).
        return Vec2{u * m.right.x + v * m.up.x + m.pos.x, u * m.right.y + v * m.up.y + m.pos.y};
    };
    EXPECT_NEAR(apply(0.5f, 0.5f).x, 0.5f, 1e-6f);
    EXPECT_NEAR(apply(0.5f, 0.5f).y, 0.5f, 1e-6f);
    EXPECT_NEAR(apply(1.0f, 0.5f).x, 0.5f, 1e-6f);
    EXPECT_NEAR(apply(1.0f, 0.5f).y, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace Platform::Kit
