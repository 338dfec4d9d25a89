#pragma once
// The two small controls of the diplomacy page.
//
// CColoredStaticCtrl: a static text (subclassed) that paints in its own
// text colour (the button text's by default) on its own background (the
// button face by default; a set colour gets a solid brush of its own, which
// goes when the colour changes or the control dies).  It answers the colour
// query its parent reflects to it.
//
// CColorPickerListCtrl: an owner-drawn list box whose entries are colours
// (the entry's item data; its text names it).  An entry is drawn on the
// highlight colour when it is selected and enabled, else on the window
// colour, with a black frame inset by 2 pixels across and 1 down and the
// colour inside it inset by one more; an entry is as high as the control's
// font.

#include <cstdint>
#include <string_view>

#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Types.h"
#include "Platform/Win/Ui/Window.h"

namespace Editor {

// The message maps name the window system's BOOL unqualified.
using Platform::Win::BOOL;

class CColoredStaticCtrl : public Platform::Win::CWindowImplRoot {
public:
    ~CColoredStaticCtrl() override;

    void SetTextColor(Platform::Win::COLORREF colour);
    void SetBackColor(Platform::Win::COLORREF colour);
    Platform::Win::COLORREF GetTextColor() const { return m_Text; }
    Platform::Win::COLORREF GetBackColor() const { return m_Back; }

    BEGIN_MSG_MAP(CColoredStaticCtrl)
        MESSAGE_HANDLER(Platform::Win::OCM_CTLCOLORSTATIC, OnColor)
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnColor(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                   Platform::Win::BOOL&);
    void DeleteBrush();

    Platform::Win::COLORREF m_Text = 0;
    Platform::Win::COLORREF m_Back = 0;
    bool m_OwnColours[2] = {false, false};  // text, back
    Platform::Win::HBRUSH m_Brush = nullptr;
};

class CColorPickerListCtrl : public Platform::Win::CWindowImplRoot {
public:
    // A bordered hidden list box, a child of the parent, that this object
    // takes over.
    Platform::Win::HWND Create(Platform::Win::HWND parent);
    // Appends an entry: the colour as its data, the name as its text.
    int AddColor(Platform::Win::COLORREF colour, std::u16string_view name);
    Platform::Win::COLORREF GetColor(int index) const;

    BEGIN_MSG_MAP(CColorPickerListCtrl)
        MESSAGE_HANDLER(Platform::Win::OCM_DRAWITEM, OnDrawItem)
        MESSAGE_HANDLER(Platform::Win::OCM_MEASUREITEM, OnMeasureItem)
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnDrawItem(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                      Platform::Win::BOOL&);
    Platform::Win::LRESULT OnMeasureItem(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                         Platform::Win::BOOL&);
};

}  // namespace Editor
