// The animation drivers over a real skeleton and generated animations: the
// time rule, speed changes, invalid animations, the cross-fade of the
// blending driver, releasing and reattaching, and the sound events fired
// while animations play over many frames.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Config/AnimationSoundProps.h"
#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Animation/AnimationDriver.h"
#include "EDisplay/Services/Utils/AnimationSoundPlayer.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Kit/Writer/AnimationWriter.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

namespace Kit = Platform::Kit;

// The angle about z of a frame's modelling matrix.
float FrameTurn(Kit::Frame* frame) { return std::atan2(frame->GetMatrix()->right.y, frame->GetMatrix()->right.x); }

// Animations: 1 "Turn2" 3 nodes, 2 s, 1 rad/s; 2 "Turn1" 3 nodes, 1 s,
// -1 rad/s; 3 "Short" 3 nodes, 0.2 s; 4 "Other" 5 nodes (another skeleton);
// 5 "Zero" 3 nodes without duration.  6 is not loaded.
class AnimationDriver : public Kit::Testing::KitDataTest {
protected:
    // The flags and the frame tree must describe the same shape. Bones 1 and 2 are both children
    // of bone 0, so node 2 is a leaf with a sibling after it (push and pop) and node 3 is the last
    // leaf (pop). The base fixture is set up first, before any scene object is made.
    void SetUp() override {
        KitDataTest::SetUp();
        m_Root = Kit::Frame::Create();
        const uint32_t flags[3] = {0, Kit::HANIMNODE_PUSH | Kit::HANIMNODE_POP, Kit::HANIMNODE_POP};
        const int32_t ids[3] = {1, 2, 3};
        Kit::Frame* parent = m_Root;
        for (int i = 0; i < 3; ++i) {
            m_Bone[i] = Kit::Frame::Create();
            m_Bone[i]->SetHAnimNodeID(ids[i]);
            (i == 2 ? m_Bone[0] : parent)->AddChild(m_Bone[i]);
            parent = m_Bone[i];
        }
        // Node IDs run from 1 while m_Bone counts from 0, so node ID 2 is m_Bone[1]. The frames
        // have their IDs and places in the tree before the hierarchy is attached to them.
        m_Hierarchy = Kit::HAnimHierarchy::Create(3, flags, ids, 0, 36);
        Kit::HAnimFrameSetHierarchy(m_Root, m_Hierarchy);
        m_Hierarchy->Attach();
        m_Animations[1] = Kit::Writer::MakeTurningAnimation(3, 2.0f, 9, 1.0f);
        m_Animations[2] = Kit::Writer::MakeTurningAnimation(3, 1.0f, 9, -1.0f);
        m_Animations[3] = Kit::Writer::MakeTurningAnimation(3, 0.2f, 3, 1.0f);
        m_Animations[4] = Kit::Writer::MakeTurningAnimation(5, 1.0f, 2, 1.0f);
        m_Animations[5] = Kit::Writer::MakeTurningAnimation(3, 0.0f, 2, 1.0f);
    }
    // The drivers are locals of the test bodies, so they are gone before the frames they pose are
    // destroyed.
    void TearDown() override {
        Kit::Frame::Destroy(m_Root);
        KitDataTest::TearDown();
    }
    // The function hands out pointers into m_Animations and captures the fixture, so neither may
    // go away while a driver uses it. An unknown ID such as 6 gives null, which is how the tests
    // get a missing animation.
    ED::AnimationLookup Lookup() {
        return [this](uint32_t id) -> Kit::Animation* {
            const auto it = m_Animations.find(id);
            return it != m_Animations.end() ? &it->second : nullptr;
        };
    }
    // Start turns are tenths of a second here: turn 10 starts at 1.0 s. The record's Duration
    // stays 0, as the drivers' play length comes from the animation itself.
    static ED::SAnimationRecord Record(uint32_t animation, int32_t startTurn, float speed = 1.0f, bool loop = false,
                                       bool backwards = false) {
        ED::SAnimationRecord record;
        record.Animation = animation;
        record.StartTurn = startTurn;
        record.SpeedModifier = speed;
        record.Loop = loop ? 1 : 0;
        record.PlayBackwards = backwards ? 1 : 0;
        return record;
    }

