// The talking head's behaviour on a display entity: its instance plays the
// default group on the entity's own hierarchy.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Props/FaceFXBehaviorProps.h"
#include "EDisplay/Services/Behaviours/tests/BehaviourTestWorld.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticWithHierarchy.h"
#include "EDisplay/Services/FaceFX/FaceFXBehavior.h"
#include "EDisplay/Services/FaceFX/FacialActorCache.h"
#include "EDisplay/Services/FaceFX/FacialAnimationInstance.h"
#include "EDisplay/Services/FaceFX/tests/SpeechSpy.h"
#include "Platform/Faces/Actor.h"
#include "Platform/Faces/ActorInstance.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

namespace Faces = Platform::Faces;

// Adds nothing to BehaviourWorld; it only gives the tests here their own suite name.
class FaceFXBehaviour : public EDBehaviourTest::BehaviourWorld {};

TEST_F(FaceFXBehaviour, TheHeadTalksOnTheEntitysHierarchy) {
    AddModel(1, "Head", {1, 2});
    Tw::CIDManager names(ED::kFacialActorsIDManagerKey, "Actors");
    const uint32_t head = names.RegisterID("Head");
    Faces::Actor actor;
    actor.name = "Head";
    actor.bones.resize(2);
    actor.groups.push_back({"Idle", {Faces::Anim{"idle", 0.0f, 2.0f, {}}}});
    const std::vector<uint8_t> file = Faces::WriteActor(actor);
    EDFaceTest::CSpeechSpy speech;
    ED::CFacialActorCache& cache = ED::CFacialActorCache::Get();
    cache.Clear();
    // Set before the entity is made, because the instance asks the cache for its actor in its
    // constructor. The reader holds file by reference, so it must not outlive this test.
    cache.SetFileReader([&](const std::string& path, std::vector<uint8_t>& bytes) {
        if (path != "graphics\\FaceFX\\Actors\\Head.fxa") return false;
        bytes = file;
        return true;
    });

    ED::CFaceFXBehaviorProps props;
    props.Class = ED::CFaceFXBehavior::kClassId;
    props.Actor = head;
    props.DefaultAnimGroup = "Idle";
    auto entity = Make(ED::CDisplayStaticWithHierarchy::kClassId, {&props});
    ASSERT_NE(entity, nullptr);
    auto* behaviour = Behaviour<ED::CFaceFXBehavior>(*entity);
    ASSERT_NE(behaviour, nullptr);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    ASSERT_NE(behaviour->GetInstance()->GetActor(), nullptr);
    entity->Update(1, 0.1f);
    // One update is enough for the voice: the stopped instance starts "idle", the first animation
    // of "Idle", and the Tick right after reports the start.
    EXPECT_EQ(speech.Log, (std::vector<std::string>{"play Head Voices\\Head\\idle.mp3"}));
    // A frame is ended only at the end of TransferPose, so a count of 1 shows that both an actor
    // and a hierarchy were there.
    EXPECT_EQ(behaviour->GetInstance()->GetKitInstance()->GetFramesEnded(), 1u);

    // The entity goes first, since its head still stops its voice by the actor's name. The cache
    // is shared by the whole process, so it is emptied and loses the reader before the locals go.
    entity.reset();
    cache.Clear();
    cache.SetFileReader(nullptr);
}

}  // namespace
