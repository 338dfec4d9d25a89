/*
 * Answers the paint requests of two small colour controls. The static control gives Windows its
 * text colour, background colour and brush when asked, using system colours until its setters have
 * been called. The picker is a list box drawn by this code: the colour travels as the item data of
 * each entry, put there when the entry is added and read again for drawing and for queries.
 */
#include "MapEditor/Dialogs/MapInfo/ColorControls.h"

#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/Paint.h"

namespace Editor {

using namespace Platform::Win;

namespace {

constexpr UINT kColorListItemHeight = 16;

// The height of the control's font, a text line of it.
UINT ColorListFontHeight(HWND control) {
    const HDC dc = GetDC(control);
    if (dc == nullptr) return kColorListItemHeight;
    const HFONT font = reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT));
    // The DC's former font must be selected back before the release; null here means nothing was
    // selected.
    const HGDIOBJ old = font != nullptr ? SelectObject(dc, static_cast<HGDIOBJ>(font)) : nullptr;
    TEXTMETRIC metrics;
    const bool measured = GetTextMetrics(dc, &metrics) != FALSE && metrics.tmHeight > 0;
    if (old != nullptr) SelectObject(dc, old);
    ReleaseDC(control, dc);
    return measured ? static_cast<UINT>(metrics.tmHeight) : kColorListItemHeight;
}

}  // namespace

// ----------------------------------------------------------- coloured text

CColoredStaticCtrl::~CColoredStaticCtrl() { DeleteBrush(); }

void CColoredStaticCtrl::DeleteBrush() {
    if (m_Brush != nullptr) DeleteObject(static_cast<HGDIOBJ>(m_Brush));
    // Null makes a second call harmless and sends OnColor back to the system brush.
    m_Brush = nullptr;
}

void CColoredStaticCtrl::SetTextColor(COLORREF colour) {
    m_Text = colour;
    m_OwnColours[0] = true;
    if (m_hWnd != nullptr) Invalidate();
}

void CColoredStaticCtrl::SetBackColor(COLORREF colour) {
    DeleteBrush();
    m_Back = colour;
    m_OwnColours[1] = true;
    m_Brush = CreateSolidBrush(colour);
    if (m_hWnd != nullptr) Invalidate();
}

LRESULT CColoredStaticCtrl::OnColor(UINT, WPARAM wParam, LPARAM, BOOL&) {
    const HDC dc = reinterpret_cast<HDC>(wParam);
    ::Platform::Win::SetTextColor(dc, m_OwnColours[0] ? m_Text : GetSysColor(COLOR_BTNTEXT));
    ::Platform::Win::SetBkColor(dc, m_OwnColours[1] ? m_Back : GetSysColor(COLOR_BTNFACE));
    // Windows only borrows the returned brush; the control's own stays alive until the colour
    // changes or the control is destroyed.
    return reinterpret_cast<LRESULT>(m_Brush != nullptr ? m_Brush : GetSysColorBrush(COLOR_BTNFACE));
}

// ---------------------------------------------------------- colour picker

HWND CColorPickerListCtrl::Create(HWND parent) {
    CListBox list;
    const HWND window = list.Create(parent, RECT{0, 0, 80, 100}, {},
                                    WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY);
    if (window == nullptr || !SubclassWindow(window)) return nullptr;
    // The box asked its parent for the entry height before this object
    // took it over.
    SendMessage(LB_SETITEMHEIGHT, 0, static_cast<LPARAM>(ColorListFontHeight(window)));
    return window;
}

int CColorPickerListCtrl::AddColor(COLORREF colour, std::u16string_view name) {
    CListBox list(m_hWnd);
    const int index = list.AddString(name);
    // A negative index means the entry was not added, so there is nothing to attach the colour to;
    // the caller gets it back.
    if (index >= 0) list.SetItemData(index, colour);
    return index;
}

COLORREF CColorPickerListCtrl::GetColor(int index) const {
    return static_cast<COLORREF>(CListBox(m_hWnd).GetItemData(index));
}

LRESULT CColorPickerListCtrl::OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL&) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    measure->itemHeight = ColorListFontHeight(m_hWnd);
    return TRUE;
}

LRESULT CColorPickerListCtrl::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&) {
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // An item ID of -1 means an empty list, with no entry to draw.
    if (draw->itemID == static_cast<UINT>(-1)) return TRUE;
    RECT rect = draw->rcItem;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0 && (draw->itemState & ODS_DISABLED) == 0;
    FillRect(draw->hDC, &rect, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // The insets leave a border of the row's background, then a black frame, then the colour. A
    // row 80 wide and 16 high gets a frame of 76 by 14 and a colour field of 74 by 12.
    rect.left += 2;
    rect.right -= 2;
    rect.top += 1;
    rect.bottom -= 1;
    const HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(draw->hDC, &rect, frame);
    DeleteObject(static_cast<HGDIOBJ>(frame));
    rect.left += 1;
    rect.right -= 1;
    rect.top += 1;
    rect.bottom -= 1;
    const HBRUSH colour = CreateSolidBrush(static_cast<COLORREF>(draw->itemData));
    FillRect(draw->hDC, &rect, colour);
    DeleteObject(static_cast<HGDIOBJ>(colour));
    return TRUE;
}

}  // namespace Editor
