/*
 * Runs the three dialogs against a scripted user: a test queues an answer through Drive, calls
 * DoModal, then compares the dialog's result fields with the request found in Drive::Recorded().
 * The order matters, since the answer must be queued before the dialog asks for it. The later
 * tests cover the script's own rules, where a dialog without an answer and an answer without a
 * dialog each count as a violation, and the refusal of badly closed filters.
 */
#include <gtest/gtest.h>

#include "Platform/Common/Violations.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/CommonDialogs/CommonDialogs.h"
#include "Platform/Win/Ui/tests/WinTestSupport.h"

namespace {

using namespace WinTest;
namespace Drive = Platform::Win::Drive;
using namespace std::string_view_literals;

// The session is declared before the owner window, so it is built first and destroyed last, and
// the window lives wholly within it.
class CommonDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // owner's handle without checking it.
        ASSERT_NE(m_Owner.Create(nullptr, RECT{0, 0, 300, 200}, u"Tool", WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
    }

    Drive::Session m_Session;
    CLoggingWindow m_Owner;
};

TEST_F(CommonDialogsTest, AFileDialogRecordsItsRequestAndTakesTheScriptedName) {
    const std::u16string folder = u"C:\\Users\\Me\\MapEditor\\TextureGroups";
    // The flags are given as a bare number and checked below against their names: 0x200000 +
    // 0x1000 + 0x800 + 0x8 + 0x4 = 0x20180C. The filter literal shows one final zero, and the one
    // the language adds closes the list.
    CFileDialog save(false, u"BIN", nullptr, 0x20180C, u"Bin File\0*.bin\0", m_Owner);
    // Only the pointer is stored, so folder must stay alive until DoModal has copied the text into
    // its request.
    save.m_ofn.lpstrInitialDir = folder.c_str();
    Drive::AnswerFileDialog(u"C:\\Users\\Me\\Patterns\\harbour");
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.m_szFileName, u"C:\\Users\\Me\\Patterns\\harbour.BIN");
    EXPECT_EQ(save.m_szFileTitle, u"harbour.BIN");

    ASSERT_EQ(Drive::Recorded().fileDialogs.size(), 1u);
    const FileDialogRequest& request = Drive::Recorded().fileDialogs[0];
    EXPECT_FALSE(request.open);
    EXPECT_EQ(request.flags, 0x20180Cu);
    EXPECT_EQ(request.flags, OFN_LONGNAMES | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY);
    EXPECT_EQ(request.filters, (std::vector<FileFilter>{{u"Bin File", u"*.bin"}}));
    EXPECT_EQ(request.defaultExtension, u"BIN");
    EXPECT_EQ(request.initialFolder, folder);
    EXPECT_EQ(request.owner, m_Owner.m_hWnd);
    EXPECT_EQ(request.answer, u"C:\\Users\\Me\\Patterns\\harbour.BIN");

    // Cancelling keeps the name the dialog had.
    CFileDialog open(true, u".lua", nullptr, OFN_HIDEREADONLY, u"Script Archive\0*.lua\0All\0*.*\0");
    // An empty optional is a scripted cancel. It is an answer like the others and raises no
    // violation, unlike having no answer queued.
    Drive::AnswerFileDialog(std::nullopt);
    EXPECT_EQ(open.DoModal(m_Owner), IDCANCEL);
    EXPECT_TRUE(open.m_szFileName.empty());
    const FileDialogRequest& second = Drive::Recorded().fileDialogs[1];
    EXPECT_TRUE(second.open);
    EXPECT_EQ(second.filters, (std::vector<FileFilter>{{u"Script Archive", u"*.lua"}, {u"All", u"*.*"}}));
    EXPECT_FALSE(second.answer.has_value());
    EXPECT_EQ(second.owner, m_Owner.m_hWnd);
}

