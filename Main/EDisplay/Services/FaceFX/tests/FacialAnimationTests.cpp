// Facial animation over the kit's stand-in: bones found on a head's nodes
// by position, animations started and restarted, their voices, the pose
// of a bone written to its node, and animation lengths for the scripts.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Props/FaceFXBehaviorProps.h"
#include "EDisplay/Services/FaceFX/FacialActorCache.h"
#include "EDisplay/Services/FaceFX/FacialAnimationInstance.h"
#include "EDisplay/Services/FaceFX/tests/SpeechSpy.h"
#include "Platform/Common/Trace.h"
#include "Platform/Faces/Actor.h"
#include "Platform/Faces/ActorInstance.h"
#include "Platform/Faces/Faces.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

namespace Faces = Platform::Faces;
namespace Kit = Platform::Kit;

class FacialAnimation : public Kit::Testing::KitDataTest {
protected:
    // A head: a root node with the further nodes as its children, at the
    // positions given.
    static Kit::HAnimHierarchy* MakeHead(Kit::Frame* root, const std::vector<Kit::Vec3>& at,
                                         std::vector<Kit::Frame*>& nodes) {
        const int count = static_cast<int>(at.size());
        std::vector<int32_t> ids;
        std::vector<uint32_t> flags;
        for (int i = 0; i < count; ++i) {
            nodes.push_back(Kit::Frame::Create());
            nodes[i]->SetHAnimNodeID(i + 1);
            nodes[i]->Translate(at[i], Kit::Combine::Replace);
            (i == 0 ? root : nodes[0])->AddChild(nodes[i]);
            ids.push_back(i + 1);
            flags.push_back(i == 0 ? Kit::HANIMNODE_PUSH
                                   : (i + 1 < count ? Kit::HANIMNODE_PUSH | Kit::HANIMNODE_POP : Kit::HANIMNODE_POP));
        }
        Kit::HAnimHierarchy* hierarchy = Kit::HAnimHierarchy::Create(count, flags.data(), ids.data(), 0, 36);
        Kit::HAnimFrameSetHierarchy(root, hierarchy);
        hierarchy->Attach();
        return hierarchy;
    }

