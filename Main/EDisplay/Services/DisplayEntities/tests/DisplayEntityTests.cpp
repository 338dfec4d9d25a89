// The display entity base and the static display entity over a fake logic
// entity: behaviours by turn, their pairing with the props, tint, fog and
// alpha of the model, placement, and the factory the visible-entity manager
// uses.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticEntity.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticWithHierarchy.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace Kit = Platform::Kit;

// Stands in for the game's logic entity. The getters read the public fields at call time, so a
// test can change m_Logic.Placement or m_Logic.Model and the next creation or RefreshPlacement
// sees it.
class CLogicEntity final : public EGL::IEntityDisplay {
public:
    EGL::ISlot* GetTypeSlotValue(uint32_t) const override { return nullptr; }
    void GetIDs(uint32_t& id, uint32_t& type, uint32_t& model, float& x, float& y) const override {
        id = ID, type = Type, model = Model, x = Placement.X, y = Placement.Y;
    }
    void GetIdentity(uint32_t& type, uint32_t& id, int32_t& player, uint32_t& model) const override {
        type = Type, id = ID, player = Player, model = Model;
    }
    void GetPlacement(float& x, float& y, float& height, float& orientation, float& scale, uint8_t& flags) override {
        x = Placement.X, y = Placement.Y, height = Placement.Height, orientation = Placement.Orientation;
        scale = Placement.Scale, flags = Placement.Flags;
    }
    bool IsDoNotExecute() const override { return false; }
    uint32_t GetAccessCategoryMask() const override { return 0; }
    bool IsVisible() const override { return true; }

    uint32_t ID = 0x10005, Type = 3, Model = 0;
    int32_t Player = 2;
    ED::SLogicPlacement Placement;
};

// Behaviours that write what they are asked into one log.
std::vector<std::string> g_Log;

// The low four bits of Id mark the log lines: 0x7E57E001 gives 1 and 0x7E57E002 gives 2. The three
// turn lines carry the turn instead, so they suit tests with a single behaviour.
template <uint32_t Id>
class CLoggingBehavior : public ED::IBehavior {
public:
    ~CLoggingBehavior() override { g_Log.push_back("delete " + std::to_string(Id & 0xF)); }
    uint32_t GetClassIdentifier() const override { return Id; }
    // Writes no log line. With Debug set it asks for model 77, which the fixture provides;
    // otherwise it leaves the caller's value untouched.
    void OnCreated(ED::CEntity*, const ED::CBehaviorProps* props, uint32_t& modelOverride) override {
        if (props->Debug) modelOverride = 77;
    }
    void Init(ED::CEntity*, const ED::CBehaviorProps* props) override {
        // The entry number comes from the props handed in, not from the behaviour's place in the
        // entity's list, so the log shows which entry each behaviour was paired with.
        g_Log.push_back("init " + std::to_string(Id & 0xF) + " entry " + std::to_string(props->BehaviorIndex));
    }
    void UpdateWithinTurn(uint32_t turn, float) override { g_Log.push_back("within " + std::to_string(turn)); }
    void UpdateNextTurn(uint32_t turn, float) override { g_Log.push_back("next " + std::to_string(turn)); }
    void UpdateAfterJump(uint32_t turn, float) override { g_Log.push_back("jump " + std::to_string(turn)); }
    void ReleaseModelResources() override { g_Log.push_back("release " + std::to_string(Id & 0xF)); }
};
constexpr uint32_t kFirst = 0x7E57E001u, kSecond = 0x7E57E002u;
// These objects register the two classes during static initialisation, before a test runs, so
// behaviours can be made from the class id alone.
const Tw::TClassRegistration<CLoggingBehavior<kFirst>> s_First(kFirst, "TestLoggingFirst");
const Tw::TClassRegistration<CLoggingBehavior<kSecond>> s_Second(kSecond, "TestLoggingSecond");

// A bare entity with no model of its own.
class CBareEntity final : public ED::CEntity {
public:
    // Logs the call, so that a test can see where binding falls among the behaviour calls.
    void BindModelData(EGL::IEntityDisplay*) override { g_Log.push_back("bind"); }
};

