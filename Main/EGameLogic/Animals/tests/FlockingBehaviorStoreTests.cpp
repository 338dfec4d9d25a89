// The stored flocking state: the nine influence slots survive a round
// trip, and a stored list of another length fills what fits.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Animals/FlockingBehavior.h"
#include "EGameLogic/Testing/SerializedObject.h"

namespace EGL {
namespace {

// The stored text with the slot list cut to its first `keep` entries and
// `extra` copies of the last one appended.
std::string WithInfluences(const std::string& text, size_t keep, size_t extra) {
    const size_t begin = text.find("<Influence>");
    const size_t end = text.find("</Influences>");
    if (begin == std::string::npos || end == std::string::npos) return std::string();
    std::string slots = text.substr(begin, end - begin);
    std::string entries;
    std::string last;
    size_t at = 0;
    for (size_t i = 0; i < keep + extra; ++i) {
        const size_t close = slots.find("</Influence>", at);
        if (close == std::string::npos) {
            entries += last;
            continue;
        }
        last = slots.substr(at, close + 12 - at);
        at = close + 12;
        entries += last;
    }
    return text.substr(0, begin) + entries + text.substr(end);
}

TEST(FlockingBehaviorStore, InfluencesKeepNineSlotsWhateverTheStoredCount) {
    CFlockingBehavior stored;
    for (uint32_t i = 0; i < CFlockingBehavior::kInfluenceCount; ++i) {
        stored.Influences[i] = C2DVector(static_cast<float>(i + 1), -static_cast<float>(i + 1));
    }
    stored.Enemies = {7, 9};
    const std::string text = Testing::WriteSerialized(stored);
    struct SCase {
        size_t Keep;
        size_t Extra;
        uint32_t Filled;  // slots read, the others zero
    };
    const SCase cases[] = {{9, 0, 9}, {3, 0, 3}, {9, 4, 9}, {0, 0, 0}};
    for (const SCase& c : cases) {
        const std::string changed = WithInfluences(text, c.Keep, c.Extra);
        ASSERT_FALSE(changed.empty()) << text;
        CFlockingBehavior read;
        read.Influences.fill(C2DVector(99.0f, 99.0f));
        ASSERT_NO_THROW(Testing::ReadSerialized(read, changed)) << changed;
        for (uint32_t i = 0; i < CFlockingBehavior::kInfluenceCount; ++i) {
            const C2DVector expected = i < c.Filled ? stored.Influences[i] : C2DVector();
            EXPECT_EQ(read.Influences[i], expected) << c.Keep << "+" << c.Extra << " slot " << i;
        }
        EXPECT_EQ(read.Enemies, stored.Enemies) << c.Keep << "+" << c.Extra;
    }
}

}  // namespace
}  // namespace EGL
