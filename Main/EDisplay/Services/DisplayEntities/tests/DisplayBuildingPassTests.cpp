// The display building's main pass over effects compiled on the recording
// device: a decal takes the textures of the road kind its props name, an
// effect that receives snow takes the props' snow factor, and every other
// effect only the colour factor.  The replace-upgrade building colours
// its parts the same way with its own tints; the well sets only the water
// level, on every pass.  The decals of the replace-upgrade buildings join
// the roads and those of the outer rim the trails, whatever their props
// say; the outer rim passes its dirt colour with the dirt of the need.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "EDisplay/Props/CityBuildingProps.h"
#include "EDisplay/Services/Behaviours/WealthBehavior.h"
#include "EDisplay/Services/DisplayEntities/CityBuilding.h"
#include "EDisplay/Services/DisplayEntities/CityBuildingColour.h"
#include "EDisplay/Services/DisplayEntities/tests/BuildingStandIns.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Entities/DisplaySlots.h"
#include "EDisplay/Props/OuterRimBuildingProps.h"
#include "EDisplay/Props/ReplaceUpgradeBuildingProps.h"
#include "EDisplay/Services/DisplayEntities/DisplayBuilding.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/DisplayEntities/OuterRimBuilding.h"
#include "EDisplay/Services/DisplayEntities/Well.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/World.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace Kit = Platform::Kit;
namespace Fx = Platform::Gfx::Fx;

// Logic side of the plain building tests. It returns no slot and answers with fixed values, so
// what the building shows comes from the props and the context alone.
class CPassLogicEntity final : public EGL::IEntityDisplay {
public:
    EGL::ISlot* GetTypeSlotValue(uint32_t) const override { return nullptr; }
    void GetIDs(uint32_t& id, uint32_t& type, uint32_t& model, float& x, float& y) const override {
        // Type 4 is the key under which SetUp stores the props, so the two must change together.
        // The position lies well inside the world box of 10000 either way.
        id = 0x10031, type = 4, model = 0, x = 500, y = 500;
    }
    void GetIdentity(uint32_t& type, uint32_t& id, int32_t& player, uint32_t& model) const override {
        type = 4, id = 0x10031, player = 1, model = 0;
    }
    void GetPlacement(float& x, float& y, float& height, float& orientation, float& scale, uint8_t& flags) override {
        x = 500, y = 500, height = 0, orientation = 0, scale = 1, flags = 0;
    }
    bool IsDoNotExecute() const override { return false; }
    uint32_t GetAccessCategoryMask() const override { return 0; }
    bool IsVisible() const override { return true; }
};

// Atomics of the model: 0 snow, 1 plain, 2 decal.
constexpr const char* kPassEffects[] = {"Snowy", "Plain", "Decal"};

