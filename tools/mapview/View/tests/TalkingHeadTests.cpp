// The sample data's talking head on the running logic and display: its
// facial behaviour binds the sample actor to the bust's hierarchy and plays
// the default group's animation over and over, so the face's nodes move
// from frame to frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/Entity.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/FaceFX/FaceFXBehavior.h"
#include "EDisplay/Services/FaceFX/FacialAnimationInstance.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "Platform/Faces/ActorInstance.h"
#include "Platform/Faces/Faces.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

// The node frames' positions and turns of the hierarchy.
std::vector<float> HeadPose(Platform::Kit::HAnimHierarchy& hierarchy) {
    std::vector<float> pose;
    for (int i = 0; i < hierarchy.NumNodes(); ++i) {
        Platform::Kit::Frame* frame = hierarchy.Nodes()[i].frame;
        if (frame == nullptr) continue;
        const Platform::Kit::Matrix& m = *frame->GetMatrix();
        for (const Platform::Kit::Vec3& v : {m.right, m.up, m.at, m.pos}) pose.insert(pose.end(), {v.x, v.y, v.z});
    }
    return pose;
}

TEST(MapViewTalkingHead, TheSampleHeadPlaysItsDefaultAnimation) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(33, 128, error)) << error.File << ": " << error.Reason;
    EGL::CGameLogic& logic = *session.GetLogic();
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::CLogicProperties::kEntityTypesKey);
    ASSERT_NE(types, nullptr);
    EGL::CEntityCreator creator;
    creator.EntityType = types->GetIDByName("D_TalkingHead");
    creator.Position = EGL::C2DVector(1600.0f, 1600.0f);
    const uint32_t head = logic.CreateEntity(creator, true);
    ASSERT_NE(head, 0u);

    MapView::SStrategyView view;
    view.LookAtX = 1600.0f;
    view.LookAtY = 1600.0f;
    view.Zoom = 0.0f;
    session.PlaceStrategyCamera(view);
    MapView::SPicture picture;
    // Logic and display go on a turn at a time.
    const auto frame = [&](float seconds) {
        logic.ExecuteTurn();
        session.NextTurn();
        session.Advance(seconds);
        ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    };
    frame(0.1f);
    frame(0.1f);
    auto* bust = dynamic_cast<ED::CEntity*>(ED::GetGlobalsLogic()->VisibleEntities->GetDisplayEntity(head));
    ASSERT_NE(bust, nullptr);
    ED::CFaceFXBehavior* face = MapViewTest::FindBehaviour<ED::CFaceFXBehavior>(bust);
    ASSERT_TRUE(face != nullptr && face->GetInstance() != nullptr);
    ED::CFacialAnimationInstance& instance = *face->GetInstance();
    ASSERT_NE(instance.GetActor(), nullptr) << "the sample actor loads";
    ASSERT_NE(instance.GetHierarchy(), nullptr);
    ASSERT_NE(instance.GetKitInstance(), nullptr);

    // The face moves on: over three seconds its nodes take many poses,
    // and the talk starts over after its four seconds.
    std::set<std::vector<float>> poses;
    for (int i = 0; i < 30; ++i) {
        frame(0.1f);
        poses.insert(HeadPose(*instance.GetHierarchy()));
    }
    EXPECT_GT(poses.size(), 10u);
    for (int i = 0; i < 20; ++i) frame(0.1f);
    std::set<std::vector<float>> again;
    for (int i = 0; i < 10; ++i) {
        frame(0.1f);
        again.insert(HeadPose(*instance.GetHierarchy()));
    }
    EXPECT_GT(again.size(), 5u);
}

}  // namespace