// A box clump: 200 x 100, 50 high, over one atomic.
Kit::Clump* MakeBoxClump() {
    Kit::Clump* clump = Kit::Clump::Create();
    clump->SetFrame(Kit::Frame::Create());
    // Two vertices and no triangles are enough: they are opposite corners, and their positions
    // alone span the box.
    Kit::Geometry* g = Kit::Geometry::Create(2, 0, 0, 0);
    g->Lock(Kit::GEO_LOCK_ALL);
    g->GetMorphTarget(0)->positions[0] = {-100, -50, 0};
    g->GetMorphTarget(0)->positions[1] = {100, 50, 50};
    g->Unlock();
    // Two atomics share the one geometry and the clump's own frame. Tests rely on the second,
    // Atomics()[1], for the fog colour and the particle emitters.
    for (int i = 0; i < 2; ++i) {
        Kit::Atomic* atomic = Kit::Atomic::Create();
        atomic->SetGeometry(g, 0)->SetFrame(clump->GetFrame());
        // Starting with 0x80 set gives the alpha test something to clear: it expects the 0xC0 bits
        // to be 0x40 below 255 and 0 at 255.
        atomic->SetFlags(static_cast<uint8_t>(Kit::ATOMIC_RENDER | 0x80));  // drawn in two passes
        clump->AddAtomic(atomic);
    }
    // Gives up the creator's hold on the geometry; the atomics go on using it.
    Kit::Geometry::Destroy(g);
    return clump;
}

// Holds one entity type, three models and a context whose callbacks read the fixture's own
// members. A test adjusts m_Logic, m_Props, m_Models or m_Context first and then calls Make,
// because the model, tint and decal are settled during creation.
class DisplayEntity : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        g_Log.clear();
        // Both plugins are registered before MakeBoxClump runs below, because the tests read the
        // data they attach to clumps and atomics.
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        // The upper corner comes first in a BBox, then the lower one; the model boxes below follow
        // the same order.
        m_World = Kit::World::Create(Kit::BBox{{10000, 10000, 10000}, {-10000, -10000, -10000}});
        m_Props.Model = 5;
        m_Props.Model2 = 6;
        m_Props.Class = ED::CDisplayStaticEntity::kClassId;
        // The props are handed over by address, and tests rely on that: behaviours or
        // HasMapEditorModel set later on m_Props take effect at the next Make.
        m_All.SetProps(m_Logic.Type, &m_Props);
        for (uint32_t id : {5u, 6u, 77u}) {
            auto model = std::make_unique<ED::CLoadedModel>();
            model->Clump = MakeBoxClump();
            model->Name = "M" + std::to_string(id);
            // Name and height both depend on the id, so a test can tell which model is shown:
            // model 5 is "M5" and 55 high.
            model->Height = 50.0f + id;
            model->Box = Kit::BBox{{100, 50, 50}, {-100, -50, 0}};
            m_Models[id] = std::move(model);
        }
        m_Context.EntitiesProps = &m_All;
        m_Context.World = m_World;
        // Looks before indexing, since operator[] on the map would insert an empty entry for an
        // unknown id. An id such as 40 yields null, which is how tests ask for a model the display
        // lacks.
        m_Context.GetModel = [this](uint32_t id) { return m_Models.count(id) != 0 ? m_Models[id].get() : nullptr; };
        // Clearing m_Valid makes the logic entity count as gone while the object itself stays
        // alive.
        m_Context.IsValidEntity = [this](uint32_t id) { return m_Valid && id == m_Logic.ID; };
        // The ground is a slope along x: 30 high at x = 300 and 120 at x = 1200. The expected
        // heights in the placement tests follow from it.
        m_Context.TerrainHeight = [](float x, float) { return x / 10.0f; };
    }
    void TearDown() override {
        // Members are destroyed only after TearDown has returned, so the models are dropped by
        // hand here, before the world and the base fixture's teardown.
        m_Models.clear();
        Kit::World::Destroy(m_World);
        KitDataTest::TearDown();
    }

    // Created as the visible-entity manager does, through the factory.
    std::unique_ptr<ED::CEntity> Make(uint32_t displayClass = ED::CDisplayStaticEntity::kClassId) {
        // Each call replaces the factory, so an entity from an earlier call can outlive the
        // factory that made it, as in the last step of the tint test.
        m_Factory = std::make_unique<ED::CDisplayEntityFactory>(m_Context);
        std::unique_ptr<ED::IVisibleDisplayEntity> made = m_Factory->CreateDisplayEntity(displayClass, m_Logic);
        // Ownership moves from the interface pointer to a CEntity pointer. When the factory makes
        // nothing, the cast of null stays null and the caller gets an empty pointer.
        return std::unique_ptr<ED::CEntity>(dynamic_cast<ED::CEntity*>(made.release()));
    }
    // Adds a behaviour entry to the entity type. m_Entries owns it while m_Props.Behaviors keeps a
    // plain pointer; since each entry is allocated separately, these pointers stay good when the
    // vector grows.
    ED::CBehaviorProps* Entry(uint32_t classId, bool debug = false) {
        auto& props = m_Entries.emplace_back(std::make_unique<ED::CBehaviorProps>());
        props->Class = classId;
        props->Debug = debug;
        // Counts from 0 over the entries made in this test. Clearing m_Props.Behaviors does not
        // restart it, because m_Entries keeps its contents.
        props->BehaviorIndex = static_cast<int32_t>(m_Entries.size() - 1);
        m_Props.Behaviors.push_back(props.get());
        return props.get();
    }
    // An entity without a position records a test failure and yields zeros, so the caller carries
    // on to its own checks.
    static Kit::Vec3 Position(const ED::CEntity& entity) {
        float x = 0, y = 0, z = 0;
        EXPECT_TRUE(entity.GetClumpPosition(x, y, z));
        return {x, y, z};
    }

    Kit::World* m_World = nullptr;
    CLogicEntity m_Logic;
    bool m_Valid = true;
    ED::CEntityProps m_Props;
    ED::CEntitiesProps m_All;
    std::vector<std::unique_ptr<ED::CBehaviorProps>> m_Entries;
    std::map<uint32_t, std::unique_ptr<ED::CLoadedModel>> m_Models;
    ED::SEntityDisplayContext m_Context;
    // Declared after m_Context and therefore destroyed before it.
    std::unique_ptr<ED::CDisplayEntityFactory> m_Factory;
};

