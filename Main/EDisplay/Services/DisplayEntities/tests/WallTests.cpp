// The wall's fit to the ground between its ends and its colouring.  The
// wall entities over the logic's walls are tested in the map view, where
// the sample data's walls are built.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "EDisplay/Props/WallProps.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/DisplayEntities/Wall.h"
#include "EDisplay/Services/DisplayEntities/tests/NodeModel.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

TEST(WallSlope, FlatGroundGivesNoSlopeAndADownwardDirection) {
    // A model 400 long from -200, fitted to a segment 1400 long.
    const ED::SWallSlopeFit fit =
        ED::FitWallSlope(-200.0f, 200.0f, 700.0f, 0.6f, 1000.0f, 2000.0f, [](float, float) { return 350.0f; });
    EXPECT_FLOAT_EQ(fit.SlopeInfo[0], -200.0f);
    EXPECT_FLOAT_EQ(fit.SlopeInfo[1], 0.0f);
    EXPECT_FLOAT_EQ(fit.SlopeInfo[2], 0.0f);
    EXPECT_FLOAT_EQ(fit.SlopeInfo[3], 1.0f / 400.0f);
    EXPECT_NEAR(fit.Direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(fit.Direction.y, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(fit.Direction.z, -1.0f);
    EXPECT_FLOAT_EQ(fit.XScale, 3.5f);
    EXPECT_FLOAT_EQ(fit.LeftHeight, 350.0f);
}

TEST(WallSlope, ASlopeAlongTheWallShearsItAndTiltsTheDirection) {
    // Ground rising 1 in 10 eastwards; the wall runs north (turned by 90
    // degrees), then east; centre at x = 1000.
    const auto ground = [](float x, float) { return x / 10.0f; };
    const ED::SWallSlopeFit north = ED::FitWallSlope(-200.0f, 200.0f, 500.0f, float(M_PI / 2), 1000.0f, 0.0f, ground);
    EXPECT_NEAR(north.SlopeInfo[1], 0.0f, 1e-3f);
    EXPECT_NEAR(north.SlopeInfo[2], 0.0f, 1e-3f);

    const ED::SWallSlopeFit east = ED::FitWallSlope(-200.0f, 200.0f, 500.0f, 0.0f, 1000.0f, 0.0f, ground);
    EXPECT_FLOAT_EQ(east.LeftHeight, 50.0f);    // at x = 500
    EXPECT_FLOAT_EQ(east.RightHeight, 150.0f);  // at x = 1500
    EXPECT_FLOAT_EQ(east.SlopeInfo[1], -50.0f);
    EXPECT_FLOAT_EQ(east.SlopeInfo[2], 100.0f);
    // (w dx, w dy, -(dx^2 + dy^2)) normalised with w = 50, dx = 500.
    const float length = std::sqrt(25000.0f * 25000.0f + 250000.0f * 250000.0f);
    EXPECT_NEAR(east.Direction.x, 25000.0f / length, 1e-5f);
    EXPECT_NEAR(east.Direction.y, 0.0f, 1e-6f);
    EXPECT_NEAR(east.Direction.z, -250000.0f / length, 1e-5f);
    EXPECT_FLOAT_EQ(east.XScale, 2.5f);
}

TEST(WallSlope, AModelWithoutLengthOrASegmentWithoutLengthKeepsScaleOne) {
    const auto ground = [](float x, float) { return x; };
    // No half length: the model's own half length reaches the ends.
    const ED::SWallSlopeFit unstretched = ED::FitWallSlope(-200.0f, 200.0f, 0.0f, 0.0f, 0.0f, 0.0f, ground);
    EXPECT_FLOAT_EQ(unstretched.XScale, 1.0f);
    EXPECT_FLOAT_EQ(unstretched.SlopeInfo[2], 400.0f);
    // A model of no length: no inverse length and no division by zero.
    const ED::SWallSlopeFit flat = ED::FitWallSlope(5.0f, 5.0f, 300.0f, 0.0f, 0.0f, 0.0f, ground);
    EXPECT_FLOAT_EQ(flat.XScale, 1.0f);
    EXPECT_EQ(flat.SlopeInfo[3], 0.0f);
    EXPECT_TRUE(std::isfinite(flat.Direction.z));
}

TEST(WallColor, KnockDownHighlightAndDamageTint) {
    const struct {
        bool Knocked, Highlighted;
        float Health, Progress, MinHealth;
        float R, G, B;
    } cases[] = {
        {false, false, 1.0f, 1.0f, 0.8f, 1.0f, 1.0f, 1.0f},
        {true, false, 1.0f, 1.0f, 0.8f, 0.66f, 0.51f, 0.3f},
        {true, true, 1.0f, 1.0f, 0.8f, 1.32f, 0.255f, 0.15f},
        // Damage darkens by the health, clamped to the wall's 0.8 or the
        // turret's 0.4; not while it is still built.
        {false, false, 0.9f, 1.0f, 0.8f, 0.9f, 0.9f, 0.9f},
        {false, false, 0.1f, 1.0f, 0.8f, 0.8f, 0.8f, 0.8f},
        {false, false, 0.1f, 1.0f, 0.4f, 0.4f, 0.4f, 0.4f},
        {false, false, 0.5f, 0.99f, 0.4f, 1.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        const Platform::Gfx::Vec4 colour = ED::WallColor(c.Knocked, c.Highlighted, c.Health, c.Progress, c.MinHealth);
        EXPECT_FLOAT_EQ(colour.x, c.R) << c.Health << " " << c.Knocked;
        EXPECT_FLOAT_EQ(colour.y, c.G) << c.Health << " " << c.Knocked;
        EXPECT_FLOAT_EQ(colour.z, c.B) << c.Health << " " << c.Knocked;
        EXPECT_FLOAT_EQ(colour.w, 1.0f);
    }
}

TEST(WallDoors, ShowOnlyAboveTheThreshold) {
    ED::CWallProps props;  // 1000 by default
    EXPECT_FALSE(ED::WallShowsDoors(props, 500.0f));
    EXPECT_TRUE(ED::WallShowsDoors(props, 500.25f));
    props.ShowDoorsForLengthGreaterThan = 0;
    EXPECT_FALSE(ED::WallShowsDoors(props, 0.0f));
    EXPECT_TRUE(ED::WallShowsDoors(props, 1.0f));
}

// A wall piece's building part as the display reads it (no length part:
// the half length is 1, the doors stay hidden).
class CWallPartStandIn final : public EGL::IBuildingDisplay {
public:
    float GetConstructionProgress() const override { return Progress; }
    uint32_t GetWorkerCount() const override { return 0; }
    int32_t GetMaxWorkers() const override { return 0; }
    bool IsDestroyed() const override { return false; }
    float GetFireRatio() const override { return 0.0f; }
    int32_t GetCrushEffectID() const override { return 0; }
    float GetNeedState() const override { return 1.0f; }
    float GetNeedAttentionThreshold() const override { return 0.6f; }
    float GetNeedCriticalThreshold() const override { return 0.3f; }
    bool IsWaitingForKnockDown() const override { return false; }
    bool WasEverFullyConstructed() const override { return Progress >= 1.0f; }
    float GetHealthRatio() const override { return 1.0f; }
    float GetOrientation() const override { return 0.0f; }
    bool HasSettlerInside() const override { return false; }

    float Progress = 1.0f;
};

class CWallLogicStandIn final : public EGL::IEntityDisplay {
public:
    EGL::ISlot* GetTypeSlotValue(uint32_t) const override { return nullptr; }
    void GetIDs(uint32_t& id, uint32_t& type, uint32_t& model, float& x, float& y) const override {
        id = 0x1000A, type = 3, model = 0, x = 500.0f, y = 500.0f;
    }
    void GetIdentity(uint32_t& type, uint32_t& id, int32_t& player, uint32_t& model) const override {
        type = 3, id = 0x1000A, player = 1, model = 0;
    }
    void GetPlacement(float& x, float& y, float& height, float& orientation, float& scale, uint8_t& flags) override {
        x = 500.0f, y = 500.0f, height = 0, orientation = 0, scale = 1, flags = 0;
    }
    bool IsDoNotExecute() const override { return false; }
    uint32_t GetAccessCategoryMask() const override { return 0; }
    bool IsVisible() const override { return true; }
    void* QueryDisplayPart(uint32_t part) override { return part == EGL::IBuildingDisplay::kPartId ? &Part : nullptr; }

    CWallPartStandIn Part;
};

constexpr uint32_t kWallShortModel = 5, kWallSiteModel = 6, kWallDoorModel = 7;

class WallEntityTest : public Platform::Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        m_World = Platform::Kit::World::Create(Platform::Kit::BBox{{1e6f, 1e6f, 1e6f}, {-1e6f, -1e6f, -1e6f}});
        m_Models[kWallShortModel] = EDEntityTest::MakeNodeModel("Wall", 300.0f, {210, 211}, {});
        m_Models[kWallSiteModel] = EDEntityTest::MakeNodeModel("Site", 200.0f, {}, {});
        m_Models[kWallDoorModel] = EDEntityTest::MakeNodeModel("Door", 150.0f, {}, {});
        m_Context.World = m_World;
        m_Context.EntitiesProps = &m_All;
        m_Context.GetModel = [this](uint32_t id) { return m_Models.count(id) != 0 ? m_Models[id].get() : nullptr; };
        m_Props.Model = kWallShortModel;
        m_Props.ConstructionSite = kWallSiteModel;
        m_Props.DoorModel = kWallDoorModel;
        m_Props.Class = ED::CWall::kClassId;
        m_All.SetProps(3, &m_Props);
        m_Factory = std::make_unique<ED::CDisplayEntityFactory>(m_Context);
    }
    void TearDown() override {
        m_Factory.reset();
        m_Models.clear();
        Platform::Kit::World::Destroy(m_World);
        KitDataTest::TearDown();
    }
    std::unique_ptr<ED::CWall> Make() {
        std::unique_ptr<ED::IVisibleDisplayEntity> made = m_Factory->CreateDisplayEntity(ED::CWall::kClassId, m_Logic);
        return std::unique_ptr<ED::CWall>(dynamic_cast<ED::CWall*>(made.release()));
    }

    Platform::Kit::World* m_World = nullptr;
    CWallLogicStandIn m_Logic;
    ED::CWallProps m_Props;
    ED::CEntitiesProps m_All;
    std::map<uint32_t, std::unique_ptr<ED::CLoadedModel>> m_Models;
    ED::SEntityDisplayContext m_Context;
    std::unique_ptr<ED::CDisplayEntityFactory> m_Factory;
};

TEST_F(WallEntityTest, TheSiteClipsBelowFortyPercentThenTheWallAndItsDoorsRise) {
    m_Logic.Part.Progress = 0.2f;
    auto wall = Make();
    ASSERT_NE(wall, nullptr);
    wall->Update(1, 0.1f);
    Platform::Kit::Clump* site = wall->GetConstructionSiteClump();
    ASSERT_NE(site, nullptr);
    ASSERT_NE(wall->GetLeftDoorClump(), nullptr);
    EXPECT_FALSE(wall->AreDoorsShown());  // two units long
    EXPECT_EQ(wall->GetLeftDoorClump()->GetWorld(), nullptr);
    EXPECT_FLOAT_EQ(wall->GetClipHeight(site), 100.0f);  // half the site's 200
    EXPECT_EQ(wall->GetClipHeight(wall->GetMainClump()), 0.0f);
    EXPECT_EQ(wall->GetClipHeight(wall->GetLeftDoorClump()), 0.0f);

    m_Logic.Part.Progress = 0.7f;
    wall->Update(2, 0.3f);
    ASSERT_EQ(wall->GetConstructionSiteClump(), site);
    // Half of the way from 40 %: half the wall's 300, the doors with it.
    EXPECT_NEAR(wall->GetClipHeight(wall->GetMainClump()), 150.0f, 0.01f);
    EXPECT_NEAR(wall->GetClipHeight(wall->GetRightDoorClump()), 150.0f, 0.01f);
    EXPECT_EQ(wall->GetClipHeight(site), -1.0f);
    EXPECT_EQ(wall->GetClipHeight(nullptr), -1.0f);

    m_Logic.Part.Progress = 1.0f;
    wall->Update(3, 0.4f);
    EXPECT_EQ(wall->GetClipHeight(wall->GetMainClump()), -1.0f);
}

}  // namespace
