/*
 * Thin wrappers that let painting code call the free GDI functions as methods and leave the
 * clean-up to destructors. CDCHandle holds one HDC and forwards to the functions of Gdi.h; the
 * other DC classes derive from it and differ in how they get the handle and give it up. The object
 * classes share CGdiObjectT, whose Attach frees what was held before it takes a new handle.
 * CDoubleBufferImpl joins the parts: a paint message opens a CPaintDC or takes the sender's DC,
 * lays a CMemoryDC over it, and the destructors copy the picture and end the painting.
 */
#pragma once
// The toolkit's drawing classes over Gdi.h: DC wrappers (a plain handle, a
// paint DC, a client DC, a memory DC for double buffering) and GDI object
// wrappers that delete their object when they go.  Header only.

#include <string_view>

#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {

// A DC handle that owns nothing.
class CDCHandle {
public:
    HDC m_hDC = nullptr;

    // Implicit, so a raw HDC can be passed where a CDCHandle is expected. Copies share the handle,
    // so the DC must outlive every copy.
    CDCHandle(HDC dc = nullptr) : m_hDC(dc) {}
    operator HDC() const { return m_hDC; }
    bool IsNull() const { return m_hDC == nullptr; }

    // Returns the pen that was selected before. Keep it and select it back before deleting your
    // own pen, because DeleteObject refuses an object that is still selected.
    HPEN SelectPen(HPEN pen) { return ::Platform::Win::SelectObject(m_hDC, pen); }
    HBRUSH SelectBrush(HBRUSH brush) { return ::Platform::Win::SelectObject(m_hDC, brush); }
    HFONT SelectFont(HFONT font) { return ::Platform::Win::SelectObject(m_hDC, font); }
    HBITMAP SelectBitmap(HBITMAP bitmap) { return ::Platform::Win::SelectObject(m_hDC, bitmap); }
    // The three stock selectors do the same work: the kind of the object behind the index, not the
    // method's name, decides which slot of the DC changes.
    HGDIOBJ SelectStockPen(int index) { return ::Platform::Win::SelectObject(m_hDC, GetStockObject(index)); }
    HGDIOBJ SelectStockBrush(int index) { return ::Platform::Win::SelectObject(m_hDC, GetStockObject(index)); }
    HGDIOBJ SelectStockFont(int index) { return ::Platform::Win::SelectObject(m_hDC, GetStockObject(index)); }

    // The full qualification is needed: inside the class the member's name hides the free function
    // of the same name, so a plain call would find the member.
    COLORREF SetTextColor(COLORREF colour) { return ::Platform::Win::SetTextColor(m_hDC, colour); }
    COLORREF GetTextColor() const { return ::Platform::Win::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF colour) { return ::Platform::Win::SetBkColor(m_hDC, colour); }
    COLORREF GetBkColor() const { return ::Platform::Win::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::Platform::Win::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::Platform::Win::GetBkMode(m_hDC); }

