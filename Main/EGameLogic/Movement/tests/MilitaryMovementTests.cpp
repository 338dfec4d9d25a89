// The military movement's waypoint ring and its stored form: the ring drops
// its oldest waypoints when full, a saved behavior reads back in both forms,
// and a stored ring or fine path that does not fit, or a waypoint at no
// number, is refused.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "EGameLogic/Movement/MilitaryMovementBehavior.h"
#include "EGameLogic/Movement/MilitaryUnitPath.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace {

using EGL::C2DVector;
using EGL::CMilitaryMovementBehavior;
using EGL::CMilitaryWaypointRing;

using EGL::Testing::ReadSerialized;
using EGL::Testing::WriteSerialized;

// A behavior as a walk leaves it: a fine path and a ring of three items.
void FillBehavior(CMilitaryMovementBehavior& behavior) {
    // The index must lie within the ring of three filled below, as reading resets one past its end
    // to -1.
    behavior.FineWayPointIndex = 1;
    behavior.ZeroStepCounter = 4;
    behavior.TurnSpeedModifier = 0.5f;
    behavior.CurrentSpeed = 260.0f;
    behavior.LastSpeed = -1.0f;
    behavior.CollisionAvoidanceCounter = 3;
    // Gives (0,7), (100,7) and (200,7). The tests below look for these values, and for the size 3
    // and front 0, in the stored text.
    for (int32_t i = 0; i < 3; ++i) behavior.GetRing().Push(C2DVector(100.0f * i, 7.0f));
}

// With the fine path the movement makes when its props are given.
class CWithFinePath final : public CMilitaryMovementBehavior {
public:
    CWithFinePath() {
        FillBehavior(*this);
        m_FinePath = CreateFinePath();
    }
};

TEST(MilitaryWaypointRing, AFullRingDropsItsOldestItems) {
    CMilitaryWaypointRing ring;
    // Pushes 69 items, 0 to 68, into 64 places, so items 0 to 4 are dropped and the front moves on
    // to 5.
    for (int32_t i = 0; i < CMilitaryWaypointRing::kCapacity + 5; ++i) ring.Push(C2DVector(static_cast<float>(i), 0));
    EXPECT_EQ(ring.GetSize(), CMilitaryWaypointRing::kCapacity);
    EXPECT_EQ(ring.GetFront(), 5);
    EXPECT_EQ(ring.Get(0)->Pos.X, 5.0f);
    // Get counts from the oldest item, not from the start of the storage: 5 + 63 = 68, the last
    // one pushed.
    EXPECT_EQ(ring.Get(CMilitaryWaypointRing::kCapacity - 1)->Pos.X, 68.0f);
    // Push was given no flags, so these are the ones it sets by itself.
    EXPECT_EQ(ring.Get(3)->Flags, 0x600u);
    // An index on either side of the range gives null instead of wrapping around.
    EXPECT_EQ(ring.Get(-1), nullptr);
    EXPECT_EQ(ring.Get(CMilitaryWaypointRing::kCapacity), nullptr);
    // Two pops remove items 5 and 6, leaving 62 with item 7 as the oldest.
    ring.PopFront();
    ring.PopFront();
    EXPECT_EQ(ring.GetSize(), CMilitaryWaypointRing::kCapacity - 2);
    EXPECT_EQ(ring.Get(0)->Pos.X, 7.0f);
}

TEST(MilitaryMovementState, ASavedBehaviorReadsBackInBothForms) {
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        CMilitaryMovementBehavior behavior;
        EXPECT_TRUE(behavior.CollisionFlag);
        FillBehavior(behavior);
        CMilitaryMovementBehavior loaded;
        // Reads into a fresh behavior, so that the filled values checked below can only come from
        // the stored form.
        ReadSerialized(loaded, WriteSerialized(behavior, mode));
        EXPECT_EQ(loaded.FineWayPointIndex, 1) << mode;
        EXPECT_EQ(loaded.ZeroStepCounter, 4);
        EXPECT_FLOAT_EQ(loaded.TurnSpeedModifier, 0.5f);
        EXPECT_FLOAT_EQ(loaded.CurrentSpeed, 260.0f);
        EXPECT_FLOAT_EQ(loaded.LastSpeed, -1.0f);
        EXPECT_EQ(loaded.CollisionAvoidanceCounter, 3);
        ASSERT_EQ(loaded.GetRing().GetSize(), 3);
        EXPECT_EQ(loaded.GetRing().Get(2)->Pos, C2DVector(200, 7));
        // No fine path was stored: none is made up.
        EXPECT_EQ(loaded.GetFinePath(), nullptr);
    }
}