    Kit::Frame* m_Root = nullptr;
    Kit::Frame* m_Bone[3] = {};
    Kit::HAnimHierarchy* m_Hierarchy = nullptr;
    // A std::map keeps its elements in place when others are added, so a test can add an animation
    // after a lookup has handed out pointers.
    std::map<uint32_t, Kit::Animation> m_Animations;
};

TEST(AnimationTimeRule, LoopsWrapNonLoopsHoldAndBackwardsReadsFromTheEnd) {
    const struct {
        float speed;
        bool loop, backwards;
        float time, expected;
    } cases[] = {
        {1.0f, false, false, 11.5f, 1.5f},  // start 10 s, duration 2 s
        {1.0f, false, false, 15.0f, 2.0f},  // past the end: the last frame holds
        {1.0f, true, false, 15.0f, 1.0f},   // looping: fmod
        {2.0f, true, false, 11.5f, 1.0f},   // 3 s of play at double speed
        {1.0f, false, true, 11.5f, 0.5f},
        {1.0f, false, true, 15.0f, 0.0f},  // backwards non-loop ends on the first frame
    };
    // Each row starts at 10 s with a length of 2 s. In the fifth, 11.5 s is 1.5 s into the play,
    // read from the end as 2 - 1.5 = 0.5. In the last, the local time is first held at 2 and then
    // turned round to 0, so the hold comes before the direction.
    for (const auto& c : cases) {
        ED::SAnimationPlayState state;
        state.Animation = 1;
        state.Duration = 2.0f;
        state.StartTime = 10.0f;
        state.Speed = c.speed;
        state.Loop = c.loop;
        state.Backwards = c.backwards;
        EXPECT_NEAR(ED::AnimationPlayTime(state, c.time), c.expected, 1e-5f)
            << c.speed << " " << c.loop << " " << c.backwards << " " << c.time;
    }
}

TEST_F(AnimationDriver, ASpeedChangeKeepsTheFrameAndThenPlaysFaster) {
    ED::CAnimationDriver driver(m_Hierarchy, Lookup());
    driver.SetArguments(1.0f, Record(1, 10));  // starts at 1.0 s
    EXPECT_NEAR(driver.GetCurrentTime(), 0.0f, 1e-6f);
    driver.Advance(1.5f);
    EXPECT_NEAR(FrameTurn(m_Bone[0]), 0.5f, 1e-3f) << "the driver's hierarchy poses the model's frames";
    // The frame shown at 2.0 s is 1.0 s into the animation. At double speed that frame takes only
    // 0.5 s to reach, so the start time moves from 1.0 to 2.0 - 1.0 / 2 = 1.5 and the pose does
    // not jump.
    driver.SetArguments(2.0f, Record(1, 10, 2.0f));  // only the speed changes, 1 s after the start
    EXPECT_NEAR(driver.GetPlayState().StartTime, 1.5f, 1e-5f);
    EXPECT_NEAR(driver.GetCurrentTime(), 1.0f, 1e-5f) << "the same frame at the change";
    // From the moved start, (2.25 - 1.5) * 2 = 1.5 s of the animation.
    driver.Advance(2.25f);
    EXPECT_NEAR(driver.GetCurrentTime(), 1.5f, 1e-5f);
    // A new speed of 0 keeps the start time instead of dividing by zero.
    driver.SetArguments(2.5f, Record(1, 10, 0.0f));
    EXPECT_NEAR(driver.GetPlayState().StartTime, 1.5f, 1e-5f);
    // The frame is not kept in this case: with the start left at 1.5, (2.5 - 1.5) * 0 puts the
    // time back to 0.
    EXPECT_NEAR(driver.GetCurrentTime(), 0.0f, 1e-5f);
}

