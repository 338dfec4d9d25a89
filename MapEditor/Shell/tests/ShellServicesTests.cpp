// The shell's services: cached string-table texts, the editor's message box
// styles, cursor kinds, the shell's random numbers and formatting; the
// translation of window messages into input events.

#include <gtest/gtest.h>

#include <vector>

#include "MapEditor/Shell/InputEvents.h"
#include "MapEditor/Shell/ShellServices.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/System/Record.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace {

namespace W = Platform::Win;
using namespace Platform::Win;

// The string cache, its loader and the cursor kind are shared by the whole process, so every test
// on this fixture starts from an empty cache and a reset cursor.
class ShellServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Editor::ClearResourceStringCache();
        Editor::ResetEditorCursor();
    }
    void TearDown() override {
        // A loader installed by a test may capture that test's locals by reference, so it must be
        // gone before another test loads a string.
        Editor::SetResourceStringLoader(nullptr);
        Editor::ClearResourceStringCache();
        Editor::ResetEditorCursor();
        Editor::SetEditorCursorWindow(nullptr);
    }
};

TEST_F(ShellServicesTest, ResourceStringsAreLoadedOnceAndMissingOnesNamedSo) {
    std::vector<UINT> loads;
    Editor::SetResourceStringLoader([&](UINT number, char16_t* buffer, int size) {
        loads.push_back(number);
        if (number != 100) return 0;
        const std::u16string text = u"Map saved";
        EXPECT_EQ(size, 2048);
        std::copy(text.begin(), text.end(), buffer);
        return static_cast<int>(text.size());
    });
    const std::u16string& first = Editor::LoadResourceString(100);
    EXPECT_EQ(first, u"Map saved");
    EXPECT_EQ(&Editor::LoadResourceString(100), &first);  // the cached text itself
    EXPECT_EQ(Editor::LoadResourceString(4711), u"Unknown resource string");
    EXPECT_EQ(Editor::LoadResourceString(4711), u"Unknown resource string");
    // Four lookups make only two loads: the fallback text of a missing number is cached like a
    // found one, so 4711 is not asked for again.
    EXPECT_EQ(loads, (std::vector<UINT>{100, 4711}));
}

TEST_F(ShellServicesTest, TheEditorsStringTableIsReadThroughTheCache) {
    W::Drive::Session session;
    // Both halves of the entry come back with the line break between them; splitting them is left
    // to the caller.
    EXPECT_EQ(Editor::LoadResourceString(131), u"Save the map\nSave map");
    EXPECT_EQ(Editor::LoadResourceString(64999), u"Unknown resource string");
}

TEST_F(ShellServicesTest, MessageBoxesAreTopmostAndTaskModal) {
    W::Drive::Session session;
    // The answer has to be arranged before the box opens. The expected text is only the beginning
    // of the one shown.
    W::Drive::ExpectMessageBox(u"Too many", W::IDOK);
    EXPECT_EQ(Editor::EditorMessageBox(u"Too many Animals", u"Editor", W::MB_ICONSTOP), W::IDOK);
    ASSERT_EQ(W::GetRecord().messageBoxes.size(), 1u);
    // 0x42000 is topmost (0x40000) plus task modal (0x2000), added to the caller's icon style.
    // Task modal matters because the box has no owner window that it could disable.
    EXPECT_EQ(W::GetRecord().messageBoxes[0].type, W::MB_ICONSTOP | 0x42000u);
    EXPECT_EQ(W::GetRecord().messageBoxes[0].owner, nullptr);
    EXPECT_EQ(W::GetRecord().messageBoxes[0].caption, u"Editor");
}

