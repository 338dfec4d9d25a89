// Settlers' and LOD entities' model by camera distance, season entities,
// water resource doodads and waterfall layers, each made through the
// display entity factory over a fake logic entity.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Props/SeasonEntityProps.h"
#include "EDisplay/Props/WaterfallAnimationBehaviorProps.h"
#include "EDisplay/Services/DisplayEntities/CameraDistance.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/DisplayEntities/DisplaySettler.h"
#include "EDisplay/Services/DisplayEntities/DisplayWaterfall.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/DisplayEntities/EntityDisplaySetup.h"
#include "EDisplay/Services/DisplayEntities/Knight.h"
#include "EDisplay/Services/DisplayEntities/SwitchEntities.h"
#include "EDisplay/Services/DisplayEntities/WaterfallAnimationBehavior.h"
#include "EDisplay/Services/DisplayEntities/WaterResourceDoodad.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace Kit = Platform::Kit;

// The one logic entity behind every display entity of these tests. It always reports type 3, which
// is the type Make registers the properties under, so the two numbers must change together. Tests
// steer it through the public fields.
class CSpecialLogic final : public EGL::IEntityDisplay {
public:
    EGL::ISlot* GetTypeSlotValue(uint32_t) const override { return nullptr; }
    void GetIDs(uint32_t& id, uint32_t& type, uint32_t& model, float& x, float& y) const override {
        id = 0x10007, type = 3, model = Model, x = X, y = Y;
    }
    void GetIdentity(uint32_t& type, uint32_t& id, int32_t& player, uint32_t& model) const override {
        type = 3, id = 0x10007, player = 1, model = Model;
    }
    void GetPlacement(float& x, float& y, float& height, float& orientation, float& scale, uint8_t& flags) override {
        x = X, y = Y, height = 0, orientation = 0, scale = 1, flags = 0;
    }
    bool IsDoNotExecute() const override { return false; }
    uint32_t GetAccessCategoryMask() const override { return 0; }
    bool IsVisible() const override { return true; }
    void* QueryDisplayPart(uint32_t part) override {
        // Null tells the display entity that the logic has no such part. The water doodad test
        // uses this to take the resource away from a living entity.
        return IsResource ? Resource.QueryDisplayPart(part) : nullptr;
    }

    // Zero leaves the choice to the type's properties; another id, such as 7 in the settler test,
    // is shown in place of the type's model.
    uint32_t Model = 0;
    float X = 1000.0f, Y = 2000.0f;
    bool IsResource = false;
    // Its amount and capacity are what the display part reports.
    EGL::CResourceDoodad Resource;
};

// Counts the updates a behaviour is given.
int g_SpecialBehaviourUpdates = 0;
// Made by the class factory from properties that carry its class id, so a test never holds the
// object itself. That is why it counts in a global, which SetUp sets back to zero.
class CCountingBehavior : public ED::IBehavior {
public:
    static constexpr uint32_t kClassId = 0x7E57E0A1u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(ED::CEntity*, const ED::CBehaviorProps*) override {}
    void UpdateWithinTurn(uint32_t, float) override { ++g_SpecialBehaviourUpdates; }
};
// Runs during static initialisation, so the id is known to the class factory before the first test
// asks for the behaviour.
const Tw::TClassRegistration<CCountingBehavior> s_Counting(CCountingBehavior::kClassId, "TestCountingBehavior");

// One atomic per entry of `effects`: a geometry with a material per effect.
Kit::Clump* MakeMaterialClump(const std::vector<std::vector<Kit::MatFXType>>& effects) {
    Kit::Clump* clump = Kit::Clump::Create();
    clump->SetFrame(Kit::Frame::Create());
    for (const auto& materials : effects) {
        Kit::Geometry* g = Kit::Geometry::Create(3, 0, 0, 0);
        for (Kit::MatFXType type : materials) {
            Kit::Material* material = Kit::Material::Create();
            material->SetEffectType(type);
            g->AddMaterial(material);
            // Gives up only this function's hold on the material; the geometry keeps its own, and
            // the tests later read the material back from it. The geometry is handed to its atomic
            // in the same way below.
            Kit::Material::Destroy(material);
        }
        Kit::Atomic* atomic = Kit::Atomic::Create();
        atomic->SetGeometry(g, 0)->SetFrame(clump->GetFrame());
        clump->AddAtomic(atomic);
        Kit::Geometry::Destroy(g);
    }
    return clump;
}

