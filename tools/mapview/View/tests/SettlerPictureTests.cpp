// The display_settlers golden: a dairyman and a knight with its shield on
// a flat map made through the logic, from the strategy camera, each posed
// by its idle animation (the upper body leaning forward over the hips),
// posed from the first frame on.  Probes: the dairyman's blue shirt and the
// knight's red tabard where their bodies are, the shield beside the
// knight, the dairyman's face where the leaning pose puts it (and its hair
// not where the unposed figure would hold its head), the open ground
// between them; the dairyman stands left (a mirrored picture fails), and
// the picture is neither black nor one colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/DisplaySettler.h"
#include "EDisplay/Services/DisplayEntities/AnimationBehaviors.h"
#include "EDisplay/Services/Animation/AnimationDriver.h"
#include "EDisplay/Services/DisplayEntities/DisplaySettlerWithSlave.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/DisplayEntities/Knight.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/WorkerVariableCart.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"
#include "Platform/Kit/Scene/HAnim.h"

namespace {

constexpr uint32_t kSettlerPictureSize = 256;

using SSettlerSpot = MapViewTest::SPictureSpot;
using MapViewTest::CountNear;

// The figures face the camera in their own shade: their colours are dark.
bool IsSettlerShirtBlue(const uint8_t* p) { return p[2] > p[0] + 30 && p[2] > p[1] + 20; }
bool IsSettlerTabardRed(const uint8_t* p) { return p[0] > p[1] + 30 && p[0] > p[2] + 30; }
// The face: a warm tone, red over green over blue, lighter than the hair.
bool IsSettlerSkin(const uint8_t* p) { return p[0] > 70 && p[0] > p[1] && p[1] > p[2]; }
bool IsSettlerGroundGreen(const uint8_t* p) { return p[1] > p[0] + 10 && p[1] > p[2] + 10; }

// The figures' idle lean at the hips, 70 above the ground; the head's
// centre lies 76 above them along the body.
constexpr float kSettlerHips = 70.0f, kSettlerHead = 76.0f, kSettlerLean = 0.35f;

struct SSettlerSpots {
    SSettlerSpot DairymanBody{1700, 1600 - 40 * std::sin(kSettlerLean), kSettlerHips + 40 * std::cos(kSettlerLean)};
    SSettlerSpot DairymanFace{1700, 1600 - kSettlerHead * std::sin(kSettlerLean), kSettlerHips + kSettlerHead * std::cos(kSettlerLean)};
    SSettlerSpot KnightBody{1900, 1600 - 40 * std::sin(0.2f), kSettlerHips + 40 * std::cos(0.2f)};
    // The shield on the knight's arm, beside its body.
    SSettlerSpot KnightShield{1900 - 36, 1600 - 14, kSettlerHips + 24};
    SSettlerSpot Ground{1800, 1400, 0};
};

std::vector<std::string> SettlerProbeFailures(const MapView::SPicture& picture, const SSettlerSpots& s) {
    std::vector<std::string> failed;
    const auto check = [&failed](bool ok, const char* what) {
        if (!ok) failed.emplace_back(what);
    };
    check(CountNear(picture, s.DairymanBody, 1, IsSettlerShirtBlue) > 4, "the dairyman's shirt");
    check(CountNear(picture, s.DairymanFace, 1, IsSettlerSkin) > 2, "the dairyman's face where the pose puts it");
    check(CountNear(picture, s.KnightBody, 1, IsSettlerTabardRed) > 4, "the knight's tabard");
    check(CountNear(picture, s.KnightShield, 1, [](const uint8_t* p) { return !IsSettlerGroundGreen(p); }) > 4,
          "the knight's shield");
    check(CountNear(picture, s.Ground, 3, IsSettlerGroundGreen) > 40, "the open ground");
    check(MapViewTest::CountColours(picture) > 64, "more than one colour");
    return failed;
}

TEST(MapViewSettlers, SettlersAndKnightsShowTheirPosedModels) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(33, kSettlerPictureSize, error)) << error.File << ": " << error.Reason;
    EGL::CGameLogic& logic = *session.GetLogic();
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    ASSERT_NE(types, nullptr);
    const auto place = [&](const char* type, float x) {
        EGL::CEntityCreator creator;
        creator.EntityType = types->GetIDByName(type);
        creator.Position = EGL::C2DVector(x, 1600.0f);
        creator.PlayerID = 1;
        return logic.CreateEntity(creator, true);
    };
    const uint32_t dairyman = place("U_Dairyman", 1700.0f);
    const uint32_t knight = place("H_Knight_Wisdom", 1900.0f);
    ASSERT_NE(dairyman, 0u);
    ASSERT_NE(knight, 0u);

    MapView::SStrategyView view;
    view.LookAtX = 1800.0f;
    view.LookAtY = 1600.0f;
    view.Zoom = 0.0f;
    session.PlaceStrategyCamera(view);
    SSettlerSpots spots;
    const auto project = [&](Platform::Kit::Camera&) {
        for (SSettlerSpot* spot :
             {&spots.DairymanBody, &spots.DairymanFace, &spots.KnightBody, &spots.KnightShield, &spots.Ground}) {
            const float z = ECam::GetCameraCallbacks()->GetTerrainHeight(spot->X, spot->Y) + spot->Z;
            EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(spot->X, spot->Y, z, spot->Sx, spot->Sy));
        }
    };
    // The first frame, before the logic's first turn, shows the figures
    // posed already.
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;
    EXPECT_EQ(SettlerProbeFailures(picture, spots), std::vector<std::string>{}) << "the first frame";
    session.NextTurn();
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;

    // A settler and a knight, each with its model and a pose.
    ED::CVisibleEntityManager* visible = ED::GetGlobalsLogic()->VisibleEntities.get();
    auto* settler = dynamic_cast<ED::CDisplaySettler*>(visible->GetDisplayEntity(dairyman));
    ASSERT_NE(settler, nullptr);
    ASSERT_NE(settler->GetMainClump(), nullptr);
    // Posed by the logic's animation, the idle of its type.
    const ED::CDisplayBehaviorAnimationNoBlending* animation = nullptr;
    for (ED::IBehavior* behaviour : settler->GetBehaviours()) {
        if (const auto* found = dynamic_cast<const ED::CDisplayBehaviorAnimationNoBlending*>(behaviour)) animation = found;
    }
    ASSERT_TRUE(animation != nullptr && animation->GetDriver() != nullptr);
    const ED::SAnimationPlayState& state = animation->GetDriver()->GetPlayState();
    const Tw::CIDManager* animations = Tw::GetIDManagerByKey(EGL::CLogicProperties::kAnimationsKey);
    ASSERT_NE(animations, nullptr);
    EXPECT_EQ(state.Animation, animations->GetIDByName("U_Worker_Idle"));
    EXPECT_EQ(state.Invalid, 0);
    ASSERT_NE(settler->GetHierarchy(), nullptr);
    EXPECT_TRUE(settler->GetHierarchy()->Interpolator().HasPose());
    // The knight carries its second model, the shield, on its hips.
    auto* knightEntity = dynamic_cast<ED::CKnight*>(visible->GetDisplayEntity(knight));
    ASSERT_NE(knightEntity, nullptr);
    EXPECT_STREQ(knightEntity->GetSecondModelName(), "H_Knight_Shield");
    ASSERT_TRUE(knightEntity->GetSecondClump() != nullptr && !knightEntity->GetSecondClump()->Atomics().empty());
    ASSERT_NE(knightEntity->GetHierarchy(), nullptr);
    EXPECT_EQ(knightEntity->GetSecondClump()->Atomics().front()->GetFrame(),
              knightEntity->GetHierarchy()->Nodes()[0].frame);

    EXPECT_EQ(SettlerProbeFailures(picture, spots), std::vector<std::string>{});
    EXPECT_LT(spots.DairymanBody.Sx + 10.0f, spots.KnightBody.Sx);  // west is left
    for (const MapView::SPicture& refused : MapViewTest::RefusedPictures(picture, spots.Ground)) {
        EXPECT_FALSE(SettlerProbeFailures(refused, spots).empty());
    }

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_settlers", MapViewTest::PictureImage(picture));
}

