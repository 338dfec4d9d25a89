/*
 * Keeps bitmaps, icons and image lists as sizes, counts and resource numbers, without pixels.
 * Bitmaps are GDI objects from the shared GDI model, while icons and image lists live in tables
 * here and are found by handle. Loading or creating gives a handle, adding a bitmap to a list
 * notes which resource the new images came from, and ImageList_GetImageSource traces an index back
 * to it. The backend is told when a list is created, filled or destroyed.
 */
#include "Platform/Win/Ui/Image.h"

#include <map>
#include <vector>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Gdi/GdiModel.h"

namespace Platform::Win {
namespace {

// Images added from one bitmap: the first one's index and the bitmap's
// resource (0 for a bitmap of none).
struct SImageListPart {
    int first = 0;
    int resourceId = 0;
};

// The parts are in the order of adding, with rising first indices that begin at 0, and count is
// the total of their images. The mask colour belongs to the whole list, not to one part.
struct SImageListObject {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int count = 0;
    COLORREF maskColour = 0;
    bool masked = false;
    std::vector<SImageListPart> parts;
};

// icons and iconIds are inverse maps and must be changed together. Icons and lists draw on one
// counter, so their handles never coincide; it starts at 1 because 0 would be a null handle.
struct SImageTables {
    std::map<uintptr_t, SImageListObject> lists;
    std::map<int, uintptr_t> icons;
    std::map<uintptr_t, int> iconIds;
    uintptr_t nextHandle = 1;
};

SImageTables& Images() {
    static SImageTables tables;
    return tables;
}

// Null also for a live handle of another kind, such as a brush.
const SGdiObject* LookUpBitmap(HBITMAP bitmap) {
    const SGdiObject* object = FindGdiObject(bitmap);
    return object != nullptr && object->kind == EGdiKind::Bitmap ? object : nullptr;
}

// The pointer stays good while other lists come and go, but not once this list is destroyed.
SImageListObject* LookUpImageList(HIMAGELIST list) {
    auto& lists = Images().lists;
    auto found = lists.find(reinterpret_cast<uintptr_t>(list));
    return found != lists.end() ? &found->second : nullptr;
}

}  // namespace

HBITMAP LoadBitmap(int id) {
    const Resources::SImage* image = Resources::FindImage(static_cast<uint32_t>(id), Resources::ImageBitmap);
    if (image == nullptr) return nullptr;
    // The number is stored with the bitmap so that image lists can later name their source. Each
    // call makes a new bitmap, unlike LoadIcon.
    return NewGdiBitmap(image->width, image->height, id);
}

HBITMAP CreateBitmapObject(int width, int height) {
    if (width < 0 || height < 0) return nullptr;
    return NewGdiBitmap(width, height, 0);
}

BOOL GetBitmapSize(HBITMAP bitmap, SIZE* size) {
    const SGdiObject* object = LookUpBitmap(bitmap);
    if (object == nullptr || size == nullptr) return FALSE;
    *size = SIZE{object->width, object->height};
    return TRUE;
}

int GetObject(HBITMAP bitmap, int size, BITMAP* info) {
    const SGdiObject* object = LookUpBitmap(bitmap);
    if (object == nullptr || info == nullptr || size < static_cast<int>(sizeof(BITMAP))) return 0;
    *info = BITMAP{};
    info->bmWidth = object->width;
    info->bmHeight = object->height;
    // Four bytes a pixel, matching the 32 bits that BITMAP declares by default: a width of 10
    // gives 40.
    info->bmWidthBytes = object->width * 4;
    return static_cast<int>(sizeof(BITMAP));
}

// The cast selects the overload for general GDI objects; without it the function would call itself
// without end.
BOOL DeleteObject(HBITMAP bitmap) { return DeleteObject(static_cast<HGDIOBJ>(bitmap)); }

int GetBitmapResourceId(HBITMAP bitmap) {
    const SGdiObject* object = LookUpBitmap(bitmap);
    return object != nullptr ? object->resourceId : 0;
}

HICON LoadIcon(int id) {
    if (Resources::FindImage(static_cast<uint32_t>(id), Resources::ImageIcon) == nullptr) return nullptr;
    SImageTables& tables = Images();
    // An icon loaded before gets the same handle again.
    auto found = tables.icons.find(id);
    if (found != tables.icons.end()) return reinterpret_cast<HICON>(found->second);
    const uintptr_t handle = tables.nextHandle++;
    tables.icons[id] = handle;
    tables.iconIds[handle] = id;
    return reinterpret_cast<HICON>(handle);
}

int GetIconId(HICON icon) {
    const auto& ids = Images().iconIds;
    auto found = ids.find(reinterpret_cast<uintptr_t>(icon));
    return found != ids.end() ? found->second : 0;
}

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int /*initial*/, int /*grow*/) {
    // A positive width is also what makes the division in ImageList_Add valid.
    if (cx <= 0 || cy <= 0) return nullptr;
    SImageTables& tables = Images();
    const uintptr_t handle = tables.nextHandle++;
    tables.lists[handle] = SImageListObject{cx, cy, flags, 0, 0};
    const HIMAGELIST list = reinterpret_cast<HIMAGELIST>(handle);
    // Sent after the list is in the table, so the backend can already look it up. On destruction
    // the entry is gone before the backend hears of it.
    GetBackend().ImageListChanged(list, GdiChangeCreated);
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    if (Images().lists.erase(reinterpret_cast<uintptr_t>(list)) == 0) return FALSE;
    GetBackend().ImageListChanged(list, GdiChangeDeleted);
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP /*mask*/) {
    SImageListObject* object = LookUpImageList(list);
    const SGdiObject* bitmap = LookUpBitmap(image);
    if (object == nullptr || bitmap == nullptr) return -1;
    // Whole images only: a bitmap 50 wide with cx 16 gives 3, and the last 2 pixels are ignored. A
    // bitmap narrower than one image fails.
    const int added = bitmap->width / object->cx;
    if (added <= 0) return -1;
    const int first = object->count;
    object->count += added;
    // Keeps just the resource number, so the list does not depend on the bitmap handle afterwards.
    // After 3 images, a bitmap with 2 more becomes a part with first 3 and brings the count to 5.
    object->parts.push_back(SImageListPart{first, bitmap->resourceId});
    GetBackend().ImageListChanged(list, GdiChangeImages);
    return first;
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColour) {
    SImageListObject* object = LookUpImageList(list);
    if (object == nullptr) return -1;
    // Set before the add, so that the backend already finds the mask when it hears of the new
    // images.
    object->maskColour = maskColour;
    object->masked = true;
    return ImageList_Add(list, image, nullptr);
}

int ImageList_GetImageCount(HIMAGELIST list) {
    const SImageListObject* object = LookUpImageList(list);
    return object != nullptr ? object->count : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
    const SImageListObject* object = LookUpImageList(list);
    if (object == nullptr || cx == nullptr || cy == nullptr) return FALSE;
    *cx = object->cx;
    *cy = object->cy;
    return TRUE;
}

bool ImageList_GetImageSource(HIMAGELIST list, int index, SImageSource* source) {
    const SImageListObject* object = LookUpImageList(list);
    if (object == nullptr || source == nullptr || index < 0 || index >= object->count) return false;
    // Searched from the back, so the first part that starts at or before the index is the one that
    // holds it. With parts at 0 and 3, index 4 is found in the second, as image 1 of its bitmap.
    for (auto part = object->parts.rbegin(); part != object->parts.rend(); ++part) {
        if (part->first > index) continue;
        source->resourceId = part->resourceId;
        source->indexInBitmap = index - part->first;
        source->masked = object->masked;
        source->maskColour = object->maskColour;
        return true;
    }
    return false;
}

}  // namespace Platform::Win
