#pragma once
// GDI through wx: every drawing call on a window's DC is drawn into that
// window's picture (its client size), every call on a memory DC into its
// bitmap's; BitBlt copies between them and StretchDIBits draws the bits.
// A window's widget shows its picture when it paints.  The calls are still
// recorded as the headless backend records them.

#include <map>

#include <wx/bitmap.h>

#include "Platform/Win/Ui/Gdi/DcCall.h"
#include "Platform/Win/Ui/Types.h"

namespace Platform::Win::Wx {

class CGdiPictures {
public:
    void Draw(const SDcCall& call);
    // The window's picture at its client size; null when nothing was drawn
    // on it and `create` is false.
    wxBitmap* WindowPicture(HWND window, bool create);
    // A memory bitmap's picture at the bitmap's size; null for no bitmap.
    wxBitmap* BitmapPicture(HBITMAP bitmap);
    void Forget(HWND window);
    void ForgetBitmap(HBITMAP bitmap);
    void Clear();

private:
    std::map<HWND, wxBitmap> m_Windows;
    std::map<HBITMAP, wxBitmap> m_Bitmaps;
};

}  // namespace Platform::Win::Wx
