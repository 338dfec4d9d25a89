/*
 * Cuts a bitmap into images of equal width, with magenta as the transparent colour.
 */
#include "MapEditor/Tools/ToolImageList.h"

namespace W = Platform::Win;

bool LoadImageListFromBitmap(W::CImageList& images, int bitmap, int imageWidth) {
    const W::HBITMAP loaded = W::LoadBitmap(bitmap);
    if (loaded == nullptr || imageWidth <= 0) return false;
    W::SIZE size{};
    W::GetBitmapSize(loaded, &size);
    // A bitmap 80 pixels wide cut at 16 gives 5 images.
    const bool made = images.Create(imageWidth, size.cy, W::ILC_COLOR24 | W::ILC_MASK, size.cx / imageWidth, 0) != W::FALSE;
    if (made) images.Add(loaded, W::RGB(255, 0, 255));
    W::DeleteObject(loaded);
    return made;
}