// SetUp provides three models named after their ids, so a test tells by name which one is shown.
// The callbacks read m_Camera and m_Month at each call, so a test moves the camera or the month
// and then calls Update to see the effect.
class SpecialEntities : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        g_SpecialBehaviourUpdates = 0;
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        m_World = Kit::World::Create(Kit::BBox{{1e6f, 1e6f, 1e6f}, {-1e6f, -1e6f, -1e6f}});
        for (uint32_t id : {5u, 6u, 7u}) {
            auto model = std::make_unique<ED::CLoadedModel>();
            model->Clump = MakeMaterialClump({{Kit::MatFXType::None}});
            model->Name = "M" + std::to_string(id);
            m_Models[id] = std::move(model);
        }
        m_Context.World = m_World;
        m_Context.EntitiesProps = &m_All;
        // An unknown id gives null and adds no entry to the map. The settler test relies on this
        // with model 40.
        m_Context.GetModel = [this](uint32_t id) { return m_Models.count(id) != 0 ? m_Models[id].get() : nullptr; };
        m_Context.TerrainHeight = [](float, float) { return 100.0f; };
        m_Context.CameraPosition = [this](float& x, float& y, float& z) {
            x = m_Camera[0], y = m_Camera[1], z = m_Camera[2];
            return true;
        };
        m_Context.CurrentMonth = [this] { return m_Month; };
    }
    void TearDown() override {
        // The models are released before the world and the kit they were made with are taken down.
        m_Models.clear();
        Kit::World::Destroy(m_World);
        KitDataTest::TearDown();
    }
    // Each call builds a new factory, so callbacks set on m_Context since the last call take
    // effect. The properties are registered by address and replace those of the call before, so
    // they must outlive the entity made from them.
    std::unique_ptr<ED::CEntity> Make(ED::CEntityProps& props, uint32_t displayClass) {
        props.Class = displayClass;
        m_All.SetProps(3, &props);
        m_Factory = std::make_unique<ED::CDisplayEntityFactory>(m_Context);
        std::unique_ptr<ED::IVisibleDisplayEntity> made = m_Factory->CreateDisplayEntity(displayClass, m_Logic);
        return std::unique_ptr<ED::CEntity>(dynamic_cast<ED::CEntity*>(made.release()));
    }
    // The camera `distance` units east of the entity, at its ground height.
    void CameraAt(float distance) {
        m_Camera[0] = m_Logic.X + distance;
        m_Camera[1] = m_Logic.Y;
        // This equals the height that TerrainHeight returns, so the distance lies along x alone. A
        // camera at height 0 would add 100 squared, and the settler at exactly 3000 units would
        // already count as beyond its limit.
        m_Camera[2] = 100.0f;
    }

    Kit::World* m_World = nullptr;
    CSpecialLogic m_Logic;
    ED::CEntitiesProps m_All;
    std::map<uint32_t, std::unique_ptr<ED::CLoadedModel>> m_Models;
    ED::SEntityDisplayContext m_Context;
    std::unique_ptr<ED::CDisplayEntityFactory> m_Factory;
    float m_Camera[3] = {0, 0, 0};
    uint32_t m_Month = 1;
};

// The coordinates lose their fractions before they are subtracted, so 3000.9 counts as 3000. The
// square of 65536 would wrap to 0 in 32 bits and make a far entity look near, and the widest case
// is 102500 squared.
TEST(CameraDistance, CountsWholeUnitsInSixtyFourBits) {
    const struct {
        float cameraX, x;
        uint64_t squared;
    } cases[] = {
        {0.0f, 3000.9f, 9000000ull},          // truncated to whole units
        {-0.5f, 3000.0f, 9000000ull},         // -0.5 truncates to 0
        {0.0f, 65536.0f, 4294967296ull},      // one more than 32 bits hold
        {-51250.0f, 51250.0f, 10506250000ull},  // across the widest map
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ED::CameraDistanceSquared(c.cameraX, 0.0f, 0.0f, c.x, 0.0f, 0.0f), c.squared) << c.x;
    }
    // The height counts as well: 400 squared is 160000, and 3 squared adds 9.
    EXPECT_EQ(ED::CameraDistanceSquared(0.0f, 0.0f, 500.0f, 0.0f, 3.0f, 100.0f), 160009ull);
}