// Animation 4 has five nodes for a skeleton of three and 6 is not found, so both are invalid and
// report the fallback length of 1 s. Animation 5 shows that a missing duration alone is no reason
// to refuse: it gets the same fallback but stays valid.
TEST_F(AnimationDriver, UnusableAnimationsMarkTheStateInvalidAndKeepThePose) {
    const struct {
        uint32_t animation;
        bool invalid;
        float duration;
    } cases[] = {{4, true, 1.0f}, {6, true, 1.0f}, {5, false, 1.0f}, {2, false, 1.0f}, {1, false, 2.0f}};
    for (const auto& c : cases) {
        // A new driver for each row, so that an invalid state does not carry over into the next
        // one.
        ED::CAnimationDriver driver(m_Hierarchy, Lookup());
        driver.SetArguments(0.0f, Record(2, 0));
        driver.Advance(0.5f);
        const float before = FrameTurn(m_Bone[0]);
        // The row with animation 2 asks for what is already playing, so it goes through the speed
        // change and not through a new start.
        driver.SetArguments(0.5f, Record(c.animation, 5, 1.0f, true));
        driver.Advance(0.9f);
        EXPECT_EQ(driver.GetPlayState().Invalid != 0, c.invalid) << c.animation;
        EXPECT_FLOAT_EQ(driver.GetPlayState().Duration, c.duration) << c.animation;
        // The pose is compared for the invalid rows alone, since a usable animation moves the bone
        // on by 0.9 s. Speed and loop are cleared even though the record asked for 1 and looping.
        if (c.invalid) {
            EXPECT_FLOAT_EQ(FrameTurn(m_Bone[0]), before) << c.animation;
            EXPECT_FLOAT_EQ(driver.GetPlayState().Speed, 0.0f);
            EXPECT_EQ(driver.GetPlayState().Loop, 0);
        }
    }
}

TEST_F(AnimationDriver, AnimationZeroStopsAdvancingWithoutResettingThePose) {
    ED::CBlendedAnimationDriver driver(m_Hierarchy, Lookup());
    driver.SetArguments(0.0f, Record(1, 0));
    driver.Advance(1.0f);
    const float pose = FrameTurn(m_Bone[0]);
    EXPECT_NEAR(pose, 1.0f, 1e-3f);
    // Animation 0 is a request for nothing, not a failed one. The time stays at the 1.0 s of the
    // last advance, although both this call and the next pass a later one.
    driver.SetArguments(1.1f, Record(0, 11));
    driver.Advance(1.7f);
    EXPECT_EQ(driver.GetPlayState().Animation, 0u);
    EXPECT_FLOAT_EQ(FrameTurn(m_Bone[0]), pose);
    EXPECT_NEAR(driver.GetCurrentTime(), 1.0f, 1e-5f);
}

TEST_F(AnimationDriver, ANewAnimationFadesInOverThreeTenthsOfASecond) {
    ED::CBlendedAnimationDriver driver(m_Hierarchy, Lookup());
    driver.SetArguments(0.0f, Record(1, 0, 1.0f, true));
    driver.Advance(1.0f);  // turned +1
    // SetArguments also advances to the given time, so the weight of 0 and the old pose can be
    // checked without a call to Advance.
    driver.SetArguments(1.0f, Record(2, 10, 1.0f, true));
    EXPECT_EQ(driver.GetPreviousPlayState().Animation, 1u);
    EXPECT_NEAR(driver.GetLastBlendWeight(), 0.0f, 1e-6f) << "the fade starts on the old pose";
    EXPECT_NEAR(FrameTurn(m_Bone[0]), 1.0f, 1e-3f);
    // The old animation keeps running during the fade. The weight is 0.15 / 0.3 = 0.5, and half of
    // 1.15 plus half of -0.15 gives 0.5 rad.
    driver.Advance(1.15f);  // old pose at 1.15 rad, new at -0.15 rad, half way
    EXPECT_NEAR(driver.GetLastBlendWeight(), 0.5f, 1e-4f);
    EXPECT_NEAR(FrameTurn(m_Bone[0]), 0.5f, 1e-3f);
    // Once the fade is over the previous state is reset to animation 0, which is how the tests
    // tell that the plain path is in use.
    driver.Advance(1.35f);  // past 0.3 s: the new animation alone
    EXPECT_EQ(driver.GetPreviousPlayState().Animation, 0u);
    EXPECT_NEAR(FrameTurn(m_Bone[0]), -0.35f, 1e-3f);
}

