#pragma once
// The toolkit's message loop and application module.
//
// CMessageLoop::Run polls and never waits for messages: each message taken
// is offered to the message filters (newest first); one that a filter
// handles is not dispatched, the others are translated and dispatched.
// When the queue runs empty after a burst of messages, OnIdle runs once;
// mouse moves (0x200, 0xA0), paints (0xF) and the system timer (0x118) do
// not start a burst.  A program's loop may override Run.

#include <vector>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

class CMessageFilter {
public:
    virtual BOOL PreTranslateMessage(MSG* msg) = 0;

protected:
    ~CMessageFilter() = default;
};

class CIdleHandler {
public:
    virtual BOOL OnIdle() = 0;

protected:
    ~CIdleHandler() = default;
};

class CMessageLoop {
public:
    virtual ~CMessageLoop() = default;

    BOOL AddMessageFilter(CMessageFilter* filter);
    BOOL RemoveMessageFilter(CMessageFilter* filter);
    BOOL AddIdleHandler(CIdleHandler* handler);
    BOOL RemoveIdleHandler(CIdleHandler* handler);

    virtual int Run();

    // Whether the message starts a burst (so that idle work follows it).
    static BOOL IsIdleMessage(const MSG* msg);

    // The filters, newest first; TRUE when one handled the message.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Every idle handler; TRUE when one of them wants more idle time.
    virtual BOOL OnIdle(int idleCount);

    std::vector<CMessageFilter*> m_aMsgFilter;
    std::vector<CIdleHandler*> m_aIdleHandler;
    MSG m_msg;
};

// Takes the next message as a loop does and handles it: a modal dialog's
// keys through IsDialogMessage, other messages through the registered
// loop's filters, then translated and dispatched.  FALSE when nothing but
// a quit message is pending (which stays queued).
BOOL PumpOneMessage();

// A key aimed at a native text field (an edit, an editable combo box, a
// label or cell being edited, shown by a windowed backend), offered at once
// to what the loop would run on it: the modal dialog's key handling, else
// the registered loop's filters.  A dialog's key handling takes only the
// keys it acts on (Return, Escape, Tab).  TRUE when taken: the field then
// does not get the key.  Either way the key counts as input for the loop's
// idle notification and the key state follows it.
BOOL OfferNativeTextKey(MSG* msg);
// Whether such an offer is being made (IsDialogMessage asks).
bool IsOfferingNativeTextKey();

class CAppModule {
public:
    LONG Init(HINSTANCE instance = nullptr);
    void Term();
    // One loop per thread: FALSE when a loop is registered already.
    BOOL AddMessageLoop(CMessageLoop* loop);
    BOOL RemoveMessageLoop();
    CMessageLoop* GetMessageLoop() const { return m_pLoop; }
    HINSTANCE GetModuleInstance() const { return m_hInst; }
    bool IsInitialised() const { return m_bInit; }

private:
    CMessageLoop* m_pLoop = nullptr;
    HINSTANCE m_hInst = nullptr;
    bool m_bInit = false;
};

// The program's module object.
extern CAppModule g_Module;

}  // namespace Platform::Win
