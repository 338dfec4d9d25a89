#pragma once
// One drawing call as a backend receives it: the primitive with its
// arguments and the whole state of the DC at the moment of the call (pen,
// brush, font, colours, background mode, the rectangle being painted).  The
// headless backend keeps these instead of pixels, so painting code can be
// tested by what it drew.

#include <string>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

struct SPenInfo {
    HPEN handle = nullptr;
    int style = 0;  // PS_*
    int width = 1;
    COLORREF colour = 0;
};

struct SBrushInfo {
    HBRUSH handle = nullptr;
    int style = 0;  // BS_SOLID or BS_NULL
    COLORREF colour = 0;
};

struct SFontInfo {
    HFONT handle = nullptr;
    int height = 0;  // as created: negative for a character height
    int weight = 0;
    bool italic = false;
    std::u16string face;
};

// The state of a DC that every call carries.
struct SDcSnapshot {
    SPenInfo pen;
    SBrushInfo brush;
    SFontInfo font;
    COLORREF textColour = 0;
    COLORREF backColour = 0;
    int backMode = 0;  // TRANSPARENT or OPAQUE
    POINT position;    // the current position (lines start there)
    RECT paintRect;    // what is being painted: BeginPaint's rectangle, else the DC's whole area
};

// A device-independent image handed to StretchDIBits.
struct SDibInfo {
    int width = 0;
    int height = 0;  // negative: top row first
    int bitCount = 0;
    DWORD compression = 0;
    DWORD masks[3] = {0, 0, 0};  // red, green, blue
    uint32_t checksum = 0;      // FNV-1a of the image's bytes
    // The image's bytes (`size` of them, rows as the header lays them out),
    // valid only while the backend handles the call.
    const void* bits = nullptr;
    uint64_t size = 0;
    RECT source;                // the part stretched
};

struct SDcCall {
    // "FillRect", "FrameRect", "Rectangle", "Ellipse", "MoveTo", "LineTo",
    // "TextOut", "ExtTextOut", "DrawText", "DrawEdge", "BitBlt",
    // "StretchDIBits", or "ScrollWindowEx" (no DC; the window's content
    // moved by `from`).
    std::string op;
    HDC dc = nullptr;
    HWND window = nullptr;      // the window drawn in (for a memory DC: the window of the DC it was made for)
    bool memory = false;        // drawn into a memory DC
    HBITMAP bitmap = nullptr;   // the memory DC's bitmap
    SDcSnapshot state;
    RECT rect;                  // the primitive's rectangle (a line's end points as left/top, right/bottom)
    POINT from;                 // MoveTo/LineTo: the start; BitBlt: the source point; ScrollWindowEx: dx, dy
    std::u16string text;
    UINT flags = 0;             // DrawText format, DrawEdge edge and flags (edge << 16 | flags), raster operation, ExtTextOut options
    SBrushInfo fill;            // FillRect/FrameRect: the brush given
    HDC source = nullptr;       // BitBlt: the source DC
    HBITMAP sourceBitmap = nullptr;
    SDibInfo dib;               // StretchDIBits

    // One line for messages: "FillRect(0,0,10,10) fill=#ffffff ..."
    std::string ToString() const;
};

}  // namespace Platform::Win
