#pragma once
// Bitmaps, icons and image lists.  Images come from the resources with the
// size they declare; the headless backend keeps no pixels.

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 32;
    void* bmBits = nullptr;
};

// Null for a number that names no bitmap resource.
HBITMAP LoadBitmap(int id);
// A bitmap of its own size (for drawing code).
HBITMAP CreateBitmapObject(int width, int height);
BOOL GetBitmapSize(HBITMAP bitmap, SIZE* size);
int GetObject(HBITMAP bitmap, int size, BITMAP* info);
BOOL DeleteObject(HBITMAP bitmap);
// The resource number a bitmap was loaded from (0 for others).
int GetBitmapResourceId(HBITMAP bitmap);

HICON LoadIcon(int id);
int GetIconId(HICON icon);

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// Adds as many images as the bitmap is wide (width / cx); answers the
// index of the first, -1 on failure.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColour);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);

// Where an image of the list comes from, for backends that show it: the
// bitmap resource it was added from (0 for a bitmap of none), its place
// among that bitmap's images, and the colour taken as transparent.
struct SImageSource {
    int resourceId = 0;
    int indexInBitmap = 0;
    bool masked = false;
    COLORREF maskColour = 0;
};
bool ImageList_GetImageSource(HIMAGELIST list, int index, SImageSource* source);

class CImageList {
public:
    HIMAGELIST m_hImageList = nullptr;

    CImageList(HIMAGELIST list = nullptr) : m_hImageList(list) {}
    operator HIMAGELIST() const { return m_hImageList; }
    bool IsNull() const { return m_hImageList == nullptr; }

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow) {
        m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
        return m_hImageList != nullptr ? TRUE : FALSE;
    }
    BOOL Destroy() {
        const BOOL done = ImageList_Destroy(m_hImageList);
        m_hImageList = nullptr;
        return done;
    }
    int Add(HBITMAP image, HBITMAP mask = nullptr) { return ImageList_Add(m_hImageList, image, mask); }
    int Add(HBITMAP image, COLORREF maskColour) { return ImageList_AddMasked(m_hImageList, image, maskColour); }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    BOOL GetIconSize(int& cx, int& cy) const { return ImageList_GetIconSize(m_hImageList, &cx, &cy); }
};

}  // namespace Platform::Win