TEST(MilitaryMovementState, AStoredFinePathIsMadeOfItsClassAndOnlyAUnitPathIsTaken) {
    // The class factory knows the behavior.
    std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(CMilitaryMovementBehavior::kClassId));
    // The cast fails both for an unknown class id, if that gives null, and for an object of
    // another class.
    EXPECT_NE(dynamic_cast<CMilitaryMovementBehavior*>(made.get()), nullptr);

    CWithFinePath behavior;
    behavior.GetFinePath()->BlockRadius = 55.0f;
    behavior.GetFinePath()->AvoidingCollisions = true;
    behavior.GetFinePath()->WayPoints = {C2DVector(1, 2), C2DVector(3, 4)};
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        CMilitaryMovementBehavior loaded;
        ReadSerialized(loaded, WriteSerialized(behavior, mode));
        ASSERT_NE(loaded.GetFinePath(), nullptr);
        EXPECT_FLOAT_EQ(loaded.GetFinePath()->BlockRadius, 55.0f);
        EXPECT_TRUE(loaded.GetFinePath()->AvoidingCollisions);
        EXPECT_EQ(loaded.GetFinePath()->WayPoints.size(), 2u);
    }
    // The XML form is used because the class name can be swapped in its text.
    const std::string withPath = WriteSerialized(behavior, Tw::SerializationModeXml);

    // Any other class of the factory is refused.
    const std::string plain = std::regex_replace(withPath, std::regex("EGL::CMilitaryUnitPath"), "EGL::CPath");
    CMilitaryMovementBehavior refused;
    EXPECT_THROW(ReadSerialized(refused, plain), Tw::CException);
    // The refused read must not leave a path of the wrong class, or part of one, behind.
    EXPECT_EQ(refused.GetFinePath(), nullptr);
}

TEST(MilitaryMovementState, AStoredRingThatDoesNotFitIsRefused) {
    CMilitaryMovementBehavior behavior;
    FillBehavior(behavior);
    const std::string text = WriteSerialized(behavior, Tw::SerializationModeXml);
    const struct {
        const char* Pattern;
        const char* Replacement;
    } cases[] = {
        {"<StaticFIFO::Size>3<", "<StaticFIFO::Size>65<"},
        {"<StaticFIFO::Size>3<", "<StaticFIFO::Size>-1<"},
        {"<StaticFIFO::Front>0<", "<StaticFIFO::Front>64<"},
        {"<StaticFIFO::Front>0<", "<StaticFIFO::Front>-3<"},
        {"<Y>7.<", "<Y>nan<"},
    };
    // The ring has 64 places, so size 65 and front 64 are each the first value too large; the
    // others are negative or not a number.
    for (const auto& c : cases) {
        // A pattern that is not found would leave the text unchanged and valid, and the missing
        // exception would then point to the wrong cause.
        ASSERT_NE(text.find(c.Pattern), std::string::npos) << c.Pattern;
        // The patterns are regular expressions here: the dot in the Y pattern also matches the
        // point itself, and all matches are replaced, so every such Y becomes nan.
        const std::string bad = std::regex_replace(text, std::regex(c.Pattern), c.Replacement);
        // A new behavior for each case, so that a read broken off halfway does not touch the next
        // one.
        CMilitaryMovementBehavior loaded;
        EXPECT_THROW(ReadSerialized(loaded, bad), Tw::CException) << c.Replacement;
    }
    // A 65th item.
    const size_t item = text.find("<Item>");
    ASSERT_NE(item, std::string::npos);
    // Seven is the length of the closing tag, so the copy spans one whole item. It is inserted
    // right behind the original, while the stored size stays 3.
    const size_t end = text.find("</Item>", item) + 7;
    std::string extra = text;
    extra.insert(end, text.substr(item, end - item));
    CMilitaryMovementBehavior loaded;
    EXPECT_THROW(ReadSerialized(loaded, extra), Tw::CException);

    // An index past the ring plans anew.
    const std::string past =
        std::regex_replace(text, std::regex("<FineWayPointIndex>1<"), "<FineWayPointIndex>9<");
    // Reads into the behavior that the refused read above left behind, so it must still be usable.
    // Unlike a bad size or front, index 9 in a ring of three is no error: it becomes -1.
    ReadSerialized(loaded, past);
    EXPECT_EQ(loaded.FineWayPointIndex, -1);
}

}  // namespace
