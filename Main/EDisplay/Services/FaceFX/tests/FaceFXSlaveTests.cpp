// Talking heads on settlers with slaves: the head is a slave model; the
// slave animation behaviour plays the logic's facial animation on it
// whenever the logic's facial start turn changes, the plain facial
// behaviour talks on the second slave, and the facial movement slave sets
// the head on the body's node 802.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Props/FaceFXBehaviorProps.h"
#include "EDisplay/Props/SettlerWithSlaveProps.h"
#include "EDisplay/Services/Animation/AnimationDriver.h"
#include "EDisplay/Services/Behaviours/tests/BehaviourTestWorld.h"
#include "EDisplay/Services/DisplayEntities/DisplaySettlerWithSlave.h"
#include "EDisplay/Services/FaceFX/FaceFXBehavior.h"
#include "EDisplay/Services/FaceFX/FaceFXSlaveBehaviors.h"
#include "EDisplay/Services/FaceFX/FacialActorCache.h"
#include "EDisplay/Services/FaceFX/FacialAnimationInstance.h"
#include "EDisplay/Services/FaceFX/tests/SpeechSpy.h"
#include "EGameLogic/Entities/DisplaySlots.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "Platform/Faces/Actor.h"
#include "Platform/Faces/ActorInstance.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

namespace Faces = Platform::Faces;
namespace Kit = Platform::Kit;
using EDBehaviourTest::CStandInSlot;

// Sets up a settler type whose first slave is the head model and an actor file served from memory.
// Each test adjusts m_Type, m_Logic or m_Face and then calls MakeSettler, as the slaves and
// behaviours are built from them.
class SlaveHeads : public EDBehaviourTest::BehaviourWorld {
protected:
    void SetUp() override {
        BehaviourWorld::SetUp();
        UseTypeProps(m_Type);
        m_Logic.Settler = true;
        m_Logic.SettlerPart.Marked = true;
        AddModel(1, "U_Body", {802});
        AddModel(2, "H_Head", {1, 2});
        AddModel(3, "H_Helmet", {1, 2});
        // Model2 is the slave that GetSlaveHierarchy(false) returns; Model3 stays unset here, and
        // the test of the second slave fills it in.
        m_Type.Model2 = 2;
        m_Head = m_Names.RegisterID("Head");
        Faces::Actor actor;
        actor.name = "Head";
        actor.bones.resize(2);
        actor.groups.push_back({"Idle", {Faces::Anim{"idle", 0.0f, 2.0f, {}}}});
        // "Talk" has two animations, so a test can ask for another one of the same group and see
        // whether it is taken up.
        actor.groups.push_back({"Talk", {Faces::Anim{"hello", 0.0f, 3.0f, {}}, Faces::Anim{"bye", 0.0f, 3.0f, {}}}});
        m_File = Faces::WriteActor(actor);
        ED::CFacialActorCache& cache = ED::CFacialActorCache::Get();
        cache.Clear();
        // The reader captures this and reads m_File, so TearDown has to take it out of the shared
        // cache before the fixture is destroyed.
        cache.SetFileReader([this](const std::string& path, std::vector<uint8_t>& bytes) {
            if (path != "graphics\\FaceFX\\Actors\\Head.fxa") return false;
            bytes = m_File;
            return true;
        });
        m_Face.Actor = m_Head;
        m_Face.DefaultAnimGroup = "Idle";
    }
    void TearDown() override {
        // The settler is destroyed before the cache is cleared, because its head's destructor
        // still uses the actor to stop the voice. The world it was made in is torn down last.
        m_Made.reset();
        ED::CFacialActorCache& cache = ED::CFacialActorCache::Get();
        cache.Clear();
        cache.SetFileReader(nullptr);
        BehaviourWorld::TearDown();
    }
    // m_Made keeps the ownership and the returned pointer is only borrowed, valid until TearDown
    // or the next call. It is null if nothing was made or the entity is of another class.
    ED::CDisplaySettlerWithSlave* MakeSettler(const std::vector<ED::CBehaviorProps*>& behaviours) {
        m_Made = Make(ED::CDisplaySettlerWithSlave::kClassId, behaviours);
        return dynamic_cast<ED::CDisplaySettlerWithSlave*>(m_Made.get());
    }