// The display_slaves golden: a bath attendant pushing its gold cart, made
// through the logic (the worker takes its cart as its work asks).  The cart
// is the settler's slave model, hitched where the settler stands and
// running ahead of it.  Probes: the cart's gold load ahead of the
// attendant, the attendant's teal shirt, the open ground beside them; the
// pair stands left of the middle (a mirrored picture fails), the cart
// below the attendant (the camera looks north over it), and the picture is
// neither black nor one colour.
bool IsSlaveCartGold(const uint8_t* p) { return p[0] > 120 && p[1] > 90 && p[2] + 60 < p[1]; }
bool IsSlaveShirtTeal(const uint8_t* p) { return p[1] > p[0] + 30 && p[2] > p[0] + 30; }

struct SSlaveSpots {
    SSettlerSpot Gold{1800, 1600 - 115, 52};
    SSettlerSpot Shirt{1800 - 40 * std::sin(kSettlerLean), 1600, kSettlerHips + 40 * std::cos(kSettlerLean)};
    SSettlerSpot Ground{1600, 1700, 0};
};

std::vector<std::string> SlaveProbeFailures(const MapView::SPicture& picture, const SSlaveSpots& s) {
    std::vector<std::string> failed;
    const auto check = [&failed](bool ok, const char* what) {
        if (!ok) failed.emplace_back(what);
    };
    check(CountNear(picture, s.Gold, 2, IsSlaveCartGold) > 4, "the cart's gold");
    check(CountNear(picture, s.Shirt, 2, IsSlaveShirtTeal) > 2, "the attendant's shirt");
    check(CountNear(picture, s.Ground, 3, IsSettlerGroundGreen) > 40, "the open ground");
    check(MapViewTest::CountColours(picture) > 64, "more than one colour");
    return failed;
}

