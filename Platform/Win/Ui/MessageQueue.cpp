/*
 * Moves messages from posting to handling. PostMessage queues them, PeekMessage takes them out in
 * a fixed order of sources and updates the key table, TranslateMessage adds character messages,
 * and DispatchMessage sends each to its window's maps, newest first, and finally to the window
 * class. Queue, quit flag, key table, cursor position and run-until state live in the shared
 * MessageState. The key table follows messages as they are removed, not as they are posted, so a
 * message must be removed before it is translated.
 */
#include "Platform/Win/Ui/MessageQueue.h"

#include <algorithm>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/System/LastError.h"
#include "Platform/Win/System/Time.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/Window.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win {
namespace {

bool QueueFilterMatches(const MSG& msg, HWND window, UINT first, UINT last) {
    // A window filter also lets through messages for that window's children.
    if (window != nullptr && msg.hwnd != window && !IsChild(window, msg.hwnd)) return false;
    // Two zeros mean no range; any other pair is inclusive at both ends.
    if (first == 0 && last == 0) return true;
    return msg.message >= first && msg.message <= last;
}

// In each key byte 0x80 means held and 0x01 is the toggle, which flips only on a change from up to
// down, so auto-repeat leaves it alone. From 0x00 a press gives 0x81, a repeat keeps 0x81, the
// release gives 0x01 and the next press 0x80.
void TakeInputState(const MSG& msg) {
    auto& keys = MessageState().keys;
    auto press = [&keys](size_t key) {
        if ((keys[key] & 0x80) == 0) keys[key] ^= 0x01;
        keys[key] |= 0x80;
    };
    auto release = [&keys](size_t key) { keys[key] &= static_cast<uint8_t>(~0x80); };
    switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            press(msg.wParam & 0xFF);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            release(msg.wParam & 0xFF);
            break;
        case WM_LBUTTONDOWN:
        // A double-click message stands in for the second button-down, so it has to count as a
        // press.
        case WM_LBUTTONDBLCLK:
            press(VK_LBUTTON);
            break;
        case WM_LBUTTONUP:
            release(VK_LBUTTON);
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            press(VK_RBUTTON);
            break;
        case WM_RBUTTONUP:
            release(VK_RBUTTON);
            break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            press(VK_MBUTTON);
            break;
        case WM_MBUTTONUP:
            release(VK_MBUTTON);
            break;
        default:
            break;
    }
}

// Returns the first visible, invalid window in AllWindows order, limited to the filter window and
// its children when one is given.
HWND FindWindowToPaint(HWND filter) {
    for (HWND window : AllWindows()) {
        SWindow* object = FindWindowObject(window);
        if (object == nullptr || !object->invalid || !IsWindowVisible(window)) continue;
        if (filter != nullptr && window != filter && !IsChild(filter, window)) continue;
        return window;
    }
    return nullptr;
}

// RunLoopUntil's hook: whether the loop at level 0 is to be handed a quit.
bool RunUntilWantsQuit() {
    SMessageState& state = MessageState();
    auto& run = state.runUntil;
    // While a modal loop is running, neither the check nor the count advances, so the quit is kept
    // for the outermost loop.
    if (!run.active || state.modalDepth > 0) return false;
    // Once decided, the quit stays pending until PeekMessage removes it; merely peeking does not
    // run the check again.
    if (!run.quitPending) {
        if (run.check != nullptr && run.check(run.context)) {
            // Each call whose check fails counts as one iteration. Counting from 0 with a maximum
            // of 3, the third failing call sets capHit and ends the run.
            run.quitPending = true;
        } else if (++run.iterations >= run.maxIterations) {
            run.capHit = true;
            run.quitPending = true;
        }
    }
    return run.quitPending;
}