TEST_F(SpecialEntities, ASettlerShowsItsLodModelBeyondItsLodDistance) {
    ED::CEntityProps props;
    props.Model = 5;
    props.LodModel = 6;
    props.LodDistance = 3000.0f;
    // The limit itself still belongs to the near model: 3000 shows M5 and 3001 shows M6. The last
    // case returns to 100 and tests the switch back on the same settler.
    const struct {
        float distance;
        const char* model;
    } cases[] = {{3000.0f, "M5"}, {3001.0f, "M6"}, {65536.0f, "M6"}, {100.0f, "M5"}};
    CameraAt(0.0f);
    m_Context.ForceLod = ED::IsForceLodOn;  // off until toggled below
    auto settler = Make(props, ED::CDisplaySettler::kClassId);
    ASSERT_NE(settler, nullptr);
    for (const auto& c : cases) {
        CameraAt(c.distance);
        settler->Update(1, 0.1f);
        EXPECT_STREQ(settler->GetModelName(), c.model) << c.distance;
    }
    // The display's forced-LOD switch shows the LOD model near the camera
    // too, until it is switched off again.
    ASSERT_FALSE(ED::IsForceLodOn());
    // The call returns the new state. The camera is still 100 units away from the last case, so
    // only the switch can bring up M6 here.
    EXPECT_TRUE(ED::ToggleForceLod());
    settler->Update(1, 0.1f);
    EXPECT_STREQ(settler->GetModelName(), "M6");
    // The switch is global and outlives this test, so it has to be off again for those that
    // follow.
    EXPECT_FALSE(ED::ToggleForceLod());
    settler->Update(1, 0.1f);
    EXPECT_STREQ(settler->GetModelName(), "M5");
    // A settler answers where its model is drawn, not where the logic has
    // moved on to since.
    m_Logic.X += 50.0f;
    float x = 0, y = 0, height = 0;
    // No update has run since the logic moved, so the answer is still the place of the last one, x
    // = 1000 and not 1050.
    settler->GetPosition(x, y, height);
    EXPECT_FLOAT_EQ(x, m_Logic.X - 50.0f);
    EXPECT_FLOAT_EQ(y, m_Logic.Y);
    m_Logic.X -= 50.0f;
    // An entity shown with another model than its type's never switches,
    // nor does one without a LOD model record.
    m_Logic.Model = 7;
    auto other = Make(props, ED::CDisplaySettler::kClassId);
    // Well beyond the 3000 units, so a settler that did switch would show M6.
    CameraAt(5000.0f);
    other->Update(1, 0.1f);
    EXPECT_STREQ(other->GetModelName(), "M7");
    m_Logic.Model = 0;
    props.LodModel = 40;
    // Model 40 is not in the map. With the camera still at 5000 the settler wants its LOD model,
    // and it must keep M5 instead of ending up without a model.
    auto missing = Make(props, ED::CDisplaySettler::kClassId);
    missing->Update(1, 0.1f);
    EXPECT_STREQ(missing->GetModelName(), "M5");
}

TEST_F(SpecialEntities, AKnightsSecondModelPlaysTheMiddleAnimation) {
    ED::CEntityProps props;
    props.Model = 5;
    props.Model2 = 6;
    props.Anims = {11, 12, 13, 14, 15};
    auto made = Make(props, ED::CKnight::kClassId);
    auto* knight = dynamic_cast<ED::CKnight*>(made.get());
    ASSERT_NE(knight, nullptr);
    // The index is half the number of animations, rounded down: five give index 2 and animation
    // 13, six give index 3 and animation 14.
    EXPECT_EQ(knight->GetSecondAnimationIndex(), 2u);
    EXPECT_EQ(knight->GetSecondAnimation(), 13u);
    EXPECT_STREQ(knight->GetSecondModelName(), "M6");
    EXPECT_EQ(knight->GetSecondClump()->GetWorld(), m_World);
    props.Anims = {11, 12, 13, 14, 15, 16};
    auto six = Make(props, ED::CKnight::kClassId);
    EXPECT_EQ(dynamic_cast<ED::CKnight*>(six.get())->GetSecondAnimation(), 14u);
    made.reset();
    six.reset();
    // Each knight has two clumps in the world, and both must leave it when the knight is
    // destroyed. The loaded models never entered the world, so none may remain.
    EXPECT_TRUE(m_World->Clumps().empty());
}

