/*
 * Replays recorded GDI calls into off-screen pictures, one for each window and one for each memory
 * bitmap. Draw picks the target picture, loads the pen, brush, font and colours of the call's
 * snapshot into a temporary wxMemoryDC and then performs the one operation the call names. The
 * pictures live in two maps keyed by handle, and they are made or resized on demand, so no set-up
 * call is needed before drawing. Small converters turn GDI rectangles, pens, brushes, fonts and
 * DIBs into their wx counterparts.
 */
#include "Platform/Win/Backends/Wx/WxGdi.h"

#include <wx/wx.h>

#include <wx/dcmemory.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include <algorithm>
#include <cstring>

#include "Platform/Win/Backends/Wx/WxText.h"
#include "Platform/Win/Backends/Wx/WxViews.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win::Wx {
namespace {

// RECT's right and bottom are exclusive, so plain differences give the size: {10, 10, 30, 20}
// becomes 20 x 10 at (10, 10).
wxRect RectOf(const RECT& rect) { return wxRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top); }

// Only PS_NULL is told apart; other styles give a solid pen. Width 0 means one pixel in GDI, hence
// the minimum of 1.
wxPen PenOf(const SPenInfo& pen) {
    if (pen.style == PS_NULL) return *wxTRANSPARENT_PEN;
    return wxPen(ToColour(pen.colour), std::max(1, pen.width));
}

wxBrush BrushOf(const SBrushInfo& brush) {
    if (brush.style == BS_NULL) return *wxTRANSPARENT_BRUSH;
    return wxBrush(ToColour(brush.colour));
}

// A negative height is used as it is, while a positive one includes the leading, so four fifths of
// it are taken: -12 gives 12 pixels, 20 gives 16, and 0 gives the default 13. Nothing goes below
// 6.
wxFont FontOf(const SFontInfo& font) {
    // Heights are in pixels (negative: of the characters alone).
    const int pixels = std::max(6, font.height < 0 ? -font.height : (font.height > 0 ? font.height * 4 / 5 : 13));
    wxFont result(wxFontInfo(wxSize(0, pixels)).Family(wxFONTFAMILY_SWISS));
    if (font.weight >= 600) result.MakeBold();
    if (font.italic) result.MakeItalic();
    if (!font.face.empty()) result.SetFaceName(ToWx(font.face));
    return result;
}

// The DIB's pixels as a picture (top row first), or an invalid one for a
// form we do not draw.
wxImage DibPicture(const SDibInfo& dib) {
    const int width = dib.width;
    // A negative height marks a DIB stored top row first; the sign is used again when the rows are
    // picked.
    const int height = dib.height < 0 ? -dib.height : dib.height;
    if (width <= 0 || height <= 0 || dib.bits == nullptr) return {};
    // The caller's masks count unless the format is BI_RGB, whose fixed layouts replace them
    // below.
    uint32_t masks[3] = {dib.masks[0], dib.masks[1], dib.masks[2]};
    if (dib.compression == BI_RGB) {
        if (dib.bitCount == 32 || dib.bitCount == 24) {
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        } else if (dib.bitCount == 16) {
            masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
        }
    }
    // A zero mask must not get past here: __builtin_ctz is undefined for 0, and the scaling
    // divides by the shifted mask.
    if ((dib.bitCount != 16 && dib.bitCount != 24 && dib.bitCount != 32) || masks[0] == 0 || masks[1] == 0 ||
        masks[2] == 0) {
        return {};
    }
    const size_t bytesPerPixel = static_cast<size_t>(dib.bitCount) / 8;
    // DIB rows are padded to four bytes: 3 pixels of 24 bits are 9 bytes, so the stride is 12.
    const size_t stride = (static_cast<size_t>(width) * bytesPerPixel + 3) & ~size_t(3);
    // Checked before any pixel is read, so the loops stay inside the buffer.
    if (dib.size < stride * static_cast<size_t>(height)) return {};
    wxImage picture(width, height, false);
    unsigned char* out = picture.GetData();
    const auto* bytes = static_cast<const unsigned char*>(dib.bits);
    for (int y = 0; y < height; ++y) {
        const int row = dib.height < 0 ? y : height - 1 - y;
        const unsigned char* in = bytes + static_cast<size_t>(row) * stride;
        for (int x = 0; x < width; ++x) {
            uint32_t value = 0;
            // Copies just the pixel's own bytes into a zeroed value, which also avoids an
            // unaligned read. The first byte lands lowest, as the masks expect on a little-endian
            // machine.
            std::memcpy(&value, in + static_cast<size_t>(x) * bytesPerPixel, bytesPerPixel);
            for (int c = 0; c < 3; ++c) {
                const uint32_t mask = masks[c];
                const int shift = __builtin_ctz(mask);
                const uint32_t top = mask >> shift;
                // Stretches the channel to 0..255 whatever its width: with mask 0x7C00 the shift
                // is 10 and top is 31, so a field of 16 gives 16 * 255 / 31 = 131 and 31 gives
                // 255.
                out[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    static_cast<unsigned char>(((value & mask) >> shift) * 255 / top);
            }
        }
    }
    return picture;
}

}  // namespace

