#pragma once
// Property sheets and their pages, in the toolkit's shapes, in both modes:
//
// - a wizard (SetWizardMode): Back, Next, Finish and Cancel, the buttons
//   set by the pages (SetWizardButtons with PSWIZB_*); Next asks the page
//   (OnWizardNext: 0 goes on, -1 stays, a page's template number jumps to
//   it), Back likewise (OnWizardBack), Finish asks OnWizardFinish (FALSE
//   allows) and ends the sheet with 1;
// - a properties sheet: OK, Cancel and Apply.  OK and Apply ask the current
//   page OnKillActive (FALSE allows), then OnApply of every page that has
//   been created, in order; an answer of PSNRET_INVALID keeps the sheet
//   open on that page, PSNRET_INVALID_NOCHANGEPAGE on the current one.  OK
//   then ends the sheet with 1; Apply keeps it open.  Apply is enabled while
//   a page has reported a change (SetModified) that is not applied yet.
//
// Cancel (or closing the sheet) asks the current page OnQueryCancel (TRUE
// allows), then tells every created page OnReset and ends the sheet with 0.
//
// A page's window is made from its template when the page is first shown,
// never before: it then gets WM_INITDIALOG, once, and then OnSetActive
// (0 shows it, -1 skips it in the direction of travel, a template number
// jumps).  The sheet is a modal dialog; it runs under the template number of
// its first page, so a test's OnModal script for that number drives it.
//
// The sheet keeps its caption, the header and watermark bitmaps and the
// wizard buttons as model data; pages keep their title and header texts.

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {

// Wizard buttons.
constexpr DWORD PSWIZB_BACK = 0x00000001;
constexpr DWORD PSWIZB_NEXT = 0x00000002;
constexpr DWORD PSWIZB_FINISH = 0x00000004;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x00000008;

// The sheet's buttons.
constexpr int IDHELP = 9;
constexpr int ID_APPLY_NOW = 0x3021;
constexpr int ID_WIZBACK = 0x3023;
constexpr int ID_WIZNEXT = 0x3024;
constexpr int ID_WIZFINISH = 0x3025;

// Notifications a page gets from its sheet (WM_NOTIFY with a PSHNOTIFY).
constexpr int PSN_SETACTIVE = -200;
constexpr int PSN_KILLACTIVE = -201;
constexpr int PSN_APPLY = -202;
constexpr int PSN_RESET = -203;
constexpr int PSN_HELP = -205;
constexpr int PSN_WIZBACK = -206;
constexpr int PSN_WIZNEXT = -207;
constexpr int PSN_WIZFINISH = -208;
constexpr int PSN_QUERYCANCEL = -209;

constexpr int PSNRET_NOERROR = 0;
constexpr int PSNRET_INVALID = 1;
constexpr int PSNRET_INVALID_NOCHANGEPAGE = 2;

// Messages to the sheet.
constexpr UINT PSM_SETCURSEL = WM_USER + 101;
constexpr UINT PSM_CHANGED = WM_USER + 104;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;
constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
constexpr UINT PSM_SETTITLE = WM_USER + 120;
constexpr UINT PSM_SETHEADERTITLE = WM_USER + 126;
constexpr UINT PSM_SETHEADERSUBTITLE = WM_USER + 128;
constexpr UINT PSM_HWNDTOINDEX = WM_USER + 129;

constexpr int PSBTN_BACK = 0;
constexpr int PSBTN_NEXT = 1;
constexpr int PSBTN_FINISH = 2;
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;

// Sheet and page flags.
constexpr DWORD PSH_PROPTITLE = 0x00000001;
constexpr DWORD PSH_WIZARD = 0x00000020;
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
constexpr DWORD PSH_WATERMARK = 0x00008000;
constexpr DWORD PSH_HEADER = 0x00080000;
constexpr DWORD PSH_WIZARD97 = 0x01000000;
constexpr DWORD PSP_USETITLE = 0x00000008;
constexpr DWORD PSP_HIDEHEADER = 0x00000800;
constexpr DWORD PSP_USEHEADERTITLE = 0x00001000;
constexpr DWORD PSP_USEHEADERSUBTITLE = 0x00002000;

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam = 0;  // PSN_APPLY: TRUE when OK closes the sheet
};

class CPropertySheetBase;

// A page: a dialog from a template that lives inside a sheet.
class CPropertyPageBase : public CDialogImplBase {
public:
    struct SPage {
        DWORD dwFlags = 0;
        std::u16string title;
        std::u16string headerTitle;
        std::u16string headerSubTitle;
    } m_psp;

    explicit CPropertyPageBase(int resourceId, const char16_t* title = nullptr);

    void SetTitle(std::u16string_view title);
    void SetTitle(UINT stringId);
    void SetHeaderTitle(std::u16string_view title);
    void SetHeaderSubTitle(std::u16string_view subtitle);
    const std::u16string& GetTitle() const { return m_psp.title; }
    const std::u16string& GetHeaderTitle() const { return m_psp.headerTitle; }
    const std::u16string& GetHeaderSubTitle() const { return m_psp.headerSubTitle; }
    // A wizard page without a header shows the watermark instead.
    bool HidesHeader() const { return (m_psp.dwFlags & PSP_HIDEHEADER) != 0; }

    // The sheet's window, for SetWizardButtons and the like.
    class CPropertySheetWindow GetPropertySheet() const;
    // Tells the sheet that the page has changes to apply (Apply turns on).
    void SetModified(BOOL changed = TRUE);
};

