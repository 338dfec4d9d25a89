/*
 * Runs a set of dialog pages inside one modal window, either as a wizard or as an OK/Cancel/Apply
 * sheet. DoModal checks the templates, sizes the window for the largest page and enters the modal
 * loop; WM_INITDIALOG then builds the buttons and activates the start page. Button clicks and PSM_
 * messages meet in ProcessWindowMessage, which asks the pages through NotifyPage and acts on their
 * answers. Page windows are created on demand, with m_created running parallel to m_pages, and
 * m_active is -1 while no page is shown.
 */
#include "Platform/Win/Ui/Sheets/PropertySheet.h"

#include <algorithm>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win {
namespace {

// These are pixels, unlike the template sizes, which are dialog units. One button step is 75 + 6 =
// 81.
constexpr int kSheetHeaderHeight = 58;
constexpr int kSheetButtonRow = 40;
constexpr int kSheetButtonWidth = 75;
constexpr int kSheetButtonHeight = 23;
constexpr int kSheetButtonGap = 6;
constexpr int kSheetMargin = 7;

// Adding half the divisor rounds to the nearest pixel: with a base unit of 6, 5 units give (30 +
// 2) / 4 = 8, where plain division would give 7.
int SheetPixelsX(int units) { return (units * kDialogBaseUnitX + 2) / 4; }
int SheetPixelsY(int units) { return (units * kDialogBaseUnitY + 4) / 8; }

// A length of zero or below gives an empty string; the clamp keeps a negative value from turning
// into a huge size_t.
std::u16string LoadStringText(UINT id) {
    char16_t buffer[2048];
    const int length = ::Platform::Win::LoadString(id, buffer, static_cast<int>(std::size(buffer)));
    return std::u16string(buffer, static_cast<size_t>(std::max(length, 0)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Pages

CPropertyPageBase::CPropertyPageBase(int resourceId, const char16_t* title) : CDialogImplBase(resourceId) {
    if (title != nullptr) SetTitle(title);
}

void CPropertyPageBase::SetTitle(std::u16string_view title) {
    m_psp.title.assign(title);
    m_psp.dwFlags |= PSP_USETITLE;
}

void CPropertyPageBase::SetTitle(UINT stringId) { SetTitle(LoadStringText(stringId)); }

// The text is stored first, so it is kept even while the page has no window; only a created page
// also tells its sheet.
void CPropertyPageBase::SetHeaderTitle(std::u16string_view title) {
    m_psp.headerTitle.assign(title);
    m_psp.dwFlags |= PSP_USEHEADERTITLE;
    if (m_hWnd != nullptr) {
        ::Platform::Win::SendMessage(::Platform::Win::GetParent(m_hWnd), PSM_SETHEADERTITLE, 0,
                                     reinterpret_cast<LPARAM>(m_psp.headerTitle.c_str()));
    }
}

void CPropertyPageBase::SetHeaderSubTitle(std::u16string_view subtitle) {
    m_psp.headerSubTitle.assign(subtitle);
    m_psp.dwFlags |= PSP_USEHEADERSUBTITLE;
    if (m_hWnd != nullptr) {
        ::Platform::Win::SendMessage(::Platform::Win::GetParent(m_hWnd), PSM_SETHEADERSUBTITLE, 0,
                                     reinterpret_cast<LPARAM>(m_psp.headerSubTitle.c_str()));
    }
}

// The sheet is simply the parent of the page's window, so this is useful only once that window
// exists.
CPropertySheetWindow CPropertyPageBase::GetPropertySheet() const {
    return CPropertySheetWindow(::Platform::Win::GetParent(m_hWnd));
}

void CPropertyPageBase::SetModified(BOOL changed) {
    ::Platform::Win::SendMessage(::Platform::Win::GetParent(m_hWnd), changed ? PSM_CHANGED : PSM_UNCHANGED,
                                 reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CPropertySheetWindow::SetTitle(std::u16string_view title) {
    // A string_view need not end in a null, but the message carries a bare pointer, so a
    // terminated copy is made. It lives until SendMessage returns.
    const std::u16string text(title);
    SendMessage(PSM_SETTITLE, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// ---------------------------------------------------------------------------
// Sheets

CPropertySheetBase::CPropertySheetBase(std::u16string_view title, int startPage, HWND parent)
    : m_title(title), m_parent(parent) {
    m_psh.nStartPage = startPage;
}

// The sheet keeps the pointer and does not own the page, which must outlive the sheet's use of it.
// Both vectors grow together because they share one index.
void CPropertySheetBase::AddPage(CPropertyPageBase* page) {
    if (page == nullptr) return;
    m_pages.push_back(page);
    m_created.push_back(false);
}

// Out of range gives null, and that includes the -1 held in m_active when no page is active;
// NotifyPage and GetActivePage rely on this.
CPropertyPageBase* CPropertySheetBase::GetPage(int index) const {
    return index >= 0 && index < static_cast<int>(m_pages.size()) ? m_pages[static_cast<size_t>(index)] : nullptr;
}

// The stored title also serves as the caption when DoModal later creates the window.
void CPropertySheetBase::SetTitle(std::u16string_view title) {
    m_title.assign(title);
    if (m_hWnd != nullptr) SetWindowText(m_title);
}

void CPropertySheetBase::SetWatermark(int bitmapId) {
    m_psh.watermarkBitmap = bitmapId;
    m_psh.dwFlags |= PSH_WATERMARK;
}

// In a wizard this flag also moves the pages: PageRect then starts them at 58 instead of 7.
// DoModal works out the window height from that, so set the header before running the sheet.
void CPropertySheetBase::SetHeader(int bitmapId) {
    m_psh.headerBitmap = bitmapId;
    m_psh.dwFlags |= PSH_HEADER;
}

// Before the window exists this only records the start page. Afterwards it goes through
// PSM_SETCURSEL, so the current page may refuse to leave and the result is then FALSE.
BOOL CPropertySheetBase::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount()) return FALSE;
    if (m_hWnd == nullptr) {
        m_psh.nStartPage = index;
        return TRUE;
    }
    return static_cast<BOOL>(SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(index)));
}

// Without a window the flags are just kept; CreateButtons applies them through ShowWizardButtons
// once the controls exist.
void CPropertySheetBase::SetWizardButtons(DWORD flags) {
    if (m_hWnd != nullptr) {
        SendMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags));
    } else {
        m_wizardButtons = flags;
    }
}

// Takes the greatest width and the greatest height separately, so every page fits the same
// rectangle. Pages of 200 x 100 and 180 x 120 pixels without a header give {7, 7, 207, 127}.
RECT CPropertySheetBase::PageRect() const {
    int width = 0;
    int height = 0;
    for (const CPropertyPageBase* page : m_pages) {
        if (const Resources::SDialog* resource = Resources::FindDialog(static_cast<uint32_t>(page->GetResourceId()))) {
            width = std::max(width, SheetPixelsX(resource->cx));
            height = std::max(height, SheetPixelsY(resource->cy));
        }
    }
    const int top = IsWizard() && (m_psh.dwFlags & PSH_HEADER) != 0 ? kSheetHeaderHeight : kSheetMargin;
    return RECT{kSheetMargin, top, kSheetMargin + width, top + height};
}

INT_PTR CPropertySheetBase::DoModal(HWND parent) {
    // A sheet that already has a window cannot be run a second time. Templates are all checked up
    // front, because pages are created late and a missing one would otherwise show up only in
    // mid-run.
    if (m_pages.empty() || m_hWnd != nullptr) return -1;
    for (const CPropertyPageBase* page : m_pages) {
        if (Resources::FindDialog(static_cast<uint32_t>(page->GetResourceId())) == nullptr) return -1;
    }
    if (parent == nullptr) parent = m_parent;
    const HWND owner = parent != nullptr ? ::Platform::Win::GetTopLevelParent(parent) : nullptr;
    const RECT page = PageRect();
    // The probe is never created as a window; it only carries the style from which the frame and
    // caption insets are computed.
    SWindow probe;
    probe.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    const RECT insets = NonClientInsets(probe);

    SCreateWindow create;
    create.className = "#32770";
    create.text = m_title;
    create.style = probe.style;
    create.exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    // page.right already includes the left margin, so only the right one is added. A page
    // rectangle ending at 207, 127 needs a client area of 214 x 167 before the insets.
    create.width = page.right + kSheetMargin + insets.left + insets.right;
    create.height = page.bottom + kSheetButtonRow + insets.top + insets.bottom;
    create.parent = owner;
    create.map = this;
    create.mapOwner = this;
    create.dialog = std::make_unique<SDialogState>();
    create.dialog->resourceId = m_pages.front()->GetResourceId();
    create.dialog->modal = true;
    const HWND sheet = CreateWindowFromModel(std::move(create));
    if (sheet == nullptr) return -1;
    ::Platform::Win::CenterWindow(sheet);
    // State of an earlier run is cleared before the modal loop starts, so pages are created afresh
    // and ActivatePage finds no previous page to hide. The wizard button flags are left alone,
    // since they may have been set beforehand.
    std::fill(m_created.begin(), m_created.end(), false);
    m_active = -1;
    m_modified = false;
    m_running = true;
    const INT_PTR result = RunModalDialog(sheet, owner, 0);
    m_running = false;
    m_active = -1;
    // Whatever else ended it (a closed loop, an unanswered test) cancelled it.
    return result == 1 || result == -1 ? result : 0;
}

// Asks a page synchronously, so the structure can live on the stack. A page that is absent or has
// no window answers 0, which the callers take as consent.
LRESULT CPropertySheetBase::NotifyPage(int index, int code, LPARAM lParam) {
    CPropertyPageBase* page = GetPage(index);
    if (page == nullptr || page->m_hWnd == nullptr) return 0;
    PSHNOTIFY notify;
    // CPropertyPageImpl ignores notifications whose sender is not the page's parent, so this must
    // be the sheet's own window.
    notify.hdr.hwndFrom = m_hWnd;
    notify.hdr.idFrom = 0;
    notify.hdr.code = code;
    notify.lParam = lParam;
    return ::Platform::Win::SendMessage(page->m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
}

void CPropertySheetBase::CreateButtons() {
    RECT client;
    GetClientRect(&client);
    // Centres the buttons in the bottom row: (40 - 23) / 2 = 8 pixels below its top, that is
    // client.bottom - 32.
    const int top = client.bottom - kSheetButtonRow + (kSheetButtonRow - kSheetButtonHeight) / 2;
    struct SButton {
        int id;
        const char16_t* text;
        DWORD style;
    };
    // Listed from left to right, while the placing loop walks the list backwards.
    std::vector<SButton> buttons;
    if (IsWizard()) {
        buttons = {{ID_WIZBACK, u"< &Back", BS_PUSHBUTTON},
                   {ID_WIZNEXT, u"&Next >", BS_DEFPUSHBUTTON},
                   {ID_WIZFINISH, u"Finish", BS_PUSHBUTTON},
                   {IDCANCEL, u"Cancel", BS_PUSHBUTTON}};
    } else {
        buttons = {{IDOK, u"OK", BS_DEFPUSHBUTTON}, {IDCANCEL, u"Cancel", BS_PUSHBUTTON}};
        if ((m_psh.dwFlags & PSH_NOAPPLYNOW) == 0) buttons.push_back({ID_APPLY_NOW, u"&Apply", BS_PUSHBUTTON});
    }
    // From the right edge leftwards; Next and Finish share their place.
    int right = client.right - kSheetMargin;
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        // Steps back over the gap Finish has just used. In a client 400 wide, Cancel starts at 318
        // and Finish at 237, leaving right at 231; adding 81 restores 312, so Next also starts at
        // 237.
        if (it->id == ID_WIZNEXT) right += kSheetButtonWidth + kSheetButtonGap;
        const int left = right - kSheetButtonWidth;
        CreateWindowEx(0, WC_BUTTON, it->text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | it->style, left, top,
                       kSheetButtonWidth, kSheetButtonHeight, m_hWnd, it->id);
        right = left - kSheetButtonGap;
    }
    if (IsWizard()) {
        ShowWizardButtons();
    } else {
        UpdateApplyButton();
    }
}

// Either finish flag swaps Next for Finish, but only PSWIZB_FINISH enables it. PSWIZB_BACK |
// PSWIZB_DISABLEDFINISH, for example, gives a live Back beside a greyed Finish.
void CPropertySheetBase::ShowWizardButtons() {
    if (m_hWnd == nullptr || !IsWizard()) return;
    const bool finish = (m_wizardButtons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    ::Platform::Win::EnableWindow(GetDlgItem(ID_WIZBACK), (m_wizardButtons & PSWIZB_BACK) != 0);
    ::Platform::Win::ShowWindow(GetDlgItem(ID_WIZNEXT), finish ? SW_HIDE : SW_SHOW);
    ::Platform::Win::EnableWindow(GetDlgItem(ID_WIZNEXT), (m_wizardButtons & PSWIZB_NEXT) != 0);
    ::Platform::Win::ShowWindow(GetDlgItem(ID_WIZFINISH), finish ? SW_SHOW : SW_HIDE);
    ::Platform::Win::EnableWindow(GetDlgItem(ID_WIZFINISH), (m_wizardButtons & PSWIZB_FINISH) != 0);
}

void CPropertySheetBase::UpdateApplyButton() {
    // A wizard or a sheet with PSH_NOAPPLYNOW has no Apply button, and the lookup result then
    // skips the update.
    if (HWND apply = GetDlgItem(ID_APPLY_NOW)) ::Platform::Win::EnableWindow(apply, m_modified ? TRUE : FALSE);
}

// Creates the page's window on first use and does nothing on later calls. The index must already
// be in range, which the loop in ActivatePage checks.
bool CPropertySheetBase::CreatePage(int index) {
    if (m_created[static_cast<size_t>(index)]) return true;
    CPropertyPageBase* page = m_pages[static_cast<size_t>(index)];
    const HWND window = CreateDialogFromTemplate(page->GetResourceId(), m_hWnd, page, false, true);
    if (window == nullptr) return false;
    // Marked before WM_INITDIALOG is sent, so a handler that makes the sheet switch pages cannot
    // have this window created twice. The move also comes first, so the handler sees the final
    // size.
    m_created[static_cast<size_t>(index)] = true;
    const RECT rect = PageRect();
    ::Platform::Win::MoveWindow(window, rect.left, rect.top, rect.Width(), rect.Height(), FALSE);
    ::Platform::Win::SendMessage(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(GetNextDlgTabItem(window, nullptr, FALSE)),
                                 reinterpret_cast<LPARAM>(page));
    // The page's own initialization may have destroyed the window, so success is judged only
    // afterwards.
    return ::Platform::Win::IsWindow(window) != FALSE;
}

// The first match wins when pages share a template; -1 means no page has it, which ends the search
// in ActivatePage.
int CPropertySheetBase::IndexOfTemplate(int resourceId) const {
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i]->GetResourceId() == resourceId) return static_cast<int>(i);
    }
    return -1;
}

bool CPropertySheetBase::ActivatePage(int index, int direction) {
    const int previous = m_active;
    // Each page is tried at most once, so pages that keep refusing or
    // jumping at each other cannot hold the sheet.
    std::vector<bool> tried(m_pages.size(), false);
    // Leaving the range ends the search. With three pages and page 0 active, going to 1 and
    // getting -1 there tries 2; another -1 gives 3, so the result is false and page 0 stays active
    // and visible.
    while (index >= 0 && index < GetPageCount() && !tried[static_cast<size_t>(index)]) {
        tried[static_cast<size_t>(index)] = true;
        if (!CreatePage(index)) return false;
        const LRESULT answer = NotifyPage(index, PSN_SETACTIVE);
        if (answer == 0) {
            // The old page is hidden only once a new one has accepted, so a failed search leaves
            // the display as it was. Reactivating the same page skips the hide.
            if (previous >= 0 && previous != index) ::Platform::Win::ShowWindow(m_pages[static_cast<size_t>(previous)]->m_hWnd, SW_HIDE);
            m_active = index;
            ::Platform::Win::ShowWindow(m_pages[static_cast<size_t>(index)]->m_hWnd, SW_SHOW);
            return true;
        }
        index = answer == -1 ? index + direction : IndexOfTemplate(static_cast<int>(answer));
    }
    return false;
}

// An answer of 0 moves one page in the given direction, -1 stays, and anything else is looked up
// as a template number. Stepping past the last page needs no check here, as ActivatePage rejects
// that index.
void CPropertySheetBase::OnWizardStep(int code, int direction) {
    const LRESULT answer = NotifyPage(m_active, code);
    if (answer == -1) return;
    const int target = answer == 0 ? m_active + direction : IndexOfTemplate(static_cast<int>(answer));
    if (target < 0) return;
    ActivatePage(target, direction);
}

// Only the current page is asked; a nonzero answer keeps the wizard open.
void CPropertySheetBase::OnWizardFinish() {
    if (NotifyPage(m_active, PSN_WIZFINISH) != FALSE) return;
    ::Platform::Win::EndDialog(m_hWnd, 1);
}

// The current page must let go before anything is applied. Pages are then asked in index order up
// to the first refusal; those before it have already applied, and m_modified stays as it was, so
// Apply keeps its state.
bool CPropertySheetBase::ApplyPages(bool closing) {
    if (NotifyPage(m_active, PSN_KILLACTIVE) != FALSE) return false;
    for (int index = 0; index < GetPageCount(); ++index) {
        // A page that was never shown has no window and so no edits to apply.
        if (!m_created[static_cast<size_t>(index)]) continue;
        const LRESULT answer = NotifyPage(index, PSN_APPLY, closing ? TRUE : FALSE);
        if (answer == PSNRET_INVALID) {
            // Brings the refusing page to the front so the user can correct it. If it is already
            // active, it is spared a second PSN_SETACTIVE.
            if (index != m_active) ActivatePage(index, 1);
            return false;
        }
        if (answer == PSNRET_INVALID_NOCHANGEPAGE) return false;
    }
    m_modified = false;
    UpdateApplyButton();
    return true;
}

void CPropertySheetBase::OnCancel() {
    // CPropertyPageImpl inverts OnQueryCancel, so a page's TRUE arrives here as FALSE and lets the
    // cancel go on. PSN_RESET follows only after that consent, while the page windows still exist.
    if (NotifyPage(m_active, PSN_QUERYCANCEL) != FALSE) return;
    for (int index = 0; index < GetPageCount(); ++index) {
        if (m_created[static_cast<size_t>(index)]) NotifyPage(index, PSN_RESET);
    }
    ::Platform::Win::EndDialog(m_hWnd, 0);
}

BOOL CPropertySheetBase::ProcessWindowMessage(HWND /*window*/, UINT message, WPARAM wParam, LPARAM lParam,
                                              LRESULT& result, DWORD /*mapId*/) {
    // Several cases return TRUE without setting a result, so it starts at 0. Returning FALSE
    // reports the message as not handled here.
    result = 0;
    switch (message) {
        case WM_INITDIALOG:
            // Buttons come before the first page, because a page may set the wizard buttons while
            // it is being activated.
            CreateButtons();
            // The start page is forced into range: 7 with three pages becomes 2, and -5 becomes 0.
            // DoModal has refused an empty sheet, so the upper bound is not negative.
            if (!ActivatePage(std::clamp(m_psh.nStartPage, 0, GetPageCount() - 1), 1)) ::Platform::Win::EndDialog(m_hWnd, -1);
            result = FALSE;
            return TRUE;
        case WM_COMMAND:
            // Accepts commands only from direct children such as the sheet's buttons. Commands
            // without a control, or from a control whose parent is a page, are left unhandled.
            if (lParam == 0 || ::Platform::Win::GetParent(reinterpret_cast<HWND>(lParam)) != m_hWnd) return FALSE;
            switch (LOWORD(wParam)) {
                case ID_WIZNEXT:
                    OnWizardStep(PSN_WIZNEXT, 1);
                    return TRUE;
                case ID_WIZBACK:
                    OnWizardStep(PSN_WIZBACK, -1);
                    return TRUE;
                case ID_WIZFINISH:
                    OnWizardFinish();
                    return TRUE;
                case IDOK:
                    if (ApplyPages(true)) ::Platform::Win::EndDialog(m_hWnd, 1);
                    return TRUE;
                case ID_APPLY_NOW:
                    ApplyPages(false);
                    return TRUE;
                case IDCANCEL:
                    OnCancel();
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_CLOSE:
            OnCancel();
            return TRUE;
        case DM_GETDEFID: {
            int id = IDOK;
            // The default button follows whichever of the two overlapping buttons is visible, so
            // it changes with the wizard flags.
            if (IsWizard()) id = ::Platform::Win::IsWindowVisible(GetDlgItem(ID_WIZFINISH)) ? ID_WIZFINISH : ID_WIZNEXT;
            result = MAKELPARAM(static_cast<WORD>(id), DC_HASDEFID);
            return TRUE;
        }
        case PSM_SETWIZBUTTONS:
            m_wizardButtons = static_cast<DWORD>(lParam);
            ShowWizardButtons();
            return TRUE;
        case PSM_SETCURSEL: {
            int index = static_cast<int>(wParam);
            // A page pointer in lParam takes precedence over the index in wParam; a pointer the
            // sheet does not hold leaves -1, and the call answers FALSE.
            if (lParam != 0) {
                index = -1;
                for (int i = 0; i < GetPageCount(); ++i) {
                    if (m_pages[static_cast<size_t>(i)] == reinterpret_cast<CPropertyPageBase*>(lParam)) index = i;
                }
            }
            if (index < 0 || index >= GetPageCount()) return TRUE;
            // The current page may veto the change, but it is not asked when it is selected again
            // or when no page is active yet.
            if (index != m_active && m_active >= 0 && NotifyPage(m_active, PSN_KILLACTIVE) != FALSE) return TRUE;
            // The direction decides where a refusing page passes the search on: from page 0 to 2
            // it runs forwards, from 2 to 0 backwards.
            result = ActivatePage(index, index >= m_active ? 1 : -1) ? TRUE : FALSE;
            return TRUE;
        }
        case PSM_PRESSBUTTON: {
            // The order must match the PSBTN_ constants, which index this table: PSBTN_OK is 3 and
            // picks IDOK.
            static constexpr int kButtons[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL};
            if (wParam < std::size(kButtons)) {
                const HWND button = GetDlgItem(kButtons[wParam]);
                if (button != nullptr && ::Platform::Win::IsWindowEnabled(button)) {
                    // Posted rather than sent, so a page may press a button from inside its own
                    // handler and finish that handler first. The button's handle goes along
                    // because WM_COMMAND above rejects a null lParam.
                    PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(kButtons[wParam]), BN_CLICKED),
                                reinterpret_cast<LPARAM>(button));
                }
            }
            return TRUE;
        }
        case PSM_CHANGED:
            m_modified = true;
            UpdateApplyButton();
            return TRUE;
        case PSM_UNCHANGED:
            m_modified = false;
            UpdateApplyButton();
            return TRUE;
        case PSM_GETCURRENTPAGEHWND: {
            const CPropertyPageBase* page = GetActivePage();
            result = reinterpret_cast<LRESULT>(page != nullptr ? page->m_hWnd : nullptr);
            return TRUE;
        }
        case PSM_HWNDTOINDEX:
            result = -1;
            for (int i = 0; i < GetPageCount(); ++i) {
                if (m_pages[static_cast<size_t>(i)]->m_hWnd == reinterpret_cast<HWND>(wParam)) result = i;
            }
            return TRUE;
        case PSM_SETTITLE:
            // SetTitle copies the text, so the sender's buffer has to last only for the call.
            if (lParam != 0) SetTitle(reinterpret_cast<const char16_t*>(lParam));
            return TRUE;
        case PSM_SETHEADERTITLE:
        case PSM_SETHEADERSUBTITLE:
            // The pages keep their header texts; the sheet shows the active one's.
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace Platform::Win