// The rows cover an extension with and without its leading dot, a dot in a folder name, which does
// not count, a name that already has another extension, a name without a folder, and no default
// extension at all.
TEST_F(CommonDialogsTest, TheDefaultExtensionGoesOnlyToNamesWithoutOne) {
    struct SCase {
        const char16_t* extension;
        const char16_t* chosen;
        const char16_t* result;
    };
    const SCase cases[] = {
        {u"BIN", u"C:\\Maps\\pattern", u"C:\\Maps\\pattern.BIN"},
        {u".lua", u"C:\\my.maps\\script", u"C:\\my.maps\\script.lua"},
        {u"lua", u"C:\\maps\\Island.kmmap", u"C:\\maps\\Island.kmmap"},
        {u"txt", u"quests", u"quests.txt"},
        {nullptr, u"C:\\maps\\plain", u"C:\\maps\\plain"},
    };
    for (const SCase& c : cases) {
        CFileDialog dialog(false, c.extension, nullptr, OFN_OVERWRITEPROMPT, u"Any\0*.*\0");
        Drive::AnswerFileDialog(std::u16string(c.chosen));
        EXPECT_EQ(dialog.DoModal(m_Owner), IDOK);
        EXPECT_EQ(dialog.m_szFileName, c.result);
    }
}

