// The editor's resources as the main frame and its commands use them: the
// main menu in both languages, the accelerators, the toolbars with their
// bitmaps and tooltips, and the progress window's template.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "Platform/Gfx/Image/ImageFile.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Accelerator.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/Messages.h"

namespace {

using namespace Platform::Win;

// Checks the editor's resources by loading them through the Platform::Win calls and the Resources
// lookups and comparing them with values written out in the tests. The resource language is shared
// state that outlives a single test: SetResourceLanguage changes what later string and menu loads
// return, so a test picks its language before it loads language-dependent text. Text and Tooltip
// read strings in whichever language was set last. The last test goes beyond the tables and
// decodes the picture files on disk to compare them with their declarations.
class EditorResourcesTest : public ::testing::Test {
protected:
    // Runs even when a failed ASSERT has left the test body early, so a German setting can't leak
    // into the next test.
    void TearDown() override { SetResourceLanguage(0); }
    static std::u16string Text(UINT id) {
        char16_t buffer[2048];
        LoadString(id, buffer, 2048);
        return buffer;
    }
    // A command's string holds two parts split at the first line feed: "a\nb" yields "b". Without
    // a line feed, or with nothing after it, the result is empty, which the toolbar test counts as
    // a failure.
    static std::u16string Tooltip(UINT id) {
        const std::u16string text = Text(id);
        const size_t lineFeed = text.find(u'\n');
        return lineFeed == std::u16string::npos ? std::u16string() : text.substr(lineFeed + 1);
    }
};

TEST_F(EditorResourcesTest, TheMainMenuHasItsEightPopupsInBothLanguages) {
    const std::u16string english[] = {u"&File",        u"&Tools",   u"&View", u"H&elper",
                                      u"E&xpert Mode", u"&Window", u"&Help", u"Internal"};
    const std::u16string german[] = {u"&Datei",           u"&Werkzeuge", u"&Ansicht", u"H&elfer",
                                     u"E&xperten-Modus", u"&Fenster",   u"&Hilfe",   u"Internal"};
    for (LANGID language : {LANG_ID_ENGLISH_US, LANG_ID_GERMAN}) {
        // Must come before LoadMenu, since the menu is loaded afresh for each language and
        // compared with that language's texts.
        SetResourceLanguage(language);
        const HMENU menu = LoadMenu(128);
        ASSERT_EQ(GetMenuItemCount(menu), 8);
        for (int i = 0; i < 8; ++i) {
            // Here the number is an index into the menu bar; with MF_BYCOMMAND below it is a
            // command id, which is also found inside sub-menus.
            EXPECT_EQ(GetMenuString(menu, static_cast<UINT>(i), MF_BYPOSITION),
                      language == LANG_ID_GERMAN ? german[i] : english[i]);
        }
        // The Helper menu starts with its sub-menu.
        EXPECT_NE(GetSubMenu(GetSubMenu(menu, 3), 0), nullptr);
        // The tab separates the label from the shortcut text, and the shortcut is translated too
        // (Strg for Ctrl).
        EXPECT_EQ(GetMenuString(menu, 131, MF_BYCOMMAND),
                  language == LANG_ID_GERMAN ? u"&Speichern\tStrg+S" : u"&Save\tCtrl+S");
        EXPECT_EQ(GetMenuString(menu, 33124, MF_BYCOMMAND),
                  language == LANG_ID_GERMAN ? u"&Strassen\tStrg+Alt+R" : u"&Roads\tCtrl+Alt+R");
        DestroyMenu(menu);
    }
}

TEST_F(EditorResourcesTest, EveryAcceleratorNamesACommandOfTheMenusOrToolbars) {
    SetResourceLanguage(LANG_ID_ENGLISH_US);
    const HACCEL table = LoadAccelerators(128);
    const std::vector<ACCEL> keys = GetAcceleratorEntries(table);
    EXPECT_EQ(keys.size(), 52u);
    const HMENU menu = LoadMenu(128);
    // Only the main menu is searched below, so an accelerator whose command has no menu item
    // passes only if it is listed here.
    const std::set<WORD> unhandled = {57636, 32775, 32946, 33009, 32985};
    for (const ACCEL& key : keys) {
        HMENU popup = nullptr;
        int position = 0;
        EXPECT_TRUE(FindMenuCommand(menu, key.cmd, &popup, &position) || unhandled.count(key.cmd) != 0) << key.cmd;
    }
    // Returns the first entry for the command, or a zeroed one when there is none, so a missing
    // accelerator fails the comparisons below.
    const auto find = [&keys](WORD cmd) {
        for (const ACCEL& key : keys) {
            if (key.cmd == cmd) return key;
        }
        return ACCEL{};
    };
    EXPECT_EQ(find(32814).key, 'Z');
    // The flags are compared as a whole, so an additional modifier such as Shift fails as well as
    // a missing one.
    EXPECT_EQ(find(32814).fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ(find(32831).fVirt, FVIRTKEY | FCONTROL | FALT);
    // Function key codes are consecutive, so this is F11.
    EXPECT_EQ(find(32977).key, VK_F1 + 10);
    EXPECT_EQ(find(33132).fVirt, FVIRTKEY);
    DestroyMenu(menu);
}

TEST_F(EditorResourcesTest, ToolbarsHaveTheirButtonsBitmapsAndTooltips) {
    const Resources::SToolbar* main = Resources::FindToolbar(128);
    const Resources::SToolbar* tools = Resources::FindToolbar(343);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(tools, nullptr);
    const std::vector<uint16_t> mainCommands(main->commands.begin(), main->commands.end());
    EXPECT_EQ(mainCommands, (std::vector<uint16_t>{129, 130, 131, 0, 32814, 32815, 0, 33127, 33119, 0, 33140, 0, 33132,
                                                   33133, 0, 33095, 33096, 33097, 0, 33098, 33099, 33100, 33101}));
    for (const Resources::SToolbar* toolbar : {main, tools}) {
        int buttons = 0;
        // Zero entries are not buttons and take no image in the strip. The main toolbar lists 23
        // entries, 6 of them zero, which leaves 17 buttons and, at 24 pixels each, a strip 408
        // pixels wide.
        for (uint16_t command : toolbar->commands) buttons += command != 0 ? 1 : 0;
        const Resources::SImage* bitmap = Resources::FindImage(toolbar->bitmap, Resources::ImageBitmap);
        ASSERT_NE(bitmap, nullptr);
        // One 24-pixel image per button.
        EXPECT_EQ(bitmap->width, buttons * toolbar->buttonWidth);
        for (uint16_t command : toolbar->commands) {
            if (command == 0) continue;
            for (LANGID language : {LANG_ID_ENGLISH_US, LANG_ID_GERMAN}) {
                SetResourceLanguage(language);
                EXPECT_FALSE(Tooltip(command).empty()) << command;
            }
        }
    }
    // The loop above ends with German selected, so English has to be set again.
    SetResourceLanguage(LANG_ID_ENGLISH_US);
    EXPECT_EQ(Tooltip(33140), u"Open quest configuration...");
    EXPECT_EQ(Tooltip(32975), u"Place texture/entity groups");
    SetResourceLanguage(LANG_ID_GERMAN);
    EXPECT_EQ(Tooltip(33133), u"Ballon Tipps anzeigen");
    EXPECT_EQ(Text(228), u"Eure Karte wurde noch nicht gespeichert.\nWollt Ihr sie jetzt abspeichern?");
}

TEST_F(EditorResourcesTest, TheProgressWindowAndTheToolNamesAreAsGiven) {
    SetResourceLanguage(LANG_ID_ENGLISH_US);
    const Resources::SDialog* progress = Resources::FindDialog(225);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->caption, u"Progress...");
    EXPECT_EQ(progress->cx, 172);
    EXPECT_EQ(progress->cy, 18);
    // Fatal on a mismatch, because the first control is accessed right after.
    ASSERT_EQ(progress->controls.size(), 1u);
    const Resources::SDialogControl& bar = progress->controls[0];
    EXPECT_EQ(bar.className, "msctls_progress32");
    EXPECT_EQ(bar.id, 1141);
    // In the 172 by 18 dialog this leaves equal margins: 2 + 168 is 2 short of the width, 3 + 12
    // is 3 short of the height.
    EXPECT_EQ((std::vector<int>{bar.x, bar.y, bar.cx, bar.cy}), (std::vector<int>{2, 3, 168, 12}));
    EXPECT_EQ(Text(300), u"Select entities");
    EXPECT_EQ(Text(324), u"L-MB\tPlace start- / end-point\n\nResult will be copied to the clipboard");
    for (UINT cursor : {226u, 227u, 228u, 229u, 230u, 336u}) {
        EXPECT_NE(Resources::FindImage(cursor, Resources::ImageCursor), nullptr) << cursor;
    }
}

// Every declared image has its picture in the build's data (TW_DATA_ROOT),
// a PNG of the declared size; the toolbars' strips start on magenta, their
// transparent colour, and each cursor's hot spot lies on a drawn pixel.
TEST_F(EditorResourcesTest, EveryDeclaredImageHasAGeneratedPictureOfItsSize) {
    const char* root = std::getenv("TW_DATA_ROOT");
    ASSERT_NE(root, nullptr) << "TW_DATA_ROOT is not set";
    // The list is kept by hand: an image declared elsewhere is checked only once its id and kind
    // are added here.
    const std::pair<uint32_t, Resources::EImageKind> declared[] = {
        {128, Resources::ImageIcon},   {190, Resources::ImageBitmap}, {330, Resources::ImageBitmap},
        {207, Resources::ImageBitmap}, {215, Resources::ImageBitmap}, {226, Resources::ImageCursor},
        {227, Resources::ImageCursor}, {228, Resources::ImageCursor}, {229, Resources::ImageCursor},
        {230, Resources::ImageCursor}, {336, Resources::ImageCursor}};
    for (const auto& [id, kind] : declared) {
        const Resources::SImage* image = Resources::FindImage(id, kind);
        ASSERT_NE(image, nullptr) << id;
        const std::filesystem::path file =
            std::filesystem::path(root) / (std::string(Resources::kImageFolder) + std::string(image->file));
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Guards the read of bytes 1 to 3 below; a PNG file starts with a non-letter byte followed
        // by those three letters.
        ASSERT_GT(bytes.size(), 8u) << file;
        EXPECT_EQ(std::string(bytes.data() + 1, 3), "PNG") << file;
        Platform::Gfx::Image picture;
        std::string error;
        ASSERT_EQ(Platform::Gfx::DecodeImageFile(bytes.data(), bytes.size(), &picture, &error), Platform::S_OK) << file << ": " << error;
        EXPECT_EQ(picture.width, image->width) << file;
        EXPECT_EQ(picture.height, image->height) << file;
        const Platform::Gfx::Image rgba = picture.ToRgba();
        // Four bytes per pixel, row by row: in a picture 24 wide, pixel (2, 1) starts at byte (24
        // + 2) * 4 = 104.
        const auto pixel = [&rgba](uint32_t x, uint32_t y) { return &rgba.pixels[(size_t(y) * rgba.width + x) * 4]; };
        if (id == 190 || id == 330) {
            EXPECT_EQ((std::vector<int>{pixel(0, 0)[0], pixel(0, 0)[1], pixel(0, 0)[2]}), (std::vector<int>{255, 0, 255}))
                << file;
        }
        if (kind == Resources::ImageCursor) {
            // Both bounds must hold before the pixel is read. The unsigned cast turns a negative
            // hot spot into a huge number, so it fails here too.
            ASSERT_LT(uint32_t(image->hotX), rgba.width) << file;
            ASSERT_LT(uint32_t(image->hotY), rgba.height) << file;
            // Byte 3 is alpha; 255 means fully opaque.
            EXPECT_EQ(pixel(uint32_t(image->hotX), uint32_t(image->hotY))[3], 255) << file;
        }
    }
}

}  // namespace
