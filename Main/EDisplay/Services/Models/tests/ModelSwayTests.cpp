// Model sway in the wind over frames of the kit and over a hierarchy's
// matrices, the doodad extent of a decal model, the particle wind and the
// render callback choices, and the animation clock that advances morphs
// once a frame.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "EDisplay/Services/Models/ModelSway.h"
#include "EDisplay/Services/Models/tests/SwayWeather.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"

namespace {

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

TEST(ModelSway, TheSwayAngleFollowsTheWind) {
    EXPECT_EQ(ED::SwayAngle(nullptr, 3.0f), 0.0f);
    const struct {
        float Scaled, Strength, Angle;
    } cases[] = {{0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {1.0f, 2.0f, -10.0f}, {0.5f, 0.5f, 5.0f}, {0.4f, 0.0f, 4.0f}};
    for (const auto& c : cases) {
        EDSwayTest::CSwayWeather weather(c.Scaled, c.Strength);
        EXPECT_NEAR(ED::SwayAngle(&weather, 0.0f), c.Angle, 1e-4f) << c.Scaled << " " << c.Strength;
    }
}

// A root with a flag node (260) holding a pennant, a banner pole (250)
// holding a pass-through node (flag 4) that holds the banner, and a plain
// node (7) holding a node that must not move.
struct SSwayModel {
    Kit::Frame* Root = Kit::Frame::Create();
    Kit::Frame* Flag = Kit::Frame::Create();
    Kit::Frame* Pennant = Kit::Frame::Create();
    Kit::Frame* Pole = Kit::Frame::Create();
    Kit::Frame* Through = Kit::Frame::Create();
    Kit::Frame* Banner = Kit::Frame::Create();
    Kit::Frame* Plain = Kit::Frame::Create();
    Kit::Frame* Still = Kit::Frame::Create();
    Kit::HAnimHierarchy* Hierarchy = nullptr;
    SSwayModel() {
        Flag->SetHAnimNodeID(260), Pennant->SetHAnimNodeID(1), Pole->SetHAnimNodeID(250);
        Through->SetHAnimNodeID(2), Banner->SetHAnimNodeID(3), Plain->SetHAnimNodeID(7), Still->SetHAnimNodeID(8);
        Root->AddChild(Flag), Flag->AddChild(Pennant), Root->AddChild(Pole), Pole->AddChild(Through);
        Through->AddChild(Banner), Root->AddChild(Plain), Plain->AddChild(Still);
        const int32_t ids[] = {260, 1, 250, 2, 3, 7, 8};
        const uint32_t flags[] = {0, 0, 0, 4, 0, 0, 0};
        Hierarchy = Kit::HAnimHierarchy::Create(7, flags, ids, 0, 36);
    }
    ~SSwayModel() {
        Kit::HAnimHierarchy::Destroy(Hierarchy);
        Kit::Frame::Destroy(Root);
    }
};

void ExpectSameMatrix(Kit::Frame* a, const Kit::Matrix& b, const char* what) {
    const Kit::Matrix& m = *a->GetMatrix();
    for (const auto& [x, y] : {std::pair{m.right, b.right}, {m.up, b.up}, {m.at, b.at}}) {
        EXPECT_NEAR(x.x, y.x, 1e-5f) << what;
        EXPECT_NEAR(x.y, y.y, 1e-5f) << what;
        EXPECT_NEAR(x.z, y.z, 1e-5f) << what;
    }
}

TEST(ModelSway, FramesTurnByTheChangeOnly) {
    SSwayModel model;
    EDSwayTest::CSwayWeather weather(0.3f, 1.0f);
    const float sway = ED::SwayFrames(&weather, model.Hierarchy, model.Root, -30.0f, 2.0f, 0.0f, false);
    EXPECT_NEAR(sway, ED::SwayAngle(&weather, 2.0f), 1e-6f);
    ASSERT_NE(sway, 0.0f);
    // The pennant turned about x by the sway; the banner (through the
    // pass-through node) about z by twice the sway plus the base.
    EXPECT_NEAR(std::atan2(model.Pennant->GetMatrix()->up.z, model.Pennant->GetMatrix()->up.y) * 57.29578f, sway, 1e-3f);
    EXPECT_NEAR(std::atan2(model.Banner->GetMatrix()->right.y, model.Banner->GetMatrix()->right.x) * 57.29578f,
                2.0f * sway - 30.0f, 1e-3f);
    EXPECT_EQ(model.Through->GetMatrix()->right.x, 1.0f);
    EXPECT_EQ(model.Still->GetMatrix()->right.x, 1.0f);
    EXPECT_EQ(model.Flag->GetMatrix()->up.y, 1.0f);

    // The same time again, with the sway kept: nothing moves.
    const Kit::Matrix pennant = *model.Pennant->GetMatrix(), banner = *model.Banner->GetMatrix();
    EXPECT_NEAR(ED::SwayFrames(&weather, model.Hierarchy, model.Root, -30.0f, 2.0f, sway, true), sway, 1e-6f);
    ExpectSameMatrix(model.Pennant, pennant, "pennant");
    ExpectSameMatrix(model.Banner, banner, "banner");
}

TEST(ModelSway, FramesTurnedBeforeKeepTheBaseOnceInACalm) {
    SSwayModel model;
    EDSwayTest::CSwayWeather calm(0.0f, 1.0f);  // no wind at time 0: no sway
    float sway = ED::SwayFrames(&calm, model.Hierarchy, model.Root, -30.0f, 0.0f, 0.0f, false);
    for (int frame = 0; frame < 3; ++frame) {
        sway = ED::SwayFrames(&calm, model.Hierarchy, model.Root, -30.0f, 0.0f, sway, true);
        EXPECT_EQ(sway, 0.0f);
    }
    EXPECT_NEAR(std::atan2(model.Banner->GetMatrix()->right.y, model.Banner->GetMatrix()->right.x) * 57.29578f, -30.0f,
                1e-3f);
}

// The hierarchy variant turns the matrices of the sway nodes' children
// about the first turned child's position: the flag's two pennants about x
// by the sway, the banner below the pass-through node about z by twice the
// sway plus the base; the other nodes keep theirs.
TEST(ModelSway, HierarchyMatricesTurnAboutTheFirstChild) {
    // 0 flag (260): 1 and 2 pennants; 3 pole (250): 4 pass-through: 5
    // banner; 6 plain: 7 still.
    const int32_t ids[] = {260, 1, 5, 250, 2, 3, 7, 8};
    const uint32_t flags[] = {Kit::HANIMNODE_PUSH,
                              Kit::HANIMNODE_PUSH | Kit::HANIMNODE_POP,
                              Kit::HANIMNODE_POP,
                              Kit::HANIMNODE_PUSH,
                              4,
                              Kit::HANIMNODE_POP,
                              0,
                              Kit::HANIMNODE_POP};
    Kit::HAnimHierarchy* hierarchy = Kit::HAnimHierarchy::Create(8, flags, ids, 0, 36);
    ASSERT_NE(hierarchy, nullptr);
    const Gfx::Vec3 at[8] = {{0, 0, 40}, {10, 0, 50}, {10, 5, 50}, {0, 0, 0}, {0, 0, 60}, {0, 0, 100}, {5, 5, 0}, {5, 5, 9}};
    for (int i = 0; i < 8; ++i) Gfx::MatrixTranslation(&hierarchy->Matrices()[i], at[i].x, at[i].y, at[i].z);
    EDSwayTest::CSwayWeather weather(0.3f, 1.0f);
    const float sway = ED::SwayHierarchy(&weather, hierarchy, -30.0f, 2.0f);
    EXPECT_NEAR(sway, ED::SwayAngle(&weather, 2.0f), 1e-6f);
    ASSERT_NE(sway, 0.0f);
    const float radians = sway / 57.29578f;
    const Gfx::Matrix* m = hierarchy->Matrices();
    // The first pennant is the pivot: it stays, turned.
    EXPECT_NEAR(m[1].m[3][1], 0.0f, 1e-4f);
    EXPECT_NEAR(m[1].m[3][2], 50.0f, 1e-4f);
    EXPECT_NEAR(std::atan2(m[1].m[1][2], m[1].m[1][1]), radians, 1e-4f);
    // The second swings about it.
    EXPECT_NEAR(m[2].m[3][1], 5.0f * std::cos(radians), 1e-4f);
    EXPECT_NEAR(m[2].m[3][2], 50.0f + 5.0f * std::sin(radians), 1e-4f);
    EXPECT_NEAR(std::atan2(m[5].m[0][1], m[5].m[0][0]) * 57.29578f, 2.0f * sway - 30.0f, 1e-3f);
    EXPECT_NEAR(m[5].m[3][2], 100.0f, 1e-4f);
    for (const int still : {0, 3, 4, 6, 7}) {
        EXPECT_EQ(m[still].m[0][0], 1.0f) << still;
        EXPECT_EQ(m[still].m[3][2], at[still].z) << still;
    }
    // Without a hierarchy only the angle is answered.
    EXPECT_EQ(ED::SwayHierarchy(&weather, nullptr, 0.0f, 2.0f), sway);
    Kit::HAnimHierarchy::Destroy(hierarchy);
}

TEST(ModelSway, DoodadExtentCountsWholeSquares) {
    EXPECT_EQ(ED::GetDoodadExtent(nullptr).TilesX, 0);
    EXPECT_EQ(ED::GetDoodadExtent(nullptr).MaxV, 1.0f);
    Kit::Geometry* geometry = Kit::Geometry::Create(4, 2, Kit::GEO_POSITIONS | Kit::GEO_TEXTURED, 1);
    const Kit::Vec3 corners[4] = {{-125, -60, 0}, {125, -60, 0}, {125, 60, 0}, {-125, 60, 0}};
    const Kit::Vec2 uvs[4] = {{0.1f, 0.2f}, {0.9f, 0.2f}, {0.9f, 0.7f}, {0.1f, 0.7f}};
    for (int i = 0; i < 4; ++i) {
        geometry->GetMorphTarget(0)->positions[i] = corners[i];
        geometry->GetTexCoords(0)[i] = uvs[i];
    }
    Kit::Atomic* atomic = Kit::Atomic::Create();
    atomic->SetGeometry(geometry, 0);
    Kit::Geometry::Destroy(geometry);
    const ED::SDoodadExtent extent = ED::GetDoodadExtent(atomic);
    EXPECT_EQ(extent.TilesX, 2);
    EXPECT_EQ(extent.TilesY, 1);
    EXPECT_FLOAT_EQ(extent.MinU, 0.1f);
    EXPECT_FLOAT_EQ(extent.MaxU, 0.9f);
    EXPECT_FLOAT_EQ(extent.MinV, 0.2f);
    EXPECT_FLOAT_EQ(extent.MaxV, 0.7f);
    Kit::Atomic::Destroy(atomic);
}

TEST(ModelSway, ParticleWindAndRenderCallbacks) {
    const struct {
        uint32_t Flags;
        std::optional<float> Wind;
        bool Environment, Takes;
    } winds[] = {{0x08, 0.0f, true, false}, {0x08, std::nullopt, true, true}, {0x08, std::nullopt, false, false},
                 {0x08, 0.5f, false, true},  {0x00, 2.0f, true, false}};
    for (const auto& w : winds) {
        EXPECT_EQ(ED::TakesParticleWind(w.Flags, w.Wind, w.Environment), w.Takes) << w.Flags << " " << w.Environment;
    }
    EXPECT_FLOAT_EQ(ED::ParticleWindPush(4.0f, std::nullopt), 2.0f);
    EXPECT_FLOAT_EQ(ED::ParticleWindPush(4.0f, 0.25f), 0.5f);

    using ED::EAtomicRenderCallback;
    EXPECT_EQ(ED::ChooseAtomicRenderCallback(0x08 | 0x10, 3), EAtomicRenderCallback::Particles);
    EXPECT_EQ(ED::ChooseAtomicRenderCallback(0x10, 2), EAtomicRenderCallback::Morph);
    EXPECT_EQ(ED::ChooseAtomicRenderCallback(0x10, 1), EAtomicRenderCallback::TextureAnimation);
    EXPECT_EQ(ED::ChooseAtomicRenderCallback(0x00, 1), EAtomicRenderCallback::Default);
}

TEST(ModelSway, MorphsAdvanceOnceAFrame) {
    ED::CDisplayAnimationClock clock;
    uint32_t atomic = 0;
    clock.Tick(0.04f, false);
    EXPECT_FLOAT_EQ(clock.MorphStep(atomic), 0.04f);
    EXPECT_EQ(clock.MorphStep(atomic), 0.0f);  // drawn twice in one frame
    clock.Tick(0.02f, true);                   // morph animation switched off
    EXPECT_EQ(clock.MorphStep(atomic), 0.0f);
    clock.Tick(0.02f, false);
    EXPECT_FLOAT_EQ(clock.MorphStep(atomic), 0.02f);
    const ED::SAnimationDriver driver;
    EXPECT_EQ(driver.First[1], 1.0f);
    EXPECT_EQ(driver.Flags[2], 0);
}

}  // namespace
