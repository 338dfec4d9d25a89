/*
 * Turns wx key and mouse events into Win32 messages on the emulated queue. ForwardInput binds a
 * widget's events to PostKey and PostMouse, which work out the message, its flags and its
 * coordinates and post it. A typed character arrives in a separate event after its key-down, so it
 * is stored beside a copy of that message until TakeTypedCharacter asks for it. The list of typed
 * characters and the last mouse position are shared by all windows. Keys on native text fields
 * take another path: OfferTextKey builds the message and offers it at once, without queueing it.
 */
#include "Platform/Win/Backends/Wx/WxInput.h"

#include <deque>

#include <wx/wx.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include "Platform/Win/System/Time.h"
#include "Platform/Win/Ui/MessageLoop.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win::Wx {
namespace {

struct SKeyPair {
    int wx;
    int vk;
};

// Searched from the top, after the ranges in VirtualKeyOf have been tried. Several wx codes may
// share one virtual key, as both Enter keys do, so the table cannot be read backwards without
// ambiguity.
constexpr SKeyPair kKeys[] = {
    {WXK_BACK, VK_BACK},          {WXK_TAB, VK_TAB},           {WXK_RETURN, VK_RETURN},
    {WXK_ESCAPE, VK_ESCAPE},      {WXK_SPACE, VK_SPACE},       {WXK_DELETE, VK_DELETE},
    {WXK_SHIFT, VK_SHIFT},        {WXK_CONTROL, VK_CONTROL},   {WXK_RAW_CONTROL, VK_CONTROL},
    {WXK_ALT, VK_MENU},           {WXK_PAUSE, VK_PAUSE},       {WXK_PAGEUP, VK_PRIOR},
    {WXK_PAGEDOWN, VK_NEXT},      {WXK_END, VK_END},           {WXK_HOME, VK_HOME},
    {WXK_LEFT, VK_LEFT},          {WXK_UP, VK_UP},             {WXK_RIGHT, VK_RIGHT},
    {WXK_DOWN, VK_DOWN},          {WXK_INSERT, VK_INSERT},     {WXK_NUMPAD_INSERT, VK_INSERT},
    {WXK_NUMPAD_DELETE, VK_DELETE}, {WXK_NUMPAD_ADD, VK_ADD},  {WXK_ADD, VK_ADD},
    {WXK_NUMPAD_SUBTRACT, VK_SUBTRACT}, {WXK_SUBTRACT, VK_SUBTRACT}, {WXK_NUMPAD_MULTIPLY, VK_MULTIPLY},
    {WXK_MULTIPLY, VK_MULTIPLY},  {WXK_NUMPAD_DIVIDE, VK_DIVIDE}, {WXK_DIVIDE, VK_DIVIDE},
    {WXK_NUMPAD_DECIMAL, VK_DECIMAL}, {WXK_DECIMAL, VK_DECIMAL}, {WXK_NUMPAD_ENTER, VK_RETURN},
    {WXK_NUMPAD_LEFT, VK_LEFT},   {WXK_NUMPAD_UP, VK_UP},      {WXK_NUMPAD_RIGHT, VK_RIGHT},
    {WXK_NUMPAD_DOWN, VK_DOWN},   {WXK_NUMPAD_HOME, VK_HOME},  {WXK_NUMPAD_END, VK_END},
    {WXK_NUMPAD_PAGEUP, VK_PRIOR}, {WXK_NUMPAD_PAGEDOWN, VK_NEXT},
    // The punctuation keys of a US layout, by what they type unshifted.
    {'`', VK_OEM_3},              {'-', VK_OEM_MINUS},         {'=', VK_OEM_PLUS},
    {',', VK_OEM_COMMA},          {'.', VK_OEM_PERIOD},        {'/', VK_OEM_2},
    {';', VK_OEM_1},
};

// Packs lParam as Windows does for key messages: repeat count in the low word, scan code in bits
// 16 to 23, Alt in bit 29, and bits 30 and 31 set on release. A raw code of 0x1E released without
// Alt gives 0xC01E0001.
LPARAM KeyData(const wxKeyEvent& event, bool up) {
    LPARAM data = 1;  // repeat count
    data |= static_cast<LPARAM>(event.GetRawKeyFlags() & 0xFF) << 16;
    if (event.AltDown()) data |= LPARAM{1} << 29;
    if (up) data |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
    return data;
}

WPARAM MouseFlags(const wxMouseEvent& event) {
    WPARAM flags = 0;
    if (event.LeftIsDown()) flags |= MK_LBUTTON;
    if (event.RightIsDown()) flags |= MK_RBUTTON;
    if (event.MiddleIsDown()) flags |= MK_MBUTTON;
    if (event.ShiftDown()) flags |= MK_SHIFT;
    if (event.ControlDown()) flags |= MK_CONTROL;
    return flags;
}

// The characters typed by posted key-downs, oldest first.
struct STyped {
    // A full copy of the queued message, used to recognise it when it comes back from the loop.
    MSG keyDown;
    char16_t character = 0;
};
std::deque<STyped>& Typed() {
    static std::deque<STyped> typed;
    return typed;
}
// Key-downs that are never translated would pile up, so the oldest entry goes once there are more
// than 64. A key-down whose entry is gone types nothing.
constexpr size_t kTypedKept = 64;

// The time and lParam tell repeated presses of one key apart. The cursor position is not compared.
bool SameKeyDown(const MSG& a, const MSG& b) {
    return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam &&
           a.time == b.time;
}

// The window and client point of the last mouse message posted.
struct SLastMove {
    // Null until the first mouse message, so a button press that comes first still gets a move
    // before it.
    HWND window = nullptr;
    LPARAM at = 0;
};
SLastMove& LastMove() {
    static SLastMove last;
    return last;
}

// Posts with the event's cursor position (on the screen) as the message's.
void PostAt(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT screen) {
    MessageState().cursorPos = screen;
    PostMessage(window, message, wParam, lParam);
}

}  // namespace