// The page's notifications as calls on T, with the toolkit's defaults.
template <class T>
class CPropertyPageImpl : public CPropertyPageBase {
public:
    explicit CPropertyPageImpl(const char16_t* title = nullptr) : CPropertyPageBase(T::IDD, title) {}
    // A page whose template is chosen when it is made.
    explicit CPropertyPageImpl(int resourceId, const char16_t* title = nullptr) : CPropertyPageBase(resourceId, title) {}

    BEGIN_MSG_MAP(CPropertyPageImpl)
        MESSAGE_HANDLER(WM_NOTIFY, OnSheetNotify)
    END_MSG_MAP()

    // 0 shows the page, -1 skips it, a template number jumps to that page.
    int OnSetActive() { return 0; }
    // FALSE lets the page go.
    BOOL OnKillActive() { return FALSE; }
    int OnApply() { return PSNRET_NOERROR; }
    void OnReset() {}
    // TRUE lets the sheet be cancelled.
    BOOL OnQueryCancel() { return TRUE; }
    // 0 goes on, -1 stays, a template number jumps to that page.
    int OnWizardBack() { return 0; }
    int OnWizardNext() { return 0; }
    // FALSE lets the wizard finish.
    INT_PTR OnWizardFinish() { return FALSE; }
    void OnHelp() {}

    LRESULT OnSheetNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr || header->hwndFrom != ::Platform::Win::GetParent(m_hWnd)) {
            handled = FALSE;
            return 0;
        }
        T* self = static_cast<T*>(this);
        switch (header->code) {
            case PSN_SETACTIVE:
                return self->OnSetActive();
            case PSN_KILLACTIVE:
                return self->OnKillActive();
            case PSN_APPLY:
                return self->OnApply();
            case PSN_RESET:
                self->OnReset();
                return 0;
            case PSN_QUERYCANCEL:
                return self->OnQueryCancel() ? FALSE : TRUE;
            case PSN_WIZBACK:
                return self->OnWizardBack();
            case PSN_WIZNEXT:
                return self->OnWizardNext();
            case PSN_WIZFINISH:
                return self->OnWizardFinish();
            case PSN_HELP:
                self->OnHelp();
                return 0;
            default:
                handled = FALSE;
                return 0;
        }
    }
};

// The sheet's window as a handle, with the messages pages send it.
class CPropertySheetWindow : public CWindow {
public:
    CPropertySheetWindow(HWND window = nullptr) : CWindow(window) {}
    void SetWizardButtons(DWORD flags) { SendMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags)); }
    BOOL SetActivePage(int index) { return static_cast<BOOL>(SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(index))); }
    void PressButton(int button) { SendMessage(PSM_PRESSBUTTON, static_cast<WPARAM>(button)); }
    HWND GetActivePage() const { return reinterpret_cast<HWND>(SendMessage(PSM_GETCURRENTPAGEHWND)); }
    int GetActiveIndex() const {
        return static_cast<int>(SendMessage(PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(GetActivePage())));
    }
    void SetTitle(std::u16string_view title);
};

class CPropertySheetBase : public CWindowImplRoot {
public:
    struct SSheet {
        DWORD dwFlags = 0;
        int nStartPage = 0;
        int watermarkBitmap = 0;
        int headerBitmap = 0;
    } m_psh;

    explicit CPropertySheetBase(std::u16string_view title = {}, int startPage = 0, HWND parent = nullptr);

    void AddPage(CPropertyPageBase* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPageBase* GetPage(int index) const;
    void SetTitle(std::u16string_view title);
    const std::u16string& GetTitle() const { return m_title; }
    void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD | PSH_WIZARD97; }
    bool IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
    void SetWatermark(int bitmapId);
    void SetHeader(int bitmapId);
    int GetWatermark() const { return m_psh.watermarkBitmap; }
    int GetHeader() const { return m_psh.headerBitmap; }
    // Before DoModal: the first page shown; after: activates a page.
    BOOL SetActivePage(int index);
    int GetActiveIndex() const { return m_active; }
    CPropertyPageBase* GetActivePage() const { return GetPage(m_active); }
    void SetWizardButtons(DWORD flags);
    DWORD GetWizardButtons() const { return m_wizardButtons; }
    // Runs the sheet: 1 after Finish or OK, 0 after Cancel, -1 when it
    // cannot run (no pages, or a page without its template).
    INT_PTR DoModal(HWND parent = GetActiveWindow());

    BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

private:
    LRESULT NotifyPage(int index, int code, LPARAM lParam = 0);
    void CreateButtons();
    void ShowWizardButtons();
    void UpdateApplyButton();
    bool CreatePage(int index);
    // Activates the page at index, moving on in `direction` past pages that
    // refuse; false when no page could be activated.
    bool ActivatePage(int index, int direction);
    int IndexOfTemplate(int resourceId) const;
    void OnWizardStep(int code, int direction);
    void OnWizardFinish();
    // Asks the current page to let go, then applies every created page;
    // false when a page keeps the sheet open.
    bool ApplyPages(bool closing);
    void OnCancel();
    RECT PageRect() const;

    std::vector<CPropertyPageBase*> m_pages;
    std::vector<bool> m_created;
    std::u16string m_title;
    HWND m_parent = nullptr;
    int m_active = -1;
    DWORD m_wizardButtons = 0;
    bool m_modified = false;
    bool m_running = false;
};

template <class T>
class CPropertySheetImpl : public CPropertySheetBase {
public:
    explicit CPropertySheetImpl(std::u16string_view title = {}, int startPage = 0, HWND parent = nullptr)
        : CPropertySheetBase(title, startPage, parent) {}
};

}  // namespace Platform::Win