// Makes one model of three atomics, each with its own effect, and a context that knows just this
// model. A test makes a building, calls PrepareAtomicForPass and reads the parameters back from
// the compiled effect. An effect keeps what was last set, so a value left at its default proves
// that the pass did not write it.
class DisplayBuildingPass : public TwRwTest::CEffectsTest {
protected:
    void SetUp() override {
        CEffectsTest::SetUp();
        // The defaults are values no pass here produces: colour 0, dirt -1 and snow 7. A parameter
        // that still reads so was never set, while one that was set reads differently.
        const std::string factor = "float4 MultiplyColor : MultiplyColor = {0, 0, 0, 0};\n"
                                   "float4 Hygiene : HygieneValues = {-1, -1, -1, -1};\n"
                                   "float Snow : SnowFactor = 7;\ntechnique T { pass P0 { } }\n";
        // Snowy and Plain differ in this property alone. Both declare the snow parameter, so an
        // untouched Plain shows that the property decides and not a missing parameter.
        Add("Snowy.fx", "// tw-effect 1\n#include \"Common.fxh\"\nbool EffectProperty_SnowReciever = true;\n" + factor);
        Add("Plain.fx", "// tw-effect 1\n#include \"Common.fxh\"\n" + factor);
        Add("Wet.fx", "// tw-effect 1\n#include \"Common.fxh\"\nfloat4 g_WaterLevel = {-1, -1, -1, -1};\n" + factor);
        // The decal effect has two textures and neither colour nor snow, so it is checked by its
        // textures alone.
        Add("Decal.fx", "// tw-effect 1\n#include \"Common.fxh\"\nbool EffectProperty_Decal = true;\n"
                        "texture g_DiffuseTexture;\ntexture g_TexNormals;\ntechnique T { pass P0 { } }\n");
        ASSERT_NE(Create(), nullptr);
        // Both plugins are registered before the first clump and atomic are made, as the loop
        // below already stores an effect in each atomic's data.
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        m_World = Kit::World::Create(Kit::BBox{{10000, 10000, 10000}, {-10000, -10000, -10000}});
        m_Model.Clump = Kit::Clump::Create();
        m_Model.Clump->SetFrame(Kit::Frame::Create());
        // The atomics are added in the order of the effect names, and the tests rely on it when
        // they take Atomics()[1] as the plain part and Atomics()[2] as the decal.
        for (const char* effect : kPassEffects) {
            Kit::Geometry* g = Kit::Geometry::Create(3, 0, 0, 0);
            Kit::Atomic* atomic = Kit::Atomic::Create();
            atomic->SetGeometry(g, 0)->SetFrame(m_Model.Clump->GetFrame());
            m_Model.Clump->AddAtomic(atomic);
            // The atomic has the geometry by now, so the test gives up its own hold on it.
            // TearDown destroys the clump and never names the geometries.
            Kit::Geometry::Destroy(g);
            TwRw::GetAtomData(atomic)->Effect = m_Effects->GetProxyByName(effect);
        }
        // Four textures serve two road kinds with a diffuse and a normal texture each. TearDown
        // destroys the textures and leaves the rasters to them.
        for (int i = 0; i < 4; ++i) {
            m_Rasters[i] = Kit::Raster::Create(4, 4, 32, Kit::RASTER_TEXTURE);
            m_Textures[i] = Kit::Texture::Create(m_Rasters[i]);
        }
        // Model 9 is the one id GetModel answers below. The snow factor differs from the effects'
        // default of 7, so a written value can be told from an untouched one.
        m_Props.Model = 9;
        m_Props.SnowFactor = 0.75f;
        m_Props.Class = ED::CDisplayBuilding::kClassId;
        // The props are stored by address. Tests change m_Props afterwards and the next building
        // follows, without another SetProps.
        m_All.SetProps(4, &m_Props);
        m_Context.EntitiesProps = &m_All;
        m_Context.World = m_World;
        m_Context.GetModel = [this](uint32_t id) { return id == 9 ? &m_Model : nullptr; };
        m_Context.Effects = m_Effects;
        // Kind k's diffuse texture is 2k, its normal texture 2k + 1.
        m_Context.RoadTexture = [this](uint32_t kind, bool normal) { return m_Textures[kind * 2 + (normal ? 1 : 0)]; };
    }
    // This also runs when an assertion ended SetUp early, hence the null checks on the clump and
    // the world. The clump goes before the world, and the base class comes last.
    void TearDown() override {
        for (Kit::Texture* texture : m_Textures) Kit::Texture::Destroy(texture);
        if (m_Model.Clump != nullptr) Kit::Clump::Destroy(m_Model.Clump);
        m_Model.Clump = nullptr;
        if (m_World != nullptr) Kit::World::Destroy(m_World);
        CEffectsTest::TearDown();
    }
    // Makes a new factory over the context as it stands, so a test can change the context or
    // m_Props and call this again. The tests drop one building before the next call replaces the
    // factory.
    std::unique_ptr<ED::CDisplayBuilding> Make() {
        m_Factory = std::make_unique<ED::CDisplayEntityFactory>(m_Context);
        std::unique_ptr<ED::IVisibleDisplayEntity> made = m_Factory->CreateDisplayEntity(m_Props.Class, m_Logic);
        // The cast yields null when the factory made nothing or made an entity that is no display
        // building, which is what the callers assert on.
        return std::unique_ptr<ED::CDisplayBuilding>(dynamic_cast<ED::CDisplayBuilding*>(made.release()));
    }
    // Uses EXPECT because the ASSERT macros return without a value and do not compile in a
    // function that returns a pointer. The name in the message tells which effect did not compile.
    Fx::IEffect* Compiled(const char* name) {
        TwRw::CEffect* effect = Load(name);
        EXPECT_TRUE(effect != nullptr && effect->IsDrawable()) << name;
        return effect != nullptr ? effect->GetD3DXEffect() : nullptr;
    }
    static float FloatOf(Fx::IEffect* fx, const char* name) {
        // A failed read leaves -1, which is neither the default 7 nor a factor from the props, so
        // a misspelt parameter name cannot pass a check.
        float value = -1.0f;
        fx->GetFloat(fx->GetParameterByName(nullptr, name), &value);
        return value;
    }
    static Platform::Gfx::IBaseTexture* TextureOf(Fx::IEffect* fx, const char* name) {
        Platform::Gfx::IBaseTexture* texture = nullptr;
        fx->GetTexture(fx->GetParameterByName(nullptr, name), &texture);
        // GetTexture hands out a reference of its own, which is given back at once. The pointer
        // returned is for comparing and must not be kept as an owned one.
        if (texture != nullptr) texture->Release();
        return texture;
    }

