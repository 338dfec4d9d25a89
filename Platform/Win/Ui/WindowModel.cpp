/*
 * Keeps the windows in one map from handle number to shared object and runs their lives from
 * creation to the final message. Creation stores and links the object first and sends its messages
 * afterwards, so handlers can already find the window by its handle. Destruction goes the other
 * way: messages first, then the object leaves the map. Since a handler may destroy windows, code
 * here looks a handle up again after sending, or holds the shared pointer. Focus, capture and
 * activation live in the shared message state, and the backend is told of changes as they happen.
 */
#include "Platform/Win/Ui/WindowModel.h"

#include <algorithm>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/System/LastError.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {
namespace {

// Handles count up from 1 and are not handed out twice, so a stale handle finds nothing instead of
// a newer window. The ordered map therefore also lists windows in order of creation.
struct SWindowStore {
    std::map<uintptr_t, std::shared_ptr<SWindow>> windows;
    uintptr_t nextHandle = 1;
    std::map<std::string, SWindowClass, std::less<>> classes;
};

// Built on first use, so a class registered during static initialisation finds the store ready
// whatever the order of the source files.
SWindowStore& Store() {
    static SWindowStore store;
    return store;
}

uintptr_t HandleNumber(HWND window) { return reinterpret_cast<uintptr_t>(window); }

constexpr int kDefaultLeft = 100;
constexpr int kDefaultTop = 100;
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;

// Generic windows of window implementations and plain CreateWindowEx calls.
LRESULT GenericWindowProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcOf(window, message, wParam, lParam);
}

// Marks the whole subtree before a message goes out. A handler that calls DestroyWindow on one of
// these windows then gets TRUE at once and starts no second teardown.
void MarkDestroying(SWindow& window) {
    window.destroying = true;
    for (HWND child : window.children) {
        if (SWindow* object = FindWindowObject(child)) MarkDestroying(*object);
    }
}

// Climbs the parent links from the window; the root counts as inside itself. Owner links are not
// followed, so an owned popup is not contained in its owner.
bool ContainsWindow(HWND root, HWND window) {
    for (HWND w = window; w != nullptr;) {
        if (w == root) return true;
        SWindow* object = FindWindowObject(w);
        if (object == nullptr) return false;
        w = object->parent;
    }
    return false;
}

// WM_DESTROY goes to the parent before its children. The handler may change the model, hence the
// second lookup and the copied child list.
void SendDestroy(HWND window) {
    if (FindWindowObject(window) == nullptr) return;
    SendMessage(window, WM_DESTROY);
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) return;
    const std::vector<HWND> children = object->children;
    for (HWND child : children) SendDestroy(child);
}

// Works from the leaves up, the reverse of SendDestroy: the children are gone before their parent
// gets WM_NCDESTROY. The window can still be found during that message and leaves the map only
// after it; the held pointer keeps the object usable to the end.
void SendNcDestroy(HWND window) {
    std::shared_ptr<SWindow> held = HoldWindowObject(window);
    if (!held) return;
    const std::vector<HWND> children = held->children;
    for (HWND child : children) SendNcDestroy(child);
    SendMessage(window, WM_NCDESTROY);
    SWindowStore& store = Store();
    if (SWindow* parent = FindWindowObject(held->parent)) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    store.windows.erase(HandleNumber(window));
    GetBackend().WindowChanged(window, WindowChangeDestroyed);
    // The final messages run over a copy, newest map first, when the handle no longer finds a
    // window.
    const std::vector<SMessageMapEntry> maps = held->maps;
    held->maps.clear();
    for (auto it = maps.rbegin(); it != maps.rend(); ++it) {
        if (it->owner != nullptr) it->owner->FinalMessage(window);
    }
}

}  // namespace

// The reference stays valid when more classes are added, since std::map does not move its
// elements. Windows rely on this, as they keep a plain pointer to their class.
SWindowClass& RegisterWindowClass(const SWindowClass& windowClass) {
    auto& classes = Store().classes;
    auto found = classes.find(windowClass.name);
    if (found != classes.end()) return found->second;
    return classes.emplace(windowClass.name, windowClass).first->second;
}

SWindowClass* FindWindowClass(std::string_view name) {
    auto& classes = Store().classes;
    auto found = classes.find(name);
    return found != classes.end() ? &found->second : nullptr;
}

// The pointer is good only while the window stays in the store. Use HoldWindowObject across a call
// that can destroy it.
SWindow* FindWindowObject(HWND window) {
    if (window == nullptr) return nullptr;
    auto& windows = Store().windows;
    auto found = windows.find(HandleNumber(window));
    return found != windows.end() ? found->second.get() : nullptr;
}

std::shared_ptr<SWindow> HoldWindowObject(HWND window) {
    if (window == nullptr) return nullptr;
    auto& windows = Store().windows;
    auto found = windows.find(HandleNumber(window));
    return found != windows.end() ? found->second : nullptr;
}

// A snapshot, so callers can destroy windows while looping over it; a handle in it may be dead by
// the time its turn comes.
std::vector<HWND> AllWindows() {
    std::vector<HWND> result;
    for (const auto& [number, window] : Store().windows) result.push_back(window->handle);
    return result;
}

