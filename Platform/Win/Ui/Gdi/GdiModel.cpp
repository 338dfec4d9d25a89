/*
 * Keeps the GDI objects and DCs in two tables, where an entry's key is also the value of its
 * handle. Creating a DC selects the stock pen, brush and font into it and raises a selection count
 * on each; ending it lowers the counts again, so they tell whether an object is in use. A drawing
 * call starts as a record holding a copy of the DC's state and then goes to the backend, which
 * also hears when a bitmap is created or drawn into. Stock objects stay out of the leak list and
 * survive a reset.
 */
#include "Platform/Win/Ui/Gdi/GdiModel.h"

#include <map>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"

namespace Platform::Win {
namespace {

// The height of the system font, the one a DC draws with until another is
// selected.
constexpr int kSystemFontHeight = 16;

// Both tables are std::map because the lookups hand out pointers to entries: adding or erasing
// other entries leaves those pointers valid. Numbering starts at 1, so a null handle matches
// nothing.
struct SGdiTables {
    std::map<uintptr_t, SGdiObject> objects;
    std::map<uintptr_t, SDc> dcs;
    // Handles are never handed out twice, resets included.
    uintptr_t nextObject = 1;
    // Counted apart from the objects, so a pen and a DC can share the number 1; a handle has
    // meaning only in its own table.
    uintptr_t nextDc = 1;
};

SGdiTables& Tables() {
    static SGdiTables tables;
    return tables;
}

// Stands in when a DC's font cannot be found. Its handle is null since it has no entry in the
// table.
const SFontInfo& SystemFontInfo() {
    static const SFontInfo font{nullptr, kSystemFontHeight, FW_NORMAL, false, u"System"};
    return font;
}

}  // namespace

SGdiObject* FindGdiObject(HGDIOBJ object) {
    auto& objects = Tables().objects;
    const auto found = objects.find(reinterpret_cast<uintptr_t>(object));
    return found != objects.end() ? &found->second : nullptr;
}

// Stores a copy and writes the new handle into its pen, brush or font info, so a snapshot of that
// info names its object. A bitmap is announced to the backend instead, after it is stored and can
// be found.
HGDIOBJ NewGdiObject(const SGdiObject& object) {
    SGdiTables& tables = Tables();
    const uintptr_t handle = tables.nextObject++;
    SGdiObject& stored = tables.objects[handle] = object;
    switch (stored.kind) {
        case EGdiKind::Pen:
            stored.pen.handle = reinterpret_cast<HPEN>(handle);
            break;
        case EGdiKind::Brush:
            stored.brush.handle = reinterpret_cast<HBRUSH>(handle);
            break;
        case EGdiKind::Font:
            stored.font.handle = reinterpret_cast<HFONT>(handle);
            break;
        case EGdiKind::Bitmap:
            if (!stored.stock) GetBackend().BitmapChanged(reinterpret_cast<HBITMAP>(handle), GdiChangeCreated);
            break;
    }
    return reinterpret_cast<HGDIOBJ>(handle);
}

HBITMAP NewGdiBitmap(int width, int height, int resourceId) {
    SGdiObject bitmap;
    bitmap.kind = EGdiKind::Bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.resourceId = resourceId;
    return static_cast<HBITMAP>(NewGdiObject(bitmap));
}

// Checks neither the selection count nor the stock flag; the caller must do so first. False means
// the handle was unknown.
bool EraseGdiObject(HGDIOBJ object) { return Tables().objects.erase(reinterpret_cast<uintptr_t>(object)) != 0; }

SDc* FindDc(HDC dc) {
    auto& dcs = Tables().dcs;
    const auto found = dcs.find(reinterpret_cast<uintptr_t>(dc));
    return found != dcs.end() ? &found->second : nullptr;
}

// Overwrites any pen, brush and font in the given state, but keeps its bitmap.
HDC NewDc(const SDc& dc) {
    SGdiTables& tables = Tables();
    const uintptr_t handle = tables.nextDc++;
    SDc& stored = tables.dcs[handle] = dc;
    // What every DC starts with.
    stored.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    stored.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    stored.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    // A null bitmap finds no object and is passed over, so such a DC raises three counts and one
    // with a bitmap four.
    for (HGDIOBJ selected : {static_cast<HGDIOBJ>(stored.pen), static_cast<HGDIOBJ>(stored.brush),
                             static_cast<HGDIOBJ>(stored.font), static_cast<HGDIOBJ>(stored.bitmap)}) {
        if (SGdiObject* object = FindGdiObject(selected)) ++object->selections;
    }
    return reinterpret_cast<HDC>(handle);
}

HDC NewWindowDc(HWND window, EDcKind kind, const RECT& paintRect) {
    SDc dc;
    dc.kind = kind;
    dc.window = window;
    dc.paintRect = paintRect;
    return NewDc(dc);
}

// Lets go of what the DC has selected and forgets it.
void EraseDc(HDC handle) {
    SDc* dc = FindDc(handle);
    if (dc == nullptr) return;
    // Mirrors the counting in NewDc and must come before the erase, which destroys the entry that
    // dc points to. A count left raised would make the object look selected for good.
    for (HGDIOBJ selected : {static_cast<HGDIOBJ>(dc->pen), static_cast<HGDIOBJ>(dc->brush),
                             static_cast<HGDIOBJ>(dc->font), static_cast<HGDIOBJ>(dc->bitmap)}) {
        if (SGdiObject* object = FindGdiObject(selected)) --object->selections;
    }
    Tables().dcs.erase(reinterpret_cast<uintptr_t>(handle));
}

// A memory DC is reported and left alive, with its selections intact.
BOOL EndWindowDc(HDC handle) {
    SDc* dc = FindDc(handle);
    if (dc == nullptr) return FALSE;
    if (dc->kind == EDcKind::Memory) {
        ReportMisuse("win.gdi.dc", "a memory DC is ended with DeleteDC, not with EndPaint or ReleaseDC");
        return FALSE;
    }
    // Copied out first, because dc dangles once EraseDc has run.
    const HWND window = dc->window;
    EraseDc(handle);
    if (window != nullptr) GetBackend().WindowPainted(window);
    return TRUE;
}

// The reference points into the object table, so it must not be kept past the deletion of that
// font.
const SFontInfo& FontOfDc(HDC handle) {
    const SDc* dc = FindDc(handle);
    const SGdiObject* font = dc != nullptr ? FindGdiObject(dc->font) : nullptr;
    return font != nullptr ? font->font : SystemFontInfo();
}

// The sign is dropped and 0 means the system height: -13 gives 13, 0 gives 16.
int FontLineHeight(const SFontInfo& font) {
    const int height = font.height < 0 ? -font.height : font.height;
    return height != 0 ? height : kSystemFontHeight;
}

// Half the height, rounded up: 13 gives (13 + 1) / 2 = 7, 16 gives 8.
int FontCharWidth(const SFontInfo& font) { return (FontLineHeight(font) + 1) / 2; }

// Measures a single line and counts UTF-16 units, so a line break or half a surrogate pair is as
// wide as a letter. Three units at height 13 give 21 x 13; empty text has width 0 but keeps the
// line height.
SIZE MeasureText(const SFontInfo& font, std::u16string_view text) {
    return SIZE{static_cast<int32_t>(text.size()) * FontCharWidth(font), FontLineHeight(font)};
}

// Copies values rather than handles alone, so a recorded call stays true after the pen is deleted
// or the DC changes.
SDcSnapshot SnapshotOf(const SDc& dc) {
    SDcSnapshot snapshot;
    if (const SGdiObject* pen = FindGdiObject(dc.pen)) snapshot.pen = pen->pen;
    if (const SGdiObject* brush = FindGdiObject(dc.brush)) snapshot.brush = brush->brush;
    const SGdiObject* font = FindGdiObject(dc.font);
    snapshot.font = font != nullptr ? font->font : SystemFontInfo();
    snapshot.textColour = dc.textColour;
    snapshot.backColour = dc.backColour;
    snapshot.backMode = dc.backMode;
    snapshot.position = dc.position;
    snapshot.paintRect = dc.paintRect;
    return snapshot;
}

SDcCall NewDcCall(HDC handle, const SDc& dc, const char* op) {
    SDcCall call;
    call.op = op;
    call.dc = handle;
    call.window = dc.window;
    call.memory = dc.kind == EDcKind::Memory;
    call.bitmap = dc.bitmap;
    call.state = SnapshotOf(dc);
    return call;
}

// The backend gets the drawing before it hears that the bitmap's pixels changed.
void EmitDcCall(const SDcCall& call) {
    GetBackend().Draw(call);
    // What is drawn into a memory DC lands in its bitmap.
    if (!call.memory) return;
    const SGdiObject* bitmap = FindGdiObject(call.bitmap);
    if (bitmap != nullptr && !bitmap->stock) GetBackend().BitmapChanged(call.bitmap, GdiChangePixels);
}

// Lists objects in order of creation, then DCs likewise, as the maps are sorted by ever-growing
// handles.
std::vector<SGdiObjectInfo> LiveGdiObjects() {
    std::vector<SGdiObjectInfo> live;
    for (const auto& [handle, object] : Tables().objects) {
        if (object.stock) continue;
        SGdiObjectInfo info;
        info.handle = reinterpret_cast<void*>(handle);
        switch (object.kind) {
            case EGdiKind::Pen:
                info.kind = "pen";
                info.description = "pen of style " + std::to_string(object.pen.style) + ", " +
                                   std::to_string(object.pen.width) + " px, colour " +
                                   std::to_string(object.pen.colour);
                break;
            case EGdiKind::Brush:
                info.kind = "brush";
                info.description = "brush of colour " + std::to_string(object.brush.colour);
                break;
            case EGdiKind::Font:
                info.kind = "font";
                info.description = "font of height " + std::to_string(object.font.height);
                break;
            case EGdiKind::Bitmap:
                info.kind = "bitmap";
                info.description = "bitmap " + std::to_string(object.width) + " x " + std::to_string(object.height) +
                                   (object.resourceId != 0 ? " from resource " + std::to_string(object.resourceId) : "");
                break;
        }
        live.push_back(std::move(info));
    }
    for (const auto& [handle, dc] : Tables().dcs) {
        SGdiObjectInfo info;
        info.handle = reinterpret_cast<void*>(handle);
        info.kind = "dc";
        info.description = dc.kind == EDcKind::Memory ? "memory DC"
                           : dc.kind == EDcKind::Paint ? "paint DC (no EndPaint)"
                                                       : "window DC (no ReleaseDC)";
        live.push_back(std::move(info));
    }
    return live;
}

void ResetGdiModel() {
    SGdiTables& tables = Tables();
    // Dropping the DCs at once bypasses EraseDc, which is why the stock objects' counts are set to
    // 0 by hand below.
    tables.dcs.clear();
    for (auto it = tables.objects.begin(); it != tables.objects.end();) {
        if (it->second.stock) {
            it->second.selections = 0;
            ++it;
        } else {
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
            it = tables.objects.erase(it);
        }
    }
}

}  // namespace Platform::Win
