/*
 * Exercises CBuildingProps by feeding it small XML bodies and checking the values that result. The
 * fixture first fills the ID managers, since the bodies refer to types, task lists and the like by
 * name; each test then reads a body, and some go on to derive bounds and the blocking radius or to
 * write the object out and read it back. A final test creates the classes through the factory,
 * without any XML.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Props/tests/PropsTestEnvironment.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using EGL::C2DVector;
using EGL::CBuildingProps;

// Radians per degree, pi / 180. Slot orientations are given in degrees in the XML but compared in
// radians.
constexpr float kDegree = 0.017453293f;

// The managers are members, so they already exist under their keys when SetUp runs. Names have to
// be registered there, before a test body calls ReadXml with them.
class BuildingPropsTest : public EGL::Testing::CPropsEnvironment {
protected:
    void SetUp() override {
        CPropsEnvironment::SetUp();
        m_Types.RegisterID("U_Worker");
        m_Types.RegisterID("B_Site");
        m_Types.RegisterID("XD_Base");
        m_TaskLists.RegisterID("TL_WORK_A");
        m_TaskLists.RegisterID("TL_WORK_B");
        // The explicit ID 1 matches the number the defaults test expects for ArmorClass.
        m_Armor.RegisterID("ArmorClassNone", 1);
        // The defaults test compares Loot.Type with the plain number 4, so inserting or reordering
        // names here can change which entry that number refers to.
        for (const char* name : {"None", "InfoCastle", "InfoCathedral", "Trigger", "Gold"}) m_Loot.RegisterID(name);
    }
    Tw::CIDManager m_Types{EGL::kEntityTypesIDManagerKey};
    Tw::CIDManager m_TaskLists{EGL::kTaskListsIDManagerKey};
    Tw::CIDManager m_Armor{EGL::kArmorClassIDManagerKey};
    Tw::CIDManager m_Loot{EGL::kLootTypesIDManagerKey};
    Tw::CIDManager m_Damage{EGL::kDamageClassesIDManagerKey};
    Tw::CIDManager m_Upgrades{EGL::kUpgradeCategoriesIDManagerKey};
};

const char* const kAccess = "<AccessCategory>AccessCategoryBuilding</AccessCategory>\n";

TEST_F(BuildingPropsTest, DefaultsOfATypeFileWithoutBuildingFields) {
    CBuildingProps props;
    ReadXml(props, kAccess, 1);
    EXPECT_EQ(props.FireProjectileDecreasePerSecond, -1.0f);
    EXPECT_EQ(props.CollapseTime, 2.0f);
    EXPECT_EQ(props.CriticalThresholdWealth, -1.0f);
    EXPECT_EQ(props.CriticalThresholdSecurity, -1.0f);
    EXPECT_EQ(props.AttentionThresholdEntertainment, 0.15f);
    EXPECT_EQ(props.InitialHygieneState, 0.6f);
    EXPECT_EQ(props.InitialMedicineState, 1.0f);
    EXPECT_EQ(props.NrOfMonthsToLogInProductionStatistic, 6u);
    EXPECT_EQ(props.ArmorClass, 1u);
    EXPECT_EQ(props.Loot.Type, 4u);
    EXPECT_TRUE(props.FlattenOnBuild);
    EXPECT_FALSE(props.HasWorkers());
    EXPECT_TRUE(props.BuildBlockingAreas.empty());
    // Starting from (1, 1) instead of the default vector shows that the call overwrites both
    // outputs even when there are no areas to fold.
    C2DVector lower(1, 1);
    C2DVector upper(1, 1);
    props.GetBlockedAreaBounds(lower, upper);
    EXPECT_EQ(lower, C2DVector());
    EXPECT_EQ(upper, C2DVector());
    // FlattenOnBuild (on by default) makes the type height-locking.
    EXPECT_TRUE(props.IsHeightLocking);
}

TEST_F(BuildingPropsTest, HeightLockingFollowsFlattening) {
    // The expected result is the OR of the two flags: flattening forces locking on even over an
    // explicit false, and without flattening the explicit value stands.
    struct SCase {
        const char* body;
        bool locking;
    } cases[] = {
        {"<IsHeightLocking>false</IsHeightLocking><FlattenOnBuild>true</FlattenOnBuild>", true},
        {"<IsHeightLocking>false</IsHeightLocking><FlattenOnBuild>false</FlattenOnBuild>", false},
        {"<IsHeightLocking>true</IsHeightLocking><FlattenOnBuild>false</FlattenOnBuild>", true},
    };
    for (const SCase& c : cases) {
        // A new object per row keeps flags read for one case from leaking into the next.
        CBuildingProps props;
        ReadXml(props, std::string(kAccess) + c.body, 1);
        EXPECT_EQ(props.IsHeightLocking, c.locking) << c.body;
    }
}

TEST_F(BuildingPropsTest, ReadsTheBuildingFormAndWritesItBack) {
    const std::string body = std::string(kAccess) +
        "<BlockingAreas><BlockingArea><Blocked1><X>-200</X><Y>-200</Y></Blocked1>"
        "<Blocked2><X>200</X><Y>200</Y></Blocked2></BlockingArea></BlockingAreas>\n"
        "<BuildBlockingAreas>"
        "<BuildBlockingArea><Blocked1><X>-900</X><Y>-100</Y></Blocked1><Blocked2><X>-500</X><Y>-300</Y></Blocked2>"
        "</BuildBlockingArea>"
        "<BuildBlockingArea><Blocked1><X>-600</X><Y>-800</Y></Blocked1><Blocked2><X>-700</X><Y>-50</Y></Blocked2>"
        "</BuildBlockingArea></BuildBlockingAreas>\n"
        "<MaxWorkers>2</MaxWorkers><Worker>U_Worker</Worker><HideBase>true</HideBase>"
        "<ConstructionInfo><Time>30</Time><ConstructionSite>B_Site</ConstructionSite>"
        "<TaskListConstruction>TL_WORK_A</TaskListConstruction><BuilderSlots>"
        "<BuilderSlot><Position><X>10</X><Y>20</Y></Position><Orientation>450</Orientation></BuilderSlot>"
        "<BuilderSlot><Position><X>30</X><Y>40</Y></Position><Orientation>-90</Orientation></BuilderSlot>"
        "<BuilderSlot><Position><X>0</X><Y>0</Y></Position><Orientation>90</Orientation></BuilderSlot>"
        "</BuilderSlots></ConstructionInfo>"
        "<BuildOns><BuildOn>XD_Base</BuildOn></BuildOns>"
        "<WorkTaskLists><WorkTaskList>TL_WORK_A</WorkTaskList><WorkTaskList>TL_WORK_B</WorkTaskList></WorkTaskLists>";
    CBuildingProps props;
    ReadXml(props, body, 1);
    EXPECT_EQ(props.MaxWorkers, 2);
    EXPECT_EQ(props.Worker, m_Types.GetIDByName("U_Worker"));
    EXPECT_TRUE(props.HasWorkers());
    EXPECT_TRUE(props.HideBase);
    EXPECT_EQ(props.ConstructionInfo.Time, 30);
    EXPECT_EQ(props.ConstructionInfo.ConstructionSite, m_Types.GetIDByName("B_Site"));
    // ASSERT stops the test here on a wrong count, because the lines below index into the slots.
    ASSERT_EQ(props.GetBuilderSlotCount(), 3);
    EXPECT_EQ(props.ConstructionInfo.BuilderSlots[1].Position, C2DVector(30, 40));
    // Above 360 reads as 0, negative angles get 360 added.
    EXPECT_EQ(props.ConstructionInfo.BuilderSlots[0].Orientation, 0.0f);
    // -90 + 360 = 270 degrees, about 4.712 radians; the tolerance absorbs float rounding in the
    // conversion.
    EXPECT_NEAR(props.ConstructionInfo.BuilderSlots[1].Orientation, 270 * kDegree, 1e-5);
    EXPECT_NEAR(props.ConstructionInfo.BuilderSlots[2].Orientation, 90 * kDegree, 1e-5);
    ASSERT_EQ(props.BuildOns.size(), 1u);
    EXPECT_EQ(props.BuildOns[0], m_Types.GetIDByName("XD_Base"));
    ASSERT_EQ(props.WorkTaskLists.size(), 2u);
    EXPECT_EQ(props.WorkTaskLists[1], m_TaskLists.GetIDByName("TL_WORK_B"));

    // The fold over every corner: a footprint entirely at negative x keeps a
    // negative maximum.
    C2DVector lower;
    C2DVector upper;
    // Minimum and maximum are taken per component across both build-blocking areas, whose corners
    // are deliberately not in lower/upper order. For x the candidates are -900, -500, -600 and
    // -700, giving -900 and -500. The plain BlockingArea must stay out, or its 200 would become
    // the maximum.
    props.GetBlockedAreaBounds(lower, upper);
    EXPECT_EQ(lower, C2DVector(-900, -800));
    EXPECT_EQ(upper, C2DVector(-500, -50));
    // The radius reaches the farthest build-blocking corner (-900, -800).
    props.ComputeDerivedValues();
    // The x comes from the first area and the y from the second, so this is a corner of the merged
    // bounds, at a distance of about 1204.2.
    EXPECT_NEAR(props.BlockingRadius, std::sqrt(900.0f * 900.0f + 800.0f * 800.0f), 0.01);

    // Reading again clears the lists first; a written form reads back equal.
    const std::string written = WriteXml(props, 1);
    CBuildingProps again;
    ReadXml(again, body, 1);
    // Skips the six characters of the opening root tag, so that ReadXml gets only the inner
    // elements, in the same form as body.
    const size_t open = written.find("<root>") + 6;
    // Reads into the object that body already filled. If lists were appended to, the counts below
    // would be 4, 4 and 6.
    ReadXml(again, written.substr(open, written.rfind("</root>") - open), 1);
    EXPECT_EQ(again.BuildBlockingAreas.size(), 2u);
    EXPECT_EQ(again.WorkTaskLists.size(), 2u);
    EXPECT_EQ(again.GetBuilderSlotCount(), 3);
    // ComputeDerivedValues ran on props but not on this object, so equal text also requires that
    // anything it changed is either left out of the XML or restored by reading.
    EXPECT_EQ(WriteXml(again, 1), written);
}

TEST_F(BuildingPropsTest, RadiusKeepsTheLargerEntityRadius) {
    CBuildingProps props;
    ReadXml(props, std::string(kAccess) + "<NumBlockedPoints>10</NumBlockedPoints>"
                       "<BuildBlockingAreas><BuildBlockingArea><Blocked1><X>-100</X><Y>-100</Y></Blocked1>"
                       "<Blocked2><X>100</X><Y>100</Y></Blocked2></BuildBlockingArea></BuildBlockingAreas>", 1);
    props.ComputeDerivedValues();
    // The area's corners lie only about 141.4 from the origin, while the expected value is about
    // 707.1, so the area must not lower a radius that is already larger.
    EXPECT_NEAR(props.BlockingRadius, std::sqrt(2.0f) * 500.0f, 0.01);
}

TEST_F(BuildingPropsTest, ClassesAreKnownToTheFactory) {
    std::unique_ptr<Tw::IObject> building(Tw::GetClassFactory()->CreateObject(CBuildingProps::kClassId));
    ASSERT_NE(building, nullptr);
    EXPECT_NE(dynamic_cast<CBuildingProps*>(building.get()), nullptr);
    std::unique_ptr<Tw::IObject> block(Tw::GetClassFactory()->CreateObject(EGL::CBuildBlockProperties::kClassId));
    // A dynamic_cast of a null pointer yields null, so this one check covers both a failed
    // creation and a wrong type.
    EXPECT_NE(dynamic_cast<EGL::CBuildBlockProperties*>(block.get()), nullptr);
}

}  // namespace