// The character a key makes on the US layout; 0 for none.
char16_t CharacterOfKey(int key, bool shift, bool control, bool alt) {
    if (control && alt) return 0;
    if (key >= 'A' && key <= 'Z') {
        // Control with a letter gives codes 1 to 26: for C, 67 - 65 + 1 = 3. Shift makes no
        // difference here.
        if (control) return static_cast<char16_t>(key - 'A' + 1);
        return static_cast<char16_t>(shift ? key : key + ('a' - 'A'));
    }
    if (control) return 0;
    // The string is indexed by the digit, starting with 0: shift and 2 picks index 2, which is
    // '@'.
    if (key >= '0' && key <= '9') return shift ? u")!@#$%^&*("[key - '0'] : static_cast<char16_t>(key);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) return static_cast<char16_t>('0' + key - VK_NUMPAD0);
    switch (key) {
        case VK_SPACE:
            return u' ';
        case VK_RETURN:
            return u'\r';
        case VK_BACK:
            return 8;
        case VK_ESCAPE:
            return 27;
        case VK_TAB:
            return 9;
        case VK_MULTIPLY:
            return u'*';
        case VK_ADD:
            return u'+';
        case VK_SUBTRACT:
            return u'-';
        case VK_DECIMAL:
            return u'.';
        case VK_DIVIDE:
            return u'/';
        case VK_OEM_1:
            return shift ? u':' : u';';
        case VK_OEM_PLUS:
            return shift ? u'+' : u'=';
        case VK_OEM_COMMA:
            return shift ? u'<' : u',';
        case VK_OEM_MINUS:
            return shift ? u'_' : u'-';
        case VK_OEM_PERIOD:
            return shift ? u'>' : u'.';
        case VK_OEM_2:
            return shift ? u'?' : u'/';
        case VK_OEM_3:
            return shift ? u'~' : u'`';
        default:
            return 0;
    }
}

}  // namespace

