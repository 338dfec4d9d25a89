#pragma once
// CTimeBarCtrl: a child window showing a horizontal time scale in seconds
// as a stack of rows ("bands"), which the user scrolls along, sets a time
// cursor on (right button) and drags marks on (left button).  The parent
// hears of both through WM_NOTIFY with an STimeBarNotify record.
//
// One time unit is one second, drawn 20 pixels wide; the scale runs from
// unit 0 to unit 1000.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Win/Ui/Gdi/DC.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/Window.h"

namespace Editor {

using Platform::Win::BOOL;

class CTimeBarCtrl;

inline constexpr int kTimeBarPixelsPerUnit = 20;
inline constexpr int kTimeBarTotalUnits = 1000;
inline constexpr Platform::Win::COLORREF kTimeBarBackground = 0x00E0E0E0;
inline constexpr Platform::Win::COLORREF kTimeBarTextColour = 0x00C8C0C0;

// The notification codes.
enum ETimeBarNotify : int {
    TimeBarMarksChanged = 1,  // marks of the band were selected or moved
    TimeBarCursorSet = 2,     // the cursor was set to the time over the band
};

class ITimeBarBand;

struct STimeBarNotify {
    Platform::Win::NMHDR hdr;
    ITimeBarBand* Band = nullptr;
    float Time = 0;
};

// A row of the time bar; it draws itself between its top and top + height.
class ITimeBarBand {
public:
    explicit ITimeBarBand(CTimeBarCtrl* control) : Control(control) {}
    virtual ~ITimeBarBand() = default;
    ITimeBarBand(const ITimeBarBand&) = delete;
    ITimeBarBand& operator=(const ITimeBarBand&) = delete;

    // Draws units [firstUnit, firstUnit + unitCount); unit u lies at
    // x = (u - firstUnit) * 20.
    virtual void Paint(Platform::Win::HDC dc, int firstUnit, int unitCount) = 0;
    virtual void SelectNearest(float time) { (void)time; }
    virtual void ClearSelection() {}
    virtual void MoveSelected(float time) { (void)time; }
    virtual void SetPosition(float time) { (void)time; }
    virtual float GetPosition() const { return 0; }

    bool Contains(int y) const { return y >= Top && y < Top + Height; }

    CTimeBarCtrl* Control;
    int Top = 0;
    int Height = 0;

protected:
    // The row's rectangle over the units drawn.
    Platform::Win::RECT RowRect(int unitCount) const;
};

// Every even second in the background colour, a black tick every five.
class CTimeBarSecondBand final : public ITimeBarBand {
public:
    using ITimeBarBand::ITimeBarBand;
    void Paint(Platform::Win::HDC dc, int firstUnit, int unitCount) override;
};

// The second's number every ten seconds.
class CTimeBarLabelBand final : public ITimeBarBand {
public:
    using ITimeBarBand::ITimeBarBand;
    void Paint(Platform::Win::HDC dc, int firstUnit, int unitCount) override;
};

struct STimeBarMark {
    float Time = 0;
    std::u16string Label;
    void* Owner = nullptr;
};

// A row of marks that the user selects and drags in time.
class CTimeBarPositionBand final : public ITimeBarBand {
public:
    enum EMode : int {
        ModeNormal = 0,    // only the dragged mark moves
        ModeAdditive = 1,  // the marks after it move along by the same amount
        ModeScale = 2,     // every mark is scaled by the drag
    };
    static constexpr float kMaxTime = 9999999.0f;

    CTimeBarPositionBand(CTimeBarCtrl* control, Platform::Win::COLORREF markColour, int mode)
        : ITimeBarBand(control), m_MarkColour(markColour), m_Mode(mode) {}

    void Paint(Platform::Win::HDC dc, int firstUnit, int unitCount) override;
    // A tie keeps the earlier mark.
    void SelectNearest(float time) override;
    void ClearSelection() override { m_Selected = -1; }
    void MoveSelected(float time) override;
    void SetPosition(float time) override { m_Position = time; }
    float GetPosition() const override { return m_Position; }