int VirtualKeyOf(int code) {
    // Letters of either case share the virtual key of the capital: 'a' (97) becomes 65.
    if (code >= 'a' && code <= 'z') return code - 'a' + 'A';
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return code;
    if (code >= WXK_F1 && code <= WXK_F12) return VK_F1 + (code - WXK_F1);
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9) return VK_NUMPAD0 + (code - WXK_NUMPAD0);
    for (const SKeyPair& pair : kKeys) {
        if (pair.wx == code) return pair.vk;
    }
    return 0;
}

// Handles key-down, key-up and character events. The first two post a message; a character event
// posts nothing and only completes the entry of an earlier key-down.
void PostKey(HWND window, const wxKeyEvent& event) {
    const wxEventType type = event.GetEventType();
    const POINT at{event.GetPosition().x, event.GetPosition().y};
    POINT screen = at;
    ClientToScreen(window, &screen);
    if (type == wxEVT_CHAR) {
        const wxChar character = event.GetUnicodeKey();
        // Delete types nothing, as on the system the messages come from.
        if (character == WXK_NONE || character == WXK_DELETE || character > 0xFFFF) return;
        // The character belongs to the key-down just posted for the window.
        for (auto it = Typed().rbegin(); it != Typed().rend(); ++it) {
            // The search runs from the newest entry and stops at the first one for this window. If
            // that entry already has a character, a second one is dropped.
            if (it->keyDown.hwnd == window) {
                if (it->character == 0) it->character = static_cast<char16_t>(character);
                break;
            }
        }
        return;
    }
    const int vk = VirtualKeyOf(event.GetKeyCode());
    if (vk == 0) return;
    const bool up = type == wxEVT_KEY_UP;
    // Alt counts as a system key by itself, since AltDown may already be false when its own
    // release is reported.
    const bool system = event.AltDown() || vk == VK_MENU;
    const UINT message = up ? (system ? WM_SYSKEYUP : WM_KEYUP) : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);
    PostAt(window, message, static_cast<WPARAM>(vk), KeyData(event, up), screen);
    // Reads the message back from the queue to get it exactly as it was posted, time included.
    // This must directly follow the post, while the message is still the last one. Releases type
    // nothing and are not recorded.
    if (!up && !MessageState().queue.empty()) {
        Typed().push_back(STyped{MessageState().queue.back(), 0});
        if (Typed().size() > kTypedKept) Typed().pop_front();
    }
}

// The message is filled in by hand, as it never passes through the queue. A key without a virtual
// code is not offered and goes to the field.
bool OfferTextKey(HWND window, const wxKeyEvent& event) {
    const int vk = VirtualKeyOf(event.GetKeyCode());
    if (vk == 0) return false;
    const bool up = event.GetEventType() == wxEVT_KEY_UP;
    const bool system = event.AltDown() || vk == VK_MENU;
    MSG msg{};
    msg.hwnd = window;
    msg.message = up ? (system ? WM_SYSKEYUP : WM_KEYUP) : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);
    msg.wParam = static_cast<WPARAM>(vk);
    msg.lParam = KeyData(event, up);
    msg.time = timeGetTime();
    // The event's own position is not used here; this is the cursor position stored last.
    msg.pt = MessageState().cursorPos;
    return OfferNativeTextKey(&msg) != 0;
}

