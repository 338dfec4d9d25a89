/*
 * Turns a window's handler table into one ProcessWindowMessage override. BEGIN_MSG_MAP opens the
 * function and a switch over the map ID, the entries expand to tests that run in the order
 * written, and END_MSG_MAP closes both and answers FALSE. An entry whose handler keeps bHandled
 * set ends the function with TRUE and the handler's lResult; otherwise control falls to the next
 * entry. The macros depend on each other's local names, so entries are valid only between the
 * opening and closing macros.
 */
#pragma once
// Message maps: a window's handler table, written with the toolkit's
// macros so that message code transliterates line by line:
//
//   BEGIN_MSG_MAP(CMyDialog)
//       MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
//       COMMAND_ID_HANDLER(IDOK, OnOk)
//       NOTIFY_HANDLER(1054, LVN_COLUMNCLICK, OnColumnClick)
//       CHAIN_MSG_MAP(CDialogResize<CMyDialog>)
//   END_MSG_MAP()
//
// Handler shapes:
//   LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
//   LRESULT OnCommand(WORD code, WORD id, HWND control, BOOL& handled);
//   LRESULT OnNotify(int id, NMHDR* header, BOOL& handled);
// A handler that clears `handled` passes the message on down the map.

#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"

namespace Platform::Win {

// TRUE means the message is answered and lResult holds the answer; FALSE lets the caller try the
// next map, and lResult should then be ignored, since a handler that declined may have written to
// it.
class CMessageMap {
public:
    // The default of 0 selects the main section of a map; other sections need their ID passed
    // explicitly.
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                      DWORD dwMsgMapID = 0) = 0;

protected:
    // Protected and non-virtual: a map cannot be deleted through this interface, only as its
    // concrete type.
    ~CMessageMap() = default;
};

// The control that a parent's message comes from (WM_COMMAND, WM_NOTIFY,
// WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR*, WM_HSCROLL, WM_VSCROLL) gets it
// back as OCM__BASE + message; `handled` is cleared for other messages and
// when there is no such control.
LRESULT ReflectNotifications(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
// The default answers of reflected messages that the control leaves alone.
BOOL DefaultReflectionHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

}  // namespace Platform::Win