TEST_F(SpecialEntities, ALodEntitySwitchesFromTenThousandUnitsOn) {
    ED::CEntityProps props;
    props.Model = 5;
    props.Model2 = 6;
    // Declared before the entity, which is therefore destroyed first; the properties hold only
    // this object's address.
    ED::CBehaviorProps counting;
    counting.Class = CCountingBehavior::kClassId;
    counting.BehaviorIndex = 0;
    props.Behaviors.push_back(&counting);
    CameraAt(0.0f);
    auto entity = Make(props, ED::CLodEntity::kClassId);
    ASSERT_NE(entity, nullptr);
    // Here the limit belongs to the far model, unlike a settler's: 9999 shows M5 and 10000 already
    // shows M6. The steps cross it in both directions.
    const struct {
        float distance;
        const char* model;
    } cases[] = {{9999.0f, "M5"}, {10000.0f, "M6"}, {65536.0f, "M6"}, {9000.0f, "M5"}, {80000.0f, "M6"}};
    for (const auto& c : cases) {
        CameraAt(c.distance);
        entity->Update(2, 0.2f);
        EXPECT_STREQ(entity->GetModelName(), c.model) << c.distance;
        // Checked after every step, because a switch that swapped the clump without adding the new
        // one to the world would leave the entity invisible.
        EXPECT_EQ(entity->GetMainClump()->GetWorld(), m_World);
    }
    EXPECT_EQ(g_SpecialBehaviourUpdates, 0) << "switch entities do not update their behaviours";
}

