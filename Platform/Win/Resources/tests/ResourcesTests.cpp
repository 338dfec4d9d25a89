/*
 * Known entries of the resource sets linked into the test program are looked up, and their texts,
 * flags and sizes checked. The tests use the lookups of Resources.h and LoadMenu, which builds a
 * live menu from a table. The language setting is shared by the whole process, so the fixture
 * fixes it before each test, and tests that change it rely on the fixture to put it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/Messages.h"

namespace {

using namespace Platform::Win;

// English is set up front so that results do not depend on the user's default language; the
// tear-down drops that choice for the tests that follow.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { SetResourceLanguage(LANG_ID_ENGLISH_US); }
    void TearDown() override { SetResourceLanguage(0); }
};

TEST_F(ResourcesTest, LoadStringCopiesAtMostOneLessThanTheBuffer) {
    char16_t buffer[2048];
    EXPECT_EQ(LoadString(300, buffer, 2048), 15);
    EXPECT_EQ(std::u16string(buffer), u"Select entities");
    // Seven places hold the six letters and the terminator. With one place only the terminator
    // fits, and the answer is 0, as for an unknown number.
    EXPECT_EQ(LoadString(300, buffer, 7), 6);
    EXPECT_EQ(std::u16string(buffer), u"Select");
    EXPECT_EQ(LoadString(300, buffer, 1), 0);
    EXPECT_EQ(buffer[0], u'\0');
    // The stale character shows that an unknown number still empties the buffer.
    buffer[0] = u'x';
    EXPECT_EQ(LoadString(9999, buffer, 2048), 0);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(LoadString(300, nullptr, 10), 0);
    EXPECT_EQ(LoadString(300, buffer, 0), 0);
    // Escapes and entities of the script.
    LoadString(301, buffer, 2048);
    EXPECT_EQ(std::u16string(buffer), u"L-MB\t\tSelect Entities\nR-MB\t\tMove Entities");
    LoadString(302, buffer, 2048);
    EXPECT_EQ(std::u16string(buffer), u"Quotes \"and\" & ampersands");
}

TEST_F(ResourcesTest, TheLanguageChoosesTheTablesAndNeutralOnesServeBoth) {
    char16_t buffer[64];
    // 0x0807 is Swiss German: its primary language, the low ten bits, is 7, as in 0x0407.
    for (LANGID german : {LANG_ID_GERMAN, LANGID{0x0807}}) {
        SetResourceLanguage(german);
        LoadString(300, buffer, 64);
        EXPECT_EQ(std::u16string(buffer), u"Entit\u00e4ten selektieren");
        EXPECT_NE(Resources::FindAcceleratorTable(128), nullptr);
        EXPECT_NE(Resources::FindToolbar(343), nullptr);
    }
    SetResourceLanguage(0x040C);  // any other language gets the English tables
    LoadString(300, buffer, 64);
    EXPECT_EQ(std::u16string(buffer), u"Select entities");
    EXPECT_NE(Resources::FindToolbar(343), nullptr);
}

TEST_F(ResourcesTest, MenusKeepTheirTreeTextsAndStates) {
    const HMENU menu = LoadMenu(128);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(GetMenuString(menu, 0, MF_BYPOSITION), u"&File");
    const HMENU file = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemID(file, 0), 129u);
    EXPECT_EQ(GetMenuString(file, 129, MF_BYCOMMAND), u"&New...\tCtrl+N");
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), MF_SEPARATOR);
    // A search by command goes down from the menu bar into the pop-ups, so no submenu handle is
    // needed.
    EXPECT_EQ(GetMenuState(menu, 32903, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, 33127, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(GetMenuString(menu, 40001, MF_BYCOMMAND), u"Deep command");
    // All bits set means not found; 0 could not say so, since it is the state of an item without
    // flags.
    EXPECT_EQ(GetMenuState(menu, 99, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_TRUE(DestroyMenu(menu));
    // Destroying a menu destroys its pop-ups too, so the handle kept from GetSubMenu is dead.
    EXPECT_FALSE(IsMenu(file));

    SetResourceLanguage(LANG_ID_GERMAN);
    const HMENU german = LoadMenu(128);
    EXPECT_EQ(GetMenuString(german, 0, MF_BYPOSITION), u"&Datei");
    EXPECT_EQ(GetMenuString(german, 130, MF_BYCOMMAND), u"\u00d6&ffnen...");
    DestroyMenu(german);
    EXPECT_EQ(LoadMenu(999), nullptr);
}

TEST_F(ResourcesTest, DialogTemplatesCarryClassesStylesAndDialogUnits) {
    const Resources::SDialog* dialog = Resources::FindDialog(100);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->caption, u"Settings");
    EXPECT_EQ(dialog->style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    EXPECT_EQ(dialog->cx, 200);
    EXPECT_EQ(dialog->cy, 150);
    // This must stop the test on failure, since the indexes below, up to 15, would run past the
    // end.
    ASSERT_EQ(dialog->controls.size(), 16u);
    const Resources::SDialogControl& label = dialog->controls[0];
    EXPECT_EQ(label.className, "Static");
    EXPECT_EQ(label.id, -1);
    const Resources::SDialogControl& multiline = dialog->controls[2];
    EXPECT_EQ(multiline.className, "Edit");
    EXPECT_NE(multiline.style & ES_MULTILINE, 0u);
    const Resources::SDialogControl& ok = dialog->controls[12];
    EXPECT_EQ(ok.id, IDOK);
    // The button kind is a number in the low bits, not a flag, so it is masked out and compared
    // whole.
    EXPECT_EQ(ok.style & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(dialog->controls[14].style & (WS_DISABLED | WS_VISIBLE), WS_DISABLED | WS_VISIBLE);
    EXPECT_EQ(dialog->controls[15].style & WS_VISIBLE, 0u);
    EXPECT_EQ(dialog->controls[4].style & (WS_GROUP | BS_TYPEMASK), WS_GROUP | BS_AUTORADIOBUTTON);
    // The low two bits hold the combo kind. CBS_DROPDOWNLIST is 3, which shares a bit with each of
    // the kinds 1 and 2, so both bits are compared.
    EXPECT_EQ(dialog->controls[8].style & (CBS_SORT | 0x3), CBS_SORT | CBS_DROPDOWNLIST);

    const Resources::SAcceleratorTable* keys = Resources::FindAcceleratorTable(128);
    ASSERT_NE(keys, nullptr);
    // Alt+"/" and Alt+"?" are the same key, without and with Shift.
    EXPECT_EQ(keys->keys[5].key, VK_OEM_2);
    EXPECT_EQ(keys->keys[5].flags, FVIRTKEY | FALT);
    EXPECT_EQ(keys->keys[6].flags, FVIRTKEY | FALT | FSHIFT);
    const Resources::SImage* cursor = Resources::FindImage(226, Resources::ImageCursor);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->hotX, 8);
    // 226 exists as a cursor, yet asking for a bitmap finds nothing, because the kind must match
    // too.
    EXPECT_EQ(Resources::FindImage(226, Resources::ImageBitmap), nullptr);
}

}  // namespace