    Tw::CIDManager m_Names{ED::kFacialActorsIDManagerKey, "Actors"};
    uint32_t m_Head = 0;
    std::vector<uint8_t> m_File;
    EDFaceTest::CSpeechSpy m_Speech;
    ED::CDisplaySettlerWithSlaveProps m_Type;
    ED::CFaceFXSlaveAnimBehaviorProps m_Face;
    std::unique_ptr<ED::CEntity> m_Made;
};

TEST_F(SlaveHeads, TheHeadPlaysTheLogicsFacialAnimationOncePerStartTurn) {
    CStandInSlot<EGL::CAnimationFaceFXSlot, EGL::SSlotArgsAnimationFaceFX> slot;
    // The body's animation, which travels in the same slot as the facial one and is checked on the
    // driver below.
    slot.Value.Animation = 10;
    slot.Value.Loop = 1;
    m_Logic.Slots[0] = &slot;
    m_Face.Class = ED::CFaceFXSlaveAnimBehavior::kClassId;
    auto* settler = MakeSettler({&m_Face});
    ASSERT_NE(settler, nullptr);
    auto* behaviour = Behaviour<ED::CFaceFXSlaveAnimBehavior>(*settler);
    ASSERT_NE(behaviour, nullptr);
    ED::CFacialAnimationInstance* face = behaviour->GetInstance();
    ASSERT_NE(face, nullptr);
    // false asks for the first slave, the head; true would ask for the second.
    EXPECT_EQ(face->GetHierarchy(), settler->GetSlaveHierarchy(false));
    ASSERT_NE(face->GetActor(), nullptr);

    // No facial animation from the logic yet: the default group's first.
    settler->Update(1, 0.1f);
    EXPECT_EQ(behaviour->GetDriver()->GetPlayState().Animation, 10u);  // the body
    ASSERT_NE(face->GetKitInstance()->GetCurrentAnim(), nullptr);
    EXPECT_EQ(face->GetKitInstance()->GetCurrentAnim()->name, "idle");

    const struct {
        const char* anim;
        const char* group;
        int32_t startTurn;
        const char* playing;
        const char* playingGroup;
    } steps[] = {
        {"hello", "Talk", 5, "hello", "Talk"},
        {"bye", "Talk", 5, "hello", "Talk"},  // the same start turn: nothing new
        {"idle", "", 7, "idle", "Idle"},      // no group: the default one
        {"bye", "Talk", 9, "bye", "Talk"},
    };
    // Turn 1 is spent above. The steps run at times 0.2 to 0.5 s, far less than the 2 s of "idle"
    // or the 3 s of "hello", so no animation runs out and each change comes from the logic's slot.
    uint32_t turn = 2;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.startTurn);
        slot.Value.AnimName = step.anim;
        slot.Value.AnimGroupName = step.group;
        // The second step names "bye" but keeps turn 5, so "hello" must play on; turn 9 later
        // brings the same "bye" through.
        slot.Value.FaceFXStartTurn = step.startTurn;
        settler->Update(turn, 0.1f * static_cast<float>(turn));
        ++turn;
        ASSERT_NE(face->GetKitInstance()->GetCurrentAnim(), nullptr);
        EXPECT_EQ(face->GetKitInstance()->GetCurrentAnim()->name, step.playing);
        // In the step without a group, Play puts in m_DefaultGroup, so the instance reports "Idle"
        // and not an empty name.
        EXPECT_EQ(face->GetKitInstance()->GetCurrentGroup(), step.playingGroup);
    }
    // Only the first entry is checked: the voice of the default animation from the update before
    // the logic named any.
    EXPECT_EQ(m_Speech.Log.front(), "play Head Voices\\Head\\idle.mp3");
}