// The folder dialogs get their owner from the constructor and the colour dialogs from DoModal, so
// both ways of setting it are exercised. Each kind is run once with an answer and once with a
// scripted cancel, and both runs must be recorded.
TEST_F(CommonDialogsTest, TheFolderBrowserAndTheColourDialogRecordAndAnswer) {
    CFolderDialog browse(m_Owner, u"Open Map Folder", BIF_RETURNONLYFSDIRS | BIF_NONEWFOLDERBUTTON);
    browse.SetInitialFolder(u"C:\\Maps");
    Drive::AnswerFolderDialog(u"C:\\Maps\\Island");
    ASSERT_EQ(browse.DoModal(), IDOK);
    EXPECT_EQ(browse.GetFolderPath(), u"C:\\Maps\\Island");
    CFolderDialog save(m_Owner, u"Save To Folder", BIF_NEWDIALOGSTYLE);
    Drive::AnswerFolderDialog(std::nullopt);
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    ASSERT_EQ(Drive::Recorded().folderDialogs.size(), 2u);
    const FolderDialogRequest& first = Drive::Recorded().folderDialogs[0];
    EXPECT_EQ(first.title, u"Open Map Folder");
    EXPECT_EQ(first.initialFolder, u"C:\\Maps");
    EXPECT_EQ(first.flags, BIF_RETURNONLYFSDIRS | BIF_NONEWFOLDERBUTTON);
    EXPECT_EQ(first.owner, m_Owner.m_hWnd);
    EXPECT_EQ(Drive::Recorded().folderDialogs[1].flags, BIF_NEWDIALOGSTYLE);

    CColorDialog colour(RGB(0x12, 0x34, 0x56));
    Drive::AnswerColour(RGB(0, 128, 255));
    ASSERT_EQ(colour.DoModal(m_Owner), IDOK);
    EXPECT_EQ(colour.GetColor(), RGB(0, 128, 255));
    CColorDialog kept(RGB(1, 2, 3));
    Drive::AnswerColour(std::nullopt);
    EXPECT_EQ(kept.DoModal(m_Owner), IDCANCEL);
    // After a cancel GetColor still gives the constructor's colour, because DoModal returns before
    // it stores anything.
    EXPECT_EQ(kept.GetColor(), RGB(1, 2, 3));
    ASSERT_EQ(Drive::Recorded().colourDialogs.size(), 2u);
    EXPECT_EQ(Drive::Recorded().colourDialogs[0].initial, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(Drive::Recorded().colourDialogs[0].answer, RGB(0, 128, 255));
    EXPECT_EQ(Drive::Recorded().colourDialogs[0].owner, m_Owner.m_hWnd);
}

TEST_F(CommonDialogsTest, AnUnscriptedDialogFailsTheTestAndCancels) {
    Platform::ExpectViolations unscripted("win.dialog.unscripted");
    CFileDialog file(true, nullptr, nullptr, 0, u"Map Archive\0*.kmmap\0");
    EXPECT_EQ(file.DoModal(m_Owner), IDCANCEL);
    CFolderDialog folder(m_Owner, u"Open Map Folder");
    EXPECT_EQ(folder.DoModal(), IDCANCEL);
    CColorDialog colour(RGB(9, 9, 9));
    EXPECT_EQ(colour.DoModal(), IDCANCEL);
    EXPECT_EQ(colour.GetColor(), RGB(9, 9, 9));
    // One violation for each of the three dialogs shown so far.
    EXPECT_EQ(unscripted.Count(), 3u);
    // A folder answer does not answer a file dialog.
    Drive::AnswerFolderDialog(u"C:\\Maps");
    // The queued folder answer is not used up by the file dialog, which adds the fourth violation.
    // It is still there for the folder dialog at the end, and taking it there also keeps it from
    // being left over.
    EXPECT_EQ(file.DoModal(m_Owner), IDCANCEL);
    EXPECT_EQ(unscripted.Count(), 4u);
    EXPECT_EQ(folder.DoModal(), IDOK);
}

// Uses no fixture, because the session has to end inside the test: the left-over answers are
// reported when it closes. The expectation is declared outside the inner block so that it is still
// alive at that moment, and it counts one violation for each of the two unused answers.
TEST(CommonDialogsSessionTest, AnAnswerLeftOverFailsTheTest) {
    Platform::ExpectViolations unused("win.dialog.unused");
    {
        Drive::Session session;
        Drive::AnswerFileDialog(u"C:\\never.bin");
        Drive::AnswerColour(RGB(1, 1, 1));
    }
    EXPECT_EQ(unused.Count(), 2u);
}

TEST_F(CommonDialogsTest, AFilterWithoutItsClosingZeroIsRefused) {
    struct SCase {
        const char* what;
        std::u16string_view filter;
        bool good;
        size_t pairs;
    };
    // The sv suffix keeps the zeros inside the text and leaves out the one the language adds, so
    // each row shows exactly the characters that are parsed. In "no closing zero" the pattern's
    // zero is at 15 in a text of 16, and the next search starts at 16 and finds nothing. A lone
    // zero is a complete list without pairs.
    const SCase cases[] = {
        {"closed", u"BMP Files\0*.bmp\0\0"sv, true, 1},
        {"two pairs", u"Map Archive\0*.kmmap\0All\0*.*\0\0"sv, true, 2},
        {"no closing zero", u"BMP Files\0*.bmp\0"sv, false, 0},
        {"no zero at all", u"BMP Files"sv, false, 0},
        {"a name without a pattern", u"BMP Files\0"sv, false, 0},
        {"only the closing zero", u"\0"sv, true, 0},
    };
    for (const SCase& c : cases) {
        std::vector<FileFilter> filters;
        EXPECT_EQ(ParseFileFilter(c.filter, &filters), c.good) << c.what;
        EXPECT_EQ(filters.size(), c.pairs) << c.what;
        CFileDialog dialog(true, nullptr, nullptr, 0, FileFilterText(c.filter));
        // Made anew for each row, so the count below belongs to this row alone.
        Platform::ExpectViolations refused("win.dialog.filter");
        // A refused filter returns before the backend is asked, so an answer queued for a bad row
        // would stay unused and count as a violation when the session ends.
        if (c.good) Drive::AnswerFileDialog(u"C:\\height.bmp");
        EXPECT_EQ(dialog.DoModal(m_Owner), c.good ? IDOK : IDCANCEL) << c.what;
        EXPECT_EQ(refused.Count(), c.good ? 0u : 1u) << c.what;
        EXPECT_EQ(Drive::Recorded().fileDialogs.back().refused, !c.good) << c.what;
    }
}

}  // namespace
