/*
 * Tests the registry key class on top of a file-backed store that lives in a fresh temporary
 * folder for each test. The fixture installs the store globally, so keys opened through the window
 * layer and reads through the engine's own functions meet in the same data. The tests write by one
 * route and read by another, then cover length limits, value kinds and access rights. Failures are
 * compared as returned codes, not through the last error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "Platform/Win/System/Registry.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/System/FileRegistryStore.h"
#include "TwLib/System/Registry.h"

namespace {

using namespace Platform::Win;

// The path leaves out the hive, which each call passes separately.
constexpr const char16_t* kEditorKey = u"Software\\Varnel\\Kelmarsh\\MapEditor";

// Owns the store and its folder. The global registry holds only a raw pointer to the store, so it
// has to be detached before the fixture's members are destroyed.
class RegKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "tw_regkey_XXXXXX";
        // mkdtemp replaces the six X characters in place, hence the writable string instead of a
        // literal.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
        m_Store = std::make_unique<Tw::CFileRegistryStore>((m_Folder + "/CurrentUser.reg").c_str(),
                                                           (m_Folder + "/LocalMachine.reg").c_str());
        Tw::SetRegistryStore(m_Store.get());
    }
    void TearDown() override {
        // Detached first, so that nothing reaches the store once its folder is gone.
        Tw::SetRegistryStore(nullptr);
        (void)!system(("rm -rf '" + m_Folder + "'").c_str());
    }
    std::string m_Folder;
    std::unique_ptr<Tw::CFileRegistryStore> m_Store;
};

TEST_F(RegKeyTest, TextsAndNumbersGoThroughTheFoundationsStore) {
    CRegKey key;
    // Open does not create: in a new store the key is missing until Create has run.
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, kEditorKey, KEY_READ), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kEditorKey), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(key.SetStringValue(u"MapPath", u"C:\\Maps\\Insel \u00dc"), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(key.SetDWORDValue(u"Count", 0xDEADBEEF), static_cast<LONG>(ERROR_SUCCESS));
    key.Close();

    // The engine's own reader sees the same value.
    Tw::CStr engineView;
    ASSERT_TRUE(Tw::ReadRegistryString(Tw::RegistryScopeCurrentUser, "Software\\Varnel\\Kelmarsh", "MapEditor",
                                       "MapPath", engineView));
    // The engine reads UTF-8, so the single UTF-16 unit U+00DC comes back as the two bytes C3 9C.
    EXPECT_STREQ(engineView.c_str(), "C:\\Maps\\Insel \xC3\x9C");

    // A parent of a key exists too; names ignore letter case.
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, u"software\\varnel", KEY_READ), static_cast<LONG>(ERROR_SUCCESS));
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kEditorKey, KEY_READ), static_cast<LONG>(ERROR_SUCCESS));
    std::u16string text;
    EXPECT_EQ(key.QueryStringValue(u"mappath", text, 1024), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(text, u"C:\\Maps\\Insel \u00dc");
    DWORD number = 0;
    EXPECT_EQ(key.QueryDWORDValue(u"Count", number), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(number, 0xDEADBEEFu);
    // Kinds do not mix, and a missing value is not found.
    EXPECT_EQ(key.QueryDWORDValue(u"MapPath", number), static_cast<LONG>(ERROR_INVALID_DATA));
    EXPECT_EQ(key.QueryStringValue(u"Count", text, 1024), static_cast<LONG>(ERROR_INVALID_DATA));
    EXPECT_EQ(key.QueryStringValue(u"Nothing", text, 1024), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // The other hive does not have it.
    EXPECT_EQ(CRegKey().Open(HKEY_LOCAL_MACHINE, kEditorKey, KEY_READ), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegKeyTest, TextsOfBothStringKindsAreReadUpToTheGivenLength) {
    Tw::SRegistryValue expandable;
    expandable.kind = REG_EXPAND_SZ;
    // Builds the raw value as little-endian UTF-16: the low byte, then a zero high byte. The
    // narrowing cast loses nothing because the text is plain ASCII.
    for (char16_t c : std::u16string(u"%HOME%\\maps")) {
        expandable.data.push_back(static_cast<uint8_t>(c));
        expandable.data.push_back(0);
    }
    // The two zero bytes are the UTF-16 terminator, part of the stored data.
    expandable.data.insert(expandable.data.end(), {0, 0});
    ASSERT_TRUE(m_Store->SetValue(Tw::RegistryHiveCurrentUser, "Software\\Varnel\\Kelmarsh\\MapEditor", "Expandable",
                                  expandable));
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kEditorKey, KEY_READ), static_cast<LONG>(ERROR_SUCCESS));
    std::u16string text;
    EXPECT_EQ(key.QueryStringValue(u"Expandable", text, 1024), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(text, u"%HOME%\\maps");  // not expanded
    // The text has 11 characters, so a limit of 10 is one short. The call then clears the output
    // instead of leaving a cut or older text.
    EXPECT_EQ(key.QueryStringValue(u"Expandable", text, 10), static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_TRUE(text.empty());

    // The buffer form counts characters with the terminator.
    char16_t buffer[16];
    // The buffer has 16 places, but the count passed in sets the limit: 11 leaves no room for the
    // terminator. The failed call reports the 12 that are needed, and a retry with 12 succeeds.
    DWORD chars = 11;
    EXPECT_EQ(key.QueryStringValue(u"Expandable", buffer, &chars), static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(chars, 12u);
    chars = 12;
    EXPECT_EQ(key.QueryStringValue(u"Expandable", buffer, &chars), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(chars, 12u);
    EXPECT_EQ(std::u16string(buffer), u"%HOME%\\maps");
}

TEST_F(RegKeyTest, AccessRightsAreChecked) {
    CRegKey writer;
    // Create takes the access rights as well; with write access alone the same key object cannot
    // read back what it has just set.
    ASSERT_EQ(writer.Create(HKEY_CURRENT_USER, kEditorKey, KEY_WRITE), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(writer.SetStringValue(u"A", u"x"), static_cast<LONG>(ERROR_SUCCESS));
    std::u16string text;
    EXPECT_EQ(writer.QueryStringValue(u"A", text, 10), static_cast<LONG>(ERROR_ACCESS_DENIED));

    CRegKey reader;
    ASSERT_EQ(reader.Open(HKEY_CURRENT_USER, kEditorKey, KEY_READ), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(reader.SetStringValue(u"A", u"y"), static_cast<LONG>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(reader.SetDWORDValue(u"B", 1), static_cast<LONG>(ERROR_ACCESS_DENIED));
    // Still the writer's text: the refused write changed nothing.
    EXPECT_EQ(reader.QueryStringValue(u"A", text, 10), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(text, u"x");

    // A key object that was never opened fails both ways with an invalid handle, not with a
    // missing value or denied access.
    CRegKey closed;
    EXPECT_EQ(closed.QueryStringValue(u"A", text, 10), static_cast<LONG>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(closed.SetStringValue(u"A", u"z"), static_cast<LONG>(ERROR_INVALID_HANDLE));
}

}  // namespace
