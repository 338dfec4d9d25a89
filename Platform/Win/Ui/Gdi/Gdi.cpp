/*
 * Models GDI as records behind handles instead of drawing pixels itself. The create functions
 * store an SGdiObject or SDc; SelectObject links the two and keeps a selection count on each
 * object, which DeleteObject checks. A drawing function looks up its DC, checks its arguments,
 * fills an SDcCall with the DC's state and passes it to EmitDcCall. Misuse such as a dead handle
 * goes to ReportMisuse, and the function returns its failure value. Stock objects, system colour
 * brushes and the first bitmap of memory DCs are made on first use and kept in function statics.
 */
#include "Platform/Win/Ui/Gdi/Gdi.h"

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <utility>

#include "Platform/Common/Utf16.h"
#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/Gdi/GdiModel.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {
namespace {

// The classic colour scheme.
constexpr std::array<COLORREF, 31> kSysColours = {
    RGB(200, 200, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
    RGB(236, 233, 216)};

// The pixels per inch every DC reports.
constexpr int kGdiPixelsPerInch = 96;
// Negative, so it is a character height. It equals what CreatePointFont works out for 8 points: 80
// * 96 / 720 is 10.67, rounded to 11 and negated.
constexpr int kDefaultGuiFontHeight = -11;

std::string HandleText(const void* handle) {
    std::ostringstream out;
    out << "0x" << std::hex << reinterpret_cast<uintptr_t>(handle);
    return out.str();
}

// Used by the functions that draw with, change, copy from or delete a DC. The plain getters call
// FindDc instead, so asking a dead DC for its state fails without a report. Callers must test the
// result for null.
SDc* DcOrReport(HDC dc, const char* call) {
    SDc* found = FindDc(dc);
    if (found == nullptr) ReportMisuse("win.gdi.dc", std::string(call) + ": " + HandleText(dc) + " is no live DC");
    return found;
}

HGDIOBJ MakeStock(int index) {
    SGdiObject object;
    // The mark makes DeleteObject leave the object alone, and lets a stock bitmap sit in several
    // DCs at once.
    object.stock = true;
    switch (index) {
        case WHITE_BRUSH:
        case LTGRAY_BRUSH:
        case GRAY_BRUSH:
        case DKGRAY_BRUSH:
        case BLACK_BRUSH: {
            static constexpr COLORREF kGreys[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                                  RGB(64, 64, 64), RGB(0, 0, 0)};
            object.kind = EGdiKind::Brush;
            object.brush.style = BS_SOLID;
            // Relies on the Win32 numbering, where these five brushes are 0 to 4 from white to
            // black: GRAY_BRUSH is 2 and picks RGB(128, 128, 128).
            object.brush.colour = kGreys[index];
            break;
        }
        case NULL_BRUSH:
            object.kind = EGdiKind::Brush;
            object.brush.style = BS_NULL;
            break;
        case WHITE_PEN:
        case BLACK_PEN:
            object.kind = EGdiKind::Pen;
            object.pen.colour = index == WHITE_PEN ? RGB(255, 255, 255) : RGB(0, 0, 0);
            break;
        case NULL_PEN:
            object.kind = EGdiKind::Pen;
            object.pen.style = PS_NULL;
            break;
        case SYSTEM_FONT:
            object.kind = EGdiKind::Font;
            // Positive, so this is a cell height, while the GUI font below uses a negative
            // character height.
            object.font.height = 16;
            object.font.weight = FW_BOLD;
            object.font.face = u"System";
            break;
        case DEFAULT_GUI_FONT:
            object.kind = EGdiKind::Font;
            object.font.height = kDefaultGuiFontHeight;
            object.font.weight = FW_NORMAL;
            object.font.face = u"MS Shell Dlg";
            break;
        default:
            // An unknown index creates nothing, and GetStockObject does not remember the failure.
            return nullptr;
    }
    return NewGdiObject(object);
}

// A brush argument: a brush, or a system colour index + 1.
HBRUSH BrushArgument(HBRUSH brush) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    // A live object wins over the index reading, so a real handle with a small value still works.
    // Otherwise 1 to 31 name a colour: the value 6 becomes index 5, which is white in the table.
    if (value >= 1 && value <= kSysColours.size() && FindGdiObject(brush) == nullptr) {
        return GetSysColorBrush(static_cast<int>(value - 1));
    }
    return brush;
}

// Copies the brush's description into info. On failure it reports the call's name, leaves info
// unchanged and returns false, so callers must not emit anything.
bool BrushInfo(HBRUSH brush, const char* call, SBrushInfo* info) {
    const SGdiObject* object = FindGdiObject(BrushArgument(brush));
    if (object == nullptr || object->kind != EGdiKind::Brush) {
        ReportMisuse("win.gdi.object", std::string(call) + ": " + HandleText(brush) + " is no brush");
        return false;
    }
    *info = object->brush;
    return true;
}

std::u16string WithoutPrefixes(std::u16string_view text) {
    std::u16string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the marker and keeps the character after it: "&File" gives "File" and "a && b"
        // gives "a & b". An ampersand at the very end has nothing to mark and stays.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

// The lines DrawText shows.
std::vector<std::u16string> TextLines(std::u16string_view text, UINT format, const SFontInfo& font, int width) {
    std::u16string shown = (format & DT_NOPREFIX) != 0 ? std::u16string(text) : WithoutPrefixes(text);
    std::vector<std::u16string> lines;
    if ((format & DT_SINGLELINE) != 0) {
        // Line breaks vanish without a space in their place, so "a\r\nb" becomes "ab". The width
        // plays no part, as this branch returns before the wrapping.
        std::erase_if(shown, [](char16_t c) { return c == u'\r' || c == u'\n'; });
        lines.push_back(shown);
        return lines;
    }
    std::u16string line;
    for (char16_t c : shown) {
        // Only the line feed ends a line; carriage returns are dropped.
        if (c == u'\r') continue;
        if (c == u'\n') {
            lines.push_back(line);
            line.clear();
            continue;
        }
        line += c;
    }
    // Pushed even when empty, so the result has at least one line: empty text gives one empty
    // line, and "a\n" gives "a" and an empty line.
    lines.push_back(line);
    if ((format & DT_WORDBREAK) == 0 || width <= 0) return lines;
    // Words go to the next line when the line would pass the width.
    const int perLine = std::max(1, width / FontCharWidth(font));
    std::vector<std::u16string> wrapped;
    for (const std::u16string& each : lines) {
        std::u16string rest = each;
        while (static_cast<int>(rest.size()) > perLine) {
            // The search starts at index perLine, one past the last character that fits, so a word
            // that fills the line exactly is kept whole. With perLine 5, "hello world" is cut at 5
            // into "hello" and "world".
            size_t cut = rest.rfind(u' ', static_cast<size_t>(perLine));
            // With no space to break at, the word is split: "abcdefgh" at 5 gives "abcde" and
            // "fgh". A space at index 0 counts as none, because cutting there would add an empty
            // line.
            if (cut == std::u16string::npos || cut == 0) cut = static_cast<size_t>(perLine);
            wrapped.push_back(rest.substr(0, cut));
            // The space at the break is dropped, not carried to the next line. The index is in
            // range, since cut is at most perLine and rest is longer than that.
            rest = rest.substr(rest[cut] == u' ' ? cut + 1 : cut);
        }
        wrapped.push_back(rest);
    }
    return wrapped;
}

uint32_t Fnv1a(const uint8_t* bytes, size_t size) {
    // FNV-1a starts from this offset basis and mixes in each byte before multiplying. The unsigned
    // product wraps at 32 bits, which the algorithm counts on.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

// ---------------------------------------------------------------------------
// Objects

HPEN CreatePen(int style, int width, COLORREF colour) {
    SGdiObject object;
    object.kind = EGdiKind::Pen;
    object.pen.style = style;
    // A width of 0 or less becomes 1, so every pen made here is at least a pixel wide.
    object.pen.width = std::max(width, 1);
    object.pen.colour = colour;
    return static_cast<HPEN>(NewGdiObject(object));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    SGdiObject object;
    object.kind = EGdiKind::Brush;
    object.brush.style = BS_SOLID;
    object.brush.colour = colour;
    return static_cast<HBRUSH>(NewGdiObject(object));
}

// Only height, weight, italic and face are kept; the unnamed parameters have no effect on the
// font.
HFONT CreateFont(int height, int /*width*/, int /*escapement*/, int /*orientation*/, int weight, DWORD italic,
                 DWORD /*underline*/, DWORD /*strikeOut*/, DWORD /*charSet*/, DWORD /*outPrecision*/,
                 DWORD /*clipPrecision*/, DWORD /*quality*/, DWORD /*pitchAndFamily*/, std::u16string_view face) {
    SGdiObject object;
    object.kind = EGdiKind::Font;
    object.font.height = height;
    // FW_DONTCARE is stored as FW_NORMAL, so GetObject and GetTextMetrics report a real weight for
    // it.
    object.font.weight = weight != FW_DONTCARE ? weight : FW_NORMAL;
    object.font.italic = italic != 0;
    // Cut to leave room for the terminating null when GetObject copies the name into a LOGFONT.
    object.font.face = std::u16string(face.substr(0, LF_FACESIZE - 1));
    return static_cast<HFONT>(NewGdiObject(object));
}

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (font == nullptr) return nullptr;
    std::u16string_view face(font->lfFaceName, LF_FACESIZE);
    // A name that fills the whole array has no null; find then returns npos and the minimum keeps
    // the full length instead of running past the array.
    face = face.substr(0, std::min(face.find(u'\0'), face.size()));
    return CreateFont(font->lfHeight, font->lfWidth, font->lfEscapement, font->lfOrientation, font->lfWeight,
                      font->lfItalic, font->lfUnderline, font->lfStrikeOut, font->lfCharSet, font->lfOutPrecision,
                      font->lfClipPrecision, font->lfQuality, font->lfPitchAndFamily, face);
}

HFONT CreatePointFont(int pointSizeTenths, std::u16string_view face, HDC /*dc*/, bool bold, bool italic) {
    // 720 is 72 points per inch times the tenths: 90 gives 90 * 96 / 720 = 12, stored as -12. The
    // DC is ignored because GetDeviceCaps reports the same resolution for each one.
    const int height = -MulDiv(pointSizeTenths, kGdiPixelsPerInch, 720);
    return CreateFont(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? 1 : 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                      face);
}

int GetObject(HFONT font, int size, LOGFONT* out) {
    const SGdiObject* object = FindGdiObject(font);
    if (object == nullptr || object->kind != EGdiKind::Font || out == nullptr ||
        size < static_cast<int>(sizeof(LOGFONT))) {
        return 0;
    }
    *out = LOGFONT{};
    out->lfHeight = object->font.height;
    out->lfWeight = object->font.weight;
    out->lfItalic = object->font.italic ? 1 : 0;
    // copy writes no terminator. The null comes from the clearing above, as the last element is
    // never written.
    object->font.face.copy(out->lfFaceName, LF_FACESIZE - 1);
    return static_cast<int>(sizeof(LOGFONT));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    if (dc != nullptr && DcOrReport(dc, "CreateCompatibleBitmap") == nullptr) return nullptr;
    // Zero is allowed, so an empty paint rectangle still gets a bitmap; only negative sizes are
    // refused.
    if (width < 0 || height < 0) {
        ReportMisuse("win.gdi.size", "CreateCompatibleBitmap: " + std::to_string(width) + " x " +
                                         std::to_string(height) + " is no size");
        return nullptr;
    }
    return NewGdiBitmap(width, height, 0);
}

HGDIOBJ GetStockObject(int index) {
    static std::map<int, HGDIOBJ> stock;
    const auto found = stock.find(index);
    // A remembered handle counts only while the object table still knows it. Otherwise a new
    // object is made and takes its place in the map.
    if (found != stock.end() && FindGdiObject(found->second) != nullptr) return found->second;
    HGDIOBJ made = MakeStock(index);
    if (made != nullptr) stock[index] = made;
    return made;
}

HBRUSH GetSysColorBrush(int index) {
    // Null for an index outside the table, where GetSysColor returns 0, which cannot be told from
    // black.
    if (index < 0 || index >= static_cast<int>(kSysColours.size())) return nullptr;
    static std::map<int, HBRUSH> brushes;
    const auto found = brushes.find(index);
    if (found != brushes.end() && FindGdiObject(found->second) != nullptr) return found->second;
    SGdiObject object;
    object.kind = EGdiKind::Brush;
    object.stock = true;
    object.brush.style = BS_SOLID;
    object.brush.colour = kSysColours[static_cast<size_t>(index)];
    const HBRUSH brush = static_cast<HBRUSH>(NewGdiObject(object));
    brushes[index] = brush;
    return brush;
}

BOOL DeleteObject(HGDIOBJ handle) {
    if (handle == nullptr) return FALSE;
    SGdiObject* object = FindGdiObject(handle);
    if (object == nullptr) {
        ReportMisuse("win.gdi.object", "DeleteObject: " + HandleText(handle) + " is no live GDI object");
        return FALSE;
    }
    // Reports success but keeps the object, since other users share the handle. This comes before
    // the selection test, so a selected stock object is no misuse.
    if (object->stock) return TRUE;
    if (object->selections > 0) {
        ReportMisuse("win.gdi.delete-selected",
                     "DeleteObject: " + HandleText(handle) + " is still selected into a DC");
        return FALSE;
    }
    // The kind is read now because the object must not be touched once it is erased; the backend
    // hears of the deletion after that.
    const bool bitmap = object->kind == EGdiKind::Bitmap;
    EraseGdiObject(handle);
    if (bitmap) GetBackend().BitmapChanged(static_cast<HBITMAP>(handle), GdiChangeDeleted);
    return TRUE;
}

// ---------------------------------------------------------------------------
// DCs

HDC CreateCompatibleDC(HDC dc) {
    SDc memory;
    memory.kind = EDcKind::Memory;
    if (dc != nullptr) {
        const SDc* other = DcOrReport(dc, "CreateCompatibleDC");
        if (other == nullptr) return nullptr;
        // Takes over the window of the source DC, so calls drawn into memory can still be traced
        // to the window they are meant for. Without a source DC there is no window.
        memory.window = other->window;
    }
    // A new memory DC holds a one-pixel bitmap of its own.
    static HBITMAP placeholder = nullptr;
    const SGdiObject* existing = FindGdiObject(placeholder);
    if (existing == nullptr) {
        SGdiObject bitmap;
        bitmap.kind = EGdiKind::Bitmap;
        // Marked as stock because the memory DCs made here share this one bitmap: SelectObject
        // then allows it in several DCs, and DeleteObject does not remove it.
        bitmap.stock = true;
        bitmap.width = 1;
        bitmap.height = 1;
        placeholder = static_cast<HBITMAP>(NewGdiObject(bitmap));
    }
    memory.bitmap = placeholder;
    // Matches the one-pixel bitmap. SelectObject sets the real area when a bitmap is selected, so
    // select one before drawing.
    memory.paintRect = RECT{0, 0, 1, 1};
    const HDC made = NewDc(memory);
    GetBackend().MemoryDcChanged(made, GdiChangeCreated);
    return made;
}

BOOL DeleteDC(HDC dc) {
    SDc* found = DcOrReport(dc, "DeleteDC");
    if (found == nullptr) return FALSE;
    // Window DCs are refused and stay alive, because they have to be ended by the call that pairs
    // with the one that opened them.
    if (found->kind != EDcKind::Memory) {
        ReportMisuse("win.gdi.dc", "DeleteDC: " + HandleText(dc) + " belongs to a window; EndPaint or ReleaseDC ends it");
        return FALSE;
    }
    EraseDc(dc);
    GetBackend().MemoryDcChanged(dc, GdiChangeDeleted);
    return TRUE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ selected) {
    SDc* dc = DcOrReport(handle, "SelectObject");
    if (dc == nullptr) return nullptr;
    SGdiObject* object = FindGdiObject(selected);
    if (object == nullptr) {
        ReportMisuse("win.gdi.object", "SelectObject: " + HandleText(selected) + " is no live GDI object");
        return nullptr;
    }
    // Points at the DC field for the object's kind, so the exchange below is written once for all
    // four kinds. The previous object returned is therefore of the same kind as the new one.
    HGDIOBJ* slot = nullptr;
    switch (object->kind) {
        case EGdiKind::Pen:
            slot = reinterpret_cast<HGDIOBJ*>(&dc->pen);
            break;
        case EGdiKind::Brush:
            slot = reinterpret_cast<HGDIOBJ*>(&dc->brush);
            break;
        case EGdiKind::Font:
            slot = reinterpret_cast<HGDIOBJ*>(&dc->font);
            break;
        case EGdiKind::Bitmap:
            if (dc->kind != EDcKind::Memory) {
                ReportMisuse("win.gdi.bitmap", "SelectObject: a bitmap can only be selected into a memory DC");
                return nullptr;
            }
            // A bitmap can be in one DC at a time. Selecting it again into the DC that already
            // holds it is allowed.
            if (object->selections > 0 && !object->stock && dc->bitmap != selected) {
                ReportMisuse("win.gdi.bitmap",
                             "SelectObject: bitmap " + HandleText(selected) + " is selected into another DC");
                return nullptr;
            }
            slot = reinterpret_cast<HGDIOBJ*>(&dc->bitmap);
            // The whole bitmap becomes the area being painted: a 200 x 100 bitmap gives 0, 0, 200,
            // 100.
            dc->paintRect = RECT{0, 0, object->width, object->height};
            break;
    }
    const HGDIOBJ previous = *slot;
    // Down before up, so selecting the object already held leaves its count as it was, 1 to 0 and
    // back to 1. A previous object that no longer exists is skipped.
    if (SGdiObject* old = FindGdiObject(previous)) --old->selections;
    ++object->selections;
    *slot = selected;
    // Selecting the same bitmap again changes nothing for the backend, so it is not told.
    if (object->kind == EGdiKind::Bitmap && previous != selected) GetBackend().MemoryDcChanged(handle, GdiChangeSelected);
    return previous;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT kind) {
    const SDc* dc = FindDc(handle);
    if (dc == nullptr) return nullptr;
    switch (kind) {
        case OBJ_PEN:
            return dc->pen;
        case OBJ_BRUSH:
            return dc->brush;
        case OBJ_FONT:
            return dc->font;
        case OBJ_BITMAP:
            return dc->bitmap;
        default:
            return nullptr;
    }
}

COLORREF SetTextColor(HDC handle, COLORREF colour) {
    SDc* dc = DcOrReport(handle, "SetTextColor");
    if (dc == nullptr) return CLR_INVALID;
    // Stores the new colour and returns the old one in one step, so the caller can restore it
    // later. CLR_INVALID stands for failure because it is no RGB value.
    return std::exchange(dc->textColour, colour);
}

COLORREF GetTextColor(HDC handle) {
    const SDc* dc = FindDc(handle);
    return dc != nullptr ? dc->textColour : CLR_INVALID;
}

COLORREF SetBkColor(HDC handle, COLORREF colour) {
    SDc* dc = DcOrReport(handle, "SetBkColor");
    if (dc == nullptr) return CLR_INVALID;
    return std::exchange(dc->backColour, colour);
}

COLORREF GetBkColor(HDC handle) {
    const SDc* dc = FindDc(handle);
    return dc != nullptr ? dc->backColour : CLR_INVALID;
}

int SetBkMode(HDC handle, int mode) {
    SDc* dc = DcOrReport(handle, "SetBkMode");
    if (dc == nullptr) return 0;
    // Checked before storing, so a refused mode leaves the old one in force. Neither valid mode is
    // 0, which leaves 0 free to mean failure.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        ReportMisuse("win.gdi.mode", "SetBkMode: " + std::to_string(mode) + " is no background mode");
        return 0;
    }
    return std::exchange(dc->backMode, mode);
}

int GetBkMode(HDC handle) {
    const SDc* dc = FindDc(handle);
    return dc != nullptr ? dc->backMode : 0;
}

int SetStretchBltMode(HDC handle, int mode) {
    SDc* dc = DcOrReport(handle, "SetStretchBltMode");
    if (dc == nullptr) return 0;
    // Any value is stored unchecked. SDcSnapshot has no field for it, so the state carried by a
    // drawing call does not show it.
    return std::exchange(dc->stretchMode, mode);
}

int GetDeviceCaps(HDC /*dc*/, int index) {
    // Only the two resolution queries have an answer; other indexes give 0, and the DC itself is
    // not looked up.
    return index == LOGPIXELSX || index == LOGPIXELSY ? kGdiPixelsPerInch : 0;
}

// ---------------------------------------------------------------------------
// Primitives

int FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
    SDc* dc = DcOrReport(handle, "FillRect");
    SBrushInfo fill;
    // The tests run from left to right: a null rectangle fails without a report, and the brush is
    // looked up only when the DC and rectangle are there.
    if (dc == nullptr || rect == nullptr || !BrushInfo(brush, "FillRect", &fill)) return 0;
    SDcCall call = NewDcCall(handle, *dc, "FillRect");
    call.rect = *rect;
    // The brush passed in goes into fill. The brush selected into the DC is part of the state and
    // is not used for the filling.
    call.fill = fill;
    EmitDcCall(call);
    return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush) {
    SDc* dc = DcOrReport(handle, "FrameRect");
    SBrushInfo fill;
    if (dc == nullptr || rect == nullptr || !BrushInfo(brush, "FrameRect", &fill)) return 0;
    SDcCall call = NewDcCall(handle, *dc, "FrameRect");
    call.rect = *rect;
    call.fill = fill;
    EmitDcCall(call);
    return 1;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
    SDc* dc = DcOrReport(handle, "Rectangle");
    if (dc == nullptr) return FALSE;
    SDcCall call = NewDcCall(handle, *dc, "Rectangle");
    // The corners are recorded as given, without sorting them. Outline and inside come from the
    // pen and brush in the DC's state.
    call.rect = RECT{left, top, right, bottom};
    EmitDcCall(call);
    return TRUE;
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
    SDc* dc = DcOrReport(handle, "Ellipse");
    if (dc == nullptr) return FALSE;
    SDcCall call = NewDcCall(handle, *dc, "Ellipse");
    call.rect = RECT{left, top, right, bottom};
    EmitDcCall(call);
    return TRUE;
}