TEST(MapViewSettlers, AWorkerPushesItsCartAsASlaveModel) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(33, kSettlerPictureSize, error)) << error.File << ": " << error.Reason;
    EGL::CGameLogic& logic = *session.GetLogic();
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    ASSERT_NE(types, nullptr);
    EGL::CEntityCreator creator;
    creator.EntityType = types->GetIDByName("U_BathAttendant");
    creator.Position = EGL::C2DVector(1800.0f, 1600.0f);
    creator.Orientation = 0.0f;
    creator.PlayerID = 1;
    const uint32_t id = logic.CreateEntity(creator, true);
    ASSERT_NE(id, 0u);
    EGL::CEntity* attendant = EGL::GetEntityManager()->LookupEntityByID(id);
    ASSERT_NE(attendant, nullptr);
    auto* cart = attendant->GetBehavior<EGL::CWorkerVariableCartBehavior>();
    ASSERT_NE(cart, nullptr);
    cart->Activate(0);
    // A new look starts no animation; the worker's task list would set one.
    const Tw::CIDManager* animations = Tw::GetIDManagerByKey(EGL::CLogicProperties::kAnimationsKey);
    ASSERT_NE(animations, nullptr);
    EGL::CTaskArgsAnimation idle(EGL::TASK_SET_ANIM, animations->GetIDByName("U_Worker_Idle"), false, 0, true);
    attendant->HandleTask(idle);

    MapView::SStrategyView view;
    view.LookAtX = 1900.0f;  // the attendant left of the middle
    view.LookAtY = 1550.0f;
    view.Zoom = 0.0f;
    session.PlaceStrategyCamera(view);
    SSlaveSpots spots;
    const auto project = [&](Platform::Kit::Camera&) {
        for (SSettlerSpot* spot : {&spots.Gold, &spots.Shirt, &spots.Ground}) {
            const float z = ECam::GetCameraCallbacks()->GetTerrainHeight(spot->X, spot->Y) + spot->Z;
            EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(spot->X, spot->Y, z, spot->Sx, spot->Sy));
        }
    };
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    session.NextTurn();
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;

    // The cart is the attendant's slave, hitched where the attendant stands.
    auto* settler = dynamic_cast<ED::CDisplaySettlerWithSlave*>(
        ED::GetGlobalsLogic()->VisibleEntities->GetDisplayEntity(id));
    ASSERT_NE(settler, nullptr);
    ASSERT_TRUE(settler->IsSlaveVisible());
    ASSERT_STREQ(settler->GetSlaveModelName(false), "U_GoldCart");
    Platform::Kit::Frame* hitch = ED::FindNodeFrame(settler->GetSlaveClump(false), 802);
    ASSERT_NE(hitch, nullptr);
    EXPECT_NEAR(hitch->GetLTM()->pos.x, settler->GetMainClump()->GetFrame()->GetLTM()->pos.x, 0.5f);
    EXPECT_NEAR(hitch->GetLTM()->pos.y, settler->GetMainClump()->GetFrame()->GetLTM()->pos.y, 0.5f);

    EXPECT_EQ(SlaveProbeFailures(picture, spots), std::vector<std::string>{});
    EXPECT_GT(spots.Gold.Sy, spots.Shirt.Sy);  // nearer the camera: lower in the picture
    for (const MapView::SPicture& refused : MapViewTest::RefusedPictures(picture, spots.Ground)) {
        EXPECT_FALSE(SlaveProbeFailures(refused, spots).empty());
    }

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_slaves", MapViewTest::PictureImage(picture));
}

}  // namespace