TEST_F(ShellServicesTest, CursorKindsMapToTheirCursorsAndRepeatsChangeNothing) {
    W::Drive::Session session;
    Editor::SetEditorCursor(2);
    Editor::SetEditorCursor(2);
    Editor::SetEditorCursor(1);
    Editor::SetEditorCursor(9);
    // Four calls leave three records, since the repeated 2 is dropped. Kind 9 has no cursor and
    // records 0, yet it still becomes the current kind.
    EXPECT_EQ(W::GetRecord().cursorKinds, (std::vector<int>{226, W::IDC_ARROW, 0}));
    EXPECT_EQ(Editor::GetEditorCursorKind(), 9);
    // Kinds 6 and 7 map to 230 and 229, against the numeric order, so a resource number cannot be
    // computed from its kind by an offset.
    const std::vector<std::pair<int, int>> table = {{3, 336}, {4, 227}, {5, 228}, {6, 230}, {7, 229}, {0, 0}};
    for (const auto& [kind, resource] : table) EXPECT_EQ(Editor::EditorCursorResource(kind), resource) << kind;
}

TEST_F(ShellServicesTest, RandomNumbersStayInTheirRanges) {
    Editor::SeedRandom(7);
    // Both ends of a range are allowed results, and equal ends leave a single one. The fixed seed
    // makes the 200 rounds repeatable.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(Editor::RandomInRange(5, 5), 5);
        const int32_t value = Editor::RandomInRange(-3, 4);
        EXPECT_GE(value, -3);
        EXPECT_LE(value, 4);
        const float unit = Editor::RandomUnit();
        EXPECT_GE(unit, 0.0f);
        EXPECT_LE(unit, 1.0f);
    }
    EXPECT_EQ(Editor::RandomInRange(9, 2), 9);  // a reversed range gives its low end
    // The shell's own generator: the same seed gives the same numbers.
    Editor::SeedRandom(42);
    const int32_t a = Editor::RandomInRange(0, 32767);
    Editor::SeedRandom(42);
    EXPECT_EQ(Editor::RandomInRange(0, 32767), a);
    // The first step worked out: 42 * 214013 + 2531011 = 11519557, shifted right by 16 gives 175.
    // The range 0 to 32767 covers all 15 bits, so the raw number comes through unchanged.
    EXPECT_EQ(a, static_cast<int32_t>(((42u * 214013u + 2531011u) >> 16) & 0x7FFF));
}

TEST_F(ShellServicesTest, NumbersAndVersionsAreFormatted) {
    EXPECT_EQ(Editor::FormatFloat2(3.14159), u"3.14");
    // As a double, 0.005 lies slightly above half a hundredth and rounds away from zero; narrowed
    // to float it would lie below and round to zero.
    EXPECT_EQ(Editor::FormatFloat2(-0.005), u"-0.01");
    EXPECT_EQ(Editor::FormatVersion(1, 2, 34), u"1.02.0034");
}

// --- input events ---

struct SInputCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    uint32_t id;
    // Expected m_KeyData: the buttons held for a move, the button concerned for a press or
    // release, plus modifier bits.
    uint32_t flags;
    int32_t clicks;
    int32_t x;
    int32_t y;
    int32_t wheel;
};