TEST_F(AnimationDriver, AShortAnimationBlendsWithFullWeightUntilItsLocalTimeReachesTheBlendTime) {
    ED::CBlendedAnimationDriver driver(m_Hierarchy, Lookup());
    driver.SetArguments(0.0f, Record(1, 0, 1.0f, true));
    driver.Advance(1.0f);
    // A loop of 0.2 s wraps before its local time can reach the 0.3 s of the fade, so the previous
    // animation is not dropped. A weight from the time alone would be 0.1 / 0.3, about 0.33; full
    // weight shows the new pose of 0.1 rad unmixed.
    driver.SetArguments(1.0f, Record(3, 10, 1.0f, true));  // 0.2 s long, looping
    driver.Advance(1.1f);
    EXPECT_FLOAT_EQ(driver.GetLastBlendWeight(), 1.0f);
    EXPECT_EQ(driver.GetPreviousPlayState().Animation, 1u) << "still on the blend path";
    EXPECT_NEAR(FrameTurn(m_Bone[0]), 0.1f, 1e-3f);
    // An old animation with speed 0 ends the fade at once.
    ED::CBlendedAnimationDriver still(m_Hierarchy, Lookup());
    still.SetArguments(0.0f, Record(1, 0, 0.0f));
    still.SetArguments(1.0f, Record(2, 10));
    still.Advance(1.1f);
    // Only 0.1 s of the fade has passed, so it is the old speed of 0 and not the elapsed time that
    // ended it.
    EXPECT_EQ(still.GetPreviousPlayState().Animation, 0u);
}

TEST_F(AnimationDriver, ReleasedHierarchiesComeBackOnReattachWithTheirAnimations) {
    ED::CBlendedAnimationDriver driver(m_Hierarchy, Lookup());
    driver.SetArguments(0.0f, Record(1, 0, 1.0f, true));
    driver.SetArguments(1.0f, Record(2, 10, 1.0f, true));
    // The release comes at the very start of a fade, so both the playing and the fading animation
    // have to survive it.
    driver.ReleaseHierarchy();
    EXPECT_EQ(driver.GetOwnHierarchy(), nullptr);
    driver.Advance(1.2f);  // no own hierarchy: the model is still posed, nothing crashes
    driver.Reattach(m_Hierarchy, Record(2, 10, 1.0f, true), 0);
    ASSERT_NE(driver.GetOwnHierarchy(), nullptr);
    // This time is earlier than the 1.2 s of the advance before. That works because the pose
    // follows from the absolute time and not from steps added up.
    driver.Advance(1.15f);
    EXPECT_NEAR(driver.GetLastBlendWeight(), 0.5f, 1e-4f);
    EXPECT_NEAR(FrameTurn(m_Bone[0]), 0.5f, 1e-3f) << "the previous pose's animation was kept over the release";
    // Reattach while the hierarchy exists changes nothing.
    Kit::HAnimHierarchy* own = driver.GetOwnHierarchy();
    // The record names animation 1 on purpose: the driver still has its hierarchy, so the record
    // is ignored and animation 2 goes on.
    driver.Reattach(m_Hierarchy, Record(1, 0), 0);
    EXPECT_EQ(driver.GetOwnHierarchy(), own);
    EXPECT_EQ(driver.GetPlayState().Animation, 2u);
}

