/*
 * Checks popup menus, message boxes, cursors and images without a user. A test scripts an answer
 * through Drive, makes the Win32-style call, then compares the return value with the messages
 * logged by the owner window and with what Drive recorded. Answers must be scripted before the
 * call they serve, because the call returns at once with the scripted answer or a recorded
 * failure.
 */
#include "Platform/Win/Ui/tests/WinTestSupport.h"

#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/MessageBox.h"

namespace {

using namespace WinTest;
namespace Drive = Platform::Win::Drive;

class MenuCursorBoxTest : public ::testing::Test {
protected:
    // The resource language is set first because the tests load menus, cursors and bitmaps by
    // number.
    void SetUp() override {
        SetResourceLanguage(LANG_ID_ENGLISH_US);
        m_Owner.Create(nullptr, RECT{0, 0, 400, 300}, u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        // Creating the window logs messages too; clearing them lets the tests count from zero.
        m_Owner.log.clear();
    }
    // The language is not part of the fixture object, so it is put back by hand.
    void TearDown() override { SetResourceLanguage(0); }
    Drive::Session m_Session;
    CLoggingWindow m_Owner;
};

TEST_F(MenuCursorBoxTest, PopupMenusReturnOrPostTheScriptedCommand) {
    const HMENU menu = LoadMenu(180);
    const HMENU selection = GetSubMenu(menu, 0);
    ASSERT_NE(selection, nullptr);
    Drive::AnswerPopupMenu(33152);
    // With TPM_RETURNCMD the chosen id is the return value and no WM_COMMAND reaches the owner,
    // though WM_INITMENUPOPUP still does.
    EXPECT_EQ(TrackPopupMenu(selection, TPM_RETURNCMD | TPM_RIGHTBUTTON, 10, 20, 0, m_Owner), 33152);
    EXPECT_EQ(m_Owner.Count(WM_INITMENUPOPUP), 1);
    EXPECT_TRUE(m_Owner.Commands().empty());
    ASSERT_EQ(Drive::Recorded().popupMenus.size(), 1u);
    EXPECT_EQ(Drive::Recorded().popupMenus[0].at, (POINT{10, 20}));

    Drive::AnswerPopupMenu(33151);
    // Without TPM_RETURNCMD the result is just a success flag. The command is posted, so it shows
    // in the log after pumping, as id 33151 with lParam 0.
    EXPECT_TRUE(TrackPopupMenu(selection, TPM_RIGHTBUTTON, 10, 20, 0, m_Owner));
    Drive::PumpPending();
    EXPECT_EQ(m_Owner.Commands(), std::vector<std::string>{"33151/0"});
    // An answer of 0 scripts a dismissed menu: the call still succeeds, but the command count
    // stays at 1.
    Drive::AnswerPopupMenu(0);
    EXPECT_TRUE(TrackPopupMenu(selection, 0, 0, 0, 0, m_Owner));
    Drive::PumpPending();
    EXPECT_EQ(m_Owner.Commands().size(), 1u);

    // A menu built in code, as the script-function menu is.
    const HMENU functions = CreatePopupMenu();
    AppendMenu(functions, MF_STRING, 1, u"Spring");
    AppendMenu(functions, MF_STRING, 2, u"Winter");
    Drive::AnswerPopupMenu(2);
    EXPECT_EQ(TrackPopupMenu(functions, TPM_RETURNCMD, 0, 0, 0, m_Owner), 2);
    EXPECT_TRUE(DestroyMenu(functions));

    // The next three calls fail on purpose: no answer, a greyed item, an unknown item. The capture
    // keeps these failures from failing this test, and each call returns 0.
    CFailureCapture failures;
    EXPECT_EQ(TrackPopupMenu(selection, TPM_RETURNCMD, 0, 0, 0, m_Owner), 0);
    EnableMenuItem(selection, 33152, MF_GRAYED);
    Drive::AnswerPopupMenu(33152);
    EXPECT_EQ(TrackPopupMenu(selection, TPM_RETURNCMD, 0, 0, 0, m_Owner), 0);
    Drive::AnswerPopupMenu(77);
    EXPECT_EQ(TrackPopupMenu(selection, TPM_RETURNCMD, 0, 0, 0, m_Owner), 0);
    EXPECT_EQ(failures.Count(), 3);
    EXPECT_NE(failures.All().find("popup menu shown without an answer"), std::string::npos);
    EXPECT_NE(failures.All().find("item 33152 of the popup menu is disabled"), std::string::npos);
    EXPECT_NE(failures.All().find("the popup menu has no item 77"), std::string::npos);
    // Removing keeps a sub-menu, deleting destroys it.
    EXPECT_TRUE(RemoveMenu(menu, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(selection));
    // The sub-menu was the sole entry, so position 0 no longer exists. Being detached, it needs
    // its own DestroyMenu below.
    EXPECT_FALSE(RemoveMenu(menu, 0, MF_BYPOSITION));
    DestroyMenu(menu);
    DestroyMenu(selection);
}

TEST_F(MenuCursorBoxTest, BoxesAreAnsweredInOrderAndRecorded) {
    // An expectation holds a fragment of the box text and the button to press; boxes use them up
    // in order.
    Drive::ExpectMessageBox(u"has not been saved", IDYES);
    Drive::ExpectMessageBox(u"Could not save", IDOK);
    EXPECT_EQ(MessageBox(nullptr, u"The current map has not been saved. Save now?", u"Save Map?",
                         MB_YESNOCANCEL | MB_ICONQUESTION | MB_TOPMOST | MB_TASKMODAL),
              IDYES);
    EXPECT_EQ(MessageBox(nullptr, u"Could not save map file.", u"Error", MB_OK | 0x42000), IDOK);
    ASSERT_EQ(Drive::Recorded().messageBoxes.size(), 2u);
    const ShownBox& first = Drive::Recorded().messageBoxes[0];
    EXPECT_EQ(first.caption, u"Save Map?");
    // 0x42000 equals MB_TOPMOST | MB_TASKMODAL, so both calls above pass the same two flags in
    // different spellings.
    EXPECT_EQ(first.type, MB_YESNOCANCEL | MB_ICONQUESTION | 0x42000u);
    EXPECT_EQ(first.answer, IDYES);

    CFailureCapture failures;
    // An unscripted box fails the test but still returns: IDOK for an OK box, IDCANCEL for the
    // Yes/No box below.
    EXPECT_EQ(MessageBox(nullptr, u"Too many Animals on the map.", u"Kelmarsh Map Editor", MB_OK), IDOK);
    EXPECT_EQ(MessageBox(nullptr, u"Do you really want to delete this item?", u"Delete Item", MB_YESNO), IDCANCEL);
    // The text matches, but a Yes/No box has no Retry button (IDRETRY is 4), so the answer is
    // rejected.
    Drive::ExpectMessageBox(u"delete", IDRETRY);
    EXPECT_EQ(MessageBox(nullptr, u"Do you really want to delete this item?", u"Delete Item", MB_YESNO), IDCANCEL);
    EXPECT_EQ(failures.Count(), 3);
    EXPECT_NE(failures.All().find("unexpected message box [Kelmarsh Map Editor] \"Too many Animals"), std::string::npos);
    EXPECT_NE(failures.All().find("message box [Delete Item] has no button 4"), std::string::npos);
    // Boxes that failed are recorded as well: two answered and three failed.
    EXPECT_EQ(Drive::Recorded().messageBoxes.size(), 5u);
}

TEST_F(MenuCursorBoxTest, CursorsAreRecordedAndShowCursorCounts) {
    const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(LoadCursor(IDC_WAIT), wait);
    const HCURSOR place = LoadCursor(226);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(LoadCursor(227), nullptr);  // not in the resources
    EXPECT_EQ(GetCursorId(place), 226);
    SetCursor(wait);
    // SetCursor returns the cursor it replaces.
    EXPECT_EQ(SetCursor(place), wait);
    SetCursor(nullptr);
    // Only SetCursor is recorded, not LoadCursor, and a null cursor is recorded as 0.
    EXPECT_EQ(Drive::Recorded().cursorKinds, (std::vector<int>{IDC_WAIT, 226, 0}));

    // The show count starts at 0: hiding twice gives -1 and -2, showing once returns to -1.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);

    const RECT clip{10, 10, 200, 100};
    ClipCursor(&clip);
    EXPECT_EQ(GetCursorClip(), clip);
    ClipCursor(nullptr);
    ASSERT_EQ(Drive::Recorded().cursorClips.size(), 2u);
    EXPECT_EQ(Drive::Recorded().cursorClips[0], clip);
    // Lifting the clip is recorded too, as an empty optional rather than a rectangle.
    EXPECT_FALSE(Drive::Recorded().cursorClips[1].has_value());
    SetCursorPos(123, 45);
    POINT at;
    GetCursorPos(&at);
    EXPECT_EQ(at, (POINT{123, 45}));

    // The class cursor belongs to every window of the class.
    CLoggingWindow other;
    other.Create(nullptr, RECT{0, 0, 10, 10}, u"", WS_POPUP);
    SetClassLongPtr(m_Owner, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(place));
    EXPECT_EQ(GetClassLongPtr(other, GCLP_HCURSOR), reinterpret_cast<UINT_PTR>(place));
    // The class cursor outlives this change of window, so it is cleared again.
    SetClassLongPtr(m_Owner, GCLP_HCURSOR, 0);
}

TEST_F(MenuCursorBoxTest, BitmapsDeclareTheirSizeAndImageListsCutThem) {
    const HBITMAP bitmap = LoadBitmap(207);
    ASSERT_NE(bitmap, nullptr);
    SIZE size;
    ASSERT_TRUE(GetBitmapSize(bitmap, &size));
    EXPECT_EQ(size, (SIZE{80, 16}));
    BITMAP info;
    EXPECT_EQ(GetObject(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 80);
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR24 | ILC_MASK, 5, 0));
    // Add returns the index of the first new image. A strip 80 pixels wide cut at 16 gives 5
    // images, so the second Add starts at 5, beyond the initial size of 5.
    EXPECT_EQ(list.Add(bitmap, RGB(255, 0, 255)), 0);
    EXPECT_EQ(list.GetImageCount(), 5);
    EXPECT_EQ(list.Add(bitmap, RGB(255, 0, 255)), 5);
    EXPECT_TRUE(DeleteObject(bitmap));
    // A deleted bitmap is refused with -1.
    EXPECT_EQ(list.Add(bitmap, RGB(255, 0, 255)), -1);
    EXPECT_TRUE(list.Destroy());
    EXPECT_EQ(LoadBitmap(226), nullptr);  // a cursor, not a bitmap
    EXPECT_EQ(LoadIcon(190), nullptr);
}

}  // namespace