TEST(InputEventsTest, MouseMessagesBecomeMouseEvents) {
    W::Drive::Session session;
    const LPARAM at = (20 << 16) | 10;
    // Both halves must be read as signed 16-bit values: 0xFFFB taken as unsigned would put x at
    // 65531.
    const LPARAM negative = (static_cast<LPARAM>(0xFFF0) << 16) | 0xFFFB;  // (-5, -16)
    // The button comes from the message, not from wParam: "left up" has wParam 0 and still expects
    // flag 1. A double click is a button-down with two clicks. The wheel's -240 travels as 0xFF10
    // in the high word of wParam and must get its sign back.
    const std::vector<SInputCase> cases = {
        {"move, middle held", W::WM_MOUSEMOVE, W::MK_MBUTTON | 0x1, at, Tw::EventMouseMove, 1 | 4, 0, 10, 20, 0},
        {"move, shift and control", W::WM_MOUSEMOVE, W::MK_SHIFT | W::MK_CONTROL, negative, Tw::EventMouseMove,
         0x10000 | 0x40000, 0, -5, -16, 0},
        {"left down", W::WM_LBUTTONDOWN, 0x1, at, Tw::EventMouseButtonDown, 1, 1, 10, 20, 0},
        {"left up", W::WM_LBUTTONDOWN + 1, 0, at, Tw::EventMouseButtonUp, 1, 1, 10, 20, 0},
        {"left double", W::WM_LBUTTONDOWN + 2, 0x1, at, Tw::EventMouseButtonDown, 1, 2, 10, 20, 0},
        {"right down", W::WM_LBUTTONDOWN + 3, 0x2, at, Tw::EventMouseButtonDown, 2, 1, 10, 20, 0},
        {"right up", W::WM_RBUTTONUP, 0, at, Tw::EventMouseButtonUp, 2, 1, 10, 20, 0},
        {"middle down", W::WM_LBUTTONDOWN + 6, W::MK_MBUTTON, at, Tw::EventMouseButtonDown, 4, 1, 10, 20, 0},
        {"middle double", W::WM_MBUTTONDBLCLK, W::MK_MBUTTON, at, Tw::EventMouseButtonDown, 4, 2, 10, 20, 0},
        {"wheel", W::WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-240)) << 16, at,
         Tw::EventMouseWheel, 0, 0, 10, 20, -240},
    };
    for (const SInputCase& c : cases) {
        auto event = Editor::TranslateInputMessage(nullptr, c.message, c.wParam, c.lParam);
        ASSERT_NE(event, nullptr) << c.name;
        const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(event.get());
        ASSERT_NE(mouse, nullptr) << c.name;
        EXPECT_EQ(mouse->GetEventId(), c.id) << c.name;
        EXPECT_EQ(static_cast<uint32_t>(mouse->m_KeyData), c.flags) << c.name;
        EXPECT_EQ(mouse->m_Clicks, c.clicks) << c.name;
        EXPECT_EQ(mouse->m_X, c.x) << c.name;
        EXPECT_EQ(mouse->m_Y, c.y) << c.name;
        EXPECT_EQ(mouse->m_Delta, c.wheel) << c.name;
    }
    EXPECT_EQ(Editor::TranslateInputMessage(nullptr, W::WM_PAINT, 0, 0), nullptr);
}

// Keys through the running loop, as a user presses them: the alt key held
// adds its bit to an ordinary key-down.
TEST(InputEventsTest, KeysCarryTheirModifiers) {
    W::Drive::Session session;
    // If the high bits were kept, 0x10000 would read as the shift bit that the mouse moves use.
    auto plain = Editor::TranslateInputMessage(nullptr, W::WM_KEYDOWN, 0x10041, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetEventId(), Tw::EventKeyDown);
    EXPECT_EQ(static_cast<uint32_t>(static_cast<Tw::CKeyEvent&>(*plain).m_KeyData), 0x41u);  // low 16 bits only

    HWND window = W::CreateWindowEx(0, "TwWindow", u"view", W::WS_POPUP | W::WS_VISIBLE, 0, 0, 100, 100, nullptr);
    ASSERT_NE(window, nullptr);
    // The message's wParam holds only the key, so the modifiers must come from the keyboard state,
    // which these presses set.
    W::Drive::KeyDown(window, W::VK_MENU);
    W::Drive::KeyDown(window, W::VK_CONTROL);
    auto alt = Editor::TranslateInputMessage(window, W::WM_KEYDOWN + 1, 'A', 0);
    ASSERT_NE(alt, nullptr);
    EXPECT_EQ(alt->GetEventId(), Tw::EventKeyUp);
    // Control is 0x40000, as in the mouse move with shift and control, which leaves 0x20000 for
    // alt. A key-up carries both too.
    EXPECT_EQ(static_cast<uint32_t>(static_cast<Tw::CKeyEvent&>(*alt).m_KeyData), 'A' | 0x20000u | 0x40000u);
    W::Drive::KeyUp(window, W::VK_CONTROL);
    W::Drive::KeyUp(window, W::VK_MENU);

    // A typed character arrives as another event class, with its code in m_KeyChar instead of
    // m_KeyData.
    auto character = Editor::TranslateInputMessage(window, W::WM_CHAR, u'x', 0);
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->GetEventId(), Tw::EventCharTyped);
    EXPECT_EQ(static_cast<Tw::CKeyPressEvent&>(*character).m_KeyChar, static_cast<int32_t>(u'x'));
    W::DestroyWindow(window);
}

}  // namespace