TEST_F(AnimationDriver, ASubHierarchyDriverPlaysOnlyItsNodes) {
    // A one-node animation on node 2 (a leaf): other skeletons are refused.
    m_Animations[7] = Kit::Writer::MakeTurningAnimation(1, 1.0f, 2, 1.0f);
    ED::CAnimationDriver driver(m_Hierarchy, 2, Lookup());
    ASSERT_NE(driver.GetOwnHierarchy(), nullptr);
    EXPECT_EQ(driver.GetOwnHierarchy()->NumNodes(), 1);
    driver.SetArguments(0.0f, Record(7, 0));
    driver.Advance(0.5f);
    EXPECT_NEAR(FrameTurn(m_Bone[1]), 0.5f, 1e-3f);
    // Bone 0 lies above the sub-hierarchy, so its matrix is not written and keeps a turn of 0.
    EXPECT_FLOAT_EQ(FrameTurn(m_Bone[0]), 0.0f);
    driver.SetArguments(0.6f, Record(1, 6));
    EXPECT_NE(driver.GetPlayState().Invalid, 0) << "a whole-skeleton animation does not fit the sub-hierarchy";
    // No node has the ID 99, so no hierarchy is made. The driver can still be called, but even the
    // one-node animation that fitted above is then invalid.
    ED::CAnimationDriver missing(m_Hierarchy, 99, Lookup());
    EXPECT_EQ(missing.GetOwnHierarchy(), nullptr);
    missing.SetArguments(0.0f, Record(7, 0));
    EXPECT_NE(missing.GetPlayState().Invalid, 0);
}

// Sounds of the animations, through a spy.
struct SAnimSoundSpy : ED::IDisplaySound {
    std::vector<std::pair<uint32_t, float>> Played;  // sound, x
    void PlaySoundAt(uint32_t soundID, float x, float, float) override { Played.emplace_back(soundID, x); }
    void PreloadSound(uint32_t) override { ADD_FAILURE() << "the drivers preload no sound"; }
    void PlaySpeech(const std::string&, const std::string&) override { ADD_FAILURE() << "no voice here"; }
    void StopSpeech(const std::string&) override { ADD_FAILURE() << "no voice here"; }
};

class AnimationSounds : public AnimationDriver {
protected:
    void SetUp() override {
        AnimationDriver::SetUp();
        // Animation IDs 1 and 2 as the drivers use them.
        m_AnimationIDs.RegisterID("Turn2");
        // IDs are given in the order of registration, so "Turn1" gets 2, matching its key in
        // m_Animations. The assertion further down guards this, since the sound events are found
        // by that ID.
        m_AnimationIDs.RegisterID("Turn1");
        const std::string xml = std::string(EDConfigTest::kXmlHead) +
                                "<AnimProperties><AnimationSoundProperties>"
                                "<Element><AnimationID>Turn1</AnimationID><Property><SoundEventMap>"
                                "<Element><SoundID>Step</SoundID><Time>900</Time></Element>"
                                "<Element><SoundID>Start</SoundID><Time>0</Time></Element>"
                                "</SoundEventMap></Property></Element>"
                                "</AnimationSoundProperties></AnimProperties>";
        // The ID managers are members of the fixture, so they exist before the XML with its names
        // is read.
        EDConfigTest::ReadXml(ED::GetAnimationSoundProps(), xml, "AnimProperties");
        m_Step = m_SoundIDs.GetIDByName("Step");
        m_Start = m_SoundIDs.GetIDByName("Start");
        ASSERT_EQ(m_AnimationIDs.GetIDByName("Turn1"), 2u);
        ED::SetDisplaySound(&m_Spy);
    }
    void TearDown() override {
        // The display sound is process-wide and the spy dies with the fixture, so the pointer is
        // taken back first. The sound properties are shared too and are cleared for the tests that
        // follow.
        ED::SetDisplaySound(nullptr);
        ED::GetAnimationSoundProps().Clear();
        AnimationDriver::TearDown();
    }
    // Reading also empties the spy, so each check sees only the sounds since the one before.
    std::vector<uint32_t> Sounds() {
        std::vector<uint32_t> sounds;
        for (const auto& played : m_Spy.Played) sounds.push_back(played.first);
        m_Spy.Played.clear();
        return sounds;
    }

    Tw::CIDManager m_SoundIDs{ED::kSoundsIDManagerKey};
    Tw::CIDManager m_AnimationIDs{ED::kAnimationsIDManagerKey};
    SAnimSoundSpy m_Spy;
    uint32_t m_Step = 0, m_Start = 0;
};