// The step from the last updated turn picks the call: 0 is within, +1 is next, and anything else
// is a jump. So 1 to 500 jumps, 500 to 501 is next, and 501 to 5 (backwards), 5 to 9 and 9 to 4
// all jump.
TEST_F(DisplayEntity, BehavioursAreToldWhetherTheTurnStayedAdvancedOrJumped) {
    Entry(kFirst);
    CBareEntity entity;
    entity.SetContext(&m_Context);
    // Context and logic entity are set before CreateBehaviours, which takes its entries from the
    // props of the entity's type.
    entity.AttachToEntity(&m_Logic);
    uint32_t modelOverride = 0;
    entity.CreateBehaviours(modelOverride);
    ASSERT_EQ(entity.GetBehaviours().size(), 1u);
    // The first update catches up with the logic, even in turn 0.
    for (uint32_t turn : {0u, 0u, 1u, 1u, 500u, 501u, 5u, 9u, 4u}) entity.Update(turn, turn * 0.1f);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"jump 0", "within 0", "next 1", "within 1", "jump 500", "next 501",
                                               "jump 5", "jump 9", "jump 4"}));
    EXPECT_EQ(entity.GetLastUpdateTurn(), 4);
}

// Four entries yield two behaviours. The second behaviour is number 1 in the entity's list but
// must still be initialised with entry 2, so pairing by list position would hand it the empty
// entry 1.
TEST_F(DisplayEntity, EntriesWithoutAClassMakeNoBehaviourAndKeepThePairing) {
    Entry(kFirst);
    Entry(0);
    Entry(kSecond);
    Entry(0x7E57EFFFu);  // not registered: no behaviour either
    CBareEntity entity;
    entity.SetContext(&m_Context);
    entity.AttachToEntity(&m_Logic);
    uint32_t modelOverride = 0;
    entity.CreateBehaviours(modelOverride);
    ASSERT_EQ(entity.GetBehaviours().size(), 2u);
    entity.InitBehaviours();
    entity.NotifyModelRemoved();
    entity.DestroyBehaviours();
    EXPECT_TRUE(entity.GetBehaviours().empty());
    // The order matters as much as the content: binding comes after both inits and before the
    // first release, and behaviours are deleted in the reverse of their creation order.
    EXPECT_EQ(g_Log, (std::vector<std::string>{"init 1 entry 0", "init 2 entry 2", "bind", "release 1", "release 2",
                                               "delete 2", "delete 1"}));
}