    Kit::World* m_World = nullptr;
    CPassLogicEntity m_Logic;
    // Building props for the display building; the replace-upgrade
    // building and the well read the rest.
    ED::CReplaceUpgradeBuildingProps m_Props;
    ED::CEntitiesProps m_All;
    ED::CLoadedModel m_Model;
    Kit::Raster* m_Rasters[4] = {};
    Kit::Texture* m_Textures[4] = {};
    ED::SEntityDisplayContext m_Context;
    std::unique_ptr<ED::CDisplayEntityFactory> m_Factory;
};

TEST_F(DisplayBuildingPass, TheMainPassSetsTheSnowFactorOnSnowReceiversOnly) {
    auto building = Make();
    ASSERT_NE(building, nullptr);
    ASSERT_EQ(building->GetMainClump()->Atomics().size(), 3u);
    Fx::IEffect* snowy = Compiled("Snowy");
    Fx::IEffect* plain = Compiled("Plain");
    ASSERT_TRUE(snowy != nullptr && plain != nullptr);
    // Not in another pass.
    for (Kit::Atomic* atomic : building->GetMainClump()->Atomics()) building->PrepareAtomicForPass(atomic, 1);
    // This has to come before the main pass. Once pass 2 has written 0.75 the effect keeps it, and
    // the check of pass 1 would tell nothing.
    EXPECT_FLOAT_EQ(FloatOf(snowy, "Snow"), 7.0f);
    for (Kit::Atomic* atomic : building->GetMainClump()->Atomics()) building->PrepareAtomicForPass(atomic, 2);
    EXPECT_FLOAT_EQ(FloatOf(snowy, "Snow"), 0.75f);
    // Plain went through the same pass and has the parameter, yet it keeps its default of 7.
    EXPECT_FLOAT_EQ(FloatOf(plain, "Snow"), 7.0f);
    // Both take the colour factor.
    for (Fx::IEffect* fx : {snowy, plain}) {
        Platform::Gfx::Vec4 colour{};
        fx->GetVector(fx->GetParameterByName(nullptr, "MultiplyColor"), &colour);
        // The default is 0, so a 1 can only come from the pass: a building that is not highlighted
        // leaves its parts' colours as they are.
        EXPECT_FLOAT_EQ(colour.x, 1.0f);
        EXPECT_FLOAT_EQ(colour.w, 1.0f);
    }
}

