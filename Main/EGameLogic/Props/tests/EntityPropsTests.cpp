/*
 * Exercises entity props from reading to use: defaults, XML and binary forms, clamping, derived
 * blocking values, category masks, climate-zone model choice, resource collection and the
 * container that maps type IDs to props. Most tests feed an XML body through the environment's
 * ReadXml and compare members with IDs looked up in its managers. Reading fills and clamps the
 * members, while the blocking radius needs a separate ComputeDerivedValues call. The model tests
 * replace the global random source with a counting one, so both the choice and the number of draws
 * can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Props/tests/PropsTestEnvironment.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Binary/BinaryFactory.h"
#include "TwLib/Testing/TestSupport.h"
#include "TwLib/Xml/XmlDocument.h"

namespace {

using EGL::C2DVector;
using EGL::CEntityProps;

class EntityPropsTest : public EGL::Testing::CPropsEnvironment {};

// The element names of the children of the document's root element.
std::vector<std::string> ChildNames(const std::string& xml) {
    Tw::CXmlDocument document;
    document.Parse(xml.data(), static_cast<uint32_t>(xml.size()), "written");
    std::vector<std::string> names;
    for (const Tw::SXmlNode* child = document.GetRoot()->firstChild; child != nullptr; child = child->nextSibling) {
        // Stored as an own string, because the document and its nodes are gone once the function
        // returns.
        names.emplace_back(child->name);
    }
    return names;
}

TEST_F(EntityPropsTest, DefaultsAndTheOrderOfTheWrittenMembers) {
    CEntityProps props;
    EXPECT_EQ(props.GetClassIdentifier(), 0x23962D3Du);
    EXPECT_EQ(props.GetSerializationVersion(), 2u);
    EXPECT_EQ(props.Class, 0u);
    EXPECT_TRUE(props.CanDrown);
    EXPECT_TRUE(props.ForceNoPlayer);
    EXPECT_TRUE(props.Visible);
    EXPECT_TRUE(props.AffectsFoW);
    EXPECT_TRUE(props.DeleteWhenBuiltOn);
    EXPECT_TRUE(props.IsAttackable);
    EXPECT_FALSE(props.CanFloat || props.NeedsPlayer || props.IsSelectable || props.UseTerrainBlocking);
    EXPECT_EQ(props.MaxHealth, 100);
    EXPECT_EQ(props.BlockSize, 1);
    EXPECT_EQ(props.BlockRadius, 0.0f);
    // -1 marks a radius not computed yet; it stays so until ComputeDerivedValues runs.
    EXPECT_EQ(props.BlockingRadius, -1.0f);
    EXPECT_EQ(props.AccessCategory, EGL::AccessCategoryNone);
    EXPECT_EQ(props.MilMetaFormationMemberType, EGL::MilMetaFormationMemberTypeNone);
    EXPECT_EQ(props.PlayerSectorType, EGL::PlayerSectorTypeNone);
    EXPECT_EQ(props.CategoryMask, 0u);

    // The whole list is compared, so a member added, dropped or moved in the written form shows up
    // here. CategoryMask, BlockingRadius and Behaviors are absent because they are not written.
    const std::vector<std::string> expected = {
        "Class", "ApproachR", "NumBlockedPoints", "SnapTolerance", "RemovableBlocking", "MayRemoveEntities",
        "CanFloat", "CanDrown", "MapFileDontSave", "NeedsPlayer", "ForceNoPlayer", "MaxHealth",
        "AdjustWalkAnimSpeed", "Exploration", "Visible", "AffectsFoW", "DoNotExecute", "IsSelectable",
        "DbgStackable", "DeleteWhenBuiltOn", "DividesTwoSectors", "ShowInMiniMap", "OnScreenIcon", "GoodIcon",
        "ResourceIcon", "ResourceIconNonCritical", "SoundLoopID", "IsHeightLocking", "ApproachPos", "ModelSet",
        "BlockSize", "BlockRadius", "ResistsSplashDamage", "SoundImpactType", "SoundProjectileType",
        "IsAttackable", "CostsCanBeModified", "ClimateZoneDependentModels", "EntityCategories", "BlockingAreas",
        "AccessCategory", "MilMetaFormationMemberType", "Cost", "AttackPoints", "PlayerSectorType",
        "DecorationalEffect", "UseTerrainBlocking"};
    props.Class = CEntityProps::kClassId;  // a class of 0 has no name to write
    EXPECT_EQ(ChildNames(WriteXml(props)), expected);
}

// A body that sets members of every kind: plain values, names, nested structures and lists.
// MaxHealth stands before CanFloat although it is written after it, so reading must not depend on
// the element order. Members left out, such as CanDrown, show that defaults survive. The binary
// test uses the same text as its source.
const char* const kFullLogic =
    "<Class>EGL::CEntityProps</Class>\n"
    "<ApproachR>150</ApproachR>\n"
    "<MaxHealth>600</MaxHealth>\n"
    "<CanFloat>true</CanFloat>\n"
    "<ForceNoPlayer>false</ForceNoPlayer>\n"
    "<OnScreenIcon>Icon_House</OnScreenIcon>\n"
    "<SoundLoopID>SOUND_FIRE</SoundLoopID>\n"
    "<ApproachPos><X>-150</X><Y>25.5</Y></ApproachPos>\n"
    "<ModelSet><SpeedTree>Tree_Oak</SpeedTree><Models><Model>B_House_A</Model><Model>B_House_B</Model></Models>"
    "</ModelSet>\n"
    "<BlockSize>2</BlockSize>\n"
    "<SoundImpactType>Wood</SoundImpactType>\n"
    "<ClimateZoneDependentModels>\n"
    " <ClimateZoneToModelsMap><ClimateZone>Asia</ClimateZone><Models>\n"
    "  <ModelProbability><Model>B_House_Asia</Model><Percentage>100</Percentage></ModelProbability>\n"
    " </Models></ClimateZoneToModelsMap>\n"
    "</ClimateZoneDependentModels>\n"
    "<EntityCategories><EntityCategory>CityBuilding</EntityCategory><EntityCategory>Tree</EntityCategory>"
    "</EntityCategories>\n"
    "<BlockingAreas>\n"
    " <BlockingArea><Blocked1><X>-250</X><Y>300</Y></Blocked1><Blocked2><X>150</X><Y>-100</Y></Blocked2>"
    "</BlockingArea>\n"
    "</BlockingAreas>\n"
    "<AccessCategory>AccessCategoryBuilding</AccessCategory>\n"
    "<MilMetaFormationMemberType>MilMetaFormationMemberTypeCart</MilMetaFormationMemberType>\n"
    "<Cost><GoodAmount><GoodType>G_Wood</GoodType><Amount>4</Amount></GoodAmount>"
    "<GoodAmount><GoodType>G_Stone</GoodType><Amount>2</Amount></GoodAmount></Cost>\n"
    "<AttackPoints><AttackPoint><X>10</X><Y>20</Y></AttackPoint></AttackPoints>\n"
    "<PlayerSectorType>PlayerSectorTypeCivil</PlayerSectorType>\n"
    "<DecorationalEffect><Type>FXSmoke</Type><Position><X>5</X><Y>6</Y></Position>"
    "<Orientation>1.5</Orientation></DecorationalEffect>\n"
    "<UseTerrainBlocking>true</UseTerrainBlocking>\n";

TEST_F(EntityPropsTest, ReadsEveryPartAndRegistersNames) {
    CEntityProps props;
    ReadXml(props, kFullLogic);
    EXPECT_EQ(props.Class, CEntityProps::kClassId);
    EXPECT_EQ(props.ApproachR, 150.0f);
    EXPECT_EQ(props.MaxHealth, 600);
    EXPECT_TRUE(props.CanFloat);
    EXPECT_FALSE(props.ForceNoPlayer);
    EXPECT_TRUE(props.CanDrown);  // missing: default kept
    EXPECT_EQ(props.OnScreenIcon, m_Icons.GetIDByName("Icon_House"));
    // Equality alone would also hold if both were 0; this shows that reading the name registered
    // it.
    EXPECT_NE(props.OnScreenIcon, 0u);
    EXPECT_EQ(props.SoundLoopID, m_Sounds.GetIDByName("SOUND_FIRE"));
    EXPECT_EQ(props.ApproachPos, C2DVector(-150.0f, 25.5f));
    EXPECT_EQ(props.ModelSet.SpeedTree, m_Trees.GetIDByName("Tree_Oak"));
    ASSERT_EQ(props.ModelSet.Models.size(), 2u);
    EXPECT_EQ(props.GetModelAt(1), m_Models.GetIDByName("B_House_B"));
    EXPECT_EQ(props.BlockSize, 2);
    EXPECT_EQ(props.SoundImpactType, m_Impacts.GetIDByName("Wood"));
    EXPECT_TRUE(props.HasModelsForClimateZone(m_Zones.GetIDByName("Asia")));
    EXPECT_FALSE(props.HasModelsForClimateZone(m_Zones.GetIDByName("Europe")));  // no "Generic" entry
    ASSERT_EQ(props.EntityCategories.size(), 2u);
    EXPECT_EQ(props.EntityCategories[0], 3u);   // CityBuilding
    EXPECT_EQ(props.EntityCategories[1], 34u);  // Tree, the file's first new name
    // Bit n stands for category ID n. The 64-bit one is needed because shifting a 32-bit value by
    // 34 is undefined.
    EXPECT_EQ(props.CategoryMask, (uint64_t{1} << 3) | (uint64_t{1} << 34));
    ASSERT_EQ(props.BlockingAreas.size(), 1u);
    EXPECT_EQ(props.AccessCategory, EGL::AccessCategoryBuilding);
    EXPECT_EQ(props.MilMetaFormationMemberType, EGL::MilMetaFormationMemberTypeCart);
    ASSERT_EQ(props.Cost.GetCount(), 2u);
    EXPECT_EQ(props.Cost.GetAt(0), EGL::CGoodAmount(m_Goods.GetIDByName("G_Wood"), 4));
    EXPECT_EQ(props.Cost.GetAt(1).Amount, 2u);
    // An index past the end yields a default amount instead of failing; the list has entries 0 and
    // 1 only.
    EXPECT_EQ(props.Cost.GetAt(2), EGL::CGoodAmount());
    ASSERT_EQ(props.AttackPoints.size(), 1u);
    EXPECT_EQ(props.AttackPoints[0], C2DVector(10.0f, 20.0f));
    EXPECT_EQ(props.PlayerSectorType, EGL::PlayerSectorTypeCivil);
    EXPECT_EQ(props.DecorationalEffect.Type, m_Effects.GetIDByName("FXSmoke"));
    EXPECT_EQ(props.DecorationalEffect.Position, C2DVector(5.0f, 6.0f));
    EXPECT_EQ(props.DecorationalEffect.Orientation, 1.5f);
    EXPECT_TRUE(props.UseTerrainBlocking);

    // What is written reads back the same.
    CEntityProps again;
    const std::string written = WriteXml(props);
    // ReadXml takes just the body, so the text between the end of the opening root tag and the
    // last closing one is cut out. Searching for the closing tag from the back keeps all children
    // inside the cut.
    const size_t begin = written.find("<root");
    const size_t open = written.find('>', begin) + 1;
    ReadXml(again, written.substr(open, written.rfind("</root>") - open));
    // Comparing the two texts covers every written member at once, including those not checked one
    // by one above.
    EXPECT_EQ(WriteXml(again), written);
    // The mask is not part of the text, so equality here means it was rebuilt from the category
    // list on reading.
    EXPECT_EQ(again.CategoryMask, props.CategoryMask);
}

// Shows how enumeration texts that match no entry are treated, which differs by member. Texts need
// the full name in the right case: neither "Building" nor the lower-case settler text is accepted.
// In the table, member type 2 is the default that remains and 0 is the melee entry.
TEST_F(EntityPropsTest, EnumerationTexts) {
    struct Case {
        const char* body;
        uint32_t access;
        uint32_t memberType;
        uint32_t sector;
    };
    const std::string access = "<AccessCategory>AccessCategoryAnimal</AccessCategory>";
    const Case cases[] = {
        // an unknown access category or member type keeps the value; a missing
        // player sector type too
        {"<AccessCategory>Building</AccessCategory>", EGL::AccessCategoryNone, 2, 3},
        {"<AccessCategory>accesscategorysettler</AccessCategory>", EGL::AccessCategoryNone, 2, 3},
        {"<AccessCategory>AccessCategoryAI</AccessCategory><MilMetaFormationMemberType>Melee"
         "</MilMetaFormationMemberType>",
         EGL::AccessCategoryAI, 2, 3},
        {"<AccessCategory>AccessCategoryAnimal</AccessCategory><MilMetaFormationMemberType>"
         "MilMetaFormationMemberTypeMelee</MilMetaFormationMemberType>",
         EGL::AccessCategoryAnimal, 0, 3},
        // an unknown player sector type becomes none, an empty one keeps the value
        {"<AccessCategory>AccessCategoryAnimal</AccessCategory><PlayerSectorType>Nothing</PlayerSectorType>",
         EGL::AccessCategoryAnimal, 2, 0},
        {"<AccessCategory>AccessCategoryAnimal</AccessCategory><PlayerSectorType></PlayerSectorType>",
         EGL::AccessCategoryAnimal, 2, 3},
        {"<AccessCategory>AccessCategoryAnimal</AccessCategory><PlayerSectorType>PlayerSectorTypeThief"
         "</PlayerSectorType>",
         EGL::AccessCategoryAnimal, 2, 4},
    };
    for (const Case& c : cases) {
        CEntityProps props;
        // Starts from a value that is neither none (0) nor the thief entry (4), so a kept value
        // can be told from one that was set or reset.
        props.PlayerSectorType = 3;
        ReadXml(props, c.body);
        EXPECT_EQ(props.AccessCategory, c.access) << c.body;
        EXPECT_EQ(props.MilMetaFormationMemberType, c.memberType) << c.body;
        EXPECT_EQ(props.PlayerSectorType, c.sector) << c.body;
    }
    CEntityProps props;
    // The access category is the one element that must be present: without it reading throws, and
    // the message names the element. That is why the other bodies in these tests carry one.
    EXPECT_NE(Tw::Testing::MessageOf([&] { ReadXml(props, "<MaxHealth>5</MaxHealth>"); }).find("AccessCategory"),
              std::string::npos);
}

// Block size is limited to 1 through 4 and block radius to 0 through 424.26407, which is 300 times
// the square root of 2. Size 7 thus becomes 4 and radius 500 the upper limit, while size 3 with
// radius 120 passes unchanged. Infinity goes to the upper limit, but NaN, which compares false
// with everything, has to end at 0.
TEST_F(EntityPropsTest, ClampsAfterReading) {
    struct Case {
        const char* body;
        int32_t blockSize;
        float blockRadius;
    };
    const Case cases[] = {
        {"<BlockSize>7</BlockSize><BlockRadius>500</BlockRadius>", 4, 424.26407f},
        {"<BlockSize>4</BlockSize><BlockRadius>424.26407</BlockRadius>", 4, 424.26407f},
        {"<BlockSize>3</BlockSize><BlockRadius>120</BlockRadius>", 3, 120.0f},
        {"<BlockSize>0</BlockSize>", 1, 0.0f},
        {"<BlockSize>-2</BlockSize>", 1, 0.0f},
        // Unsafe floats from a file: NaN and negative radii mean none.
        {"<BlockRadius>nan</BlockRadius>", 1, 0.0f},
        {"<BlockRadius>-50</BlockRadius>", 1, 0.0f},
        {"<BlockRadius>inf</BlockRadius>", 1, 424.26407f},
    };
    for (const Case& c : cases) {
        CEntityProps props;
        ReadXml(props, std::string(c.body) + "<AccessCategory>AccessCategorySettler</AccessCategory>");
        EXPECT_EQ(props.BlockSize, c.blockSize) << c.body;
        EXPECT_FLOAT_EQ(props.BlockRadius, c.blockRadius) << c.body;
    }
}

// The radius is the length of the vector made of the largest absolute x and the largest absolute
// y. For corners (-250, -100) and (150, 300) that is sqrt(250² + 300²) = 390.51. The two maxima
// may come from different corners or areas: 120 and 50 give 130. Three blocked points without
// areas give 212.13, the diagonal of a 150 by 150 square.
TEST_F(EntityPropsTest, BlockingRadiusAndBounds) {
    struct Case {
        const char* body;
        float radius;
        bool hasBlocking;
    };
    const Case cases[] = {
        {"", 0.0f, false},
        {"<NumBlockedPoints>3</NumBlockedPoints>", 212.13203f, true},
        {"<BlockingAreas><BlockingArea><Blocked1><X>-250</X><Y>-100</Y></Blocked1><Blocked2><X>150</X><Y>300</Y>"
         "</Blocked2></BlockingArea></BlockingAreas>",
         390.51248f, true},
        // the larger absolute value per axis, across areas and corners
        {"<BlockingAreas><BlockingArea><Blocked1><X>100</X><Y>50</Y></Blocked1><Blocked2><X>-30</X><Y>-10</Y>"
         "</Blocked2></BlockingArea><BlockingArea><Blocked1><X>-120</X><Y>5</Y></Blocked1></BlockingArea>"
         "</BlockingAreas>",
         std::sqrt(120.0f * 120.0f + 50.0f * 50.0f), true},
        // a flat area (both corners equal) blocks nothing
        {"<BlockingAreas><BlockingArea><Blocked1><X>40</X><Y>40</Y></Blocked1><Blocked2><X>40</X><Y>40</Y>"
         "</Blocked2></BlockingArea></BlockingAreas>",
         std::sqrt(3200.0f), false},
    };
    for (const Case& c : cases) {
        CEntityProps props;
        ReadXml(props, std::string(c.body) + "<AccessCategory>AccessCategoryStatic</AccessCategory>");
        // Reading alone leaves the marker value, so code that needs the radius has to run the
        // computation first.
        EXPECT_EQ(props.BlockingRadius, -1.0f);
        props.ComputeDerivedValues();
        EXPECT_NEAR(props.BlockingRadius, c.radius, 1e-3f) << c.body;
        // Checked apart from the radius, since the two can disagree: the flat area at (40, 40) has
        // a radius of about 56.57 and still blocks nothing.
        EXPECT_EQ(props.HasBlocking(), c.hasBlocking) << c.body;
    }
    CEntityProps none;
    // Both start away from the default, so the test notices if the call leaves its outputs
    // untouched when there are no areas.
    C2DVector lower(1, 1);
    C2DVector upper(1, 1);
    none.GetBlockingAreaBounds(lower, upper);
    EXPECT_EQ(lower, C2DVector());
    EXPECT_EQ(upper, C2DVector());
}

TEST_F(EntityPropsTest, CategoriesAboveTheMaskStayListedAndUnknownOnesFail) {
    CEntityProps props;
    ReadXml(props,
            "<EntityCategories><EntityCategory>CityBuilding</EntityCategory><EntityCategory>FarAway"
            "</EntityCategory></EntityCategories><AccessCategory>AccessCategoryBuilding</AccessCategory>");
    // 70 does not fit into a 64-bit mask. The ID is kept in the list, but no bit may be set for
    // it, as a shift by 70 would be undefined.
    EXPECT_EQ(props.EntityCategories, (std::vector<uint32_t>{3, 70}));
    EXPECT_EQ(props.CategoryMask, uint64_t{1} << 3);
    EXPECT_TRUE(props.HasCategory(3));
    // HasCategory answers from the mask, so a listed category above its range is reported as
    // missing. Code that needs such categories has to search the list.
    EXPECT_FALSE(props.HasCategory(70));
    EXPECT_FALSE(props.HasCategory(4));

    CEntityProps bad;
    // Caught by hand because the message matters too: it must name both the manager and the
    // rejected category. The category manager is locked after loading, so an unknown name cannot
    // be added while props are read.
    try {
        ReadXml(bad, "<EntityCategories><EntityCategory>NoSuchCategory</EntityCategory></EntityCategories>"
                     "<AccessCategory>AccessCategoryBuilding</AccessCategory>");
        FAIL() << "an unknown category was accepted";
    } catch (const Tw::CIDManagerLockedException& e) {
        const std::string message = e.GetMessage().c_str();
        EXPECT_NE(message.find("EntityCategories"), std::string::npos) << message;
        EXPECT_NE(message.find("NoSuchCategory"), std::string::npos) << message;
    }
}

// ---------------------------------------------------------------------------
// Climate-zone models

struct SDrawLog {
    // The random source is replaced by a plain static function, so the generator, the draw count
    // and the last caller text have to be static as well. Their values outlive a single test.
    static Tw::CRandom16 random;
    static int draws;
    static std::string caller;
    static Tw::CRandom16& Get(const char* text) {
        ++draws;
        caller = text;
        return random;
    }
};
Tw::CRandom16 SDrawLog::random;
int SDrawLog::draws = 0;
std::string SDrawLog::caller;

// The seed whose next step yields the 16-bit value v.
uint32_t SeedBefore(uint32_t v) {
    // Finds the multiplier's inverse modulo 2^32 by Newton steps. For an odd multiplier the start
    // value 1 is right in the lowest bit, and each step doubles the number of right bits: 1, 2, 4,
    // 8, 16, 32. Five steps are therefore enough, and unsigned wrap-around does the modulo.
    uint32_t inverse = 1;
    for (int i = 0; i < 5; ++i) inverse *= 2u - 1812433253u * inverse;
    // Runs the generator's step backwards. The step multiplies the seed, adds 1 and yields the
    // upper 16 bits, so v goes into the upper half, 1 is taken off and the inverse undoes the
    // multiplication. For v = 0 the returned seed times the multiplier is -1, and adding 1 gives 0
    // again. v must fit into 16 bits.
    return ((v << 16) - 1u) * inverse;
}

// Puts the counting random source in place for each test and gives back the former one afterwards,
// so tests outside this fixture are not affected.
class ClimateModelsTest : public EntityPropsTest {
protected:
    void SetUp() override {
        EntityPropsTest::SetUp();
        m_Previous = EGL::SetRandom16Getter(&SDrawLog::Get);
        // The counter is static and would otherwise still hold the draws of the previous test.
        SDrawLog::draws = 0;
    }
    void TearDown() override {
        EGL::SetRandom16Getter(m_Previous);
        EntityPropsTest::TearDown();
    }
    // Sets the seed so that the next draw is exactly v, then asks for a model. The seed is set
    // again on every call, so the cases do not depend on each other.
    uint32_t Choose(const CEntityProps& props, const char* zone, uint32_t v) {
        SDrawLog::random.Seed = SeedBefore(v);
        return props.ChooseModelForClimateZone(m_Zones.GetIDByName(zone));
    }
    uint32_t Model(const char* name) { return m_Models.GetIDByName(name); }

    EGL::Random16Getter m_Previous = nullptr;
};

// Builds the XML for one zone. Percentages are passed as text and go in as they are; the order of
// the models is kept, which matters because the first one serves as the fallback.
std::string ZoneEntry(const char* zone, std::initializer_list<std::pair<const char*, const char*>> models) {
    std::string text = std::string("<ClimateZoneToModelsMap><ClimateZone>") + zone + "</ClimateZone><Models>";
    for (const auto& [model, percentage] : models) {
        text += std::string("<ModelProbability><Model>") + model + "</Model><Percentage>" + percentage +
                "</Percentage></ModelProbability>";
    }
    return text + "</Models></ClimateZoneToModelsMap>";
}

TEST_F(ClimateModelsTest, ChoiceByWeightWithOneDrawPerCall) {
    CEntityProps props;
    ReadXml(props, "<ClimateZoneDependentModels>" +
                       ZoneEntry("Asia", {{"M_Zero", "0"}, {"M_Thirty", "30"}, {"M_Seventy", "70"}}) +
                       ZoneEntry("Asia", {{"M_Ignored", "100"}}) + "</ClimateZoneDependentModels>" +
                       "<AccessCategory>AccessCategoryStatic</AccessCategory>");
    ASSERT_EQ(props.ClimateZoneDependentModels.Zones.size(), 1u);  // a repeated zone keeps its first list
    // r = 100 * v / 65535
    struct Case {
        uint32_t v;
        const char* model;
    };
    // The draw is compared with the running sum of the weights 0, 30 and 100, and a model is taken
    // when r is strictly below its sum. At r = 0 the zero-weight model is therefore passed over.
    // 19660 gives 29.9992 and 19661 gives 30.0008, the two sides of the first border. Only 65535
    // reaches 100, which is below no sum, so the first model is returned even with weight 0.
    const Case cases[] = {
        {0, "M_Thirty"},          // r = 0
        {19660, "M_Thirty"},      // r just below 30
        {19661, "M_Seventy"},     // r just above 30
        {65534, "M_Seventy"},     // r just below 100
        {65535, "M_Zero"},        // r = 100: no choice taken, the first is used
    };
    for (const Case& c : cases) {
        const int before = SDrawLog::draws;
        EXPECT_EQ(Choose(props, "Asia", c.v), Model(c.model)) << c.v;
        // Exactly one draw per call, whichever model wins. An extra or missing draw would shift
        // all later values taken from the same source.
        EXPECT_EQ(SDrawLog::draws, before + 1) << c.v;
    }
    EXPECT_EQ(SDrawLog::caller, EGL::CClimateZoneDependentModels::kChooseModelCaller);
}

TEST_F(ClimateModelsTest, GenericFallbackAndNoDrawWithoutAnEntry) {
    CEntityProps props;
    ReadXml(props, "<ClimateZoneDependentModels>" + ZoneEntry("Generic", {{"M_Generic", "10"}}) +
                       ZoneEntry("Europe", {{"M_Zero1", "0"}, {"M_Zero2", "0"}}) + "</ClimateZoneDependentModels>" +
                       "<AccessCategory>AccessCategoryStatic</AccessCategory>");
    EXPECT_EQ(Choose(props, "Asia", 40000), Model("M_Generic"));  // a single entry still draws
    EXPECT_EQ(SDrawLog::draws, 1);
    EXPECT_EQ(Choose(props, "Europe", 12345), Model("M_Zero1"));  // all weights 0: the first
    EXPECT_EQ(SDrawLog::draws, 2);
    EXPECT_TRUE(props.HasModelsForClimateZone(12345));  // any zone falls back to "Generic"

    CEntityProps noGeneric;
    ReadXml(noGeneric, "<ClimateZoneDependentModels>" + ZoneEntry("Europe", {{"M_E", "1"}}) +
                           "</ClimateZoneDependentModels><AccessCategory>AccessCategoryStatic</AccessCategory>");
    // Without an entry for the zone and without "Generic" the answer is model 0, also when
    // "Generic" itself is asked for.
    EXPECT_EQ(Choose(noGeneric, "Asia", 3), 0u);
    EXPECT_EQ(Choose(noGeneric, "Generic", 3), 0u);
    EXPECT_FALSE(noGeneric.HasModelsForClimateZone(m_Zones.GetIDByName("Asia")));
    EXPECT_EQ(SDrawLog::draws, 2);  // no draw without an entry

    CEntityProps emptyList;
    // Indexing the map creates an entry with no models. Such a zone counts as present, so a number
    // is still drawn before 0 comes back: what decides about the draw is the entry, not its
    // contents.
    emptyList.ClimateZoneDependentModels.Zones[m_Zones.GetIDByName("Asia")];
    EXPECT_EQ(Choose(emptyList, "Asia", 3), 0u);
    EXPECT_EQ(SDrawLog::draws, 3);
}

// Collecting takes all models of the zone that applies instead of choosing one. Europe has no
// entry here, so both "Generic" models are listed and the Asian one is left out. Zone models come
// first, then the speed tree, then the plain models.
TEST_F(ClimateModelsTest, CollectResourceIDs) {
    struct CCollectingBehavior : EGL::CBehaviorProps {
        // An ID that no manager handed out, so finding it in the result proves that the behavior
        // was called with the same lists.
        void CollectResourceIDs(EGL::SPreloadResourceIDs& lists) override { lists.Sounds.push_back(777); }
    };
    CEntityProps props;
    ReadXml(props, "<SoundLoopID>SOUND_LOOP</SoundLoopID><ModelSet><SpeedTree>Tree_Pine</SpeedTree><Models>"
                   "<Model>M_Plain</Model></Models></ModelSet><ClimateZoneDependentModels>" +
                       ZoneEntry("Generic", {{"M_G1", "1"}, {"M_G2", "1"}}) + ZoneEntry("Asia", {{"M_A", "1"}}) +
                       "</ClimateZoneDependentModels><AccessCategory>AccessCategoryStatic</AccessCategory>"
                       "<DecorationalEffect><Type>FX_Dust</Type></DecorationalEffect>");
    CCollectingBehavior behavior;
    // The null entry must be skipped. The other one points to a local object, so the props must
    // not delete it.
    props.Behaviors = {nullptr, &behavior};

    EGL::SPreloadResourceIDs lists;
    lists.ClimateZone = m_Zones.GetIDByName("Europe");
    props.CollectResourceIDs(lists);
    EXPECT_EQ(lists.Models, (std::vector<uint32_t>{Model("M_G1"), Model("M_G2"), m_Trees.GetIDByName("Tree_Pine"),
                                                   Model("M_Plain")}));
    EXPECT_EQ(lists.Sounds, (std::vector<uint32_t>{m_Sounds.GetIDByName("SOUND_LOOP"), 777}));
    EXPECT_EQ(lists.Effects, (std::vector<uint32_t>{m_Effects.GetIDByName("FX_Dust")}));
    // Collecting for preload must leave the random sequence untouched.
    EXPECT_EQ(SDrawLog::draws, 0);
}

// ---------------------------------------------------------------------------
// Binary form and version

TEST_F(EntityPropsTest, VersionOneBinarySkipsTheDecorationalEffectWhileXmlAlwaysReadsIt) {
    CEntityProps source;
    ReadXml(source, kFullLogic);
    // Writes and reads the same props once per version. Version 1 lacks the last two members,
    // DecorationalEffect and UseTerrainBlocking, so these keep their defaults after reading; the
    // others come back in both versions.
    for (const uint32_t version : {1u, 2u}) {
        Tw::CMemoryStream stream;
        {
            // The inner scope ends the writer before the stream is rewound and read.
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(1, &stream, false));
            writer->BeginOfBlock("root", 1, version, 0);
            // The version given here must be the one stored in the block header, because the
            // reader decides by the header which members to expect.
            source.Serialize(writer.get(), version);
            writer->EndOfBlock();
            // A second block behind the props serves as a probe: if reading the first consumed too
            // much or too little, the marker would come out wrong.
            writer->BeginOfBlock("after", 1, 1, 0);
            uint32_t marker = 0xBEEF;
            writer->SerializeUInt32(marker, "Marker", 0);
            writer->EndOfBlock();
        }
        stream.SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(&stream, false, false));
        CEntityProps read;
        // Returns the version found in the stream rather than the 2 passed in. That result has to
        // go on to Serialize, or a version 1 block would be read with members it does not contain.
        const uint32_t stored = reader->BeginOfBlock("root", 1, 2, 0);
        EXPECT_EQ(stored, version);
        read.Serialize(reader.get(), stored);
        reader->EndOfBlock();
        reader->BeginOfBlock("after", 1, 1, 0);
        uint32_t marker = 0;
        reader->SerializeUInt32(marker, "Marker", 0);
        EXPECT_EQ(marker, 0xBEEFu) << version;  // nothing left unread or overread
        EXPECT_EQ(read.DecorationalEffect.Type, version == 2 ? source.DecorationalEffect.Type : 0u);
        EXPECT_EQ(read.UseTerrainBlocking, version == 2);
        EXPECT_EQ(read.MaxHealth, 600);
        EXPECT_EQ(read.CategoryMask, source.CategoryMask);
        EXPECT_EQ(read.AccessCategory, source.AccessCategory);
    }
    CEntityProps xmlVersionOne;
    // XML elements are found by name, so even with version 1 both late members are read when
    // present.
    ReadXml(xmlVersionOne, kFullLogic, 1);
    EXPECT_EQ(xmlVersionOne.DecorationalEffect.Type, source.DecorationalEffect.Type);
    EXPECT_TRUE(xmlVersionOne.UseTerrainBlocking);
}

// ---------------------------------------------------------------------------
// Behavior props and the container

class CTestBehaviorProps : public EGL::CBehaviorProps {
public:
    static constexpr uint32_t kId = 0x7E57B001;
    uint32_t Range = 0;
    int checks = 0;
    // Starts as a real text so that a null context passed to CheckData can be told from no call at
    // all.
    const char* lastContext = "unset";

    uint32_t GetClassIdentifier() const override { return kId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) override {
        // Built once, on the first call, and shared by all instances, since it holds member
        // offsets and not values.
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
            // With a null name the base part gets no element of its own; its Class element stands
            // directly beside Range, as the written child names confirm below.
            Tw::InitMemberDescBaseClass<CTestBehaviorProps, EGL::CBehaviorProps>(b.Next(), nullptr, 0);
            Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CTestBehaviorProps, Range), "Range",
                                     Tw::SerializationFlagOptional);
        });
        table.Serialize(serializer, this);
    }
    bool CheckData(const char* context) override {
        ++checks;
        lastContext = context;
        // Reports failure on purpose, to show that the entity's own result does not depend on it.
        return false;
    }
};
const Tw::TClassRegistration<CTestBehaviorProps> s_TestBehaviorProps(CTestBehaviorProps::kId, "CTestBehaviorProps");

class CTestBehavior : public Tw::IObject {
public:
    uint32_t GetClassIdentifier() const override { return 0x7E57B002; }
};
// The registered name is what lets the text in a Class element turn into 0x7E57B002; this class is
// needed for nothing else.
const Tw::TClassRegistration<CTestBehavior> s_TestBehavior(0x7E57B002, "CTestBehavior");

TEST_F(EntityPropsTest, BehaviorPropsBasePartIsNamelessAndCheckDataIgnoresResults) {
    EGL::CBehaviorProps base;
    EXPECT_EQ(base.GetClassIdentifier(), 0x29B5CF4Du);
    EXPECT_EQ(base.BehaviorIndex, 0);
    EXPECT_TRUE(base.CheckData("x"));
    std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(0x29B5CF4D));
    ASSERT_NE(dynamic_cast<EGL::CBehaviorProps*>(made.get()), nullptr);

    CTestBehaviorProps props;
    ReadXml(props, "<Class>CTestBehavior</Class><Range>12</Range>");
    EXPECT_EQ(props.Class, 0x7E57B002u);
    EXPECT_EQ(props.Range, 12u);
    EXPECT_EQ(ChildNames(WriteXml(props, 1)), (std::vector<std::string>{"Class", "Range"}));

    CTestBehaviorProps unknownClass;
    ReadXml(unknownClass, "<Class>NoSuchBehavior</Class>");
    // An unregistered class name reads as 0 and raises no error, in contrast to an unknown entity
    // category.
    EXPECT_EQ(unknownClass.Class, 0u);

    CEntityProps entity;
    entity.Behaviors = {&props, nullptr, &unknownClass};
    // True although both behaviors answer false, and the null entry between them is skipped.
    EXPECT_TRUE(entity.CheckData("B_Test"));
    EXPECT_EQ(props.checks, 1);
    // Behaviors receive a null context; the "B_Test" given to the entity is not passed on.
    EXPECT_EQ(props.lastContext, nullptr);
    EXPECT_EQ(unknownClass.checks, 1);
    EXPECT_EQ(entity.GetBehavior(0), &props);
    // One past the last of three entries gives null, not an out-of-range access.
    EXPECT_EQ(entity.GetBehavior(3), nullptr);
}

// Differs from plain entity props only in its class identifier. That is enough for the container's
// type tests, which go by this identifier and not by the C++ type.
class CResourceDoodadLike : public CEntityProps {
public:
    uint32_t GetClassIdentifier() const override { return EGL::CEntitiesProps::kResourceDoodadPropertiesClassId; }
};
class CEntityPropertiesLike : public CEntityProps {
public:
    uint32_t GetClassIdentifier() const override { return EGL::CEntitiesProps::kEntityPropertiesClassId; }
};
class CCheckCounting : public CEntityProps {
public:
    std::vector<std::string> contexts;
    int computed = 0;
    bool CheckData(const char* context) override {
        // Building a std::string from a null pointer is undefined, so null is recorded as a
        // visible text. This also keeps it apart from an empty context.
        contexts.emplace_back(context == nullptr ? "<null>" : context);
        return false;
    }
    void ComputeDerivedValues() override { ++computed; }
};

// Three registered types give the valid IDs 1 to 3. Queries without a manager or with the IDs 0, 4
// and 1000 answer false and must not enlarge the cache, so arbitrary IDs cannot make it grow.
TEST(EntitiesProps, CachedClassTestsAnswerFalseOutsideTheTypesWithoutGrowingTheCache) {
    Tw::CIDManager types;
    types.RegisterID("R_Stone");
    types.RegisterID("U_Settler");
    types.RegisterID("B_Special");
    CResourceDoodadLike stone;
    CEntityProps settler;
    CEntityPropertiesLike special;

    EGL::CEntitiesProps container;
    EXPECT_FALSE(container.IsResourceDoodadType(1));  // no ID manager
    EXPECT_EQ(container.DefaultWalkSpeed, 240.0f);
    container.Reset(&types);
    container.SetProps(1, &stone);
    container.SetProps(2, &settler);
    container.SetProps(3, &special);
    EXPECT_FALSE(container.IsResourceDoodadType(0));
    EXPECT_FALSE(container.IsResourceDoodadType(4));
    EXPECT_FALSE(container.IsEntityPropertiesType(1000));
    EXPECT_EQ(container.GetTypeTestCacheSize(), 0u);

    EXPECT_TRUE(container.IsResourceDoodadType(1));
    EXPECT_FALSE(container.IsResourceDoodadType(2));
    EXPECT_FALSE(container.IsEntityPropertiesType(1));
    EXPECT_TRUE(container.IsEntityPropertiesType(3));
    // One entry per pair of test and type: types 1 and 2 for the doodad test, 1 and 3 for the
    // other. False answers are cached as well.
    EXPECT_EQ(container.GetTypeTestCacheSize(), 4u);
    // The answer is kept per type.
    container.SetProps(1, &settler);
    // Type 1 now has plain props, but the earlier answer stands. Props should therefore be in
    // place before the first query, or Reset has to follow.
    EXPECT_TRUE(container.IsResourceDoodadType(1));
    // A type ID beyond the registered ones gives null.
    EXPECT_EQ(container.GetProps(17), nullptr);

    container.Reset(&types);  // clears the cache
    EXPECT_EQ(container.GetTypeTestCacheSize(), 0u);
    EXPECT_FALSE(container.IsResourceDoodadType(1));
}

TEST(EntitiesProps, CheckDataPassesTypeNamesAndComputeVisitsEveryType) {
    Tw::CIDManager types;
    types.RegisterID("U_First");
    // The explicit 3 leaves a gap, so type 2 has props but no name.
    types.RegisterID("U_Third", 3);  // 2 stays nameless
    CCheckCounting first;
    CCheckCounting second;
    CCheckCounting third;
    EGL::CEntitiesProps container;
    container.Reset(&types);
    container.SetProps(1, &first);
    container.SetProps(2, &second);
    container.SetProps(3, &third);
    // The result is true although each set of props answers false. Every type gets its own name as
    // context, not the null passed in here.
    EXPECT_TRUE(container.CheckData(nullptr));
    EXPECT_EQ(first.contexts, (std::vector<std::string>{"U_First"}));
    EXPECT_EQ(second.contexts, (std::vector<std::string>{""}));  // the empty text, not null
    EXPECT_EQ(third.contexts, (std::vector<std::string>{"U_Third"}));
    container.ComputeAllDerivedValues();
    EXPECT_EQ(first.computed + second.computed + third.computed, 3);

    EGL::CEntitiesProps::SCategoryRecord* record = container.GetCategoryRecordForWriting(32);
    // Stops the test here on null, since the following lines write through the pointer.
    ASSERT_NE(record, nullptr);
    record->Flag = true;
    record->IDs = {1, 2};
    // 32 is the last category with a record to write to; from 33 on the answer is null. Reading is
    // more lenient: category 40 yields an empty record, so callers need no null check there.
    EXPECT_EQ(container.GetCategoryRecordForWriting(33), nullptr);
    EXPECT_TRUE(container.GetCategoryRecord(40).IDs.empty());
    // Reset also clears the category records, both the flag and the ID list, so they have to be
    // filled again afterwards.
    container.Reset(&types);
    EXPECT_FALSE(container.GetCategoryRecord(32).Flag);
    EXPECT_TRUE(container.GetCategoryRecord(32).IDs.empty());
}

}  // namespace
