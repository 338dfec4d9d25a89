/*
 * Checks the actor file format and the playback of one animation, both on the small actor that
 * MakeActor builds. The file tests write that actor to bytes, read it back, or spoil the bytes or
 * the actor first and expect a refusal. The playback test drives an instance with hand-picked
 * clock times, so each status and curve value can be worked out on paper.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Faces/Actor.h"
#include "Platform/Faces/ActorInstance.h"

namespace {

namespace Faces = Platform::Faces;

// The tests below rest on these numbers: the clip runs from 0.5 to 2.5, so it lasts 2 seconds, and
// its curve on node 0 peaks at 1.5.
Faces::Actor MakeActor() {
    Faces::Actor actor;
    actor.name = "Knight";
    actor.nodes = {"JawOpen", "Blink"};
    Faces::Bone root;
    root.name = "Root";
    Faces::Bone jaw;
    jaw.name = "Jaw";
    jaw.position = {100.0f, 200.0f, 300.0f};
    jaw.links.push_back({0, {0.0f, 0.0f, -50.0f}, {0.9f, 0.1f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    actor.bones = {root, jaw};
    Faces::Anim talk;
    talk.name = "hello";
    talk.start = 0.5f;
    talk.end = 2.5f;
    talk.curves.push_back({0, {{0.5f, 0.0f}, {1.5f, 1.0f}, {2.5f, 0.0f}}});
    actor.groups.push_back({"Talk", {talk}});
    return actor;
}

TEST(FaceActor, ReadsBackWhatItWroteWithPositionsScaled) {
    const std::vector<uint8_t> bytes = Faces::WriteActor(MakeActor());
    std::string error;
    auto actor = Faces::ReadActor(bytes.data(), bytes.size(), 0.01f, &error);
    ASSERT_NE(actor, nullptr) << error;
    EXPECT_EQ(actor->name, "Knight");
    ASSERT_EQ(actor->bones.size(), 2u);
    // The scale of 0.01 applies to bone and link positions alike (200 becomes 2, -50 becomes
    // -0.5), while rotations keep their values.
    EXPECT_FLOAT_EQ(actor->bones[1].position.y, 2.0f);
    EXPECT_FLOAT_EQ(actor->bones[1].links[0].position.z, -0.5f);
    EXPECT_FLOAT_EQ(actor->bones[1].links[0].rotation.w, 0.9f);
    const Faces::AnimGroup* group = actor->FindGroup("Talk");
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->Find("hello"), nullptr);
    EXPECT_FLOAT_EQ(group->Find("hello")->end, 2.5f);
    EXPECT_EQ(group->Find("Hello"), nullptr);
}

TEST(FaceActor, BadFilesAreRefusedWithAReason) {
    const std::vector<uint8_t> good = Faces::WriteActor(MakeActor());
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({});
    bad.push_back({'F', 'X', 'A', '2', 0, 0, 0, 0});
    for (size_t cut : {size_t{5}, good.size() / 2, good.size() - 1}) bad.emplace_back(good.begin(), good.begin() + cut);
    std::vector<uint8_t> huge = good;  // the node count beyond what the file holds
    // The 6 is the length of "Knight", so another name in MakeActor would move this offset.
    huge[4 + 4 + 6] = 0xFF;
    bad.push_back(huge);
    Faces::Actor links = MakeActor();
    links.bones[1].links[0].node = 7;  // a node the face graph has not got
    bad.push_back(Faces::WriteActor(links));
    Faces::Actor nan = MakeActor();
    // NaN compares false with everything, so a plain check for an end before the start would let
    // it through.
    nan.groups[0].anims[0].end = std::numeric_limits<float>::quiet_NaN();
    bad.push_back(Faces::WriteActor(nan));
    for (size_t i = 0; i < bad.size(); ++i) {
        std::string error;
        EXPECT_EQ(Faces::ReadActor(bad[i].data(), bad[i].size(), 1.0f, &error), nullptr) << i;
        EXPECT_FALSE(error.empty()) << i;
    }
    EXPECT_EQ(Faces::ReadActor(nullptr, 10, 1.0f), nullptr);
}

TEST(FaceActorInstance, StartsOnTheNextTickRunsItsLengthAndStops) {
    auto actor = std::make_shared<Faces::Actor>(MakeActor());
    Faces::ActorInstance instance;
    instance.SetActor(actor);
    EXPECT_EQ(instance.GetPlaybackState(), Faces::ActorInstance::kStateStopped);
    EXPECT_EQ(instance.Tick(1.0, -1.0f), Faces::ActorInstance::kTickIdle);
    EXPECT_FALSE(instance.PlayAnim("hello", "Gestures"));
    ASSERT_TRUE(instance.PlayAnim("hello", "Talk"));
    EXPECT_TRUE(instance.IsPlaying("hello", "Talk"));
    EXPECT_EQ(instance.Tick(10.0, -1.0f), Faces::ActorInstance::kTickStarted);
    // The clock read 10.0 at the starting tick, so 0.5 seconds have passed and the curve is read
    // at 0.5 + 0.5 = 1.0, halfway between its keys at 0.5 and 1.5.
    EXPECT_EQ(instance.Tick(10.5, -1.0f), Faces::ActorInstance::kTickRunning);
    EXPECT_DOUBLE_EQ(instance.GetElapsedTime(), 0.5);
    EXPECT_FLOAT_EQ(instance.GetNodeValue(0), 0.5f);  // the jaw half open on its way up
    EXPECT_FLOAT_EQ(instance.GetNodeValue(1), 0.0f);
    // 12.0 - 10.0 reaches the clip's full length of 2 seconds, which already counts as finished.
    EXPECT_EQ(instance.Tick(12.0, -1.0f), Faces::ActorInstance::kTickIdle);
    EXPECT_EQ(instance.GetPlaybackState(), Faces::ActorInstance::kStateStopped);
    EXPECT_FALSE(instance.IsPlaying("hello", "Talk"));
}

}  // namespace
