#pragma once
// The GDI model for the stand-in's own code (painting, images, controls,
// backends, Drive): the object table with its bitmaps, the DCs with their
// state, and how a drawing call reaches the backend.

#include <string>

#include "Platform/Win/Ui/Gdi/DcCall.h"
#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

enum class EGdiKind { Pen, Brush, Font, Bitmap };

struct SGdiObject {
    EGdiKind kind = EGdiKind::Pen;
    bool stock = false;
    int selections = 0;  // DCs that have it selected
    SPenInfo pen;
    SBrushInfo brush;
    SFontInfo font;
    // Bitmaps.
    int width = 0;
    int height = 0;
    int resourceId = 0;
};

// The object behind a handle, or null.
SGdiObject* FindGdiObject(HGDIOBJ object);
HGDIOBJ NewGdiObject(const SGdiObject& object);
bool EraseGdiObject(HGDIOBJ object);
// A new bitmap (LoadBitmap and the image code use it).
HBITMAP NewGdiBitmap(int width, int height, int resourceId);

enum class EDcKind { Paint, Window, Memory };

struct SDc {
    EDcKind kind = EDcKind::Window;
    HWND window = nullptr;
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;  // memory DCs
    COLORREF textColour = 0;
    COLORREF backColour = 0xFFFFFF;
    int backMode = 2;  // OPAQUE
    int stretchMode = 1;
    POINT position;
    RECT paintRect;
};

SDc* FindDc(HDC dc);
// A new DC with the default pen, brush and font selected.
HDC NewDc(const SDc& dc);
// Lets go of the DC's selections and forgets it.
void EraseDc(HDC dc);
// A DC that draws into a window: BeginPaint's (kind Paint, with the
// rectangle being painted) or GetDC's (the client area).
HDC NewWindowDc(HWND window, EDcKind kind, const RECT& paintRect);
// Ends a window's DC (EndPaint, ReleaseDC); FALSE for an unknown DC.
BOOL EndWindowDc(HDC dc);

// The state a call carries.
SDcSnapshot SnapshotOf(const SDc& dc);
// Starts a call record for the DC, its window and state filled in.
SDcCall NewDcCall(HDC dc, const SDc& state, const char* op);
// Hands a finished call to the backend.
void EmitDcCall(const SDcCall& call);

// The font a DC draws with (its selected font, or the system font).
const SFontInfo& FontOfDc(HDC dc);
// Text measured with a font, by the fixed metrics.
SIZE MeasureText(const SFontInfo& font, std::u16string_view text);
int FontCharWidth(const SFontInfo& font);
int FontLineHeight(const SFontInfo& font);

// Forgets every object, DC and scroll state but the stock objects (tests).
void ResetGdiModel();

}  // namespace Platform::Win