    int FillRect(const RECT* rect, HBRUSH brush) { return ::Platform::Win::FillRect(m_hDC, rect, brush); }
    // Takes the plain system colour index, unlike the HBRUSH overload, where an index travels as a
    // brush value of index + 1.
    int FillRect(const RECT* rect, int sysColourIndex) { return ::Platform::Win::FillRect(m_hDC, rect, GetSysColorBrush(sysColourIndex)); }
    // Fills with a colour (ExtTextOut with ETO_OPAQUE); the background colour
    // is restored after.
    void FillSolidRect(const RECT* rect, COLORREF colour) {
        // ExtTextOut has no colour argument; an opaque fill uses the DC's background colour, so it
        // has to be in place before the call.
        const COLORREF previous = SetBkColor(colour);
        ::Platform::Win::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, rect, {});
        SetBkColor(previous);
    }
    int FrameRect(const RECT* rect, HBRUSH brush) { return ::Platform::Win::FrameRect(m_hDC, rect, brush); }
    BOOL Rectangle(int left, int top, int right, int bottom) {
        return ::Platform::Win::Rectangle(m_hDC, left, top, right, bottom);
    }
    BOOL Rectangle(const RECT* rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Ellipse(int left, int top, int right, int bottom) {
        return ::Platform::Win::Ellipse(m_hDC, left, top, right, bottom);
    }
    BOOL Ellipse(const RECT* rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
    POINT MoveTo(int x, int y) {
        POINT previous;
        ::Platform::Win::MoveToEx(m_hDC, x, y, &previous);
        return previous;
    }
    BOOL LineTo(int x, int y) { return ::Platform::Win::LineTo(m_hDC, x, y); }
    BOOL TextOut(int x, int y, std::u16string_view text) { return ::Platform::Win::TextOut(m_hDC, x, y, text); }
    int DrawText(std::u16string_view text, RECT* rect, UINT format) {
        return ::Platform::Win::DrawText(m_hDC, text, rect, format);
    }
    BOOL DrawEdge(RECT* rect, UINT edge, UINT flags) { return ::Platform::Win::DrawEdge(m_hDC, rect, edge, flags); }
    BOOL GetTextExtent(std::u16string_view text, SIZE* size) const {
        return ::Platform::Win::GetTextExtentPoint32(m_hDC, text, size);
    }
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const { return ::Platform::Win::GetTextMetrics(m_hDC, metrics); }
    BOOL BitBlt(int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
        return ::Platform::Win::BitBlt(m_hDC, x, y, width, height, source, sourceX, sourceY, rop);
    }
    int StretchDIBits(int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                      int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
        return ::Platform::Win::StretchDIBits(m_hDC, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight,
                                              bits, info, usage, rop);
    }
    int SetStretchBltMode(int mode) { return ::Platform::Win::SetStretchBltMode(m_hDC, mode); }
    HDC CreateCompatibleDC(HDC dc = nullptr) {
        // The new handle replaces the held one without deleting it, so call this on an empty
        // wrapper.
        m_hDC = ::Platform::Win::CreateCompatibleDC(dc);
        return m_hDC;
    }
};

// A DC that deletes itself (CreateCompatibleDC).
class CDC : public CDCHandle {
public:
    CDC(HDC dc = nullptr) : CDCHandle(dc) {}
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    ~CDC() {
        // DeleteDC accepts memory DCs only, so a DC from BeginPaint or GetDC does not belong in
        // this class.
        if (m_hDC != nullptr) DeleteDC(m_hDC);
    }
};

// BeginPaint / EndPaint.
class CPaintDC : public CDCHandle {
public:
    HWND m_hWnd = nullptr;
    // Filled by BeginPaint and handed back to EndPaint, so it lives as long as the wrapper. Its
    // rcPaint is the area to redraw.
    PAINTSTRUCT m_ps;

    explicit CPaintDC(HWND window) : m_hWnd(window) { m_hDC = BeginPaint(window, &m_ps); }
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    ~CPaintDC() { EndPaint(m_hWnd, &m_ps); }
};

// GetDC / ReleaseDC.
class CClientDC : public CDCHandle {
public:
    HWND m_hWnd = nullptr;

    explicit CClientDC(HWND window) : m_hWnd(window) { m_hDC = GetDC(window); }
    CClientDC(const CClientDC&) = delete;
    CClientDC& operator=(const CClientDC&) = delete;
    ~CClientDC() { ReleaseDC(m_hWnd, m_hDC); }
};

// Double buffering: drawing goes into a memory DC of the rectangle's size
// and is copied to the target DC when the object goes.
class CMemoryDC : public CDCHandle {
public:
    HDC m_hDCOriginal = nullptr;
    RECT m_rcPaint;
    HBITMAP m_bmp = nullptr;
    HBITMAP m_hBmpOld = nullptr;

    CMemoryDC(HDC target, const RECT& paint) : m_hDCOriginal(target), m_rcPaint(paint) {
        // The order matters: the memory DC must exist before a bitmap can be selected into it. The
        // bitmap is made from the target rather than from the new memory DC, and the bitmap
        // selected before is kept for the destructor.
        CreateCompatibleDC(target);
        m_bmp = CreateCompatibleBitmap(target, paint.Width(), paint.Height());
        m_hBmpOld = SelectBitmap(m_bmp);
    }
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;
    ~CMemoryDC() {
        ::Platform::Win::BitBlt(m_hDCOriginal, m_rcPaint.left, m_rcPaint.top, m_rcPaint.Width(), m_rcPaint.Height(),
                                m_hDC, 0, 0, SRCCOPY);
        // Runs after the copy, which still needs the drawn bitmap in the DC. Selecting the old
        // bitmap back lowers the selection count of m_bmp; without that the DeleteObject below
        // would be refused.
        SelectBitmap(m_hBmpOld);
        DeleteDC(m_hDC);
        DeleteObject(m_bmp);
    }
};

// A GDI object that is deleted with its wrapper.
template <class THandle>
class CGdiObjectT {
public:
    THandle m_hObject = nullptr;

    CGdiObjectT(THandle object = nullptr) : m_hObject(object) {}
    CGdiObjectT(const CGdiObjectT&) = delete;
    CGdiObjectT& operator=(const CGdiObjectT&) = delete;
    ~CGdiObjectT() { DeleteObject(); }
    operator THandle() const { return m_hObject; }
    bool IsNull() const { return m_hObject == nullptr; }
    void Attach(THandle object) {
        // Frees the previous object first, so one wrapper can be used for several objects in turn.
        // That object must no longer be selected into a DC.
        DeleteObject();
        m_hObject = object;
    }
    THandle Detach() {
        // Gives up ownership: the destructor then finds null and deletes nothing, and the caller
        // has to delete the object.
        const THandle object = m_hObject;
        m_hObject = nullptr;
        return object;
    }
    BOOL DeleteObject() {
        if (m_hObject == nullptr) return FALSE;
        const BOOL deleted = ::Platform::Win::DeleteObject(static_cast<HGDIOBJ>(m_hObject));
        // The handle is forgotten only when the deletion worked. An object still selected into a
        // DC is refused and stays here, so a later call can try again.
        if (deleted) m_hObject = nullptr;
        return deleted;
    }
};

class CPen : public CGdiObjectT<HPEN> {
public:
    HPEN CreatePen(int style, int width, COLORREF colour) {
        // Attach deletes the pen made by an earlier call. The returned handle stays owned by the
        // wrapper, so callers must not delete it. The other object classes work the same way.
        Attach(::Platform::Win::CreatePen(style, width, colour));
        return m_hObject;
    }
};

class CBrush : public CGdiObjectT<HBRUSH> {
public:
    HBRUSH CreateSolidBrush(COLORREF colour) {
        Attach(::Platform::Win::CreateSolidBrush(colour));
        return m_hObject;
    }
};

class CFont : public CGdiObjectT<HFONT> {
public:
    // The size is in tenths of a point, so 90 asks for 9 points.
    HFONT CreatePointFont(int pointSizeTenths, std::u16string_view face, HDC dc = nullptr, bool bold = false,
                          bool italic = false) {
        Attach(::Platform::Win::CreatePointFont(pointSizeTenths, face, dc, bold, italic));
        return m_hObject;
    }
    HFONT CreateFontIndirect(const LOGFONT* font) {
        Attach(::Platform::Win::CreateFontIndirect(font));
        return m_hObject;
    }
};

class CBitmap : public CGdiObjectT<HBITMAP> {
public:
    HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
        Attach(::Platform::Win::CreateCompatibleBitmap(dc, width, height));
        return m_hObject;
    }
};