// The widest frame style wins, then the client edge adds 2 on each side. A top-level window with a
// thick frame, a normal caption and a menu gets 4 left, right and bottom, and 4 + 20 + 20 = 44 at
// the top.
RECT NonClientInsets(const SWindow& window) {
    RECT insets;
    int border = 0;
    if ((window.style & WS_THICKFRAME) != 0) {
        border = 4;
    } else if ((window.style & WS_DLGFRAME) != 0 || (window.exStyle & WS_EX_DLGMODALFRAME) != 0) {
        border = 3;
    } else if ((window.style & WS_BORDER) != 0) {
        border = 1;
    }
    if ((window.exStyle & WS_EX_CLIENTEDGE) != 0) border += 2;
    insets.left = insets.right = insets.bottom = border;
    insets.top = border;
    // WS_CAPTION is made of two bits, one of them WS_DLGFRAME, so the whole value is compared; a
    // plain dialog frame must not count as a caption.
    if ((window.style & WS_CAPTION) == WS_CAPTION) insets.top += (window.exStyle & WS_EX_TOOLWINDOW) != 0 ? 16 : 20;
    if ((window.style & WS_CHILD) == 0 && window.menu != nullptr) insets.top += 20;
    return insets;
}

// Answers null with the last error set for an unknown class or a child without a live parent. It
// also answers null when the window does not survive its own creation messages.
HWND CreateWindowFromModel(SCreateWindow create) {
    SWindowClass* windowClass = FindWindowClass(create.className);
    if (windowClass == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool child = (create.style & WS_CHILD) != 0;
    SWindow* parent = FindWindowObject(create.parent);
    if (child && parent == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    SWindowStore& store = Store();
    auto window = std::make_shared<SWindow>();
    const HWND handle = reinterpret_cast<HWND>(store.nextHandle++);
    window->handle = handle;
    window->windowClass = windowClass;
    window->style = create.style;
    window->exStyle = create.exStyle;
    window->text = create.text;
    // A child keeps its id and gets no menu; any other window keeps its menu and gets id 0.
    window->id = child ? create.id : 0;
    window->menu = child ? nullptr : create.menu;
    window->dialog = std::move(create.dialog);
    if (child) {
        window->parent = create.parent;
    } else if (create.parent != nullptr) {
        window->owner = GetTopLevelParent(create.parent);
    }
    int x = create.x;
    int y = create.y;
    int width = create.width;
    int height = create.height;
    // Only x and width are tested for the default, and each decides for its partner too: a default
    // x with y = 50 still gives 100, 100.
    if (x == CW_USEDEFAULT) {
        x = kDefaultLeft;
        y = kDefaultTop;
    }
    if (width == CW_USEDEFAULT) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    const RECT rect{x, y, x + width, y + height};
    window->rect = rect;
    if (windowClass->makeState != nullptr) window->control = windowClass->makeState();
    // The map and the owner's m_hWnd are set before the first message, so a handler of WM_CREATE
    // in that map can already use its window.
    if (create.map != nullptr) window->maps.push_back(SMessageMapEntry{create.map, 0, create.mapOwner});
    if (create.mapOwner != nullptr) create.mapOwner->m_hWnd = handle;
    store.windows[HandleNumber(handle)] = window;
    if (parent != nullptr && child) parent->children.push_back(handle);
    GetBackend().WindowChanged(handle, WindowChangeCreated);

    // Lives on the stack for the length of WM_CREATE; a handler must copy what it wants to keep.
    CREATESTRUCT cs;
    cs.lpCreateParams = create.param;
    cs.hMenu = window->menu;
    cs.hwndParent = create.parent;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.Width();
    cs.cy = rect.Height();
    cs.style = static_cast<LONG>(create.style);
    cs.lpszName = window->text.c_str();
    cs.lpszClass = windowClass->name.c_str();
    cs.dwExStyle = create.exStyle;
    // Dialogs get WM_INITDIALOG from the dialog code instead.
    if (!window->dialog) {
        // An answer of -1 refuses the window. It goes through the normal teardown, so WM_DESTROY
        // and WM_NCDESTROY are still sent.
        if (SendMessage(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
            DestroyWindow(handle);
            return nullptr;
        }
        // The handler may have destroyed the window itself and answered something other than -1.
        if (FindWindowObject(handle) == nullptr) return nullptr;
        RECT client;
        GetClientRect(handle, &client);
        SendMessage(handle, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
        SendMessage(handle, WM_MOVE, 0, MakePointLParam(rect.left, rect.top));
    }
    SWindow* created = FindWindowObject(handle);
    if (created == nullptr) return nullptr;
    // Reads the stored style, not the requested one, because the handlers above may have changed
    // it.
    if ((created->style & WS_VISIBLE) != 0) {
        created->invalid = true;
        created->eraseBackground = true;
        created->invalidRect = RECT{0, 0, rect.Width(), rect.Height()};
        created->showCount = 1;
        if (!child) SetActiveWindow(handle);
    }
    return handle;
}

// Takes owned windows first, then clears focus, capture and activation, and only then sends the
// messages. Answers FALSE for a dead handle and TRUE for a window already being destroyed.
BOOL DestroyWindow(HWND window) {
    std::shared_ptr<SWindow> held = HoldWindowObject(window);
    if (!held) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (held->destroying) return TRUE;
    // Owned windows first.
    for (HWND other : AllWindows()) {
        SWindow* object = FindWindowObject(other);
        if (object != nullptr && object->owner == window && !object->destroying) DestroyWindow(other);
    }
    MarkDestroying(*held);
    SMessageState& state = MessageState();
    // Read after the owned windows are gone, since an active one hands the activation to its
    // owner, which is this window.
    const bool wasActive = state.active == window;
    if (state.focus != nullptr && ContainsWindow(window, state.focus)) state.focus = nullptr;
    if (state.capture != nullptr && ContainsWindow(window, state.capture)) {
        state.capture = nullptr;
        GetBackend().CaptureChanged(nullptr);
    }
    if (wasActive) {
        state.active = nullptr;
        GetBackend().ActiveWindowChanged(nullptr);
    }
    held->style &= ~WS_VISIBLE;
    SendDestroy(window);
    SendNcDestroy(window);
    // The object has left the store by now, but the held pointer still gives its owner. Without a
    // live owner nothing is activated here.
    if (wasActive && FindWindowObject(held->owner) != nullptr) SetActiveWindow(held->owner);
    return TRUE;
}

LRESULT DefWindowProcOf(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT: {
            const char16_t* text = reinterpret_cast<const char16_t*>(lParam);
            window.text = text != nullptr ? std::u16string(text) : std::u16string();
            GetBackend().WindowChanged(window.handle, WindowChangeText);
            return TRUE;
        }
        // wParam counts the buffer with its terminator: "Islan" into a buffer of 4 copies "Isl"
        // and answers 3.
        case WM_GETTEXT: {
            char16_t* buffer = reinterpret_cast<char16_t*>(lParam);
            if (buffer == nullptr || wParam == 0) return 0;
            const size_t n = std::min<size_t>(window.text.size(), wParam - 1);
            window.text.copy(buffer, n);
            buffer[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(window.text.size());
        case WM_CLOSE:
            // The reference may be dead after this call, so nothing may touch the window
            // afterwards.
            DestroyWindow(window.handle);
            return 0;
        case WM_PAINT:
            // Counts as painted although nothing is drawn; otherwise an unhandled paint would
            // leave the window marked invalid.
            window.invalid = false;
            window.eraseBackground = false;
            window.eraseLeftToPaint = false;
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SETFONT:
            window.font = reinterpret_cast<HFONT>(wParam);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(window.font);
        // Answers the icon that was in the slot before, big for a nonzero wParam and small for
        // zero.
        case WM_SETICON: {
            HICON& slot = wParam != 0 ? window.iconBig : window.iconSmall;
            HICON previous = slot;
            slot = reinterpret_cast<HICON>(lParam);
            GetBackend().WindowChanged(window.handle, WindowChangeIcon);
            return reinterpret_cast<LRESULT>(previous);
        }
        case WM_MOUSEWHEEL:
            // Unhandled wheel turns go up to the parent.
            if (window.parent != nullptr) return SendMessage(window.parent, message, wParam, lParam);
            return 0;
        default:
            return 0;
    }
}

// Packs the id into the low word and the code into the high word: id 1001 with code 768 reaches
// the parent as that pair. Only the low 16 bits of the id survive.
LRESULT NotifyParentCommand(HWND control, WORD code) {
    SWindow* object = FindWindowObject(control);
    if (object == nullptr || object->parent == nullptr) return 0;
    return SendMessage(object->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(object->id), code),
                       reinterpret_cast<LPARAM>(control));
}

// Fills in only the sender's handle and id; the caller must have set the code before.
LRESULT NotifyParent(HWND control, NMHDR& header) {
    SWindow* object = FindWindowObject(control);
    if (object == nullptr || object->parent == nullptr) return 0;
    header.hwndFrom = control;
    header.idFrom = static_cast<UINT_PTR>(object->id);
    return SendMessage(object->parent, WM_NOTIFY, static_cast<WPARAM>(object->id), reinterpret_cast<LPARAM>(&header));
}

SMessageState& MessageState() {
    static SMessageState state;
    return state;
}

void ResetWindowModel() {
    // Top-level windows first, so that every window is told of its end.
    for (HWND window : AllWindows()) {
        SWindow* object = FindWindowObject(window);
        if (object != nullptr && object->parent == nullptr && object->owner == nullptr) DestroyWindow(window);
    }
    // Catches what the first pass left, such as windows that handlers created meanwhile. The
    // message state is reset last because destroying windows still writes to it.
    for (HWND window : AllWindows()) DestroyWindow(window);
    MessageState() = SMessageState{};
}

namespace {

// The flag exists only to run the registration during static initialisation. With no state
// factory, windows of this class have no control state.
const bool g_GenericWindowClassRegistered = [] {
    RegisterWindowClass(SWindowClass{"TwWindow", GenericWindowProc, nullptr, nullptr});
    return true;
}();

}  // namespace

}  // namespace Platform::Win