// The face keeps only a pointer to a hierarchy that belongs to the slave model, so it has to be
// given the new one, or null, whenever that model changes.
TEST_F(SlaveHeads, TheHeadFollowsItsSlaveModelWhenTheModelChanges) {
    CStandInSlot<EGL::CAnimationFaceFXSlot, EGL::SSlotArgsAnimationFaceFX> slot;
    m_Logic.Slots[0] = &slot;
    m_Face.Class = ED::CFaceFXSlaveAnimBehavior::kClassId;
    auto* settler = MakeSettler({&m_Face});
    ASSERT_NE(settler, nullptr);
    ED::CFacialAnimationInstance* face = Behaviour<ED::CFaceFXSlaveAnimBehavior>(*settler)->GetInstance();
    settler->Update(1, 0.1f);
    // A helmet in the head's place: the old head and its skeleton are gone.
    m_Logic.Slave1 = 3;
    // This update swaps the model; the face's hierarchy is compared only after the next one, in
    // turn 2.
    settler->Update(1, 0.15f);
    ASSERT_STREQ(settler->GetSlaveModelName(false), "H_Helmet");
    settler->Update(2, 0.2f);
    EXPECT_EQ(face->GetHierarchy(), settler->GetSlaveHierarchy(false));
    // Hidden: the head plays on no skeleton.
    m_Logic.SettlerPart.Marked = false;
    settler->Update(2, 0.25f);
    settler->Update(3, 0.3f);
    // With a null hierarchy TransferPose returns before it touches a node, so no frame of the
    // removed model is written.
    EXPECT_EQ(face->GetHierarchy(), nullptr);
}

TEST_F(SlaveHeads, ThePlainFacialBehaviourTalksOnTheSecondSlave) {
    // Set before the settler is made, so that it has a second slave for the behaviour to find.
    m_Type.Model3 = 3;
    ED::CFaceFXBehaviorProps props;
    props.Class = ED::CFaceFXBehavior::kClassId;
    props.Actor = m_Head;
    props.DefaultAnimGroup = "Idle";
    auto* settler = MakeSettler({&props});
    ASSERT_NE(settler, nullptr);
    auto* behaviour = Behaviour<ED::CFaceFXBehavior>(*settler);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    ASSERT_NE(settler->GetSlaveHierarchy(true), nullptr);
    EXPECT_EQ(behaviour->GetInstance()->GetHierarchy(), settler->GetSlaveHierarchy(true));
    settler->Update(1, 0.1f);
    // The single ended frame shows that the pose went through to the second slave's skeleton.
    EXPECT_EQ(behaviour->GetInstance()->GetKitInstance()->GetFramesEnded(), 1u);
}

TEST_F(SlaveHeads, TheFacialMovementSlaveSetsTheHeadOnNode802) {
    CStandInSlot<EGL::CMovingEntitySlot, EGL::SSlotArgsMovingEntity> moving;
    // The movement's position is the settler's own, so the head's place below comes from the
    // standing body and its node alone.
    moving.Value.X = m_Logic.X;
    moving.Value.Y = m_Logic.Y;
    m_Logic.Slots[0] = &moving;
    ED::CBehaviorProps props;
    props.Class = ED::CMovementBehaviorSlaveFaceFX::kClassId;
    auto* settler = MakeSettler({&props});
    ASSERT_NE(settler, nullptr);
    ASSERT_EQ(Behaviour<ED::CMovementBehaviorSlaveFaceFX>(*settler)->GetPriority(), 200);
    settler->Update(1, 0.1f);
    const Kit::Matrix& head = *settler->GetSlaveClump(false)->GetFrame()->GetLTM();
    // Turned half round about z, then a quarter about y: the head's x axis
    // points along z, its y axis backwards; it stands on the neck.
    EXPECT_NEAR(std::fabs(head.right.z), 1.0f, 1e-5f);
    EXPECT_NEAR(head.up.y, -1.0f, 1e-5f);
    // The body stands at (1000, 2000, 100) and node 802 lies 802 along x from it, so the head is
    // expected at x = 1802 with y and z unchanged.
    EXPECT_NEAR(head.pos.x, 1000.0f + 802.0f, 1e-3f);
    EXPECT_NEAR(head.pos.y, 2000.0f, 1e-3f);
    EXPECT_NEAR(head.pos.z, 100.0f, 1e-3f);
}

}  // namespace