// Flicker-free painting for a window class: the background is never erased
// on its own, and WM_PAINT and WM_PRINTCLIENT draw through a memory DC into
// T::DoPaint(CDCHandle).  Chain it from T's message map.
template <class T>
class CDoubleBufferImpl {
public:
    BOOL ProcessWindowMessage(HWND /*window*/, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD /*mapId*/ = 0) {
        BOOL handled = TRUE;
        if (message == WM_ERASEBKGND) {
            // The handled flag is passed only to fit the handler's signature; its value is not
            // read, and TRUE is returned whatever the handler does with it.
            result = OnEraseBackground(message, wParam, lParam, handled);
            return TRUE;
        }
        if (message == WM_PAINT || message == WM_PRINTCLIENT) {
            result = OnPaint(message, wParam, lParam, handled);
            return TRUE;
        }
        return FALSE;
    }

    virtual ~CDoubleBufferImpl() = default;

    // A result of 1 tells Windows that the background is already erased, so it is not filled
    // before the buffered picture arrives, which would flicker.
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

    LRESULT OnPaint(UINT message, WPARAM wParam, LPARAM, BOOL&) {
        // T must derive from CDoubleBufferImpl<T> for this cast to hold, and must offer m_hWnd and
        // DoPaint.
        T* self = static_cast<T*>(this);
        // Here wParam carries a DC supplied by the sender. BeginPaint is not used, so there is no
        // update rectangle and the whole client area is drawn.
        if (message == WM_PRINTCLIENT || wParam != 0) {
            RECT client;
            ::Platform::Win::GetClientRect(self->m_hWnd, &client);
            CMemoryDC memory(reinterpret_cast<HDC>(wParam), client);
            self->DoPaint(memory);
        } else {
            CPaintDC dc(self->m_hWnd);
            // Declared after dc, so it is destroyed first: the buffer is copied to the window
            // while the paint DC is still open, and only then does EndPaint run.
            CMemoryDC memory(dc, dc.m_ps.rcPaint);
            self->DoPaint(memory);
        }
        return 0;
    }
};

}  // namespace Platform::Win
