/*
 * Feeds small damage class tables to the manager as XML and checks the props, IDs and error texts
 * that come out. Each test gets a fresh fixture with a data folder, an ID manager for the upgrade
 * category names and a newly created damage class manager. The tests write a file, load it and
 * query the props by ID. The last one also saves the table and reads it back through a second
 * manager.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Props/DamageClassProps.h"
#include "GGlue/DamageClasses/DamageClassesPropsMgr.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using namespace GGlue;
using GGlue::Testing::CDataFolder;
using GGlue::Testing::MakeIDManager;
using GGlue::Testing::MessageOf;

// The key of the ID manager that the SoldierCategory and LeaderCategory names are resolved in, so
// the tests can compare the numbers read with GetIDByName.
constexpr uint32_t kUpgradeCategoriesKey = 0x644B28E4u;

// DC_Blade asks for no number and gets 1, while DC_Siege asks for 3, which leaves ID 2 as a gap on
// purpose.
const char* const kDamageClasses =
    "<root><DamageClasses>"
    "<DamageClass id=\"DC_Blade\"><Logic classname=\"EGL::CDamageClassProps\">"
    "<ArmorClassNoneFactor>1</ArmorClassNoneFactor><ArmorClassJerkinFactor>0.9</ArmorClassJerkinFactor>"
    "<ArmorClassLeatherFactor>0.8</ArmorClassLeatherFactor><ArmorClassIronFactor>0.5</ArmorClassIronFactor>"
    "<ArmorClassFortificationFactor>0.1</ArmorClassFortificationFactor><ArmorClassHeroFactor>0.3</ArmorClassHeroFactor>"
    "<ArmorClassFurFactor>0.7</ArmorClassFurFactor><SoldierCategory>SwordSoldiers</SoldierCategory>"
    "<LeaderCategory>SwordLeaders</LeaderCategory></Logic></DamageClass>"
    "<DamageClass id=\"DC_Siege\" value=\"3\"><Logic classname=\"EGL::CDamageClassProps\">"
    "<ArmorClassFortificationFactor>4</ArmorClassFortificationFactor></Logic></DamageClass>"
    "</DamageClasses></root>";

class DamageClassesTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the damage class manager goes first, while the
    // category names and the data folder still exist.
    CDataFolder m_Data;
    std::unique_ptr<Tw::CIDManager> m_UpgradeCategories = MakeIDManager(kUpgradeCategoriesKey);
    std::unique_ptr<IDamageClassPropsMgr> m_Manager{CreateDamageClassPropsMgr()};
};

TEST_F(DamageClassesTest, ClassesAreReadAndGapsGetZeroFactors) {
    m_Data.WriteXml("Config\\DamageClasses.xml", kDamageClasses);
    m_Manager->LoadDamageClasses(g_DamageClassesFileName);
    EGL::CDamageClassesProps& props = *m_Manager->GetDamageClassesProps();
    EXPECT_EQ(GetDamageClassIDManager(), m_Manager->GetDamageClassIDManager());
    // Four entries for two classes: index 0, DC_Blade at 1, the gap at 2 and DC_Siege at 3.
    ASSERT_EQ(props.GetDamageClasses().size(), 4u);
    for (EGL::CDamageClassProps* entry : props.GetDamageClasses()) EXPECT_NE(entry, nullptr);

    const EGL::CDamageClassProps& blade = props.GetDamageClassProps(1);
    const float factors[] = {1.0f, 0.9f, 0.8f, 0.5f, 0.1f, 0.3f, 0.7f};
    // Armor classes count from 1 while the array counts from 0, so armor 4 (iron) is compared with
    // factors[3], which is 0.5.
    for (uint32_t armor = 1; armor <= 7; ++armor) EXPECT_FLOAT_EQ(blade.GetFactor(armor), factors[armor - 1]) << armor;
    // Numbers on either side of the range 1 to 7 answer 0 and do not fail.
    EXPECT_FLOAT_EQ(blade.GetFactor(0), 0.0f);
    EXPECT_FLOAT_EQ(blade.GetFactor(8), 0.0f);
    EXPECT_EQ(blade.SoldierCategory, m_UpgradeCategories->GetIDByName("SwordSoldiers"));
    EXPECT_EQ(blade.LeaderCategory, m_UpgradeCategories->GetIDByName("SwordLeaders"));

    // ID 2 lies between two defined classes: default props, factor 0 against all.
    for (uint32_t armor = 1; armor <= 7; ++armor) {
        EXPECT_FLOAT_EQ(props.GetDamageClassProps(2).GetFactor(armor), 0.0f);
        EXPECT_FLOAT_EQ(props.GetDamageClassProps(0).GetFactor(armor), 0.0f);
    }
    // A class that names one factor leaves the others at 0.
    EXPECT_FLOAT_EQ(props.GetDamageClassProps(3).ArmorClassFortificationFactor, 4.0f);
    EXPECT_FLOAT_EQ(props.GetDamageClassProps(3).ArmorClassNoneFactor, 0.0f);
    // ID 50 is far past the four entries, yet the lookup still answers props with zero factors.
    EXPECT_FLOAT_EQ(props.GetDamageClassProps(50).ArmorClassNoneFactor, 0.0f);
}

TEST_F(DamageClassesTest, ElementsNeedTheirLogicBlockAndId) {
    struct SCase {
        const char* element;
        const char* message;
    };
    // Each element lacks one required thing: the Logic block, its classname, or the id.
    const SCase cases[] = {
        {"<DamageClass id=\"DC_X\"/>", "Element not found: Logic"},
        {"<DamageClass id=\"DC_X\"><Logic/></DamageClass>", "Attribute not found: classname"},
        {"<DamageClass><Logic classname=\"EGL::CDamageClassProps\"/></DamageClass>", "Attribute not found: id"},
    };
    for (const SCase& c : cases) {
        m_Data.WriteXml("Config\\DamageClasses.xml", std::string("<root><DamageClasses>") + c.element +
                                                         "</DamageClasses></root>");
        const std::string message = MessageOf([&] { m_Manager->LoadDamageClasses(g_DamageClassesFileName); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // An unknown class name gives default props.
    m_Data.WriteXml("Config\\DamageClasses.xml",
                    "<root><DamageClasses><DamageClass id=\"DC_X\"><Logic classname=\"EGL::CUnknown\">"
                    "<ArmorClassNoneFactor>1</ArmorClassNoneFactor></Logic></DamageClass></DamageClasses></root>");
    // The manager that has just refused three files takes this one, and DC_X is found under ID 1.
    m_Manager->LoadDamageClasses(g_DamageClassesFileName);
    // The file says 1, but the body of a Logic block with an unknown class is not applied, so the
    // default 0 remains.
    EXPECT_FLOAT_EQ(m_Manager->GetDamageClassesProps()->GetDamageClassProps(1).ArmorClassNoneFactor, 0.0f);
}

TEST_F(DamageClassesTest, SaveWritesEveryClassAndReadsBackTheSame) {
    m_Data.WriteXml("Config\\DamageClasses.xml", kDamageClasses);
    m_Manager->LoadDamageClasses(g_DamageClassesFileName);
    m_Manager->SaveDamageClasses(m_Data.DiskPath("config/damageclasses.xml").c_str());

    // The old manager must be gone before the next is created. A single reset with the new pointer
    // would construct the second one first, and both would exist at once with the same ID manager
    // key.
    m_Manager.reset();
    m_Manager.reset(CreateDamageClassPropsMgr());
    m_Manager->LoadDamageClasses(g_DamageClassesFileName);
    EGL::CDamageClassesProps& props = *m_Manager->GetDamageClassesProps();
    // As the second element DC_Siege would get 2 if the saved file lacked its number, so 3 shows
    // that the value was written.
    EXPECT_EQ(m_Manager->GetDamageClassIDManager()->GetIDByName("DC_Siege"), 3u);
    EXPECT_FLOAT_EQ(props.GetDamageClassProps(1).ArmorClassFurFactor, 0.7f);
    EXPECT_EQ(props.GetDamageClassProps(1).LeaderCategory, m_UpgradeCategories->GetIDByName("SwordLeaders"));
    EXPECT_FLOAT_EQ(props.GetDamageClassProps(3).ArmorClassFortificationFactor, 4.0f);
}

}  // namespace