TEST_F(DisplayBuildingPass, ADecalTakesTheTexturesOfTheRoadKindItsPropsName) {
    // With road textures on, the kind is 0 and the textures are 0 * 2 = 0 and 0 * 2 + 1 = 1. With
    // them off the kind is 1, which gives 2 and 3.
    const struct {
        bool useRoad;
        int diffuse, normal;
    } cases[] = {{true, 0, 1}, {false, 2, 3}};
    for (const auto& c : cases) {
        m_Props.DecalUseRoadTexture = c.useRoad;
        auto building = Make();
        ASSERT_NE(building, nullptr);
        Fx::IEffect* decal = Compiled("Decal");
        ASSERT_NE(decal, nullptr);
        building->PrepareAtomicForPass(building->GetMainClump()->Atomics()[2], 2);
        // The effect holds the device's texture and not the Kit one, so the comparison goes
        // through the raster.
        EXPECT_EQ(TextureOf(decal, "g_DiffuseTexture"), m_Rasters[c.diffuse]->GetD3DTexture()) << c.useRoad;
        EXPECT_EQ(TextureOf(decal, "g_TexNormals"), m_Rasters[c.normal]->GetD3DTexture()) << c.useRoad;
    }
    // Without road textures the decal draws without them.
    m_Context.RoadTexture = nullptr;
    auto building = Make();
    building->PrepareAtomicForPass(building->GetMainClump()->Atomics()[2], 2);
    // The last case of the loop gave the decal texture 2. The result now has to be null and not
    // that texture.
    EXPECT_EQ(TextureOf(Compiled("Decal"), "g_DiffuseTexture"), nullptr);
}

TEST_F(DisplayBuildingPass, TheReplaceUpgradeBuildingColoursItsPartsAndTheWellOnlySetsItsWater) {
    m_Props.Class = ED::CReplaceUpgradeBuilding::kClassId;
    auto building = Make();
    // Make returns any kind of display building, so this cast is what shows that the class in the
    // props chose the replace-upgrade building.
    ASSERT_NE(dynamic_cast<ED::CReplaceUpgradeBuilding*>(building.get()), nullptr);
    Fx::IEffect* snowy = Compiled("Snowy");
    Fx::IEffect* plain = Compiled("Plain");
    ASSERT_TRUE(snowy != nullptr && plain != nullptr);
    // Highlighting gives a colour that is neither the default 0 nor the plain 1: red is doubled,
    // green and blue are halved.
    building->SetHighlighted(true);
    for (Kit::Atomic* atomic : building->GetMainClump()->Atomics()) building->PrepareAtomicForPass(atomic, 2);
    EXPECT_FLOAT_EQ(FloatOf(snowy, "Snow"), 0.75f);
    EXPECT_FLOAT_EQ(FloatOf(plain, "Snow"), 7.0f);
    Platform::Gfx::Vec4 colour{};
    plain->GetVector(plain->GetParameterByName(nullptr, "MultiplyColor"), &colour);
    EXPECT_FLOAT_EQ(colour.x, 2.0f);
    EXPECT_FLOAT_EQ(colour.y, 0.5f);
    EXPECT_FLOAT_EQ(colour.z, 0.5f);
    // The building goes before Make replaces the factory it came from.
    building.reset();

    // The well: its water level on every pass and every atomic, no colour.
    m_Props.Class = ED::CWell::kClassId;
    auto made = Make();
    auto* well = dynamic_cast<ED::CWell*>(made.get());
    ASSERT_NE(well, nullptr);
    Kit::Atomic* atomic = well->GetMainClump()->Atomics()[1];
    // The model has no part with the water effect, so the plain atomic of the well's own clump is
    // given it once the well is made.
    TwRw::GetAtomData(atomic)->Effect = m_Effects->GetProxyByName("Wet");
    Fx::IEffect* wet = Compiled("Wet");
    ASSERT_NE(wet, nullptr);
    well->SetWaterAmount(30.0f);
    well->SetWaterCapacity(100);
    // Highlighted on purpose: if the well set a colour as the other buildings do, it would show in
    // MultiplyColor below.
    well->SetHighlighted(true);
    well->PrepareAtomicForPass(atomic, 1);
    Platform::Gfx::Vec4 level{};
    wet->GetVector(wet->GetParameterByName(nullptr, "g_WaterLevel"), &level);
    // The amount goes into x and the capacity into y, both as given and not as a ratio. The
    // defaults were -1, so all four numbers were written, and in pass 1.
    EXPECT_FLOAT_EQ(level.x, 30.0f);
    EXPECT_FLOAT_EQ(level.y, 100.0f);
    EXPECT_FLOAT_EQ(level.z, 1.0f);
    EXPECT_FLOAT_EQ(level.w, 0.1f);
    wet->GetVector(wet->GetParameterByName(nullptr, "MultiplyColor"), &colour);
    // The variable still held the 2.0 read from Plain, so this 0 is the water effect's own
    // default, which the highlight did not change.
    EXPECT_EQ(colour.x, 0.0f);
}