// The pointer refers to the map's own element. It stays valid while other windows are added, but
// not after Forget or Clear. An existing picture is brought to the current client size even when
// create is false.
wxBitmap* CGdiPictures::WindowPicture(HWND window, bool create) {
    RECT client{};
    GetClientRect(window, &client);
    // A window with an empty client area still gets a 1 x 1 picture, because a wxBitmap of zero
    // size is not valid.
    const wxSize size(std::max<int>(1, client.right), std::max<int>(1, client.bottom));
    auto found = m_Windows.find(window);
    if (found == m_Windows.end()) {
        if (!create) return nullptr;
        found = m_Windows.emplace(window, wxBitmap()).first;
    }
    if (!found->second.IsOk() || found->second.GetSize() != size) {
        // A new size starts from the window's background (what was drawn
        // is kept where it still fits).
        wxBitmap fresh(size, 24);
        wxMemoryDC dc(fresh);
        dc.SetBackground(wxBrush(ToColour(GetSysColor(COLOR_BTNFACE))));
        dc.Clear();
        if (found->second.IsOk()) dc.DrawBitmap(found->second, 0, 0);
        // The bitmap has to leave the DC before it is stored and used elsewhere.
        dc.SelectObject(wxNullBitmap);
        found->second = fresh;
    }
    return &found->second;
}

wxBitmap* CGdiPictures::BitmapPicture(HBITMAP bitmap) {
    SIZE size{};
    if (bitmap == nullptr || !GetBitmapSize(bitmap, &size) || size.cx <= 0 || size.cy <= 0) return nullptr;
    // A handle seen for the first time gets an empty wxBitmap here, which fails the IsOk test
    // below and is then created. A change of size starts again from black and keeps nothing,
    // unlike a window's picture.
    wxBitmap& picture = m_Bitmaps[bitmap];
    if (!picture.IsOk() || picture.GetSize() != wxSize(size.cx, size.cy)) {
        picture = wxBitmap(wxSize(size.cx, size.cy), 24);
        wxMemoryDC dc(picture);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
    }
    return &picture;
}

