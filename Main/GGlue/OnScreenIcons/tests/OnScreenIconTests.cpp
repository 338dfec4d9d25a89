/*
 * Checks how icon type files become a numbered table, by writing small XML files into a temporary
 * folder and loading them through a mounted file system. Icon and IconFile build the text, the
 * fixture holds a fresh icon manager and ID manager for each test, and Load reads the base file
 * and its extension. The tests then compare IDs, table entries and counts. The last test does
 * without the fixture, because it deals with the process-wide class factory and icon manager.
 */
#include <gtest/gtest.h>

#include <string>

#include "GGlue/OnScreenIcons/OnScreenIconManager.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Streams/FileException.h"

namespace {

using GGUI::COnScreenIconManager;
using GGUI::COnScreenIconProps;

// A null name leaves the IconName element out altogether, which is how the nameless icon is made.
// The members text goes in unescaped after the name, so it has to be XML already.
std::string Icon(const char* name, const std::string& members = "",
                 const char* className = "GGUI::COnScreenIconProps") {
    std::string text = "<Icon classname=\"" + std::string(className) + "\">";
    if (name != nullptr) text += "<IconName>" + std::string(name) + "</IconName>";
    return text + members + "</Icon>";
}

std::string IconFile(const std::string& icons, const char* top = "OnScreenIcons") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<" + std::string(top) + ">" + icons + "</" + top + ">";
}

class OnScreenIconLoading : public ::testing::Test {
protected:
    // Mounting the folder while it is still empty is enough: each test writes its files afterwards
    // and Load finds them.
    void SetUp() override { ASSERT_TRUE(m_Files.MountDirectory(m_Disk.Path().c_str(), false, {})); }

    void Load() {
        // The paths differ from the written files in letter case and slash, so a successful Load
        // also shows that the lookup ignores both.
        GGUI::LoadOnScreenIcons(&m_Manager, &m_IDs, "Config\\OnScreenIcons.xml", "Config\\OnScreenIconsEx.xml",
                                &m_Files);
    }

    // Members are destroyed in reverse order, so the icon manager goes before the ID manager it
    // points to, and the file system before the folder it has mounted.
    Tw::Testing::CTempFolder m_Disk;
    Tw::CFileSystemMgr m_Files;
    Tw::CIDManager m_IDs;
    COnScreenIconManager m_Manager;
};

TEST_F(OnScreenIconLoading, IconsAreNumberedInFileOrderWithTheirMembers) {
    m_Disk.Write("config/onscreenicons.xml",
                 IconFile(Icon("Sword",
                               "<TextureName>icons\\weapons</TextureName><U>0.25</U><V>0.5</V>"
                               "<U2>0.375</U2><V2>0.625</V2><Size>64</Size><Row>2</Row><Col>3</Col>") +
                          Icon("Shield", "<TextureName>icons\\armour</TextureName>") + Icon("Bow")));
    Load();
    EXPECT_EQ(m_Manager.GetIconIDManager(), &m_IDs);
    EXPECT_EQ(m_IDs.GetIDByName("Sword"), 1u);
    EXPECT_EQ(m_IDs.GetIDByName("Shield"), 2u);
    EXPECT_EQ(m_IDs.GetIDByName("Bow"), 3u);
    // Three icons make four entries, because entry 0 is kept for the default icon and numbering
    // starts at 1.
    ASSERT_EQ(m_Manager.GetIconCount(), 4u);

    const COnScreenIconProps& sword = m_Manager.GetIcon(1);
    EXPECT_STREQ(sword.m_IconName.c_str(), "Sword");
    EXPECT_STREQ(sword.m_TextureName.c_str(), "icons\\weapons");
    EXPECT_EQ(sword.m_U, 0.25f);
    EXPECT_EQ(sword.m_V, 0.5f);
    EXPECT_EQ(sword.m_U2, 0.375f);
    EXPECT_EQ(sword.m_V2, 0.625f);
    EXPECT_EQ(sword.m_Size, 64u);
    EXPECT_EQ(sword.m_Row, 2u);
    EXPECT_EQ(sword.m_Col, 3u);

    // Without U2 and V2 the icon reaches the texture's far edges.
    const COnScreenIconProps& shield = m_Manager.GetIcon("Shield");
    EXPECT_STREQ(shield.m_TextureName.c_str(), "icons\\armour");
    EXPECT_EQ(shield.m_U, 0.0f);
    EXPECT_EQ(shield.m_U2, 1.0f);
    EXPECT_EQ(shield.m_V2, 1.0f);

    // Entry 0 and numbers beyond the table answer a default icon.
    EXPECT_TRUE(m_Manager.GetIcon(0u).m_IconName.IsEmpty());
    EXPECT_TRUE(m_Manager.GetIcon(999u).m_IconName.IsEmpty());
    EXPECT_EQ(m_Manager.GetIcon(999u).m_U2, 1.0f);
    EXPECT_TRUE(m_Manager.GetIcon("Axe").m_IconName.IsEmpty());
}