TEST_F(DisplayBuildingPass, TheUpgradeFamiliesDecalsTakeTheirOwnRoadKind) {
    // The props name the other kind each time.
    m_Props.DecalUseRoadTexture = false;
    m_Props.Class = ED::CReplaceUpgradeBuilding::kClassId;
    auto replace = Make();
    ASSERT_NE(replace, nullptr);
    Fx::IEffect* decal = Compiled("Decal");
    ASSERT_NE(decal, nullptr);
    replace->PrepareAtomicForPass(replace->GetMainClump()->Atomics()[2], 2);
    // With this flag off an ordinary display building takes kind 1, textures 2 and 3. Here kind 0
    // is expected, so the flag has no say.
    EXPECT_EQ(TextureOf(decal, "g_DiffuseTexture"), m_Rasters[0]->GetD3DTexture());
    EXPECT_EQ(TextureOf(decal, "g_TexNormals"), m_Rasters[1]->GetD3DTexture());
    replace.reset();

    // These props are local while m_All keeps their address, which is why the last lines drop the
    // building and store m_Props again.
    ED::COuterRimBuildingProps rim;
    rim.Model = 9;
    rim.DecalUseRoadTexture = true;
    rim.DirtColor = {0.25f, 0.5f, 0.75f, 0.0f};
    rim.Class = ED::COuterRimBuilding::kClassId;
    m_All.SetProps(4, &rim);
    // Make takes the class from m_Props and not from the stored props, so it is set in both
    // places.
    m_Props.Class = ED::COuterRimBuilding::kClassId;
    auto outer = Make();
    ASSERT_NE(dynamic_cast<ED::COuterRimBuilding*>(outer.get()), nullptr);
    outer->PrepareAtomicForPass(outer->GetMainClump()->Atomics()[2], 2);
    // The flag asks for kind 0 and the effect still holds that kind's textures from the building
    // before, so 2 and 3 show that this building set its own.
    EXPECT_EQ(TextureOf(decal, "g_DiffuseTexture"), m_Rasters[2]->GetD3DTexture());
    EXPECT_EQ(TextureOf(decal, "g_TexNormals"), m_Rasters[3]->GetD3DTexture());
    // A clean building: its dirt colour with no dirt, white, highlighted red.
    Fx::IEffect* plain = Compiled("Plain");
    ASSERT_NE(plain, nullptr);
    outer->SetHighlighted(true);
    outer->PrepareAtomicForPass(outer->GetMainClump()->Atomics()[1], 2);
    Platform::Gfx::Vec4 dirt{}, colour{};
    plain->GetVector(plain->GetParameterByName(nullptr, "Hygiene"), &dirt);
    // The first three parts are the dirt colour of the props and the fourth is the dirt itself. As
    // the default is -1, the 0 in w was written and not just left there.
    EXPECT_FLOAT_EQ(dirt.x, 0.25f);
    EXPECT_FLOAT_EQ(dirt.y, 0.5f);
    EXPECT_FLOAT_EQ(dirt.z, 0.75f);
    EXPECT_FLOAT_EQ(dirt.w, 0.0f);
    plain->GetVector(plain->GetParameterByName(nullptr, "MultiplyColor"), &colour);
    EXPECT_FLOAT_EQ(colour.x, 2.0f);
    EXPECT_FLOAT_EQ(colour.y, 0.5f);
    outer.reset();
    m_All.SetProps(4, &m_Props);
}