TEST_F(DisplayEntity, TheFactoryMakesAPlacedStaticEntityInTheWorld) {
    m_Logic.Placement = {1200, 800, 5, 0, 1, 0};
    auto entity = Make();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetEntityID(), m_Logic.ID);
    ASSERT_NE(entity->GetMainClump(), nullptr);
    EXPECT_EQ(entity->GetMainClump()->GetWorld(), m_World);
    EXPECT_STREQ(entity->GetModelName(), "M5");
    EXPECT_FLOAT_EQ(entity->GetModelHeight(), 55.0f);
    // The box reaches 100 from the centre along x and 50 along y; passing true asks for the 100.
    EXPECT_FLOAT_EQ(entity->GetModelHalfSize(true), 100.0f);
    const Kit::Vec3 at = Position(*entity);
    EXPECT_FLOAT_EQ(at.x, 1200.0f);
    EXPECT_FLOAT_EQ(at.z, 125.0f);  // 5 over the ground at 120
    ED::SClumpDisplayData* data = ED::GetClumpDisplayData(entity->GetMainClump());
    EXPECT_EQ(data->Player, 2);
    // GroundHeight holds the height the entity stands at, including its own 5, not the bare 120 of
    // the terrain.
    EXPECT_FLOAT_EQ(data->GroundHeight, 125.0f);
    EXPECT_EQ(data->DisplayEntity, static_cast<ED::IDisplayEntityView*>(entity.get()));
    // The player number sits in the low seven bits; the mask leaves the top bit out of the
    // comparison.
    EXPECT_EQ(TwRw::GetAtomData(entity->GetMainClump()->Atomics()[0])->PlayerColor & 0x7F, 2);
    ED::SSelectionCircle circle;
    EXPECT_TRUE(entity->GetSelectionCircle(circle));
    EXPECT_FLOAT_EQ(circle.X, 1200.0f);

    float x = 0, y = 0, h = 0;
    // The clump still stands at 1200, but GetPosition must not report that once the context calls
    // the entity invalid.
    m_Valid = false;  // the logic entity has gone
    entity->GetPosition(x, y, h);
    EXPECT_EQ(x, 0.0f);
    // Destroying the entity must also take its clump out of the world, which outlives it.
    entity.reset();
    EXPECT_EQ(m_World->Clumps().size(), 0u);

    ED::SEntityTypeDisplay type;
    ASSERT_TRUE(m_Factory->GetTypeDisplay(m_Logic.Type, type));
    // The type lists both of its models, Model and Model2, in that order. An unknown type such as
    // 99 is refused.
    EXPECT_EQ(type.Models, (std::vector<uint32_t>{5, 6}));
    EXPECT_FALSE(m_Factory->GetTypeDisplay(99, type));
    EXPECT_EQ(Make(0x7E57EFFFu), nullptr);
    EXPECT_EQ(Make(kFirst), nullptr);  // a behaviour is no display entity
}

TEST_F(DisplayEntity, TheModelIsTheOverrideTheLogicsOrTheTypes) {
    // The logic's model wins over the type's, a behaviour's override over both.
    m_Logic.Model = 6;
    EXPECT_STREQ(Make()->GetModelName(), "M6");
    // m_Logic.Model is still 6 here, so the result M77 shows the override beating the logic's
    // model as well as the type's.
    Entry(kFirst, true);  // sets the override 77
    EXPECT_STREQ(Make()->GetModelName(), "M77");
    m_Props.Behaviors.clear();
    // Screenshot mode shows Model2 only for types that have a map-editor model.
    m_Logic.Model = 0;
    m_Context.ScreenshotMode = [] { return true; };
    EXPECT_STREQ(Make()->GetModelName(), "M5");
    m_Props.HasMapEditorModel = true;
    EXPECT_STREQ(Make()->GetModelName(), "M6");
    // A model the display has not got: no clump, and the queries answer nothing.
    m_Logic.Model = 40;
    auto none = Make();
    EXPECT_EQ(none->GetMainClump(), nullptr);
    EXPECT_EQ(none->GetModelName(), nullptr);
    EXPECT_EQ(none->GetAlpha(), 0);
    // There is no clump to colour here; the call checks that setting fog on such an entity simply
    // returns.
    none->SetFogLevel(10);
    ED::SSelectionCircle circle;
    EXPECT_FALSE(none->GetSelectionCircle(circle));
}