BOOL MoveToEx(HDC handle, int x, int y, POINT* previous) {
    SDc* dc = DcOrReport(handle, "MoveToEx");
    if (dc == nullptr) return FALSE;
    // Saved before the position is overwritten. The move itself emits no call; it shows up as the
    // start of the next LineTo.
    if (previous != nullptr) *previous = dc->position;
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
    SDc* dc = DcOrReport(handle, "LineTo");
    if (dc == nullptr) return FALSE;
    SDcCall call = NewDcCall(handle, *dc, "LineTo");
    call.from = dc->position;
    call.rect = RECT{dc->position.x, dc->position.y, x, y};
    EmitDcCall(call);
    // Moved only after the call is emitted, so its state still holds the start. After MoveToEx to
    // 10,10, LineTo 50,10 records 10,10,50,10 and the next line starts at 50,10.
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL TextOut(HDC handle, int x, int y, std::u16string_view text) {
    SDc* dc = DcOrReport(handle, "TextOut");
    if (dc == nullptr) return FALSE;
    SDcCall call = NewDcCall(handle, *dc, "TextOut");
    // TextOut gets only a point, so the rectangle is worked out by measuring the text in the font
    // recorded with the call.
    const SIZE size = MeasureText(call.state.font, text);
    call.rect = RECT{x, y, x + size.cx, y + size.cy};
    call.text = std::u16string(text);
    EmitDcCall(call);
    return TRUE;
}

BOOL ExtTextOut(HDC handle, int x, int y, UINT options, const RECT* rect, std::u16string_view text) {
    SDc* dc = DcOrReport(handle, "ExtTextOut");
    if (dc == nullptr) return FALSE;
    SDcCall call = NewDcCall(handle, *dc, "ExtTextOut");
    const SIZE size = MeasureText(call.state.font, text);
    // A given rectangle wins over the measured one. FillSolidRect relies on this: it passes empty
    // text and a rectangle to get a plain fill.
    call.rect = rect != nullptr ? *rect : RECT{x, y, x + size.cx, y + size.cy};
    call.from = POINT{x, y};
    call.flags = options;
    call.text = std::u16string(text);
    EmitDcCall(call);
    return TRUE;
}

int DrawText(HDC handle, std::u16string_view text, RECT* rect, UINT format) {
    SDc* dc = DcOrReport(handle, "DrawText");
    if (dc == nullptr || rect == nullptr) return 0;
    const SFontInfo& font = FontOfDc(handle);
    // The rectangle's width matters only with DT_WORDBREAK; a width of 0 or less turns wrapping
    // off.
    const std::vector<std::u16string> lines = TextLines(text, format, font, rect->Width());
    int width = 0;
    for (const std::u16string& line : lines) width = std::max(width, MeasureText(font, line).cx);
    const int height = static_cast<int>(lines.size()) * FontLineHeight(font);
    // Measuring only: right and bottom are moved to fit the text, left and top stay, and nothing
    // is emitted. Two lines of height 13 would set bottom to top + 26.
    if ((format & DT_CALCRECT) != 0) {
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
        return height;
    }
    SDcCall call = NewDcCall(handle, *dc, "DrawText");
    call.rect = *rect;
    // The text goes out as given, with its ampersands and unwrapped, together with the format; the
    // lines worked out above serve only the measuring.
    call.text = std::u16string(text);
    call.flags = format;
    EmitDcCall(call);
    return height;
}

BOOL DrawEdge(HDC handle, RECT* rect, UINT edge, UINT flags) {
    SDc* dc = DcOrReport(handle, "DrawEdge");
    if (dc == nullptr || rect == nullptr) return FALSE;
    SDcCall call = NewDcCall(handle, *dc, "DrawEdge");
    call.rect = *rect;
    // Both values share one field: EDGE_RAISED (5) with BF_RECT (15) gives 0x0005000F. The mask
    // keeps flags out of the edge's half.
    call.flags = (edge << 16) | (flags & 0xFFFF);
    EmitDcCall(call);
    if ((flags & BF_ADJUST) != 0) {
        // Each of the outer and inner edges takes a pixel.
        const int width = ((edge & 0x3) != 0 ? 1 : 0) + ((edge & 0xC) != 0 ? 1 : 0);
        // Done after the call is emitted, so the call keeps the full rectangle and the caller gets
        // the inside. EDGE_RAISED has both edges, so with BF_RECT and BF_ADJUST 0,0,100,20 becomes
        // 2,2,98,18.
        if ((flags & BF_LEFT) != 0) rect->left += width;
        if ((flags & BF_TOP) != 0) rect->top += width;
        if ((flags & BF_RIGHT) != 0) rect->right -= width;
        if ((flags & BF_BOTTOM) != 0) rect->bottom -= width;
    }
    return TRUE;
}

BOOL GetTextExtentPoint32(HDC handle, std::u16string_view text, SIZE* size) {
    if (FindDc(handle) == nullptr || size == nullptr) return FALSE;
    *size = MeasureText(FontOfDc(handle), text);
    return TRUE;
}

BOOL GetTextMetrics(HDC handle, TEXTMETRIC* metrics) {
    if (FindDc(handle) == nullptr || metrics == nullptr) return FALSE;
    const SFontInfo& font = FontOfDc(handle);
    *metrics = TEXTMETRIC{};
    metrics->tmHeight = FontLineHeight(font);
    // Integer division rounds down, and the descent takes the remainder so that the two add up to
    // the height: 16 gives 12 and 4.
    metrics->tmAscent = metrics->tmHeight * 4 / 5;
    metrics->tmDescent = metrics->tmHeight - metrics->tmAscent;
    metrics->tmAveCharWidth = FontCharWidth(font);
    metrics->tmMaxCharWidth = FontCharWidth(font);
    metrics->tmWeight = font.weight;
    return TRUE;
}

BOOL BitBlt(HDC handle, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
    SDc* dc = DcOrReport(handle, "BitBlt");
    if (dc == nullptr) return FALSE;
    // These three operations read no source, so the caller may pass null for it; any other code
    // needs a live source DC.
    const bool needsSource = rop != BLACKNESS && rop != WHITENESS && rop != PATCOPY;
    const SDc* from = nullptr;
    if (needsSource) {
        from = DcOrReport(source, "BitBlt");
        if (from == nullptr) return FALSE;
    }
    SDcCall call = NewDcCall(handle, *dc, "BitBlt");
    call.rect = RECT{x, y, x + width, y + height};
    call.from = POINT{sourceX, sourceY};
    call.source = needsSource ? source : nullptr;
    // Recorded next to the DC because the DC can get another bitmap later, while the call should
    // name the one that was copied.
    call.sourceBitmap = from != nullptr ? from->bitmap : nullptr;
    call.flags = rop;
    EmitDcCall(call);
    return TRUE;
}

int StretchDIBits(HDC handle, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    SDc* dc = DcOrReport(handle, "StretchDIBits");
    if (dc == nullptr) return 0;
    // Reports the reason and returns 0, so each check below can leave in one statement. The checks
    // must all pass before the image bytes are read for the checksum.
    const auto refuse = [](const std::string& why) {
        ReportMisuse("win.gdi.dib", "StretchDIBits: " + why);
        return 0;
    };
    if (info == nullptr) return refuse("no image header");
    if (bits == nullptr) return refuse("no image bits");
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER)) return refuse("the header's size is " + std::to_string(header.biSize));
    // A negative height is valid and means the top row comes first; only zero is refused. The
    // width has to be positive.
    if (header.biWidth <= 0 || header.biHeight == 0) {
        return refuse("an image of " + std::to_string(header.biWidth) + " x " + std::to_string(header.biHeight));
    }
    if (header.biPlanes != 1) return refuse("an image of " + std::to_string(header.biPlanes) + " planes");
    const int bitCount = header.biBitCount;
    if (bitCount != 16 && bitCount != 24 && bitCount != 32) {
        return refuse("images of " + std::to_string(bitCount) + " bits per pixel are not drawn");
    }
    // Colour masks are accepted for 16 and 32 bits per pixel only.
    if (header.biCompression != BI_RGB && !(header.biCompression == BI_BITFIELDS && bitCount != 24)) {
        return refuse("compression " + std::to_string(header.biCompression) + " with " + std::to_string(bitCount) +
                      " bits per pixel");
    }
    if (usage != DIB_RGB_COLORS) return refuse("palette indexes are not drawn");
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
        return refuse("a size of 0 or less (" + std::to_string(width) + " x " + std::to_string(height) + " from " +
                      std::to_string(sourceWidth) + " x " + std::to_string(sourceHeight) + ")");
    }
    // Widened before the sign is changed, since the smallest 32-bit height has no positive
    // counterpart in 32 bits.
    const uint64_t rows = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // is 4, so the row takes 16 bytes.
    const uint64_t stride = (static_cast<uint64_t>(header.biWidth) * static_cast<uint64_t>(bitCount) + 31) / 32 * 4;
    const uint64_t needed = stride * rows;
    // The header's size is the only statement of how long the buffer is, so it must cover the rows
    // read below. A value of 0 is refused here, even for BI_RGB.
    if (header.biSizeImage < needed) {
        return refuse("the image needs " + std::to_string(needed) + " bytes, biSizeImage gives " +
                      std::to_string(header.biSizeImage));
    }
    // The sums are made in 64 bits so that large values cannot wrap around and pass. The tests for
    // negative values come first, which makes the unsigned cast of sourceY correct.
    if (sourceX < 0 || sourceY < 0 || static_cast<int64_t>(sourceX) + sourceWidth > header.biWidth ||
        static_cast<uint64_t>(sourceY) + static_cast<uint64_t>(sourceHeight) > rows) {
        return refuse("the source rectangle lies outside the image");
    }
    SDcCall call = NewDcCall(handle, *dc, "StretchDIBits");
    call.rect = RECT{x, y, x + width, y + height};
    call.flags = rop;
    call.dib.width = header.biWidth;
    call.dib.height = header.biHeight;
    call.dib.bitCount = bitCount;
    call.dib.compression = header.biCompression;
    if (header.biCompression == BI_BITFIELDS) {
        // With BI_BITFIELDS the colour table's place holds the red, green and blue masks instead
        // of colours.
        std::copy(std::begin(info->bmiColors), std::end(info->bmiColors), call.dib.masks);
    } else if (bitCount == 16) {
        // Without masks of its own a 16-bit image has 5 bits for each colour, red highest, with
        // the top bit unused.
        call.dib.masks[0] = 0x7C00;
        call.dib.masks[1] = 0x03E0;
        call.dib.masks[2] = 0x001F;
    } else {
        call.dib.masks[0] = 0xFF0000;
        call.dib.masks[1] = 0x00FF00;
        call.dib.masks[2] = 0x0000FF;
    }
    call.dib.checksum = Fnv1a(static_cast<const uint8_t*>(bits), static_cast<size_t>(needed));
    // The caller's buffer is passed on without a copy; what remains useful after the call is the
    // checksum.
    call.dib.bits = bits;
    call.dib.size = needed;
    call.dib.source = RECT{sourceX, sourceY, sourceX + sourceWidth, sourceY + sourceHeight};
    EmitDcCall(call);
    return sourceHeight;
}