TEST_F(OnScreenIconLoading, SameNameReplacesAndNamelessIconsLandInEntryZero) {
    // Gold takes 1, the nameless icon goes to entry 0, Wood takes 2, and gold matches Gold without
    // regard to case, so its Size 32 replaces 16 in entry 1.
    m_Disk.Write("config/onscreenicons.xml",
                 IconFile(Icon("Gold", "<Size>16</Size>") + Icon(nullptr, "<Size>5</Size>") + Icon("Wood") +
                          Icon("gold", "<Size>32</Size>")));
    Load();
    EXPECT_EQ(m_IDs.GetNumberOfIDs(), 3u);  // entry 0 and two names
    EXPECT_EQ(m_IDs.GetIDByName("Gold"), 1u);
    EXPECT_EQ(m_IDs.GetIDByName("Wood"), 2u);
    EXPECT_EQ(m_Manager.GetIcon(1).m_Size, 32u);
    EXPECT_EQ(m_Manager.GetIcon(0u).m_Size, 5u);
    EXPECT_EQ(m_Manager.GetIconCount(), 4u);  // sized by the file's four elements
}

TEST_F(OnScreenIconLoading, ExtensionContinuesNumberingAndReplacesKnownNames) {
    m_Disk.Write("config/onscreenicons.xml", IconFile(Icon("A", "<Size>1</Size>") + Icon("B", "<Size>2</Size>")));
    m_Disk.Write("config/onscreeniconsex.xml",
                 IconFile(Icon("C", "<Size>3</Size>") + Icon("A", "<Size>10</Size>") + Icon("D")));
    Load();
    // A and B hold 1 and 2 from the base, so C gets 3. A is known and keeps 1 without using up a
    // number, which leaves 4 for D.
    EXPECT_EQ(m_IDs.GetIDByName("C"), 3u);
    EXPECT_EQ(m_IDs.GetIDByName("D"), 4u);
    EXPECT_EQ(m_IDs.GetIDByName("A"), 1u);
    EXPECT_EQ(m_Manager.GetIcon(1).m_Size, 10u);
    EXPECT_EQ(m_Manager.GetIcon(2).m_Size, 2u);
    EXPECT_EQ(m_Manager.GetIcon(3).m_Size, 3u);
    EXPECT_STREQ(m_Manager.GetIcon(4).m_IconName.c_str(), "D");
    EXPECT_EQ(m_Manager.GetIconCount(), 5u);
}