    void SetUp() override {
        KitDataTest::SetUp();
        // A head of three nodes: the root, the jaw at (0, 5, 20) and an eye
        // at (3, 4, 30).
        m_Root = Kit::Frame::Create();
        std::vector<Kit::Frame*> nodes;
        m_Hierarchy = MakeHead(m_Root, {{0, 0, 0}, {0, 5, 20}, {3, 4, 30}}, nodes);
        for (int i = 0; i < 3; ++i) m_Node[i] = nodes[i];

        m_Names = std::make_unique<Tw::CIDManager>(ED::kFacialActorsIDManagerKey, "Actors");
        m_Knight = m_Names->RegisterID("Knight");
        m_Files["graphics\\FaceFX\\Actors\\Knight.fxa"] = Faces::WriteActor(MakeKnight());
        ED::CFacialActorCache& cache = ED::CFacialActorCache::Get();
        cache.Clear();
        cache.SetFileReader([this](const std::string& path, std::vector<uint8_t>& bytes) {
            ++m_Reads;
            const auto found = m_Files.find(path);
            if (found == m_Files.end()) return false;
            bytes = found->second;
            return true;
        });
    }
    void TearDown() override {
        ED::CFacialActorCache& cache = ED::CFacialActorCache::Get();
        cache.Clear();
        cache.SetFileReader(nullptr);
        m_Names.reset();
        Kit::Frame::Destroy(m_Root);
        KitDataTest::TearDown();
    }
    // Positions in the kit's units (a hundred to the display's), y and z
    // exchanged.
    static Faces::Actor MakeKnight() {
        Faces::Actor actor;
        actor.name = "Knight";
        actor.nodes = {"JawOpen"};
        Faces::Bone root, jaw, eye;
        root.name = "Root";
        jaw.name = "Jaw";
        jaw.position = {0.0f, 2000.5f, 500.0f};  // (0, 20.005, 5): within 0.01 of the jaw node
        jaw.links.push_back({0, {0.0f, -1000.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
        eye.name = "Eye";
        eye.position = {300.0f, 3002.0f, 400.0f};  // 0.02 away from the eye node
        actor.bones = {root, jaw, eye};
        Faces::Anim idle{"idle", 0.0f, 4.0f, {}};
        Faces::Anim hello{"hello", 0.0f, 3.0f, {}};
        hello.curves.push_back({0, {{0.0f, 0.0f}, {1.0f, 1.0f}}});
        actor.groups.push_back({"Idle", {idle}});
        actor.groups.push_back({"Talk", {hello, Faces::Anim{"bye", 1.0f, 1.5f, {}}}});
        return actor;
    }

    Kit::Frame* m_Root = nullptr;
    Kit::Frame* m_Node[3] = {};
    Kit::HAnimHierarchy* m_Hierarchy = nullptr;
    std::unique_ptr<Tw::CIDManager> m_Names;
    uint32_t m_Knight = 0;
    std::map<std::string, std::vector<uint8_t>> m_Files;
    int m_Reads = 0;
    EDFaceTest::CSpeechSpy m_Speech;
};

TEST_F(FacialAnimation, BonesFindTheirNodesWithYAndZExchangedWithinATolerance) {
    std::shared_ptr<Faces::Actor> actor = ED::CFacialActorCache::Get().LoadActor("Knight");
    ASSERT_NE(actor, nullptr);
    ASSERT_TRUE(ED::CFacialActorCache::Get().MapBones(actor, m_Hierarchy));
    EXPECT_EQ(ED::CFacialActorCache::Get().GetBoneNodes(*actor), (std::vector<int32_t>{0, 1, -1}));
    EXPECT_EQ(ED::CFacialActorCache::Get().LoadActor("Nobody"), nullptr);
    m_Files["graphics\\FaceFX\\Actors\\Broken.fxa"] = {'F', 'X', 'A', '1', 9};
    EXPECT_EQ(ED::CFacialActorCache::Get().LoadActor("Broken"), nullptr);
}

TEST_F(FacialAnimation, TheDefaultGroupPlaysWhenStoppedAndEachStartSpeaks) {
    ED::CFacialAnimationInstance head(m_Knight, "Idle", m_Hierarchy);
    ASSERT_NE(head.GetActor(), nullptr);
    head.Update(1, 10.0f);
    EXPECT_EQ(m_Speech.Log, (std::vector<std::string>{"play Knight Voices\\Knight\\idle.mp3"}));
    head.Update(1, 10.05f);
    EXPECT_EQ(m_Speech.Log.size(), 1u);  // running: no second start

    // An empty group is the default group: "hello" is not in it, so idle
    // plays on (its voice cut all the same, with 4 - 0.05 s left).
    head.Play("hello", "");
    EXPECT_TRUE(head.GetKitInstance()->IsPlaying("idle", "Idle"));
    EXPECT_EQ(m_Speech.Log.size(), 2u);
    head.Play("hello", "Talk");
    EXPECT_EQ(m_Speech.Log.size(), 3u);
    EXPECT_EQ(m_Speech.Log.back(), "stop Knight");
    head.Update(2, 11.0f);
    EXPECT_EQ(m_Speech.Log.back(), "play Knight Voices\\Knight\\hello.mp3");
    // The same animation again changes nothing.
    const size_t said = m_Speech.Log.size();
    head.Play("hello", "Talk");
    head.Play("", "Talk");
    EXPECT_EQ(m_Speech.Log.size(), said);

    // 3 s long: at 1 s in 2 s are left (cut), at 2.5 s 0.5 s (kept).
    head.Update(3, 12.0f);
    head.StopVoice(false);
    EXPECT_EQ(m_Speech.Log.size(), said + 1);
    head.Update(4, 13.5f);
    head.StopVoice(false);
    EXPECT_EQ(m_Speech.Log.size(), said + 1);
    // Once over, the default group's first animation starts again.
    head.Update(5, 14.5f);
    head.Update(5, 14.6f);
    EXPECT_EQ(m_Speech.Log.back(), "play Knight Voices\\Knight\\idle.mp3");
}

TEST_F(FacialAnimation, ALinkedBoneMovesItsNodeAndAnUnmappedBoneWritesNothing) {
    ED::CFacialAnimationInstance head(m_Knight, "Talk", m_Hierarchy);
    const Kit::Matrix eyeBefore = *m_Node[2]->GetMatrix();
    head.Update(1, 10.0f);   // "hello" starts: weight 0
    head.Update(1, 10.5f);   // weight 0.5: the jaw drops 5 (y 20.005 - 5 in the kit's y, the display's z)
    const Kit::Matrix* jaw = m_Node[1]->GetMatrix();
    EXPECT_NEAR(jaw->pos.x, 0.0f, 1e-4f);
    EXPECT_NEAR(jaw->pos.y, 5.0f, 1e-4f);
    EXPECT_NEAR(jaw->pos.z, 15.005f, 1e-4f);
    EXPECT_NEAR(jaw->right.x, 1.0f, 1e-5f);
    const Kit::Matrix* eye = m_Node[2]->GetMatrix();
    EXPECT_EQ(eye->pos.x, eyeBefore.pos.x);
    EXPECT_EQ(eye->pos.z, eyeBefore.pos.z);
    EXPECT_EQ(head.GetKitInstance()->GetFramesBegun(), head.GetKitInstance()->GetFramesEnded());
}

TEST_F(FacialAnimation, ScriptsAskTheLengthOfAnAnimationOfAType) {
    ED::CEntitiesProps types;
    ED::CEntityProps knight, plain, silent, ghost;
    ED::CFaceFXSlaveAnimBehaviorProps none, facial, noFile;
    ED::CFaceFXBehaviorProps notSlave;
    notSlave.Actor = m_Knight;
    facial.Actor = m_Knight;
    noFile.Actor = m_Names->RegisterID("Ghost");  // no actor file
    knight.Behaviors = {&none, &facial};
    silent.Behaviors = {&notSlave, &none};  // only the slave animation's props count
    ghost.Behaviors = {&noFile, &facial};   // the first with an actor is taken
    types.SetProps(1, &plain);
    types.SetProps(2, &knight);
    types.SetProps(3, &silent);
    types.SetProps(4, &ghost);
    ED::CFacialActorCache& cache = ED::CFacialActorCache::Get();
    EXPECT_EQ(cache.GetAnimationDuration(&types, 3, "Talk", "hello"), -1.0f);
    EXPECT_EQ(cache.GetAnimationDuration(&types, 4, "Talk", "hello"), -1.0f);
    EXPECT_FLOAT_EQ(cache.GetAnimationDuration(&types, 2, "Talk", "hello"), 3.0f);
    EXPECT_FLOAT_EQ(cache.GetAnimationDuration(&types, 2, "Talk", "bye"), 0.5f);
    EXPECT_EQ(cache.GetAnimationDuration(&types, 2, "Talk", "Hello"), -1.0f);
    EXPECT_EQ(cache.GetAnimationDuration(&types, 2, "Wave", "hello"), -1.0f);
    EXPECT_EQ(cache.GetAnimationDuration(&types, 1, "Talk", "hello"), -1.0f);
    EXPECT_EQ(cache.GetAnimationDuration(&types, 9, "Talk", "hello"), -1.0f);
    EXPECT_EQ(cache.GetAnimationDuration(nullptr, 2, "Talk", "hello"), -1.0f);
    knight.Behaviors.clear();
    silent.Behaviors.clear();
    ghost.Behaviors.clear();
    EXPECT_EQ(m_Reads, 2);  // the ghost's file, and the knight's once, then found in the kit
}

// The kit's calls show the actor loaded once and played on one head,
// even when the scripts asked a length before the head was made: the head
// still moves its jaw.
TEST_F(FacialAnimation, AHeadBoundAfterTheScriptsAskedALengthMovesItsBones) {
    ED::CEntitiesProps types;
    ED::CEntityProps knight;
    ED::CFaceFXSlaveAnimBehaviorProps facial;
    facial.Actor = m_Knight;
    knight.Behaviors = {&facial};
    types.SetProps(2, &knight);
    Platform::Trace trace;
    Faces::SetTrace(&trace);
    EXPECT_FLOAT_EQ(ED::CFacialActorCache::Get().GetAnimationDuration(&types, 2, "Talk", "hello"), 3.0f);
    {
        ED::CFacialAnimationInstance head(m_Knight, "Talk", m_Hierarchy);
        head.Update(1, 10.0f);
        head.Update(1, 10.5f);
        EXPECT_NEAR(m_Node[1]->GetMatrix()->pos.z, 15.005f, 1e-4f);  // the jaw dropped
    }
    Faces::SetTrace(nullptr);
    knight.Behaviors.clear();
    EXPECT_EQ(m_Reads, 1);
    EXPECT_EQ(Platform::Count(trace, "AddActor"), 1u);
    EXPECT_TRUE(Platform::ExpectSubsequence(trace, {"AddActor(Knight)", "SetActor(Knight)", "PlayAnim(hello,Talk)",
                                                    "Tick(10,-1->0)", "BeginFrame", "EndFrame", "Tick(10.5,-1->1)"}))
        << trace.Dump();
}

// A head whose skeleton has another node count makes the kit load the
// actor anew for it; the head playing the first load keeps its face.
TEST_F(FacialAnimation, AnotherSkeletonReloadsTheActorAndTheFirstHeadTalksOn) {
    Platform::Trace trace;
    Faces::SetTrace(&trace);
    ED::CFacialAnimationInstance first(m_Knight, "Talk", m_Hierarchy);
    Kit::Frame* root = Kit::Frame::Create();
    std::vector<Kit::Frame*> nodes;
    Kit::HAnimHierarchy* small = MakeHead(root, {{0, 0, 0}, {0, 5, 20}}, nodes);
    {
        ED::CFacialAnimationInstance second(m_Knight, "Talk", small);
        ASSERT_NE(second.GetActor(), nullptr);
        EXPECT_NE(second.GetActor(), first.GetActor());
        second.Update(1, 10.0f);
        second.Update(1, 10.5f);
        EXPECT_NEAR(nodes[1]->GetMatrix()->pos.z, 15.005f, 1e-4f);
    }
    first.Update(1, 10.0f);
    first.Update(1, 10.5f);
    EXPECT_NEAR(m_Node[1]->GetMatrix()->pos.z, 15.005f, 1e-4f);
    Faces::SetTrace(nullptr);
    EXPECT_EQ(m_Reads, 2);
    EXPECT_TRUE(Platform::ExpectSubsequence(trace, {"AddActor(Knight)", "SetActor(Knight)", "RemoveActor(Knight)",
                                                    "AddActor(Knight)", "SetActor(Knight)"}))
        << trace.Dump();
    Kit::Frame::Destroy(root);  // with its hierarchy
}

TEST(FacialVoice, ThePathRefusesNamesThatLeaveTheVoicesFolder) {
    EXPECT_EQ(ED::FacialVoicePath("Knight", "hello"), "Voices\\Knight\\hello.mp3");
    for (const char* bad : {"..", "a\\b", "a/b", "..\\x", ""}) {
        EXPECT_EQ(ED::FacialVoicePath("Knight", bad), "") << bad;
        EXPECT_EQ(ED::FacialVoicePath(bad, "hello"), "") << bad;
    }
}

}  // namespace