// Erasing the match together with everything before it keeps the list in step with the queue: if
// A, B and C are stored and B is asked for, A and B go and C stays. A second request for B gives
// 0.
char16_t TakeTypedCharacter(const MSG& keyDown) {
    auto& typed = Typed();
    for (auto it = typed.begin(); it != typed.end(); ++it) {
        if (!SameKeyDown(it->keyDown, keyDown)) continue;
        const char16_t character = it->character;
        // Older key-downs were taken without translation: they type nothing.
        typed.erase(typed.begin(), it + 1);
        return character;
    }
    return 0;
}

void PostMouse(HWND window, const wxMouseEvent& event) {
    const wxEventType type = event.GetEventType();
    POINT screen{event.GetPosition().x, event.GetPosition().y};
    ClientToScreen(window, &screen);
    // The casts keep the low 16 bits, so a point left of or above the window survives as a signed
    // word: -5 is stored as 0xFFFB.
    const LPARAM client = MAKELPARAM(static_cast<WORD>(event.GetPosition().x), static_cast<WORD>(event.GetPosition().y));
    const WPARAM flags = MouseFlags(event);
    UINT message = 0;
    if (type == wxEVT_MOTION) message = WM_MOUSEMOVE;
    else if (type == wxEVT_LEFT_DOWN) message = WM_LBUTTONDOWN;
    else if (type == wxEVT_LEFT_UP) message = WM_LBUTTONUP;
    else if (type == wxEVT_LEFT_DCLICK) message = WM_LBUTTONDBLCLK;
    else if (type == wxEVT_RIGHT_DOWN) message = WM_RBUTTONDOWN;
    else if (type == wxEVT_RIGHT_UP) message = WM_RBUTTONUP;
    else if (type == wxEVT_RIGHT_DCLICK) message = WM_RBUTTONDBLCLK;
    else if (type == wxEVT_MIDDLE_DOWN) message = WM_MBUTTONDOWN;
    else if (type == wxEVT_MIDDLE_UP) message = WM_MBUTTONUP;
    else if (type == wxEVT_MIDDLE_DCLICK) message = WM_MBUTTONDBLCLK;
    if (message != 0) {
        // The toolkit may merge or drop moves on a busy loop; as on the
        // system the messages come from, a button message follows a move
        // to its point, so what was picked under the mouse is where the
        // click is.
        SLastMove& last = LastMove();
        // Compared before last is updated. If the last move was at (10, 10) and the click comes at
        // (12, 10), a move to (12, 10) is posted first; a click at (10, 10) posts only itself.
        if (message != WM_MOUSEMOVE && (last.window != window || last.at != client)) {
            PostAt(window, WM_MOUSEMOVE, flags, client, screen);
        }
        last = SLastMove{window, client};
        PostAt(window, message, flags, client, screen);
        return;
    }
    // The horizontal wheel posts nothing.
    if (type == wxEVT_MOUSEWHEEL && event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL) {
        // Multiplying first keeps parts of a notch: a rotation of -15 with a delta of 30 gives
        // -60. A delta of 0 would divide by zero and gives 0 instead.
        const int delta = event.GetWheelDelta() > 0 ? event.GetWheelRotation() * 120 / event.GetWheelDelta() : 0;
        // The distance goes into the high word as a signed 16-bit number, so -120 becomes 0xFF88.
        PostAt(window, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(flags), static_cast<WORD>(static_cast<int16_t>(delta))),
               MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)), screen);
    }
}

// The handlers hold the window handle by value. Call this once per widget: a second call would
// bind the handlers again and post every event twice.
void ForwardInput(wxWindow* widget, HWND window) {
    widget->Bind(wxEVT_KEY_DOWN, [window](wxKeyEvent& event) {
        PostKey(window, event);
        // On to wx, which makes the character event.
        event.Skip();
    });
    // Not skipped, so wx does nothing more with the release; the same holds for the character
    // event below.
    widget->Bind(wxEVT_KEY_UP, [window](wxKeyEvent& event) { PostKey(window, event); });
    widget->Bind(wxEVT_CHAR, [window](wxKeyEvent& event) { PostKey(window, event); });
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
          wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK, wxEVT_MOUSEWHEEL}) {
        widget->Bind(type, [window](wxMouseEvent& event) {
            PostMouse(window, event);
            // Lets the toolkit do its own part for the mouse, such as setting the focus.
            event.Skip();
        });
    }
}

}  // namespace Platform::Win::Wx