TEST_F(AnimationSounds, TheTriggerPlaysTheEventsPassedSinceItsLastCall) {
    using Calls = std::vector<std::pair<float, bool>>;  // time, backwards
    // In the wrap row, going from 0.85 to 0.05 covers the rest of the loop with Step at 0.9, then
    // the new loop from 0 with Start, hence that order. In the last row the backwards call drops
    // the window, so the jump to 0.95 only opens a new one and the step at 0.9 stays unplayed.
    const struct {
        const char* what;
        Calls calls;
        std::vector<std::vector<uint32_t>> played;  // per call; 1: Step, 2: Start
    } cases[] = {
        {"a first call only sets the window", {{0.95f, false}}, {{}}},
        {"an event exactly at the first time plays", {{0.9f, false}}, {{1}}},
        {"an event at 0 plays when first sampled at 0", {{0.0f, false}}, {{2}}},
        {"the wrap plays the event once", {{0.85f, false}, {0.05f, false}}, {{}, {1, 2}}},
        {"the same time twice plays nothing", {{0.5f, false}, {0.9f, false}, {0.9f, false}}, {{}, {1}, {}}},
        {"backwards play is silent", {{0.5f, false}, {0.95f, true}, {0.1f, true}}, {{}, {}, {}}},
        {"forward again starts a new window", {{0.5f, false}, {0.6f, true}, {0.95f, false}, {0.99f, false}},
         {{}, {}, {}, {}}},
    };
    for (const auto& c : cases) {
        // The trigger remembers its last time, so each row needs a fresh one.
        ED::CAnimationSoundTrigger trigger;
        for (size_t i = 0; i < c.calls.size(); ++i) {
            trigger.Fire(2, c.calls[i].second, c.calls[i].first, 7.0f, 0.0f, 0.0f);
            std::vector<uint32_t> expected;
            for (uint32_t which : c.played[i]) expected.push_back(which == 1 ? m_Step : m_Start);
            EXPECT_EQ(Sounds(), expected) << c.what << ", call " << i;
        }
    }
    // An animation without events plays nothing.
    ED::CAnimationSoundTrigger other;
    other.Fire(1, false, 0.0f, 0, 0, 0);
    other.Fire(1, false, 1.9f, 0, 0, 0);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(AnimationSounds, ALoopingWalkPlaysItsStepOncePerLoopAtTheModel) {
    // 1 s loop with a step at 900 ms and a start event at 0; frames of 1/30
    // s for 3.4 s.
    ED::CBlendedAnimationDriver driver(m_Hierarchy, Lookup());
    driver.SetArguments(0.0f, Record(2, 0, 1.0f, true));
    driver.PlaySounds(3.0f, 0, 0);
    EXPECT_EQ(Sounds(), (std::vector<uint32_t>{m_Start}));
    int steps = 0, starts = 0;
    for (int frame = 1; frame <= 102; ++frame) {
        // The extra millisecond keeps the frames off the event times. Frame 27 would otherwise
        // fall on 0.9 s, where the step could count both as the end of one window and as the start
        // of the next.
        const float time = static_cast<float>(frame) / 30.0f + 0.001f;
        driver.Advance(time);
        driver.PlaySounds(3.0f, 0, 0);
        for (const auto& played : m_Spy.Played) {
            EXPECT_EQ(played.second, 3.0f);
            steps += played.first == m_Step;
            starts += played.first == m_Start;
        }
        m_Spy.Played.clear();
    }
    // The last frame is at 3.401 s, so the steps at 0.9, 1.9 and 2.9 s have passed.
    EXPECT_EQ(steps, 3);
    // Each wrap passes 0 ms; the first frame's window [0, 1/30] holds it
    // again, as both bounds count.
    EXPECT_EQ(starts, 4);
    // Backwards play (a new record: the same animation would only take the
    // speed) is silent.
    driver.SetArguments(3.45f, Record(0, 34));
    driver.SetArguments(3.5f, Record(2, 35, 1.0f, true, true));
    // Forty frames cover 1.3 s, more than a whole loop, so both events are passed while playing
    // backwards.
    for (int frame = 0; frame < 40; ++frame) {
        driver.Advance(3.5f + frame / 30.0f);
        driver.PlaySounds(3.0f, 0, 0);
    }
    EXPECT_TRUE(Sounds().empty());
}

}  // namespace