// Operations are told apart by name, and an unknown name draws nothing. Calls must arrive in the
// order they were made, since each one paints over the result of those before it.
void CGdiPictures::Draw(const SDcCall& call) {
    if (call.op == "ScrollWindowEx") {
        // Scrolling never creates a picture: with nothing drawn there is nothing to move.
        wxBitmap* picture = call.window != nullptr ? WindowPicture(call.window, false) : nullptr;
        if (picture == nullptr) return;
        // A real copy is needed because source and target overlap. It is drawn back shifted by
        // call.from, so (0, -16) moves the content up 16 pixels and the uncovered strip keeps its
        // old pixels until it is repainted.
        const wxBitmap before = picture->GetSubBitmap(wxRect(wxPoint(0, 0), picture->GetSize()));
        wxMemoryDC dc(*picture);
        dc.DrawBitmap(before, call.from.x, call.from.y);
        return;
    }
    wxBitmap* picture = call.memory ? BitmapPicture(call.bitmap)
                                    : (call.window != nullptr ? WindowPicture(call.window, true) : nullptr);
    if (picture == nullptr) return;
    wxMemoryDC dc(*picture);
    const SDcSnapshot& state = call.state;
    // The DC is new for each call and remembers nothing, so the whole state is loaded every time.
    dc.SetPen(PenOf(state.pen));
    dc.SetBrush(BrushOf(state.brush));
    dc.SetFont(FontOf(state.font));
    dc.SetTextForeground(ToColour(state.textColour));
    dc.SetTextBackground(ToColour(state.backColour));
    dc.SetBackgroundMode(state.backMode == TRANSPARENT ? wxBRUSHSTYLE_TRANSPARENT : wxBRUSHSTYLE_SOLID);
    const wxRect rect = RectOf(call.rect);
    if (call.op == "FillRect") {
        // FillRect has no outline, so the snapshot's pen must not draw one.
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(BrushOf(call.fill));
        dc.DrawRectangle(rect);
    } else if (call.op == "FrameRect") {
        // The frame takes its colour from the call's brush, not from the pen, and leaves the
        // inside alone.
        dc.SetPen(wxPen(ToColour(call.fill.colour)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(rect);
    } else if (call.op == "Rectangle") {
        dc.DrawRectangle(rect);
    } else if (call.op == "Ellipse") {
        dc.DrawEllipse(rect);
    } else if (call.op == "LineTo") {
        // GDI leaves the last point out.
        dc.DrawLine(call.rect.left, call.rect.top, call.rect.right, call.rect.bottom);
    } else if (call.op == "TextOut" || call.op == "ExtTextOut") {
        dc.DrawText(ToWx(call.text), call.rect.left, call.rect.top);
    } else if (call.op == "DrawText") {
        int alignment = (call.flags & DT_CENTER) != 0 ? wxALIGN_CENTER_HORIZONTAL
                                                      : ((call.flags & DT_RIGHT) != 0 ? wxALIGN_RIGHT : wxALIGN_LEFT);
        alignment |= (call.flags & DT_VCENTER) != 0 ? wxALIGN_CENTER_VERTICAL
                                                    : ((call.flags & DT_BOTTOM) != 0 ? wxALIGN_BOTTOM : wxALIGN_TOP);
        // DrawLabel does not clip, so text larger than the rectangle would otherwise spill over
        // its neighbours.
        dc.SetClippingRegion(rect);
        dc.DrawLabel(ToWx(call.text), rect, alignment);
        dc.DestroyClippingRegion();
    } else if (call.op == "DrawEdge") {
        // The edge type travels in the upper 16 bits of flags. A raised edge is light at the left
        // and top and dark at the right and bottom; a sunken one is the reverse.
        const UINT edge = call.flags >> 16;
        const bool raised = (edge & BDR_RAISEDOUTER) != 0;
        const wxColour light = ToColour(GetSysColor(COLOR_BTNHIGHLIGHT));
        const wxColour dark = ToColour(GetSysColor(COLOR_BTNSHADOW));
        dc.SetPen(wxPen(raised ? light : dark));
        dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetLeft(), rect.GetTop());
        dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetTop());
        dc.SetPen(wxPen(raised ? dark : light));
        dc.DrawLine(rect.GetRight(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
        // DrawLine leaves out its end point, so the line runs to one pixel past the left edge to
        // cover the corner. Each of the other lines has its missing end filled by the next.
        dc.DrawLine(rect.GetRight(), rect.GetBottom(), rect.GetLeft() - 1, rect.GetBottom());
    } else if (call.op == "BitBlt") {
        // This may add an entry to m_Bitmaps while dc holds another one; std::map does not move
        // its elements, so the target stays valid. A source never drawn on is copied as black.
        const wxBitmap* source = BitmapPicture(call.sourceBitmap);
        if (source == nullptr) return;
        wxMemoryDC from(const_cast<wxBitmap&>(*source));
        dc.Blit(rect.GetPosition(), rect.GetSize(), &from, wxPoint(call.from.x, call.from.y));
    } else if (call.op == "StretchDIBits") {
        wxImage picture = DibPicture(call.dib);
        if (!picture.IsOk()) return;
        // GetSubImage needs a rectangle wholly inside the picture, so the source is cut to it
        // first.
        const wxRect part = RectOf(call.dib.source).Intersect(wxRect(0, 0, picture.GetWidth(), picture.GetHeight()));
        if (part.IsEmpty() || rect.width <= 0 || rect.height <= 0) return;
        picture = picture.GetSubImage(part).Scale(rect.width, rect.height, wxIMAGE_QUALITY_NEAREST);
        dc.DrawBitmap(wxBitmap(picture), rect.GetPosition());
    }
}

// Drops the picture, so a later window with the same handle does not start with old content.
void CGdiPictures::Forget(HWND window) { m_Windows.erase(window); }
void CGdiPictures::ForgetBitmap(HBITMAP bitmap) { m_Bitmaps.erase(bitmap); }

void CGdiPictures::Clear() {
    m_Windows.clear();
    m_Bitmaps.clear();
}

}  // namespace Platform::Win::Wx