TEST_F(OnScreenIconLoading, EmptyOrMissingExtensionKeepsTheBase) {
    m_Disk.Write("config/onscreenicons.xml", IconFile(Icon("A") + Icon("B") + Icon("C")));
    Load();  // no extension file at all
    ASSERT_EQ(m_Manager.GetIconCount(), 4u);

    // A fresh pair of managers, so the count of 4 comes from this load and not from the one above.
    COnScreenIconManager second;
    Tw::CIDManager ids;
    // An extension with no icons must not shrink the table built from the base.
    m_Disk.Write("config/onscreeniconsex.xml", IconFile(""));
    GGUI::LoadOnScreenIcons(&second, &ids, "config/onscreenicons.xml", "CONFIG\\OnScreenIconsEx.xml", &m_Files);
    ASSERT_EQ(second.GetIconCount(), 4u);
    for (uint32_t id = 1; id <= 3; ++id) EXPECT_FALSE(second.GetIcon(id).m_IconName.IsEmpty()) << id;
}

TEST_F(OnScreenIconLoading, ExtensionPathThatIsADirectoryIsSkipped) {
    m_Disk.Write("config/onscreenicons.xml", IconFile(Icon("A")));
    // Writing a file below this path makes onscreeniconsex.xml a folder, which must count as no
    // extension at all.
    m_Disk.Write("config/onscreeniconsex.xml/placeholder.txt", "x");
    Load();
    EXPECT_EQ(m_Manager.GetIconCount(), 2u);
}

TEST_F(OnScreenIconLoading, BadFilesFail) {
    EXPECT_THROW(Load(), Tw::CException);  // no base file

    m_Disk.Write("config/onscreenicons.xml", IconFile(Icon("A"), "Icons"));
    EXPECT_THROW(Load(), Tw::CException);  // wrong top element

    m_Disk.Write("config/onscreenicons.xml", IconFile(Icon("A", "", "Tw::CEvent")));
    EXPECT_THROW(Load(), Tw::CException);  // another class

    m_Disk.Write("config/onscreenicons.xml", IconFile("<Icon><IconName>A</IconName></Icon>"));
    EXPECT_THROW(Load(), Tw::CException);  // no class name

    // The base is good again, so only the extension's Size, which is no number, can cause the
    // failure.
    m_Disk.Write("config/onscreenicons.xml", IconFile(Icon("A")));
    m_Disk.Write("config/onscreeniconsex.xml", IconFile(Icon("B", "<Size>huge</Size>")));
    EXPECT_THROW(Load(), Tw::CException);  // a bad extension is an error like a bad base

    EXPECT_THROW(GGUI::LoadOnScreenIcons(nullptr, &m_IDs, "Config\\OnScreenIcons.xml", "", &m_Files), Tw::CException);
    EXPECT_THROW(GGUI::LoadOnScreenIcons(&m_Manager, nullptr, "Config\\OnScreenIcons.xml", "", &m_Files),
                 Tw::CException);
}

TEST(OnScreenIcons, ClassIsRegisteredAndTheProcessManagerComesAndGoes) {
    Tw::IClassFactory* factory = Tw::GetClassFactory();
    EXPECT_EQ(factory->GetClassIDByName("GGUI::COnScreenIconProps"), COnScreenIconProps::kClassId);
    Tw::IObject* object = factory->CreateObject(COnScreenIconProps::kClassId);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<COnScreenIconProps*>(object)->m_V2, 1.0f);
    EXPECT_EQ(object->GetSerializationVersion(), 1u);
    delete object;

    COnScreenIconManager* first = GGUI::GetOnScreenIconManager();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GGUI::GetOnScreenIconManager(), first);
    EXPECT_EQ(first->GetIconCount(), 0u);
    GGUI::DestroyOnScreenIconManager();
    GGUI::DestroyOnScreenIconManager();  // a second call finds nothing to delete
    // Asking again after the destruction makes a new manager. Its address is not compared with
    // first, since the allocator may hand out the same memory.
    COnScreenIconManager* second = GGUI::GetOnScreenIconManager();
    ASSERT_NE(second, nullptr);
    GGUI::DestroyOnScreenIconManager();
}

}  // namespace