// Offers a message to the window's maps from newest to oldest and then to the class procedure.
// With from set, only maps attached before that one are asked, which lets a map pass a message on
// to those beneath it; if from is no longer attached, the class procedure alone answers.
LRESULT CallOlderMaps(HWND window, const CMessageMap* from, UINT message, WPARAM wParam, LPARAM lParam) {
    // Holding the object keeps it alive for the final class call even if a handler destroys the
    // window.
    std::shared_ptr<SWindow> held = HoldWindowObject(window);
    if (!held) return 0;
    const std::vector<SMessageMapEntry> maps = held->maps;
    size_t end = maps.size();
    if (from != nullptr) {
        end = 0;
        for (size_t i = 0; i < maps.size(); ++i) {
            if (maps[i].map == from) end = i;
        }
    }
    // The decrement happens in the test, so with end at 3 the body sees 2, 1 and 0, and the
    // unsigned index does not run below zero.
    for (size_t i = end; i-- > 0;) {
        const SMessageMapEntry entry = maps[i];
        // The list was copied because handlers may attach or detach maps. A map detached by an
        // earlier handler may be gone, so it is looked up in the live list before being called.
        const bool attached = std::any_of(held->maps.begin(), held->maps.end(),
                                          [&entry](const SMessageMapEntry& e) { return e.map == entry.map; });
        if (!attached) continue;
        // Fresh for each map, so a value left by a map that declined is not returned.
        LRESULT result = 0;
        if (entry.map->ProcessWindowMessage(window, message, wParam, lParam, result, entry.mapId)) return result;
    }
    return held->windowClass->proc(*held, message, wParam, lParam);
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (FindWindowObject(window) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return CallOlderMaps(window, nullptr, message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window is allowed: such a message reaches the loop and its filters, but
    // DispatchMessage ignores it.
    if (window != nullptr && FindWindowObject(window) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SMessageState& state = MessageState();
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = timeGetTime();
    msg.pt = state.cursorPos;
    state.queue.push_back(msg);
    GetBackend().WakeUp();
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    SMessageState& state = MessageState();
    // A quit is a flag, not a queue entry, so messages already posted are delivered before it. A
    // second call before it is taken replaces the exit code.
    state.quitPosted = true;
    state.quitCode = exitCode;
    GetBackend().WakeUp();
}

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    if (msg == nullptr) return FALSE;
    SMessageState& state = MessageState();
    // A quit belongs to no window, so a window filter hides it, as does a range that leaves out
    // WM_QUIT.
    const bool takeQuit = window == nullptr && ((first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last));
    // Unlike a posted quit, this one goes ahead of queued messages.
    if (takeQuit && RunUntilWantsQuit()) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        if ((remove & PM_REMOVE) != 0) state.runUntil.quitPending = false;
        return TRUE;
    }
    for (;;) {
        // The scan starts from the front again after each native event, since the event may have
        // added messages. Only when nothing matches and the backend has no more events do quit and
        // paint get their turn.
        for (auto it = state.queue.begin(); it != state.queue.end(); ++it) {
            if (!QueueFilterMatches(*it, window, first, last)) continue;
            *msg = *it;
            if ((remove & PM_REMOVE) != 0) {
                state.queue.erase(it);
                TakeInputState(*msg);
                // Only removed queue messages set the time that GetMessageTime reports; quits and
                // paints leave it as it was.
                state.messageTime = msg->time;
            }
            return TRUE;
        }
        if (!GetBackend().PumpNativeEvent()) break;
    }
    if (takeQuit && state.quitPosted) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(state.quitCode);
        if ((remove & PM_REMOVE) != 0) state.quitPosted = false;
        return TRUE;
    }
    if ((first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last)) {
        // Paints come last, so several invalidations end in one paint after other work. The
        // message is made up from the window's invalid flag, so PM_REMOVE takes nothing away and
        // the same paint is offered again until that flag is cleared.
        if (HWND paint = FindWindowToPaint(window)) {
            *msg = MSG{};
            msg->hwnd = paint;
            msg->message = WM_PAINT;
            msg->time = timeGetTime();
            msg->pt = state.cursorPos;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool alt = msg->message == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
    // The native keyboard knows the character its layout types.
    const char16_t character = GetBackend().TypesCharacters()
                                   ? GetBackend().TypedCharacter(*msg)
                                   : CharacterOfKey(static_cast<int>(msg->wParam & 0xFF), shift, control, alt);
    if (character == 0) return FALSE;
    // The copy keeps the key's window, lParam, time and position; only message and wParam change.
    MSG charMsg = *msg;
    charMsg.message = alt ? WM_SYSCHAR : WM_CHAR;
    charMsg.wParam = character;
    // Taken before anything that was posted after the key.
    MessageState().queue.push_front(charMsg);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == nullptr) return 0;
    // The background is erased before the window's maps see WM_PAINT, so handlers draw on top of
    // it.
    if (msg->message == WM_PAINT) EraseBeforePaint(msg->hwnd);
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessageTime() { return MessageState().messageTime; }

void TakeInputStateOf(const MSG& msg) { TakeInputState(msg); }

void SyncKeyState(int virtualKey, bool down) {
    uint8_t& key = MessageState().keys[static_cast<size_t>(virtualKey) & 0xFF];
    const bool held = (key & 0x80) != 0;
    // Nothing happens when the table already agrees, so repeated calls neither flip the toggle nor
    // post extra key-ups.
    if (held == down) return;
    if (down) {
        key = static_cast<uint8_t>((key ^ 0x01) | 0x80);
        return;
    }
    // Cleared at once rather than when the posted key-up is taken. Only a release is posted, and
    // only if a window has the focus; a press changes the table silently.
    key &= static_cast<uint8_t>(~0x80);
    if (const HWND focus = MessageState().focus) {
        const UINT message = virtualKey == VK_MENU ? WM_SYSKEYUP : WM_KEYUP;
        PostMessage(focus, message, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(0xC0000001u));
    }
}

// Only looks: it pumps no native events and does not advance the run-until count, so it can be
// called without changing the loop's state.
BOOL HasPendingMessages() {
    const SMessageState& state = MessageState();
    return !state.queue.empty() || state.quitPosted || FindWindowToPaint(nullptr) != nullptr ? TRUE : FALSE;
}

}  // namespace Platform::Win