// The override makes a class using this derive from CMessageMap. The expansion begins with a
// public label, so members declared after the map are public unless another label follows. The
// void casts keep maps that use only some of the parameters free of unused warnings. The macro
// ends inside case 0, which is where entries before the first ALT_MSG_MAP belong.
#define BEGIN_MSG_MAP(theClass)                                                                                     \
public:                                                                                                             \
    BOOL ProcessWindowMessage(::Platform::Win::HWND hWnd, ::Platform::Win::UINT uMsg,                             \
                              ::Platform::Win::WPARAM wParam, ::Platform::Win::LPARAM lParam,                      \
                              ::Platform::Win::LRESULT& lResult, ::Platform::Win::DWORD dwMsgMapID = 0) override { \
        (void)hWnd;                                                                                                 \
        (void)wParam;                                                                                               \
        (void)lParam;                                                                                               \
        BOOL bHandled = ::Platform::Win::TRUE;                                                                      \
        (void)bHandled;                                                                                             \
        switch (dwMsgMapID) {                                                                                       \
            case 0:

// bHandled is set again before each call, because an earlier entry for the same message may have
// cleared it. This lets several entries name one message, each passing it on in turn.
#define MESSAGE_HANDLER(msg, func)                              \
    if (uMsg == (msg)) {                                        \
        bHandled = ::Platform::Win::TRUE;                       \
        lResult = func(uMsg, wParam, lParam, bHandled);         \
        if (bHandled) return ::Platform::Win::TRUE;             \
    }

// A single unsigned comparison covers both ends, which are inclusive. For the range 0x200 to
// 0x209, message 0x205 gives 5, which is at most 9, and matches; 0x1FF wraps round to a very large
// number and does not.
#define MESSAGE_RANGE_HANDLER(msgFirst, msgLast, func)          \
    if (static_cast<::Platform::Win::UINT>(uMsg - (msgFirst)) <=                \
        static_cast<::Platform::Win::UINT>((msgLast) - (msgFirst))) {       \
        bHandled = ::Platform::Win::TRUE;                       \
        lResult = func(uMsg, wParam, lParam, bHandled);         \
        if (bHandled) return ::Platform::Win::TRUE;             \
    }

// The shared tail of the command entries. It is a braced block so that it forms the whole body of
// the if in front of it. The high word of wParam is the notification code and the low word the ID:
// 0x00030064 calls the handler with code 3 and ID 100. lParam is the control's handle, 0 for the
// commands that TrackPopupMenu posts.
#define TW_WIN_COMMAND_CALL(func)                                                                          \
    {                                                                                                      \
        bHandled = ::Platform::Win::TRUE;                                                                  \
        lResult = func(::Platform::Win::HIWORD(wParam), ::Platform::Win::LOWORD(wParam),                   \
                       reinterpret_cast<::Platform::Win::HWND>(lParam), bHandled);                         \
        if (bHandled) return ::Platform::Win::TRUE;                                                        \
    }

// Both ID and code must match, so other notifications of the same control go on down the map.
#define COMMAND_HANDLER(id, code, func)                                                                    \
    if (uMsg == ::Platform::Win::WM_COMMAND && ::Platform::Win::LOWORD(wParam) == (id) &&                 \
        ::Platform::Win::HIWORD(wParam) == (code))                                                         \
    TW_WIN_COMMAND_CALL(func)

// Ignores the code, so one entry serves a menu item and a button with the same ID, but also
// receives every other notification sent with that ID. Put a narrower COMMAND_HANDLER for the ID
// above it, or it is not reached unless this handler declines.
#define COMMAND_ID_HANDLER(id, func) \
    if (uMsg == ::Platform::Win::WM_COMMAND && ::Platform::Win::LOWORD(wParam) == (id)) TW_WIN_COMMAND_CALL(func)

// Matches whatever the ID. Menu choices are posted with code 0, so an entry for code 0 receives
// them as well.
#define COMMAND_CODE_HANDLER(code, func) \
    if (uMsg == ::Platform::Win::WM_COMMAND && ::Platform::Win::HIWORD(wParam) == (code)) TW_WIN_COMMAND_CALL(func)

// Both ends belong to the range, and the code is ignored as in COMMAND_ID_HANDLER.
#define COMMAND_RANGE_HANDLER(idFirst, idLast, func)                                                       \
    if (uMsg == ::Platform::Win::WM_COMMAND && ::Platform::Win::LOWORD(wParam) >= (idFirst) &&            \
        ::Platform::Win::LOWORD(wParam) <= (idLast))                                                       \
    TW_WIN_COMMAND_CALL(func)

// The handler's ID comes from wParam, while the tests in front of this block read the sender from
// the header that lParam points to.
#define TW_WIN_NOTIFY_CALL(func)                                                                            \
    {                                                                                                       \
        bHandled = ::Platform::Win::TRUE;                                                                   \
        lResult = func(static_cast<int>(wParam), reinterpret_cast<::Platform::Win::NMHDR*>(lParam), bHandled); \
        if (bHandled) return ::Platform::Win::TRUE;                                                         \
    }

// The message test must stay first: lParam is a pointer to an NMHDR only for WM_NOTIFY, and the
// short-circuit keeps other messages from being dereferenced. The ID is widened to UINT_PTR to
// compare with idFrom at its full width.
#define NOTIFY_HANDLER(id, cd, func)                                                                        \
    if (uMsg == ::Platform::Win::WM_NOTIFY &&                                                               \
        reinterpret_cast<::Platform::Win::NMHDR*>(lParam)->idFrom == static_cast<::Platform::Win::UINT_PTR>(id) && \
        reinterpret_cast<::Platform::Win::NMHDR*>(lParam)->code == (cd))                                    \
    TW_WIN_NOTIFY_CALL(func)

// Receives every notification code from this control, so entries for single codes belong above it.
#define NOTIFY_ID_HANDLER(id, func)                                                                         \
    if (uMsg == ::Platform::Win::WM_NOTIFY &&                                                               \
        reinterpret_cast<::Platform::Win::NMHDR*>(lParam)->idFrom == static_cast<::Platform::Win::UINT_PTR>(id)) \
    TW_WIN_NOTIFY_CALL(func)

// Matches the code from any control; the handler can tell senders apart by its ID argument or the
// header.
#define NOTIFY_CODE_HANDLER(cd, func)                                                                       \
    if (uMsg == ::Platform::Win::WM_NOTIFY && reinterpret_cast<::Platform::Win::NMHDR*>(lParam)->code == (cd)) \
    TW_WIN_NOTIFY_CALL(func)

// The class-qualified call is not virtual, so it runs the base class's own map; a virtual call
// would come back to this override and recurse without end. No map ID is passed, so the base's
// section 0 is used even when chaining from an alternate section.
#define CHAIN_MSG_MAP(theChainClass)                                                        \
    {                                                                                       \
        if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult))       \
            return ::Platform::Win::TRUE;                                                   \
    }

// Forwards to another object's section 0 with this window's handle. The parentheses allow an
// expression such as a dereferenced pointer as the argument.
#define CHAIN_MSG_MAP_MEMBER(theChainMember)                                                \
    {                                                                                       \
        if ((theChainMember).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult))     \
            return ::Platform::Win::TRUE;                                                   \
    }

// Hands the notifications of child controls back to the control that sent
// them, as OCM_* messages (the control's own map answers them).
#define REFLECT_NOTIFICATIONS()                                                                   \
    {                                                                                             \
        bHandled = ::Platform::Win::TRUE;                                                         \
        lResult = ::Platform::Win::ReflectNotifications(hWnd, uMsg, wParam, lParam, bHandled);    \
        if (bHandled) return ::Platform::Win::TRUE;                                               \
    }

// In a control's map: the reflected messages it does not answer get the
// system's default answer.
#define DEFAULT_REFLECTION_HANDLER()                                                              \
    if (::Platform::Win::DefaultReflectionHandler(hWnd, uMsg, wParam, lParam, lResult))           \
        return ::Platform::Win::TRUE;

// Ends the section above and starts one that runs only when dwMsgMapID equals this ID. IDs must be
// constants, differ within the map and not be 0, which BEGIN_MSG_MAP has already used as a case
// label.
#define ALT_MSG_MAP(msgMapID) \
    break;                    \
    case msgMapID:

// An unknown map ID and a section with no taker both arrive at the FALSE. The last brace closes
// the function, so the class body continues after it.
#define END_MSG_MAP()                  \
    break;                             \
    default:                           \
        break;                         \
        }                              \
        return ::Platform::Win::FALSE; \
        }
