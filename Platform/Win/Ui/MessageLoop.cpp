/*
 * Runs the message loop and the pieces that share its rules: filters, idle handlers,
 * single-message pumping and keys offered from native text fields. Run takes messages from the
 * queue, gives the filters first refusal, then translates and dispatches. PumpOneMessage and
 * OfferNativeTextKey do the same outside Run, but a current modal dialog takes the place of the
 * registered loop's filters. They find that loop through g_Module, so it must be registered with
 * AddMessageLoop for its filters to be consulted.
 */
#include "Platform/Win/Ui/MessageLoop.h"

#include <algorithm>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win {
namespace {

template <class T>
BOOL AddUnique(std::vector<T*>& list, T* item) {
    // Null and duplicates are refused, so one removal is enough to take an item off the list. The
    // list holds plain pointers and does not own them.
    if (item == nullptr || std::find(list.begin(), list.end(), item) != list.end()) return FALSE;
    list.push_back(item);
    return TRUE;
}

template <class T>
BOOL RemoveItem(std::vector<T*>& list, T* item) {
    auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end()) return FALSE;
    list.erase(found);
    return TRUE;
}

}  // namespace

CAppModule g_Module;

BOOL CMessageLoop::AddMessageFilter(CMessageFilter* filter) { return AddUnique(m_aMsgFilter, filter); }

BOOL CMessageLoop::RemoveMessageFilter(CMessageFilter* filter) { return RemoveItem(m_aMsgFilter, filter); }

BOOL CMessageLoop::AddIdleHandler(CIdleHandler* handler) { return AddUnique(m_aIdleHandler, handler); }

BOOL CMessageLoop::RemoveIdleHandler(CIdleHandler* handler) { return RemoveItem(m_aIdleHandler, handler); }

int CMessageLoop::Run() {
    // Starts true, so idle handlers run once even if no message has arrived yet.
    bool idle = true;
    for (;;) {
        if (!PeekMessage(&m_msg, nullptr, 0, 0, PM_REMOVE)) {
            // One idle pass per burst; after it, an empty queue leads to the backend's wait. The
            // result of OnIdle is not used here, so a handler asking for more time gets it only
            // after another idle-starting message.
            if (idle) {
                OnIdle(0);
                idle = false;
            } else {
                GetBackend().WaitForNativeEvent();
            }
            continue;
        }
        if (m_msg.message == WM_QUIT) return static_cast<int>(m_msg.wParam);
        // Decided before filtering, so a message that a filter swallows still leads to an idle
        // pass.
        if (IsIdleMessage(&m_msg)) idle = true;
        if (!PreTranslateMessage(&m_msg)) {
            TranslateMessage(&m_msg);
            DispatchMessage(&m_msg);
        }
    }
}

BOOL CMessageLoop::IsIdleMessage(const MSG* msg) {
    switch (msg->message) {
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
        case WM_PAINT:
        case WM_SYSTIMER:
            return FALSE;
        default:
            return TRUE;
    }
}

BOOL CMessageLoop::PreTranslateMessage(MSG* msg) {
    // Newest first; a filter removed by another one is skipped.
    const std::vector<CMessageFilter*> filters = m_aMsgFilter;
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
        // The loop walks a copy because a filter may change the list. This check keeps a filter
        // that was removed meanwhile, and may no longer exist, from being called.
        if (std::find(m_aMsgFilter.begin(), m_aMsgFilter.end(), *it) == m_aMsgFilter.end()) continue;
        if ((*it)->PreTranslateMessage(msg)) return TRUE;
    }
    return FALSE;
}

BOOL CMessageLoop::OnIdle(int /*idleCount*/) {
    const std::vector<CIdleHandler*> handlers = m_aIdleHandler;
    BOOL more = FALSE;
    for (CIdleHandler* handler : handlers) {
        // Same rule as for filters: a handler removed during this pass is not called, and one
        // added during it waits for the next pass.
        if (std::find(m_aIdleHandler.begin(), m_aIdleHandler.end(), handler) == m_aIdleHandler.end()) continue;
        if (handler->OnIdle()) more = TRUE;
    }
    return more;
}

BOOL PumpOneMessage() {
    MSG msg;
    // Looks without removing first, so that a pending quit is left for the loop to take.
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) || msg.message == WM_QUIT) return FALSE;
    PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    if (msg.message == WM_QUIT) {
        // A quit that arrived in between stays for the loop.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return FALSE;
    }
    if (HWND dialog = CurrentModalDialog()) {
        // While a dialog is modal the loop's filters are bypassed, even for messages the dialog
        // does not take.
        if (IsDialogMessage(dialog, &msg)) return TRUE;
    } else if (CMessageLoop* loop = g_Module.GetMessageLoop()) {
        if (loop->PreTranslateMessage(&msg)) return TRUE;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    return TRUE;
}

namespace {

bool g_OfferingNativeTextKey = false;

}  // namespace

bool IsOfferingNativeTextKey() { return g_OfferingNativeTextKey; }

BOOL OfferNativeTextKey(MSG* msg) {
    if (msg == nullptr) return FALSE;
    // This key does not come through PeekMessage, which otherwise updates the key table, so it is
    // done here before handlers ask for Shift or Control.
    TakeInputStateOf(*msg);
    // The earlier value is restored afterwards, so an offer made inside another one does not end
    // the outer one's flag.
    const bool before = g_OfferingNativeTextKey;
    g_OfferingNativeTextKey = true;
    BOOL taken = FALSE;
    if (HWND dialog = CurrentModalDialog()) {
        taken = IsDialogMessage(dialog, msg);
    } else if (CMessageLoop* loop = g_Module.GetMessageLoop()) {
        taken = loop->PreTranslateMessage(msg);
    }
    g_OfferingNativeTextKey = before;
    // Input for the loop's idle rule.
    PostMessage(msg->hwnd, WM_NULL, 0, 0);
    return taken;
}

LONG CAppModule::Init(HINSTANCE instance) {
    // A null instance is replaced by the value 1, so GetModuleInstance is non-null after Init.
    m_hInst = instance != nullptr ? instance : reinterpret_cast<HINSTANCE>(uintptr_t{1});
    m_bInit = true;
    return 0;
}

void CAppModule::Term() {
    // The loop is only forgotten, not deleted; its owner keeps it.
    m_pLoop = nullptr;
    m_bInit = false;
}

BOOL CAppModule::AddMessageLoop(CMessageLoop* loop) {
    if (loop == nullptr || m_pLoop != nullptr) return FALSE;
    m_pLoop = loop;
    return TRUE;
}

BOOL CAppModule::RemoveMessageLoop() {
    if (m_pLoop == nullptr) return FALSE;
    m_pLoop = nullptr;
    return TRUE;
}

}  // namespace Platform::Win