TEST_F(DisplayEntity, PlacementScalesRotatesAndStandsOnGroundOrWater) {
    struct SCase {
        float Scale, XScale;
        Kit::Vec3 Right;  // the frame's right vector
    };
    // XScale acts on the right vector alone: scale 2 with 0.5 gives a length of 1, with 1 it gives
    // 2, while up keeps the full scale each time. In the first case an XScale of 0 leaves the
    // width at 1 rather than flattening the model.
    for (const SCase& c : {SCase{1, 0, {1, 0, 0}}, SCase{2, 0.5f, {1, 0, 0}}, SCase{2, 1, {2, 0, 0}}}) {
        m_Logic.Placement = {0, 0, 0, 0, c.Scale, 0};
        auto entity = Make();
        auto* fixed = dynamic_cast<ED::CDisplayStaticEntity*>(entity.get());
        fixed->SetXScale(c.XScale);
        // Make has already placed the clump, so a changed XScale shows in the matrix only after
        // another refresh.
        entity->RefreshPlacement();
        const Kit::Matrix* m = entity->GetMainClump()->GetFrame()->GetMatrix();
        EXPECT_NEAR(m->right.x, c.Right.x, 1e-5f) << c.Scale << " " << c.XScale;
        EXPECT_NEAR(m->up.y, c.Scale, 1e-5f);
    }
    // Orientation in radians turns the model about z.
    m_Logic.Placement = {0, 0, 0, static_cast<float>(M_PI / 2), 1, 0};
    // A quarter turn carries the right vector from the x axis onto the y axis.
    EXPECT_NEAR(Make()->GetMainClump()->GetFrame()->GetMatrix()->right.y, 1.0f, 1e-5f);

    // Water 30 over the ground at x = 300: surface models stand on it.
    float water = 60.0f;
    // The level is captured by reference, so changing the local variable is enough for the next
    // placement. The comma expression stores the height and then returns true, meaning there is
    // water here.
    m_Context.WaterHeight = [&water](float, float, float& h) { return h = water, true; };
    bool frozen = false;
    m_Context.WaterFrozen = [&frozen] { return frozen; };
    m_Logic.Placement = {300, 0, 0, 0, 1, 0};
    m_Models[5]->Flags = ED::kModelFlagSurfaceHeight;
    // The higher of the two wins: water at 60 over ground at 30.
    EXPECT_FLOAT_EQ(Position(*Make()).z, 60.0f);
    water = 10.0f;  // below the ground: the ground
    EXPECT_FLOAT_EQ(Position(*Make()).z, 30.0f);
    // A moving entity on frozen water, only while it is frozen.
    water = 60.0f;
    m_Models[5]->Flags = 0;
    auto moving = Make();
    // The flag is set on the entity itself and lasts through both refreshes, although the logic
    // placement keeps its Flags at 0.
    moving->SetPlacementFlags(ED::kPlacementMoving);
    moving->RefreshPlacement();
    EXPECT_FLOAT_EQ(Position(*moving).z, 30.0f);
    frozen = true;
    moving->RefreshPlacement();
    EXPECT_FLOAT_EQ(Position(*moving).z, 60.0f);
    // Frozen placement leaves the clump alone.
    moving->SetPlacementFrozen(true);
    // The logic entity moves to 900, yet the refresh must leave the clump at 300.
    m_Logic.Placement.X = 900;
    moving->RefreshPlacement();
    EXPECT_FLOAT_EQ(Position(*moving).x, 300.0f);
}