// Both ends belong to the season. When the first month is later than the last, the season runs
// over the year's end: 11 to 2 means 11, 12, 1 and 2. Equal months mean the whole year and not a
// single month.
TEST(SeasonMonths, RangesRunOverTheYearsEnd) {
    const struct {
        uint32_t first, last;
        std::vector<uint32_t> in;
    } cases[] = {
        {11, 2, {1, 2, 11, 12}},
        {5, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {3, 6, {3, 4, 5, 6}},
        {1, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const auto& c : cases) {
        // The months are collected in rising order, so the expected list of a season over the
        // year's end starts with January.
        std::vector<uint32_t> in;
        for (uint32_t month = 1; month <= 12; ++month)
            if (ED::IsMonthInSeason(month, c.first, c.last)) in.push_back(month);
        EXPECT_EQ(in, c.in) << c.first << ".." << c.last;
    }
}

TEST_F(SpecialEntities, ASeasonEntityFadesInAndOutOverItsFadeTime) {
    ED::CSeasonEntityProps props;
    props.Model = 5;
    props.FromMonth = 11;
    props.ToMonth = 2;
    props.FadeTimeSec = 4;
    // The entity is made out of season, so it starts unfaded and outside the world, and the change
    // to month 11 has to bring it in.
    m_Month = 6;
    auto made = Make(props, ED::CSeasonEntity::kClassId);
    auto* entity = dynamic_cast<ED::CSeasonEntity*>(made.get());
    ASSERT_NE(entity, nullptr);
    EXPECT_FALSE(entity->IsShownInSeason());
    EXPECT_EQ(entity->GetMainClump()->GetWorld(), nullptr) << "out of season: out of the world";
    EXPECT_EQ(entity->GetFadeValue(), 0.0f);
    m_Month = 11;
    // Coming into season puts the clump into the world at once and starts the fade at time 10. Two
    // of its four seconds later the value is 0.5.
    entity->Update(1, 10.0f);
    EXPECT_EQ(entity->GetMainClump()->GetWorld(), m_World);
    entity->Update(2, 12.0f);
    EXPECT_NEAR(entity->GetFadeValue(), 0.5f, 1e-5f);
    // The fade's end at 14 is passed by this update, and the next one finds the entity fully
    // shown.
    entity->Update(3, 14.5f);
    entity->Update(4, 15.0f);
    EXPECT_GE(entity->GetFadeValue(), 1.0f);
    m_Month = 3;
    entity->Update(5, 20.0f);  // leaving starts the fade
    // Three of the four seconds are gone, so a quarter remains. Until the fade has ended the
    // entity still counts as shown and stays in the world.
    entity->Update(6, 23.0f);
    EXPECT_NEAR(entity->GetFadeValue(), 0.25f, 1e-5f);
    EXPECT_TRUE(entity->IsShownInSeason());
    // The fade is over at 24. Two updates follow before the checks, so the removal may take one
    // update more than the fade.
    entity->Update(7, 24.5f);
    entity->Update(8, 25.0f);
    EXPECT_FALSE(entity->IsShownInSeason());
    EXPECT_EQ(entity->GetMainClump()->GetWorld(), nullptr);
    made.reset();  // the clump outside the world goes with it
    EXPECT_TRUE(m_World->Clumps().empty());
    EXPECT_THROW(ED::CSeasonEntity().Serialize(nullptr, 1), Tw::CException);
}

TEST_F(SpecialEntities, AMonsoonEntityFollowsTheMonsoonOrInScreenshotsTheMonsoonWater) {
    ED::CSeasonEntityProps props;
    props.Model = 5;
    props.MonsoonDependent = true;
    // The callbacks capture these locals by reference, so each assignment below counts from the
    // next update on.
    bool monsoon = false, screenshot = false;
    float water = 0.0f;
    m_Context.IsMonsoon = [&] { return monsoon; };
    m_Context.ScreenshotMode = [&] { return screenshot; };
    // The name is compared as a string, since comparing the two pointers would not compare their
    // text. Any other value asked for reads 0.
    m_Context.EnvironmentValue = [&](const char* name) { return std::string(name) == "MonsunWater" ? water : 0.0f; };
    m_Month = 7;  // any month: the months do not count
    auto made = Make(props, ED::CSeasonEntity::kClassId);
    auto* entity = dynamic_cast<ED::CSeasonEntity*>(made.get());
    ASSERT_NE(entity, nullptr);
    EXPECT_FALSE(entity->IsShownInSeason());
    monsoon = true;
    entity->Update(1, 1.0f);
    EXPECT_EQ(entity->GetMainClump()->GetWorld(), m_World);
    // A screenshot shows what the environment's monsoon water says.
    screenshot = true;
    // The monsoon is still on, so only the water of 0 can send the entity away. The first update
    // starts the fade and the second, 28 seconds later, finds it finished.
    entity->Update(2, 2.0f);
    entity->Update(3, 30.0f);
    EXPECT_FALSE(entity->IsShownInSeason());
    water = 0.6f;
    // A water value of 0.6 is enough to show the entity again, and again the second update comes
    // long after the fade has started.
    entity->Update(4, 31.0f);
    entity->Update(5, 60.0f);
    EXPECT_TRUE(entity->IsShownInSeason());
    EXPECT_EQ(entity->GetMainClump()->GetWorld(), m_World);
}

// The level is the missing share in fifths, rounded down: 40 of 100 lacks 60, which gives 3, and
// 99 of 100 still gives 0. Only an empty resource reaches 5, since 1 of 100 gives 4. A capacity of
// 0 counts as empty whatever the amount.
TEST(ResourceClamp, LevelsStepFromFullToEmpty) {
    const struct {
        uint32_t amount, maximum;
        int32_t level;
    } cases[] = {{100, 100, 0}, {40, 100, 3}, {0, 100, 5}, {99, 100, 0}, {1, 100, 4}, {7, 0, 5}, {0, 0, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(ED::ResourceClampTarget(c.amount, c.maximum), c.level) << c.amount << "/" << c.maximum;
    }
}

TEST_F(SpecialEntities, AWaterDoodadMovesItsClampOverFiveSecondsAndFreezesAtOnce) {
    ED::CEntityProps props;
    props.Model = 5;
    m_Logic.IsResource = true;
    // An amount of 40 out of 100 makes 3 the level that the clamp moves to.
    m_Logic.Resource.Capacity = 100;
    m_Logic.Resource.Amount = 40;
    bool frozen = false;
    m_Context.WaterFrozen = [&frozen] { return frozen; };
    auto made = Make(props, ED::CWaterResourceDoodad::kClassId);
    auto* doodad = dynamic_cast<ED::CWaterResourceDoodad*>(made.get());
    ASSERT_NE(doodad, nullptr);
    // The first update only starts the move, so the level is still 0. Half of the five seconds
    // later it is 1.5, and at 15 it reaches 3.
    doodad->Update(1, 10.0f);
    EXPECT_FLOAT_EQ(doodad->GetClampLevel(), 0.0f);
    doodad->Update(2, 12.5f);
    EXPECT_NEAR(doodad->GetClampLevel(), 1.5f, 1e-5f);
    doodad->Update(3, 15.0f);
    EXPECT_FLOAT_EQ(doodad->GetClampLevel(), 3.0f);
    frozen = true;
    // Only a tenth of a second has passed, so 1000 cannot be the result of a blend: freezing sets
    // the level directly.
    doodad->Update(4, 15.1f);
    EXPECT_FLOAT_EQ(doodad->GetClampLevel(), 1000.0f);
    // Without a resource part the level stays.
    frozen = false;
    m_Logic.IsResource = false;
    // The water is no longer frozen, but with no resource part there is no amount to work out a
    // new level from.
    doodad->Update(5, 16.0f);
    EXPECT_FLOAT_EQ(doodad->GetClampLevel(), 1000.0f);
}

TEST_F(SpecialEntities, AWaterfallScrollsTheFirstThreeUvTransformMaterials) {
    using T = Kit::MatFXType;
    m_Models[8] = std::make_unique<ED::CLoadedModel>();
    // The search goes through the atomics in order and through each one's materials in order. It
    // skips None and DualTexture and accepts both kinds of UV transform. The last material would
    // be a fourth match and is left out.
    m_Models[8]->Clump = MakeMaterialClump({{T::None, T::UVTransform}, {T::DualTexture, T::UVTransformDual},
                                            {T::UVTransform, T::UVTransform}});
    m_Models[8]->Name = "Fall";
    ED::CEntityProps props;
    props.Model = 8;
    auto made = Make(props, ED::CDisplayWaterfall::kClassId);
    auto* fall = dynamic_cast<ED::CDisplayWaterfall*>(made.get());
    ASSERT_NE(fall, nullptr);
    const std::vector<Kit::Atomic*>& atomics = fall->GetMainClump()->Atomics();
    ASSERT_EQ(atomics.size(), 3u);
    EXPECT_EQ(fall->GetLayer(0), atomics[0]->GetGeometry()->GetMaterial(1));
    EXPECT_EQ(fall->GetLayer(1), atomics[1]->GetGeometry()->GetMaterial(1));
    EXPECT_EQ(fall->GetLayer(2), atomics[2]->GetGeometry()->GetMaterial(0));
    ASSERT_NE(fall->GetLayer(1), nullptr);
    // The offset runs against the phase: a phase of 0.25 puts the y position at 1 - 0.25 = 0.75.
    // The scale stays as it was.
    fall->ScrollLayer(1, 0.25f);
    const Kit::Matrix* base = nullptr;
    const Kit::Matrix* dual = nullptr;
    fall->GetLayer(1)->GetUVTransformMatrices(&base, &dual);
    ASSERT_NE(base, nullptr);
    EXPECT_FLOAT_EQ(base->pos.y, 0.75f);
    EXPECT_FLOAT_EQ(base->right.x, 1.0f);
    fall->ScrollLayer(3, 0.5f);  // no such layer: nothing

    // The animation behaviour scrolls each layer once round in its period.
    ED::CWaterfallAnimationBehaviorProps animation;
    animation.Class = ED::CDisplayBehaviorWaterfallAnimation::kClassId;
    // The speeds are periods in seconds, so a larger number scrolls more slowly: 2 means one round
    // in two seconds.
    animation.Layer01Speed = 2;
    animation.Layer02Speed = 4;
    animation.Layer03Speed = 0;  // never round: the layer stays
    props.Behaviors = {&animation};
    auto animated = Make(props, ED::CDisplayWaterfall::kClassId);
    // The list holds the address of a local declared after the properties, so it is emptied before
    // that local goes.
    props.Behaviors.clear();
    ASSERT_EQ(animated->GetBehaviours().size(), 1u);
    const auto* behaviour = dynamic_cast<const ED::CDisplayBehaviorWaterfallAnimation*>(animated->GetBehaviours()[0]);
    ASSERT_NE(behaviour, nullptr);
    auto* animatedFall = static_cast<ED::CDisplayWaterfall*>(animated.get());
    // The first update only sets the starting time. One second later the phases are 1/2 and 1/4.
    // At 3.5 the first has reached 1.25 and wraps to 0.25, while the second is at 0.625. At 5.0
    // both come to exactly 1 and stay there, since only a phase above 1 wraps.
    const struct {
        float time, first, second;
    } steps[] = {{1.0f, 0.0f, 0.0f}, {2.0f, 0.5f, 0.25f}, {3.5f, 0.25f, 0.625f}, {5.0f, 1.0f, 1.0f}};
    for (const auto& step : steps) {
        animated->Update(1, step.time);
        EXPECT_FLOAT_EQ(behaviour->GetPhase(0), step.first) << step.time;
        EXPECT_FLOAT_EQ(behaviour->GetPhase(1), step.second) << step.time;
        EXPECT_EQ(behaviour->GetPhase(2), 0.0f);
    }
    // Reads the matrix again to check that the behaviour passes its phase on to the material and
    // does not just keep count.
    animatedFall->GetLayer(1)->GetUVTransformMatrices(&base, &dual);
    EXPECT_FLOAT_EQ(base->pos.y, 0.0f);  // phase 1
}

}  // namespace
