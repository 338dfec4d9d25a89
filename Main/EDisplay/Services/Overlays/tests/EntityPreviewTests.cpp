// The entity preview: groups of preview clumps (appending, removing,
// replacing a model), the placement effect on every atomic but those that
// keep their own look, the tint each group's state gives the shared
// g_BaseColor, the transform, and the build-aid decal of building groups.
// The clumps are small kit clumps of three atomics (own effect, an effect
// hidden during the preview, a decal candidate) made by a fake model
// source; the effects are read from memory on the recording device.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "EDisplay/Props/CityBuildingProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Overlays/EntityPreview.h"
#include "EDisplay/Services/Overlays/tests/OverlayTestSupport.h"
#include "EDisplay/Services/Sorting/SceneSorting.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/World.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace Kit = Platform::Kit;

constexpr std::array<uint8_t, 3> kPreviewTestInvalid{200, 40, 20};
// A city house's first floor: its node 210, where the roof sits, 300 up.
constexpr uint32_t kPreviewTestFloor = 21;

class EntityPreviewTest : public OverlayTest::CRecordingEngineTest {
protected:
    void SetUp() override {
        AddEffect("Placement.fx", OverlayTest::TrivialEffect("float4 g_BaseColor;"));
        AddEffect("WallPlacement.fx", OverlayTest::TrivialEffect("float4 g_BaseColor; float4 g_SlopeInfo;"));
        AddEffect("Own.fx", OverlayTest::TrivialEffect("float4 g_BaseColor;"));
        AddEffect("Hidden.fx", OverlayTest::TrivialEffect("bool EffectProperty_HideDuringPreview = true;"));
        CRecordingEngineTest::SetUp();
        ASSERT_GE(TwRw::GetAtomDataOffset(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        m_World = Kit::World::Create({{0, 0, 0}, {10000, 10000, 1000}});
        ED::SEntityPreviewServices services;
        services.MakeClump = [this](uint32_t model) { return MakeModel(model); };
        services.World = [this] { return m_World; };
        services.ScreenshotMode = [this] { return m_Screenshot; };
        services.InvalidColour = [] { return kPreviewTestInvalid; };
        services.MakeBuildAid = [this] {
            ++m_BuildAids;
            return std::unique_ptr<ED::CBuildAidDecal>();
        };
        // Every model spans -200 .. 200 along x; the ground rises 1 in 10
        // eastwards.
        services.ModelSpan = [](Kit::Clump*, float& minX, float& maxX) {
            minX = -200.0f;
            maxX = 200.0f;
            return true;
        };
        services.TerrainHeight = [](float x, float) { return x / 10.0f; };
        m_Previews = std::make_unique<ED::CEntityPreviewManager>(services);
        m_Previews->LoadEffects(Effects());
    }
    void TearDown() override {
        m_Previews.reset();
        if (m_World != nullptr) Kit::World::Destroy(m_World);
        CRecordingEngineTest::TearDown();
    }

    // Three atomics: its own effect (kit flags 0x85: alpha test, render, a
    // low bit), one hidden during previews, one decal candidate.
    Kit::Clump* MakeModel(uint32_t model) {
        if (model == 0) return nullptr;
        Kit::Clump* clump = Kit::Clump::Create();
        clump->SetFrame(Kit::Frame::Create());
        for (const char* effect : {"Own", "Hidden", "Own"}) {
            Kit::Geometry* geometry = Kit::Geometry::Create(3, 1, 0, 0);
            Kit::Atomic* atomic = Kit::Atomic::Create();
            atomic->SetGeometry(geometry, 0)->SetFrame(clump->GetFrame());
            Kit::Geometry::Destroy(geometry);
            atomic->SetFlags(0x85);
            TwRw::GetAtomData(atomic)->Effect = Effects()->GetProxyByName(effect);
            clump->AddAtomic(atomic);
        }
        TwRw::GetAtomData(clump->Atomics()[2])->Flags = ED::kPreviewSkipDecalCandidate;
        if (model == kPreviewTestFloor) {
            Kit::Frame* top = Kit::Frame::Create();
            top->SetHAnimNodeID(ED::kPreviewCityAttachNode);
            top->Translate({0, 0, 300}, Kit::Combine::Replace);
            clump->GetFrame()->AddChild(top);
        }
        m_Made.push_back(model);
        return clump;
    }
    static std::unique_ptr<ED::CEntityProps> Props(uint32_t model, uint32_t displayClass) {
        auto props = std::make_unique<ED::CEntityProps>();
        props->Model = model;
        props->Class = displayClass;
        return props;
    }
    const char* EffectName(Kit::Atomic* atomic) const {
        TwRw::CEffect* effect = Tw::ResolveResourceProxy(TwRw::GetAtomData(atomic)->Effect);
        for (const char* name : {"Placement", "WallPlacement", "Hidden", "Own"}) {
            if (effect == Tw::ResolveResourceProxy(Effects()->GetProxyByName(name))) return name;
        }
        return "";
    }
    // g_BaseColor of the placement effect after the clump's look was set.
    Platform::Gfx::Vec4 LookOf(Kit::Clump* clump) {
        m_Previews->ApplyPreviewLook(clump);
        return EffectVector("Placement", "g_BaseColor");
    }
    static std::vector<float> V(const Platform::Gfx::Vec4& v) { return {v.x, v.y, v.z, v.w}; }

    Kit::World* m_World = nullptr;
    bool m_Screenshot = false;
    int m_BuildAids = 0;
    std::vector<uint32_t> m_Made;
    std::unique_ptr<ED::CEntityPreviewManager> m_Previews;
};

TEST_F(EntityPreviewTest, TheEffectGoesOnEveryAtomicButThoseKeepingTheirLook) {
    EXPECT_TRUE(m_Previews->IsReady());
    m_Previews->AddPreview(*Props(7, 1), false);
    m_Previews->AddPreview(*Props(8, ED::kPreviewClassWall), true);
    ASSERT_EQ(m_Previews->GetClumpCount(), 2u);
    const std::vector<std::vector<std::string>> effects = {
        {"Placement", "Hidden", "Own"}, {"WallPlacement", "Hidden", "Own"}};
    for (uint32_t i = 0; i < 2; ++i) {
        Kit::Clump* clump = m_Previews->GetClump(i);
        std::vector<std::string> names;
        for (Kit::Atomic* atomic : clump->Atomics()) {
            names.emplace_back(EffectName(atomic));
            // Previews draw alpha-blended; the low bits stay.
            EXPECT_EQ(atomic->GetFlags(), ED::kAtomicAlphaBlend | 0x05);
        }
        EXPECT_EQ(names, effects[i]);
        const ED::SClumpDisplayData* data = ED::GetClumpDisplayData(clump);
        ASSERT_NE(data, nullptr);
        EXPECT_NE(data->Flags & ED::kClumpFlagPreview, 0);
        EXPECT_EQ(data->DisplayEntity, nullptr);
        EXPECT_EQ(clump->GetWorld(), m_World);
    }
}

TEST_F(EntityPreviewTest, GroupsAppendTintApartAndGoWithTheirClumps) {
    m_Previews->AddPreview(*Props(7, 1), false);
    m_Previews->AddPreview(*Props(8, 1), true);
    EXPECT_EQ(m_Previews->GetGroupCount(), 2u);
    Kit::Clump* first = m_Previews->GetClump(0);
    Kit::Clump* second = m_Previews->GetClump(1);
    EXPECT_EQ(m_Previews->FindGroup(second), 1);

    // Only the second group turns red (see-through: alpha 0).
    m_Previews->SetGroupState(ED::kPreviewInvalid, 1);
    EXPECT_EQ(V(LookOf(first)), (std::vector<float>{1, 1, 1, 0}));
    EXPECT_EQ(V(LookOf(second)), (std::vector<float>{200 / 255.0f, 40 / 255.0f, 20 / 255.0f, 0}));
    m_Previews->SetAllGroupStates(ED::kPreviewInvalid);
    EXPECT_FLOAT_EQ(LookOf(first).x, 200 / 255.0f);

    // Without keepExisting the groups are replaced; the single preview
    // survives RemoveGroupsFrom(0), not ClearPreviews.
    m_Previews->AddPreview(*Props(9, 1), false);
    EXPECT_EQ(m_Previews->GetGroupCount(), 1u);
    EXPECT_EQ(m_World->Clumps().size(), 1u);
    m_Previews->SetSinglePreview(10, 2.0f, {0, 0, 0});
    m_Previews->RemoveGroupsFrom(0);
    EXPECT_EQ(m_Previews->GetGroupCount(), 0u);
    EXPECT_EQ(m_Previews->GetClumpCount(), 0u);
    ASSERT_NE(m_Previews->GetSinglePreview(), nullptr);
    EXPECT_EQ(m_World->Clumps().size(), 1u);
    m_Previews->ClearPreviews();
    EXPECT_EQ(m_Previews->GetSinglePreview(), nullptr);
    EXPECT_TRUE(m_World->Clumps().empty());
}

TEST_F(EntityPreviewTest, TheDisplayClassDecidesEmbeddingAndTheBuildAid) {
    struct {
        uint32_t Class;
        bool Embedded;
        bool BuildAid;
    } const cases[] = {
        {1, false, false},
        {ED::kPreviewClassEmbeddedEntity, true, false},
        {ED::kPreviewClassDisplayBuilding, false, true},
        {ED::kPreviewClassCityBuilding, false, true},
        {ED::kPreviewClassOuterRimBuilding, false, true},
        {ED::kPreviewClassReplaceUpgradeBuilding, false, true},
        {ED::kPreviewClassWall, false, false},
    };
    for (const auto& c : cases) {
        m_BuildAids = 0;
        m_Previews->AddPreview(*Props(7, c.Class), false);
        ASSERT_NE(m_Previews->GetGroup(0), nullptr);
        EXPECT_EQ(m_Previews->GetGroup(0)->Embedded, c.Embedded) << std::hex << c.Class;
        EXPECT_EQ(m_BuildAids, c.BuildAid ? 1 : 0) << std::hex << c.Class;
    }
    // An embedded group shows solid: white when valid, red when not.
    m_Previews->AddPreview(*Props(7, ED::kPreviewClassEmbeddedEntity), false);
    Kit::Clump* cliff = m_Previews->GetClump(0);
    EXPECT_EQ(V(LookOf(cliff)), (std::vector<float>{1, 1, 1, 1}));
    m_Previews->SetGroupState(ED::kPreviewInvalid, 0);
    EXPECT_EQ(V(LookOf(cliff)), (std::vector<float>{200 / 255.0f, 40 / 255.0f, 20 / 255.0f, 1}));

    // The map editor's model shows in screenshot mode.
    const auto props = Props(7, 1);
    props->HasMapEditorModel = true;
    props->Model2 = 11;
    m_Previews->AddPreview(*props, false);
    m_Screenshot = true;
    m_Previews->AddPreview(*props, false);
    EXPECT_EQ(std::vector<uint32_t>(m_Made.end() - 2, m_Made.end()), (std::vector<uint32_t>{7, 11}));
}

TEST_F(EntityPreviewTest, TheGroupFollowsPositionAngleAndScale) {
    m_Previews->AddPreview(*Props(7, 1), false);
    m_Previews->SetGroupTransform({1000, 2000, 30}, 3.14159265f / 2, 0, 2.0f);
    Kit::Frame* frame = m_Previews->GetClump(0)->GetFrame();
    const Kit::Matrix* m = frame->GetLTM();
    EXPECT_NEAR(m->pos.x, 1000, 1e-3);
    EXPECT_NEAR(m->pos.y, 2000, 1e-3);
    EXPECT_NEAR(m->pos.z, 30, 1e-3);
    // A quarter turn: the model's x axis points along y, twice as long.
    EXPECT_NEAR(m->right.x, 0, 1e-4);
    EXPECT_NEAR(m->right.y, 2, 1e-4);
    EXPECT_NEAR(m->at.z, 2, 1e-4);
    // Out-of-range groups change nothing.
    m_Previews->SetGroupTransform({0, 0, 0}, 0, 5, 1.0f);
    m_Previews->SetGroupState(ED::kPreviewInvalid, 5);
    EXPECT_NEAR(frame->GetLTM()->pos.x, 1000, 1e-3);
}

TEST_F(EntityPreviewTest, ReplacingAModelKeepsTheSlotAndTheTint) {
    m_Previews->AddPreview(*Props(7, 1), false);
    Kit::Clump* old = m_Previews->GetClump(0);
    m_Previews->ReplacePreviewModel(7, 0);  // same model: nothing happens
    EXPECT_EQ(m_Previews->GetClump(0), old);
    m_Previews->ReplacePreviewModel(12, 0);
    Kit::Clump* now = m_Previews->GetClump(0);
    ASSERT_NE(now, old);
    EXPECT_EQ(m_Made.back(), 12u);
    EXPECT_STREQ(EffectName(now->Atomics()[0]), "Placement");
    EXPECT_EQ(now->GetWorld(), m_World);
    EXPECT_EQ(m_World->Clumps().size(), 1u);
    EXPECT_NE(ED::GetClumpDisplayData(now)->Flags & ED::kClumpFlagPreview, 0);
    m_Previews->ReplacePreviewModel(13, 4);  // beyond the list
    EXPECT_EQ(m_Made.back(), 12u);
}

// A city house previews its level-0 parts: the floor, the yard on the
// floor's root, the roof on its node 210 (no gable in this type), all moved
// with the floor and taken away with the group.
TEST_F(EntityPreviewTest, ACityHouseShowsItsFloorYardAndRoofTogether) {
    ED::CCityBuildingProps props;
    props.Class = ED::kPreviewClassCityBuilding;
    props.Floor[0] = kPreviewTestFloor;
    props.Floor[1] = 22;  // a higher level's floor is not shown
    props.Yard[0] = 23;
    props.Roof[0] = 24;
    m_BuildAids = 0;
    m_Previews->AddPreview(props, false);
    ASSERT_EQ(m_Previews->GetClumpCount(), 3u);
    EXPECT_EQ(m_Made, (std::vector<uint32_t>{kPreviewTestFloor, 23, 24}));
    EXPECT_EQ(m_BuildAids, 1);
    Kit::Clump* floor = m_Previews->GetClump(0);
    Kit::Clump* yard = m_Previews->GetClump(1);
    Kit::Clump* roof = m_Previews->GetClump(2);
    EXPECT_EQ(yard->GetFrame()->GetParent(), floor->GetFrame());
    ASSERT_NE(roof->GetFrame()->GetParent(), nullptr);
    EXPECT_EQ(roof->GetFrame()->GetParent()->GetHAnimNodeID(), ED::kPreviewCityAttachNode);
    EXPECT_STREQ(EffectName(roof->Atomics()[0]), "Placement");
    m_Previews->SetGroupTransform({1000, 2000, 30}, 0.0f, 0, 1.0f);
    EXPECT_NEAR(roof->GetFrame()->GetLTM()->pos.z, 330.0f, 1e-3);
    EXPECT_NEAR(yard->GetFrame()->GetLTM()->pos.x, 1000.0f, 1e-3);
    // A missing floor shows nothing of the house.
    props.Floor[0] = 0;
    m_Previews->AddPreview(props, true);
    EXPECT_EQ(m_Previews->GetClumpCount(), 3u);
    m_Previews->ClearPreviews();
    EXPECT_TRUE(m_World->Clumps().empty());
}

// A wall segment's preview over sloping ground: stretched to the segment,
// its slope fitted at both ends and handed to the wall effect, the door
// hanging on it left as it is; a level segment of the model's own length.
TEST_F(EntityPreviewTest, AWallSegmentIsStretchedAndBentToTheSlopeOfItsEnds) {
    m_Previews->AddPreview(*Props(8, ED::kPreviewClassWall), false);
    m_Previews->AddPreview(*Props(8, ED::kPreviewClassWall), true);
    Kit::Clump* wall = m_Previews->GetClump(0);
    Kit::Clump* door = MakeModel(9);
    wall->GetFrame()->AddChild(door->GetFrame());
    door->GetFrame()->Translate({50, 0, 0}, Kit::Combine::Replace);

    // Half length 400 running east from 1000: the ends at 600 and 1400.
    m_Previews->SetGroupTransformOnSlope(400.0f, 0.0f, {1000, 500, 100}, 0);
    const ED::CEntityPreviewManager::SGroup* group = m_Previews->GetGroup(0);
    ASSERT_TRUE(group->SlopeInfoPresent);
    EXPECT_EQ(std::vector<float>(group->SlopeInfo.begin(), group->SlopeInfo.end()),
              (std::vector<float>{-200.0f, 60.0f - 100.0f, 140.0f - 60.0f, 1.0f / 400.0f}));
    const Kit::Matrix* m = wall->GetFrame()->GetLTM();
    EXPECT_NEAR(m->right.x, 2.0f, 1e-4);  // 800 over a model of 400
    EXPECT_NEAR(m->up.y, 1.0f, 1e-4);
    EXPECT_NEAR(m->at.z, 1.0f, 1e-4);
    EXPECT_NEAR(m->pos.z, 100.0f, 1e-3);
    EXPECT_NEAR(door->GetFrame()->GetLTM()->pos.x, 1100.0f, 1e-3);  // moved with the wall, not refitted
    m_Previews->ApplyPreviewLook(wall);
    const Platform::Gfx::Vec4 slope = EffectVector("WallPlacement", "g_SlopeInfo");
    EXPECT_EQ(V(slope), (std::vector<float>{-200.0f, -40.0f, 80.0f, 1.0f / 400.0f}));

    // Turned north, the ground is level along the segment; half length 0
    // keeps the model's length.
    m_Previews->SetGroupTransformOnSlope(0.0f, 3.14159265f / 2, {1000, 500, 100}, 1);
    EXPECT_EQ(std::vector<float>(m_Previews->GetGroup(1)->SlopeInfo.begin(), m_Previews->GetGroup(1)->SlopeInfo.end()),
              (std::vector<float>{-200.0f, 0.0f, 0.0f, 1.0f / 400.0f}));
    EXPECT_NEAR(m_Previews->GetClump(1)->GetFrame()->GetLTM()->right.y, 1.0f, 1e-4);
    // The other group and groups beyond the list are left alone.
    EXPECT_TRUE(m_Previews->GetGroup(0)->SlopeInfoPresent);
    m_Previews->SetGroupTransformOnSlope(400.0f, 0.0f, {0, 0, 0}, 5);
    door->GetFrame()->RemoveChild();
    Kit::Clump::Destroy(door);

    // A longer segment's model keeps the wall's effect and bends on.
    m_Previews->ReplacePreviewModel(10, 0);
    EXPECT_STREQ(EffectName(m_Previews->GetClump(0)->Atomics()[0]), "WallPlacement");
}

}  // namespace