// Follows one colour through its channel orders: the terrain cell and the tint are blue first,
// while the light and the atomic's Color are red first. Mixing them up would swap the halved
// channels.
TEST_F(DisplayEntity, TerrainTintFogAndAlpha) {
    m_Models[5]->Flags = ED::kModelFlagTerrainTint;
    m_Models[5]->VertexPortion = 1.0f;
    m_Models[5]->LightPortion = 1.0f;
    uint8_t cell[3] = {128, 255, 64};  // blue, green, red
    // Starting at -1 exposes a callback that is never reached. Cells are 100 units wide, so 1250
    // and 350 give column 12 and row 3.
    int32_t column = -1, row = -1;
    m_Context.TerrainVertexColor = [&](int32_t c, int32_t r, uint8_t bgr[3]) {
        column = c, row = r;
        std::copy(cell, cell + 3, bgr);
        return true;
    };
    m_Context.LightColor = [](int32_t, int32_t, float rgb[3]) {
        rgb[0] = 1.0f, rgb[1] = 1.0f, rgb[2] = 0.5f;
        return true;
    };
    m_Logic.Placement = {1250, 350, 0, 0, 1, 0};
    auto entity = Make();
    EXPECT_EQ(column, 12);
    EXPECT_EQ(row, 3);
    const uint8_t* tint = entity->GetTint();  // blue, green, red, alpha
    // A vertex byte of 128 counts as 1.0. Blue is 128/128 x 0.5 x 255 = 127.5, cut to 127; red is
    // 64/128 x 1.0 x 255, also 127.
    EXPECT_EQ(tint[0], 127);  // 1.0 x 255 x 0.5
    EXPECT_EQ(tint[1], 255);  // about 1.99, capped
    EXPECT_EQ(tint[2], 127);  // red 0.5
    EXPECT_EQ(tint[3], 255);

    // Fog: level 127 halves, level 0 is black with the alpha kept.
    entity->SetFogLevel(127);
    // This pointer goes to the live data of the atomic, so the checks after the second SetFogLevel
    // read the new values through it.
    const uint8_t* color = TwRw::GetAtomData(entity->GetMainClump()->Atomics()[1])->Color;  // red, green, blue, alpha
    // Fog scales the tint, not white: red 127 x 127 / 255 gives 63, and green 255 x 127 / 255
    // gives 127.
    EXPECT_EQ(color[0], 127 * 127 / 255);
    EXPECT_EQ(color[1], 127);
    EXPECT_EQ(color[3], 255);
    entity->SetFogLevel(0);
    EXPECT_EQ(color[1], 0);
    EXPECT_EQ(color[3], 255);

    // Alpha: one pass below 255, opaque again at 255 (also atomics that drew in two passes).
    entity->SetAlpha(254);
    EXPECT_EQ(entity->GetAlpha(), 254);
    for (Kit::Atomic* atomic : entity->GetMainClump()->Atomics()) {
        EXPECT_EQ(atomic->GetFlags() & 0xC0, 0x40);
        EXPECT_EQ(TwRw::GetAtomData(atomic)->Color[3], 254);
    }
    entity->SetAlpha(255);
    for (Kit::Atomic* atomic : entity->GetMainClump()->Atomics()) EXPECT_EQ(atomic->GetFlags() & 0xC0, 0);

    // A vertex byte of 128 with a full vertex portion and white light: exactly 255.
    cell[0] = cell[1] = cell[2] = 128;
    // Without a light callback the light counts as white, so the tint is the vertex colour alone.
    m_Context.LightColor = nullptr;
    EXPECT_EQ(Make()->GetTint()[1], 255);
}

}  // namespace

namespace {

TEST_F(DisplayEntity, ReplacingTheModelTellsTheBehavioursOnlyWhenItChanges) {
    Entry(kFirst);
    m_Logic.Placement = {400, 0, 0, 0, 1, 0};
    auto entity = Make();
    auto* fixed = dynamic_cast<ED::CDisplayStaticEntity*>(entity.get());
    ASSERT_NE(fixed, nullptr);
    // Creation has already logged the behaviour's init; clearing leaves just what the replacements
    // cause.
    g_Log.clear();
    EXPECT_FALSE(fixed->ReplaceModelClump(5, fixed->MainClumpSlot(), {0, 0, 0}));   // shows it already
    EXPECT_FALSE(fixed->ReplaceModelClump(40, fixed->MainClumpSlot(), {0, 0, 0}));  // the display has not got it
    EXPECT_TRUE(g_Log.empty());
    Kit::Clump* before = entity->GetMainClump();
    EXPECT_TRUE(fixed->ReplaceModelClump(6, fixed->MainClumpSlot(), {0, 0, 0}));
    // The behaviour is told to release its model resources once and is not initialised a second
    // time.
    EXPECT_EQ(g_Log, (std::vector<std::string>{"release 1"}));
    EXPECT_STREQ(entity->GetModelName(), "M6");
    ASSERT_EQ(m_World->Clumps().size(), 1u);
    // The old pointer is compared as an address and never followed, because its clump has left the
    // world by now.
    EXPECT_NE(m_World->Clumps()[0], before);
    EXPECT_EQ(m_World->Clumps()[0], entity->GetMainClump());
    // The new clump takes over the entity's placement without a separate refresh.
    EXPECT_FLOAT_EQ(Position(*entity).x, 400.0f);
    EXPECT_TRUE(fixed->ShowsModel(6, entity->GetMainClump()));
    // Model 0 with no clump counts as a match: nothing is wanted and nothing is shown.
    EXPECT_TRUE(fixed->ShowsModel(0, nullptr));
}

TEST_F(DisplayEntity, AHierarchyEntityFindsTheSkeletonOfItsModel) {
    // Model 6 carries a hierarchy of two nodes on a child of its frame.
    Kit::Frame* bone = Kit::Frame::Create();
    // The bone joins the model's own clump, before an entity copies it, so the copy's frame tree
    // has a matching first child.
    m_Models[6]->Clump->GetFrame()->AddChild(bone);
    const uint32_t flags[2] = {Kit::HANIMNODE_PUSH, Kit::HANIMNODE_POP};
    const int32_t ids[2] = {1, 2};
    Kit::HAnimFrameSetHierarchy(bone, Kit::HAnimHierarchy::Create(2, flags, ids, 0, 36));

    // The class passed to Make decides what is built, even though m_Props.Class still names the
    // plain static entity.
    auto plain = Make(ED::CDisplayStaticWithHierarchy::kClassId);
    auto* entity = dynamic_cast<ED::CDisplayStaticWithHierarchy*>(plain.get());
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetHierarchy(), nullptr);  // model 5 has none
    EXPECT_FALSE(entity->IsHierarchyChanged());  // cleared at the end of CreateModel