COLORREF GetSysColor(int index) {
    return index >= 0 && index < static_cast<int>(kSysColours.size()) ? kSysColours[static_cast<size_t>(index)] : 0;
}

int MulDiv(int number, int numerator, int denominator) {
    // Returned for a zero denominator and for a result beyond 32 bits. It can also be a true
    // quotient, so -1 alone does not prove failure.
    if (denominator == 0) return -1;
    // Two 32-bit factors always fit in 64 bits, so only the final quotient needs a range check.
    const int64_t product = static_cast<int64_t>(number) * numerator;
    int64_t quotient = product / denominator;
    const int64_t remainder = product % denominator;
    // Rounded half away from zero.
    if (2 * (remainder < 0 ? -remainder : remainder) >= (denominator < 0 ? -static_cast<int64_t>(denominator) : denominator)) {
        // Division cuts toward zero, so the step goes away from it, by the sign of the exact
        // result: 80 * 96 / 720 is 10 remainder 480, twice 480 reaches 720, giving 11; -80 gives
        // -11.
        quotient += (product < 0) != (denominator < 0) ? -1 : 1;
    }
    if (quotient > INT32_MAX || quotient < INT32_MIN) return -1;
    return static_cast<int>(quotient);
}

// ---------------------------------------------------------------------------

std::string SDcCall::ToString() const {
    std::ostringstream out;
    out << op << "(" << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom << ")";
    if (!text.empty()) out << " \"" << Platform::Utf16ToUtf8(text) << "\"";
    // Colours print as the raw COLORREF in hex, red in the lowest byte and without leading zeros:
    // RGB(255, 0, 0) shows as #ff. The stream keeps its number base, so it is switched back before
    // decimal values.
    out << std::hex << " pen=" << state.pen.style << "/" << std::dec << state.pen.width << "/#" << std::hex
        << state.pen.colour << " brush=" << state.brush.style << "/#" << state.brush.colour << " text=#"
        << state.textColour << " back=#" << state.backColour << std::dec << " mode=" << state.backMode
        << " font=" << state.font.height;
    // Only these two carry a brush of their own; for the other calls the field would show just its
    // default.
    if (op == "FillRect" || op == "FrameRect") out << " fill=#" << std::hex << fill.colour << std::dec;
    if (flags != 0) out << " flags=0x" << std::hex << flags << std::dec;
    if (memory) out << " memory";
    return out.str();
}

}  // namespace Platform::Win