    void AddMark(const STimeBarMark& mark) { m_Marks.push_back(mark); }
    const std::vector<STimeBarMark>& GetMarks() const { return m_Marks; }
    // -1 for none.
    int GetSelectedIndex() const { return m_Selected; }
    const STimeBarMark* GetSelected() const { return m_Selected >= 0 ? &m_Marks[m_Selected] : nullptr; }
    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }

private:
    std::vector<STimeBarMark> m_Marks;
    int m_Selected = -1;
    float m_Position = 0;
    Platform::Win::COLORREF m_MarkColour;
    int m_Mode;
};

class CTimeBarCtrl : public Platform::Win::CWindowImpl<CTimeBarCtrl> {
public:
    static const char* GetWndClassName() { return "TwTimeBar"; }
    // The style bits of a time bar made as a dialog's child.
    static constexpr Platform::Win::DWORD kStyle =
        Platform::Win::WS_CHILD | Platform::Win::WS_VISIBLE | Platform::Win::WS_HSCROLL;
    static constexpr Platform::Win::DWORD kExStyle = Platform::Win::WS_EX_CLIENTEDGE;

    CTimeBarCtrl() = default;
    ~CTimeBarCtrl() override;

    // Takes ownership; nothing for null.
    void AddBand(ITimeBarBand* band);
    int GetBandCount() const { return static_cast<int>(m_Bands.size()); }
    ITimeBarBand* Band(int index) const {
        return index >= 0 && index < GetBandCount() ? m_Bands[static_cast<size_t>(index)].get() : nullptr;
    }
    // Every band one text line high, one under the other.
    void Layout();
    // As wide as the parent's client area and as high as the bands, at
    // the bottom of the parent's client area (else at its top).
    void PlaceAtBottom(bool atBottom);
    // Redraws only when the time changed.
    void SetCursorTime(float time);
    float GetCursorTime() const { return m_CursorTime; }
    // The first visible unit.
    int GetOffset() const { return m_Offset; }
    // The units a paint draws: client width / 20 + 1.
    int GetUnitCount() const;
    int GetTextHeight() const { return m_TextSize.cy; }
    Platform::Win::HFONT GetTextFont() const { return m_Font; }

    BEGIN_MSG_MAP(CTimeBarCtrl)
        MESSAGE_HANDLER(Platform::Win::WM_CREATE, OnCreate)
        MESSAGE_HANDLER(Platform::Win::WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(Platform::Win::WM_ERASEBKGND, OnEraseBackground)
        MESSAGE_HANDLER(Platform::Win::WM_PAINT, OnPaint)
        MESSAGE_HANDLER(Platform::Win::WM_PRINTCLIENT, OnPaint)
        MESSAGE_HANDLER(Platform::Win::WM_LBUTTONDOWN, OnLeftButtonDown)
        MESSAGE_HANDLER(Platform::Win::WM_RBUTTONDOWN, OnRightButtonDown)
        MESSAGE_HANDLER(Platform::Win::WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(Platform::Win::WM_LBUTTONUP, OnButtonUp)
        MESSAGE_HANDLER(Platform::Win::WM_RBUTTONUP, OnButtonUp)
        MESSAGE_HANDLER(Platform::Win::WM_HSCROLL, OnHorizontalScroll)
    END_MSG_MAP()

private:
    enum class EDrag { MoveMarks, SetCursor };

    using UINT = Platform::Win::UINT;
    using WPARAM = Platform::Win::WPARAM;
    using LPARAM = Platform::Win::LPARAM;
    using LRESULT = Platform::Win::LRESULT;
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLeftButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRightButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnHorizontalScroll(UINT, WPARAM, LPARAM, BOOL&);

    void DrawInto(Platform::Win::HDC dc);
    ITimeBarBand* BandAt(int y) const;
    float TimeAt(int x) const { return static_cast<float>(x) / kTimeBarPixelsPerUnit + static_cast<float>(m_Offset); }
    void Notify(int code, ITimeBarBand* band, float time);

    std::vector<std::unique_ptr<ITimeBarBand>> m_Bands;
    Platform::Win::HFONT m_Font = nullptr;
    Platform::Win::SIZE m_TextSize{0, 0};
    int m_Offset = 0;
    float m_CursorTime = 0;
    EDrag m_Drag = EDrag::MoveMarks;
};

}  // namespace Editor