    ASSERT_TRUE(entity->ReplaceModelClump(6, entity->MainClumpSlot(), {0, 0, 0}));
    ASSERT_NE(entity->GetHierarchy(), nullptr);
    EXPECT_EQ(entity->GetHierarchy(), Kit::HAnimFrameGetHierarchy(entity->GetClump()->GetFrame()->Children()[0]));
    EXPECT_NE(entity->GetHierarchy(), Kit::HAnimFrameGetHierarchy(bone));  // the clone's own
    // The mark stays up after the replacement until the next Update clears it, which gives users
    // of the skeleton a chance to notice the new one.
    EXPECT_TRUE(entity->IsHierarchyChanged());
    entity->Update(1, 0.1f);
    EXPECT_FALSE(entity->IsHierarchyChanged());

    // Binding without skins drives the clump's frames.
    Kit::HAnimHierarchy* hierarchy = nullptr;
    // Fills the pointer passed by reference with the hierarchy found under the clump's frame.
    ED::SetUpHierarchy(entity->GetClump(), hierarchy);
    ASSERT_EQ(hierarchy, entity->GetHierarchy());
    EXPECT_NE(hierarchy->Flags() & Kit::HANIM_UPDATEMODELLINGMATRICES, 0u);
}

}  // namespace

namespace {

// After three links the list reads c, b, a. Unlinking takes no list argument, yet it must correct
// the head when the first entity leaves, so a head variable has to stay in place while entities
// are linked under it.
TEST_F(DisplayEntity, CellListsLinkAtTheHeadAndUnlinkFromAnywhere) {
    ED::CEntity* head = nullptr;  // outlive the entities, which unlink when they go
    ED::CEntity* other = nullptr;
    CBareEntity a, b, c;
    a.LinkIntoList(head);
    b.LinkIntoList(head);
    c.LinkIntoList(head);
    EXPECT_EQ(head, &c);
    EXPECT_EQ(c.GetNextInList(), &b);
    b.UnlinkFromList();
    EXPECT_EQ(c.GetNextInList(), &a);
    c.LinkIntoList(other);  // moves: out of the first list, head of the other
    EXPECT_EQ(head, &a);
    EXPECT_EQ(other, &c);
    {
        CBareEntity gone;
        // Becomes the head in front of a, so its destruction has to put a back as the head.
        gone.LinkIntoList(head);
    }
    EXPECT_EQ(head, &a);  // the destructor unlinked it
    EXPECT_EQ(a.GetNextInList(), nullptr);
}

}  // namespace