// A city house over the data's own building effect: its dirt, the snow it
// takes and the fade of its luxury items reach the compiled effect; with
// the display's colour-dirt option the dirt goes into the colour instead.
class CPassWealthSlot final : public EGL::CBuildingWealthSlot {
public:
    // Copies the whole value, so a test chooses the items by filling in Value.
    void CopyArgs(EGL::SSlotArgsBuildingWealth& args) const override { args = Value; }
    EGL::SSlotArgsBuildingWealth Value;
};

TEST_F(DisplayBuildingPass, ACityHousesDirtSnowAndItemFadesReachTheDataBuildingEffect) {
    // These are the game's own effect sources and not short ones written for the test. Their
    // parameters are looked up by semantic further down, so the test does not depend on the names
    // in the data.
    const std::string folder = "Data/base/shr/graphics/effects/";
    Add("Building.fx", TwRwTest::ReadSourceFile(folder + "building.fx"));
    Add("Object.fxh", TwRwTest::ReadSourceFile(folder + "object.fxh"));
    Add("Properties.fxh", TwRwTest::ReadSourceFile(folder + "properties.fxh"));
    Fx::IEffect* fx = Compiled("Building");
    ASSERT_NE(fx, nullptr);
    // A one-atomic model drawn with it: the floor (10) and the item (11).
    std::map<uint32_t, ED::CLoadedModel> models;
    // Addresses in a std::map stay put as it grows, so the pointers GetModel hands out remain good
    // while the second model is added.
    for (uint32_t id : {10u, 11u}) {
        ED::CLoadedModel& model = models[id];
        model.Name = id == 10 ? "Floor" : "Item";
        model.Height = 100.0f;
        model.Clump = Kit::Clump::Create();
        model.Clump->SetFrame(Kit::Frame::Create());
        Kit::Geometry* g = Kit::Geometry::Create(3, 0, 0, 0);
        Kit::Atomic* atomic = Kit::Atomic::Create();
        atomic->SetGeometry(g, 0)->SetFrame(model.Clump->GetFrame());
        model.Clump->AddAtomic(atomic);
        Kit::Geometry::Destroy(g);
        TwRw::GetAtomData(atomic)->Effect = m_Effects->GetProxyByName("Building");
    }
    // The count check keeps an unknown id from adding an empty model through operator[].
    m_Context.GetModel = [&models](uint32_t id) { return models.count(id) != 0 ? &models[id] : nullptr; };
    ED::CCityBuildingProps city;
    city.Model = 10;
    city.Floor[0] = 10;
    // Each of the three levels gets the same item, so the test does not depend on which level the
    // house picks.
    for (uint32_t level = 0; level < 3; ++level) city.LuxuryModel[0][level] = 11;
    city.DirtColor = {0.2f, 0.3f, 0.4f, 0.0f};
    city.SnowFactor = 0.5f;
    city.Class = ED::CCityBuilding::kClassId;
    ED::CBehaviorProps wealth;
    wealth.Class = ED::CWealthBehavior::kClassId;
    wealth.BehaviorIndex = 2;
    city.Behaviors = {&wealth};
    m_All.SetProps(4, &city);
    EGL::CUpgradableBuilding upgradable;
    EGL::IUpgradableBuildingDisplay upgrade{upgradable};
    EDEntityTest::CBuildingLogic logic;
    logic.Upgrade = &upgrade;
    logic.Part.Need = 0.45f;  // between the critical and the attention level: some dirt
    CPassWealthSlot slot;
    slot.Value.Slots[0] = true;
    logic.Slot = &slot;
    // Does what Make does, but over the logic with a need, an upgrade and a wealth slot, and it
    // returns the city house type.
    const auto make = [&] {
        m_Factory = std::make_unique<ED::CDisplayEntityFactory>(m_Context);
        std::unique_ptr<ED::IVisibleDisplayEntity> made = m_Factory->CreateDisplayEntity(city.Class, logic);
        return std::unique_ptr<ED::CCityBuilding>(dynamic_cast<ED::CCityBuilding*>(made.release()));
    };
    const auto vector = [fx](const char* name) {
        Platform::Gfx::Vec4 value{};
        fx->GetVector(fx->GetParameterBySemantic(nullptr, name), &value);
        return value;
    };
    auto house = make();
    ASSERT_NE(house, nullptr);
    house->Update(1, 1.5f);  // the item is half faded in
    // Worked out with the display's own function from the house's own levels. The test thus checks
    // that the dirt reaches the effect, not the formula behind it.
    const float expected =
        ED::CityBuildingDirt(house->GetNeedValue(), house->GetNeedCriticalLevel(), house->GetNeedAttentionLevel());
    // Keeps the dirt away from both ends. At 0 or 1 a house that passed a fixed value could go
    // unnoticed.
    ASSERT_GT(expected, 0.1f);
    ASSERT_LT(expected, 0.9f);
    const ED::CWealthBehavior* items = house->GetWealthBehavior();
    ASSERT_TRUE(items != nullptr && items->GetItemClump(0) != nullptr);
    house->PrepareAtomicForPass(house->GetMainClump()->Atomics()[0], 2);
    const Platform::Gfx::Vec4 dirt = vector("HygieneValues");
    EXPECT_FLOAT_EQ(dirt.x, 0.2f);
    EXPECT_FLOAT_EQ(dirt.y, 0.3f);
    EXPECT_FLOAT_EQ(dirt.z, 0.4f);
    EXPECT_NEAR(dirt.w, expected, 1e-5f);
    EXPECT_NEAR(house->GetDirtFactor(), expected, 1e-5f);
    float snow = -1.0f;
    fx->GetFloat(fx->GetParameterBySemantic(nullptr, "SnowFactor"), &snow);
    EXPECT_FLOAT_EQ(snow, 0.5f);
    // Without the colour-dirt option the dirt leaves the colour alone, and a floor that is not
    // highlighted stays at 1.
    EXPECT_FLOAT_EQ(vector("MultiplyColor").x, 1.0f);
    EXPECT_FLOAT_EQ(vector("MultiplyColor").w, 1.0f);
    // The item's fade is its colour's alpha.
    house->PrepareAtomicForPass(items->GetItemClump(0)->Atomics()[0], 2);
    EXPECT_FLOAT_EQ(vector("MultiplyColor").w, 0.5f);
    house->Update(1, 4.5f);
    house->Update(1, 4.6f);  // the first frame past the fade may carry more than 1
    house->PrepareAtomicForPass(items->GetItemClump(0)->Atomics()[0], 2);
    EXPECT_FLOAT_EQ(vector("MultiplyColor").w, 1.0f);
    house.reset();

    // The colour-dirt option: the colour takes 40 % of the way to the dirt
    // colour at full dirt, and the effect's dirt is left alone.
    m_Context.ColourDirt = [] { return true; };
    // The new house stands over the same logic, so the dirt worked out for the first one still
    // holds.
    house = make();
    house->Update(1, 1.5f);
    // No pass gives 9, so finding it again after the pass shows that the effect's dirt was not
    // written.
    const Platform::Gfx::Vec4 marker{9.0f, 9.0f, 9.0f, 9.0f};
    fx->SetVector(fx->GetParameterBySemantic(nullptr, "HygieneValues"), &marker);
    house->PrepareAtomicForPass(house->GetMainClump()->Atomics()[0], 2);
    EXPECT_FLOAT_EQ(vector("HygieneValues").w, 9.0f);
    // At full dirt x would be 1 - 0.8 * 0.4 = 0.68 and z would be 1 - 0.6 * 0.4 = 0.76. The actual
    // dirt scales that step.
    EXPECT_NEAR(vector("MultiplyColor").x, 1.0f + (0.2f - 1.0f) * expected * 0.4f, 1e-5f);
    EXPECT_NEAR(vector("MultiplyColor").z, 1.0f + (0.4f - 1.0f) * expected * 0.4f, 1e-5f);
    // The house and the factory go before the clumps of the models they drew on, and the models
    // are local to this test.
    house.reset();
    m_Factory.reset();
    for (auto& [id, model] : models) {
        Kit::Clump::Destroy(model.Clump);
        model.Clump = nullptr;
    }
    // The city props end with this test, so the table gets back the props that live as long as the
    // fixture.
    m_All.SetProps(4, &m_Props);
}

}  // namespace