namespace {

// A ground decal that logs its going.
class CLoggingDecal final : public ED::IGroundDecal {
public:
    // Shows in the log when the owner lets go of the decal.
    ~CLoggingDecal() override { g_Log.push_back("decal released"); }
};

TEST_F(DisplayEntity, AModelWithADoodadRegistersAGroundDecalThatGoesWithTheEntity) {
    m_Models[5]->HasDoodad = true;
    std::vector<std::string> registered;
    // The callback returns ownership of the decal, so its lifetime is then tied to the entity.
    // Coordinates are cut to whole numbers to keep the logged text simple.
    m_Context.RegisterGroundDecal = [&](uint32_t kind, const ED::CLoadedModel& model, float x, float y) {
        registered.push_back(std::to_string(kind) + " " + model.Name + " " + std::to_string(static_cast<int>(x)) +
                             "," + std::to_string(static_cast<int>(y)));
        return std::make_unique<CLoggingDecal>();
    };
    m_Logic.Placement = {1200, 800, 0, 0.5f, 1, 0};
    auto entity = Make();
    EXPECT_EQ(registered, (std::vector<std::string>{"2 M5 1200,800"}));
    auto* fixed = dynamic_cast<ED::CDisplayStaticEntity*>(entity.get());
    ASSERT_NE(fixed->GetGroundDecal(), nullptr);
    EXPECT_EQ(entity->CastToIdentifier(ED::kGroundDecalInterfaceID), fixed->GetGroundDecal());
    EXPECT_EQ(entity->CastToIdentifier(0x12345678u), nullptr);
    g_Log.clear();
    entity.reset();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"decal released"}));

    // A model without a doodad registers none.
    m_Models[5]->HasDoodad = false;
    registered.clear();
    auto plain = Make();
    EXPECT_TRUE(registered.empty());
    EXPECT_EQ(plain->CastToIdentifier(ED::kGroundDecalInterfaceID), nullptr);
}

// The expected steps fit 0.75 + (|X + Y| mod 1000) / 2000. For 1200 and 800 the sum 2000 leaves 0,
// giving 0.75; for -300 and -450 it leaves 750, giving 1.125; 9999 leaves 999, giving 1.2495.
// Entities at different places thus start their effects out of step.
TEST_F(DisplayEntity, ParticleEmittersArePreRunByWhereTheEntityStands) {
    // The model's second atomic carries emitters.
    m_Models[5]->Clump->Atomics()[1]->SetParticleData(new Kit::ParticleData);
    m_Models[5]->Flags |= ED::kModelFlagParticles;
    std::vector<std::pair<Kit::Atomic*, float>> advanced;
    m_Context.AdvanceEmitters = [&](Kit::Atomic* atomic, float seconds) { advanced.emplace_back(atomic, seconds); };
    struct SCase {
        float X, Y, Step;
    };
    for (const SCase& c : {SCase{1200, 800, 0.75f}, SCase{1250, 0, 0.875f}, SCase{-300, -450, 1.125f},
                           SCase{9999, 0, 1.2495f}}) {
        advanced.clear();
        m_Logic.Placement = {c.X, c.Y, 0, 0, 1, 0};
        auto entity = Make();
        ASSERT_EQ(advanced.size(), 1u) << c.X << "," << c.Y;
        // The atomic advanced is the one in the entity's own clump, not the one in the loaded
        // model.
        EXPECT_EQ(advanced[0].first, entity->GetMainClump()->Atomics()[1]);
        EXPECT_NEAR(advanced[0].second, c.Step, 1e-4f) << c.X << "," << c.Y;
    }
    // A model without emitters is not pre-run.
    m_Models[5]->Flags &= ~ED::kModelFlagParticles;
    advanced.clear();
    Make();
    EXPECT_TRUE(advanced.empty());
}

}  // namespace

namespace {

TEST_F(DisplayEntity, KeepingTheFrameComposesThePlacementOnItsTransform) {
    m_Logic.Placement = {100, 0, 0, 0, 2, 0};
    auto entity = Make();
    auto* fixed = dynamic_cast<ED::CDisplayStaticEntity*>(entity.get());
    Kit::Clump* clump = entity->GetMainClump();
    // Points at the frame's live matrix, so the later checks see each new placement through it.
    const Kit::Matrix* m = clump->GetFrame()->GetMatrix();
    EXPECT_NEAR(m->right.x, 2.0f, 1e-5f);
    EXPECT_NEAR(m->pos.x, 100.0f, 1e-4f);
    // Scaled again on top of the first placement: the translation is
    // scaled with it, then moved once more.
    fixed->SetPlacement(m_Logic.Placement, clump, {0, 0, 0}, true, 0.0f);
    // Both placements scale by 2, so the axes reach 4. The old translation of 100 is doubled to
    // 200 and another 100 is added, which makes 300.
    EXPECT_NEAR(m->right.x, 4.0f, 1e-5f);
    EXPECT_NEAR(m->pos.x, 300.0f, 1e-3f);
    // A fresh frame with a tilt of 90 degrees about x: up turns to z.
    fixed->SetPlacement({0, 0, 0, 0, 1, 0}, clump, {0, 0, 0}, false, 90.0f);
    EXPECT_NEAR(m->up.z, 1.0f, 1e-5f);
    EXPECT_NEAR(m->right.x, 1.0f, 1e-5f);
}

}  // namespace
