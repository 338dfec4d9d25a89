/*
 * Paints a tiled map template under the brush while a mouse button is held. A press pauses action
 * recording, resets the per-square marks and picks the template; the press and later moves to
 * another hi-res position run PaintStep, which writes heights, terrain types, entities and clutter
 * in that order. The release restores recording, rebuilds the blocking inside the dirty rectangle
 * and clears the undo history. Heights and entities share the snapshot blocks, whose marks keep a
 * stroke from treating the same square twice.
 */
#include "MapEditor/Tools/TemplatePainter/ToolTemplatePainter.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Editing/EntitiesEditing.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EditingForwards.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/MapSurfaceData.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/EntityTypeEditorData.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/Strings/Utf.h"

namespace W = Platform::Win;

namespace {

constexpr int kTemplateCursorArrow = 1;
constexpr int kTemplateCursorPaint = 7;
// A snapshot block reaches this far around the position it is made for.
constexpr int32_t kTemplateBlockReach = 32;
// The blocking is rebuilt this far around what a stroke changed.
constexpr int32_t kTemplateDirtyMargin = 8;
// How far beyond the brush the ground of an entity the stroke placed may
// reach (the largest resource or building footprint and more).
constexpr float kPlacedGroundReach = 2000.0f;

// The folder constant already ends in its separator, so "a.xml" becomes "mapeditor\a.xml".
std::string TemplatePath(const Tw::CWStr& filename) { return std::string(kTemplateFolder) + filename.ToUtf8().c_str(); }

}  // namespace

// ---------------------------------------------------------------- dialog

W::LRESULT CTool_TemplatePainterDialog::OnInitDialog(W::UINT, W::WPARAM, W::LPARAM, W::BOOL&) {
    CheckDlgButton(kHeightControl, W::BST_CHECKED);
    return W::TRUE;
}

// Without a window the box counts as checked, so heights are painted then too.
bool CTool_TemplatePainterDialog::IsHeightChecked() const {
    return m_hWnd == nullptr || IsDlgButtonChecked(kHeightControl) == static_cast<W::UINT>(W::BST_CHECKED);
}

void CTool_TemplatePainterDialog::FillList(uint32_t climate) {
    // The entries are fetched before the window test, so m_Templates is current even when there is
    // no list box to fill.
    GetTemplateConfig().GetTemplatesForClimate(m_Templates, climate);
    if (m_hWnd == nullptr) return;
    W::CListBox list(GetDlgItem(kListControl));
    list.ResetContent();
    for (size_t i = 0; i < m_Templates.size(); ++i) {
        const TemplateEntry& entry = m_Templates[i];
        const int item = list.AddString(entry.Name.empty() ? entry.Filename : entry.Name);
        // The item carries its index into m_Templates, since a sorting list box may put the string
        // at another position than i. A negative item means that the string was not added.
        if (item >= 0) list.SetItemData(item, i);
    }
    if (list.GetCount() > 0) list.SetCurSel(0);
}

// index is the position in the list box, not in m_Templates, and stays -1 without a window or a
// selection.
bool CTool_TemplatePainterDialog::GetSelected(TemplateEntry& entry, int& index) const {
    index = -1;
    if (m_hWnd == nullptr) return false;
    const W::CListBox list(GetDlgItem(kListControl));
    index = list.GetCurSel();
    if (index < 0) return false;
    const uintptr_t position = list.GetItemData(index);
    // This also catches an LB_ERR from the list: -1 as an unsigned value is larger than any size.
    if (position >= m_Templates.size()) return false;
    entry = m_Templates[position];
    return true;
}

// ------------------------------------------------------------------ tool

CTool_TemplatePainter::CTool_TemplatePainter(CSupport_TerrainBrush* brush, Tw::IFileSystem* files)
    : ITool(329, 323, &m_Dialog), m_Brush(brush), m_Files(files), m_SavedSize(Brush().GetSize()) {}

// The constructor's initialiser list already calls this for m_SavedSize, so m_Brush must stay
// declared ahead of that member.
CSupport_TerrainBrush& CTool_TemplatePainter::Brush() const {
    return m_Brush != nullptr ? *m_Brush : GetTerrainBrush();
}

// With no file system handed to the constructor, the process's must exist before the first
// template is loaded.
Tw::IFileSystem& CTool_TemplatePainter::Files() const {
    return m_Files != nullptr ? *m_Files : *Tw::GetFileSystemMgr();
}

void CTool_TemplatePainter::Activate() {
    m_Painting = false;
    // The size the brush had when this tool was last left, so that changes made by other tools do
    // not carry over.
    Brush().SetSize(m_SavedSize);
    Brush().SetVisible(ERwTools::RenderableShown);
    Editor::SetEditorCursor(kTemplateCursorPaint);
    OnMapChanged();
}

// Can be called repeatedly: once the flag is down, a further call leaves the recording state
// alone. Both the release and Deactivate rely on that.
void CTool_TemplatePainter::RestoreRecording() {
    if (m_RecordingPaused) SetActionRecordingEnabled(m_RecordingBefore);
    m_RecordingPaused = false;
}

void CTool_TemplatePainter::Deactivate() {
    // The tool can be left in the middle of a stroke, before any release arrives, so recording and
    // blocking are put right here as well.
    RestoreRecording();
    m_Painting = false;
    // The only place where the snapshot blocks are dropped; between strokes they stay.
    m_Snapshot.clear();
    ClampDirtyRect();
    RebuildBlocking(m_DirtyMinX, m_DirtyMinY, m_DirtyMaxX, m_DirtyMaxY);
    m_SavedSize = Brush().GetSize();
    Brush().SetVisible(ERwTools::RenderableHidden);
    Editor::SetEditorCursor(kTemplateCursorArrow);
}

void CTool_TemplatePainter::OnMapChanged() {
    const uint32_t climate = GetMapClimateZone();
    m_Dialog.FillList(climate);
    const Tw::CWStr name = GetTemplateConfig().GetDefaultTemplateFilename(climate);
    // A default template that cannot be read leaves none (the right button
    // then paints nothing).
    if (name.empty()) {
        m_DefaultTemplate.Clear();
    } else {
        m_DefaultTemplate.Load(Files(), TemplatePath(name));
    }
}

// The inner max keeps the upper limit from falling below 0 on an empty grid, where std::clamp
// would be undefined. On a grid 400 wide, -8 becomes 0 and 405 becomes 399.
void CTool_TemplatePainter::ClampDirtyRect() {
    const SGridSize grid = GetHiResGridSize();
    m_DirtyMinX = std::clamp(m_DirtyMinX, 0, std::max(grid.X - 1, 0));
    m_DirtyMinY = std::clamp(m_DirtyMinY, 0, std::max(grid.Y - 1, 0));
    m_DirtyMaxX = std::clamp(m_DirtyMaxX, 0, std::max(grid.X - 1, 0));
    m_DirtyMaxY = std::clamp(m_DirtyMaxY, 0, std::max(grid.Y - 1, 0));
}

void CTool_TemplatePainter::LoadUserTemplate() {
    TemplateEntry entry;
    int index = -1;
    const bool selected = m_Dialog.GetSelected(entry, index);
    // The file is skipped only if the list position is unchanged and the pattern is at least four
    // hi-res squares wide, which is one low-res cell.
    if (index == m_LoadedIndex && m_UserTemplate.GetSizeX() >= 4) return;
    m_LoadedIndex = index;
    // Without a selection the path is just the folder; it then serves only for the error message.
    const std::string path = selected ? TemplatePath(entry.Filename) : std::string(kTemplateFolder);
    if (selected && m_UserTemplate.Load(Files(), path)) return;
    m_UserTemplate.Clear();
    Editor::EditorMessageBox(Tw::Utf8ToUtf16("Failed to load template: " + path), u"Error", W::MB_OK | W::MB_ICONERROR);
}

bool CTool_TemplatePainter::HandleInput(const Tw::CInputEvent& event) {
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    if (mouse == nullptr) return false;
    const bool left = (mouse->m_KeyData & Tw::kMouseButtonLeft) != 0;
    const bool right = (mouse->m_KeyData & Tw::kMouseButtonRight) != 0;
    switch (event.GetEventId()) {
        case Tw::EventMouseButtonDown: {
            if (!left && !right) return false;
            // A second button may go down before the first is released. Saving the state again
            // would store the "off" set by the first press, and recording would stay off after the
            // stroke.
            if (!m_RecordingPaused) m_RecordingBefore = IsActionRecordingEnabled();
            m_RecordingPaused = true;
            SetActionRecordingEnabled(false);
            SaveClutterStateWithUndo();
            // The dirty rectangle starts as the one square under the mouse; PaintStep widens it by
            // the brush's bounds.
            m_DirtyMinX = m_DirtyMaxX = SurfacePick.HiResX;
            m_DirtyMinY = m_DirtyMaxY = SurfacePick.HiResY;
            m_LastX = SurfacePick.HiResX;
            m_LastY = SurfacePick.HiResY;
            m_Painting = true;
            m_Placed.clear();
            // Only the marks are reset. The heights stay as they were when their block was made,
            // so a later stroke over the same square adds the relief to that height again instead
            // of piling it on the painted ground.
            for (SSnapshotBlock& block : m_Snapshot) {
                for (SSnapshotEntry& entry : block.Entries) entry.HeightDone = entry.EntitiesDone = 0;
            }
            if (right && !left) {
                const uint32_t generic = GetGenericClimateZoneID();
                if (generic != 0 && GetMapClimateZone() == generic) return true;
                m_DefaultInUse = true;
                PaintStep(m_DefaultTemplate);
                return true;
            }
            // The dialog's choice is read only at the press, so selecting another template during
            // a stroke takes effect with the next one.
            LoadUserTemplate();
            m_DefaultInUse = false;
            PaintStep(m_UserTemplate);
            return true;
        }
        case Tw::EventMouseMove:
            // Moves within one hi-res position are left to others, as are all moves after
            // PaintStep has refused the brush.
            if (!m_Painting || (SurfacePick.HiResX == m_LastX && SurfacePick.HiResY == m_LastY)) return false;
            m_LastX = SurfacePick.HiResX;
            m_LastY = SurfacePick.HiResY;
            PaintStep(m_DefaultInUse ? m_DefaultTemplate : m_UserTemplate);
            return true;
        case Tw::EventMouseButtonUp: {
            if (!left && !right) return false;
            RestoreRecording();
            // The margin goes on before the clamp: 100 to 120 becomes 92 to 128, and what passes
            // the map's edge is then cut off.
            m_DirtyMinX -= kTemplateDirtyMargin;
            m_DirtyMinY -= kTemplateDirtyMargin;
            m_DirtyMaxX += kTemplateDirtyMargin;
            m_DirtyMaxY += kTemplateDirtyMargin;
            m_Painting = false;
            m_Placed.clear();
            ClampDirtyRect();
            RebuildBlocking(m_DirtyMinX, m_DirtyMinY, m_DirtyMaxX, m_DirtyMaxY);
            ClearUndoHistory();
            return true;
        }
        default:
            return false;
    }
}

// Finds the entry in the existing blocks or makes a new block around the position, with the
// ground's current heights. Blocks can overlap, and a newer one may hold heights the tool has
// already changed; the search goes in order of creation, so the older entry is the one found. New
// blocks must therefore be appended at the end.
CTool_TemplatePainter::SSnapshotEntry& CTool_TemplatePainter::Snapshot(int32_t x, int32_t y) {
    for (SSnapshotBlock& block : m_Snapshot) {
        if (x >= block.MinX && x <= block.MaxX && y >= block.MinY && y <= block.MaxY) {
            // Entries lie row by row. In a block from 8 to 72 both ways, 65 columns wide, position
            // (10, 9) has index 1 * 65 + 2 = 67.
            return block.Entries[size_t(y - block.MinY) * size_t(block.MaxX - block.MinX + 1) + size_t(x - block.MinX)];
        }
    }
    const SGridSize grid = GetHiResGridSize();
    SSnapshotBlock block;
    // The division and multiplication round to a multiple of 4 towards zero: x = 41 gives 9, then
    // 8 as the minimum, and 73, then 72 as the maximum. For x = 10 the minimum is -20, which the
    // clamp raises to 0.
    block.MinX = std::clamp((x - kTemplateBlockReach) / 4 * 4, 0, grid.X - 1);
    block.MinY = std::clamp((y - kTemplateBlockReach) / 4 * 4, 0, grid.Y - 1);
    block.MaxX = std::clamp((x + kTemplateBlockReach) / 4 * 4, 0, grid.X - 1);
    block.MaxY = std::clamp((y + kTemplateBlockReach) / 4 * 4, 0, grid.Y - 1);
    // The position itself always lies in its block.
    block.MinX = std::min(block.MinX, x);
    block.MinY = std::min(block.MinY, y);
    block.MaxX = std::max(block.MaxX, x);
    block.MaxY = std::max(block.MaxY, y);
    // Rows outside and columns inside, as the index calculation expects.
    for (int32_t row = block.MinY; row <= block.MaxY; ++row) {
        for (int32_t column = block.MinX; column <= block.MaxX; ++column) {
            SSnapshotEntry entry;
            entry.Height = GetTerrainHeight(column, row);
            block.Entries.push_back(entry);
        }
    }
    m_Snapshot.push_back(std::move(block));
    SSnapshotBlock& made = m_Snapshot.back();
    return made.Entries[size_t(y - made.MinY) * size_t(made.MaxX - made.MinX + 1) + size_t(x - made.MinX)];
}

// Applies the pattern once at the brush's present place. The pattern must be the same one for a
// whole stroke, since the marks do not record which template set them.
void CTool_TemplatePainter::PaintStep(const CCopyBuffer& pattern) {
    const float radius = Brush().GetRadius();
    // A tile is cut down to whole low-res cells, at 100 world units per hi-res square: 130 squares
    // count as 128, a tile of 12800.
    const float tileX = static_cast<float>(pattern.GetSizeX() - pattern.GetSizeX() % 4) * 100.0f;
    const float tileY = static_cast<float>(pattern.GetSizeY() - pattern.GetSizeY() % 4) * 100.0f;
    // In PaintEntities one copy of each template entity is enough because the circle fits into a
    // tile. A pattern under four squares has a tile of 0, so a brush with a positive radius stops
    // here before anything divides by it.
    if (2.0f * radius > tileX || 2.0f * radius > tileY) {
        Editor::EditorMessageBox(u"You selected a brush bigger than the template you want to draw. Input will be ignored.",
                                 u"Error", W::MB_OK | W::MB_ICONERROR);
        // Ends the painting, so the message comes once and not again on each move.
        m_Painting = false;
        return;
    }
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    Brush().GetBounds(x0, y0, x1, y1);
    // Rounded outwards so that partly covered squares count: bounds from 1250 to 1890 give 12 to
    // 19.
    m_DirtyMinX = std::min(m_DirtyMinX, static_cast<int32_t>(std::floor(x0 / 100.0f)));
    m_DirtyMinY = std::min(m_DirtyMinY, static_cast<int32_t>(std::floor(y0 / 100.0f)));
    m_DirtyMaxX = std::max(m_DirtyMaxX, static_cast<int32_t>(std::ceil(x1 / 100.0f)));
    m_DirtyMaxY = std::max(m_DirtyMaxY, static_cast<int32_t>(std::ceil(y1 / 100.0f)));

    const SGridSize grid = GetHiResGridSize();
    if (m_Dialog.IsHeightChecked()) {
        std::vector<SWeightedSquare> squares;
        Brush().CollectWeightedSquares(squares);
        for (const SWeightedSquare& square : squares) {
            // The brush may hang over the map's edge, but Snapshot needs a position inside the
            // grid.
            if (!grid.Contains(square.X, square.Y)) continue;
            SSnapshotEntry& entry = Snapshot(square.X, square.Y);
            if (entry.HeightDone != 0) continue;
            // Relative to the ground as the stroke found it: passing
            // again over the square changes nothing.
            SetTerrainHeightWithUndo(square.X, square.Y,
                                     entry.Height + pattern.GetWrappedRelativeHeight(square.X, square.Y));
            // Ground at 500 with a relief of 30 becomes 530 and stays there however often the
            // stroke returns.
            entry.HeightDone = 1;
        }
    }
    const SGridSize cells = GetLowResGridSize();
    std::vector<SBrushCell> circle;
    Brush().CollectCellsInCircle(circle);
    for (const SBrushCell& cell : circle) {
        if (!cells.Contains(cell.X, cell.Y)) continue;
        const uint32_t type = pattern.GetWrappedTerrainType(cell.X, cell.Y);
        // Type 0 in the template leaves the map's type alone. No mark is needed here, as writing
        // the same type again has no further effect.
        if (type != 0 && GetTerrainType(cell.X, cell.Y) != type) SetTerrainTypeWithUndo(cell.X, cell.Y, type);
    }
    PaintEntities(pattern, radius);
    PaintClutter(pattern);
    MarkMapModified();
}

// First removes the map's entities inside the circle, then places the template's. Both halves use
// the EntitiesDone marks, so a later step neither deletes nor doubles what an earlier step of the
// stroke placed.
void CTool_TemplatePainter::PaintEntities(const CCopyBuffer& pattern, float radius) {
    float cx = 0.0f, cy = 0.0f;
    Brush().GetCenter(cx, cy);
    const SGridSize grid = GetHiResGridSize();
    // Rounds to the nearest hi-res position: 149 gives 1 and 150 gives 2.
    const auto square = [](float world) { return static_cast<int32_t>(std::floor(world / 100.0f + 0.5f)); };
    if (!grid.Contains(square(cx), square(cy))) return;
    const float tileX = static_cast<float>(pattern.GetSizeX() - pattern.GetSizeX() % 4) * 100.0f;
    const float tileY = static_cast<float>(pattern.GetSizeY() - pattern.GetSizeY() % 4) * 100.0f;
    // The brush centre within its tile: with a tile of 12800, a centre at 30000 lies at 4400.
    const float ox = std::fmod(cx, tileX);
    const float oy = std::fmod(cy, tileY);
    const float r2 = radius * radius;

    EGL::IEntitiesEditing* entities = EditedEntities();
    if (entities == nullptr) return;
    // The IDs are gathered first and deleted after the loop, so that deleting cannot disturb the
    // walk over the map's entities.
    std::vector<uint32_t> removed;
    for (const uint32_t id : MapEntityIDs()) {
        EGL::C2DVector position;
        float orientation = 0.0f;
        if (!entities->GetPlacement(id, position, orientation)) continue;
        const float dx = position.X - cx;
        const float dy = position.Y - cy;
        if (dx * dx + dy * dy > r2) continue;
        const int32_t sx = square(position.X);
        const int32_t sy = square(position.Y);
        // Squares already served in this stroke hold the template's own entities, which must
        // survive the overlap of successive steps.
        if (grid.Contains(sx, sy) && Snapshot(sx, sy).EntitiesDone != 0) continue;
        if (GetEntityTypeEditorData(entities->GetEntityType(id)).TemplateResistant) continue;
        removed.push_back(id);
    }
    for (const uint32_t id : removed) DeleteEntityWithUndo(id);

    // The template's entities stand together as they stood in it: the
    // ground kept free by those the stroke places (a mine's) is lifted
    // while this step places, and laid again afterwards.  The ground of
    // entities the step replaced went with them.
    std::vector<uint32_t> lifted;
    const float reach = radius + kPlacedGroundReach;
    for (const uint32_t id : m_Placed) {
        EGL::CEntity* entity = entities->GetEntity(id);
        // An entity placed earlier in the stroke may be gone by now, so the lookup can come back
        // empty.
        if (entity == nullptr) continue;
        const EGL::C2DVector at = entity->GetPosition();
        if ((at.X - cx) * (at.X - cx) + (at.Y - cy) * (at.Y - cy) > reach * reach) continue;
        entity->LiftBlocking();
        lifted.push_back(id);
    }
    for (const auto& stored : pattern.GetEntities()) {
        // Example for a tile of 12800: with ox = 400 and qx = 12500 the quotient rounds to -1, so
        // qx becomes -300 and dx is -700. The entity is thus found across the tile's seam.
        float qx = stored->Position.X;
        float qy = stored->Position.Y;
        // The copy of the template position in the tile nearest the circle.
        qx += std::round((ox - qx) / tileX) * tileX;
        qy += std::round((oy - qy) / tileY) * tileY;
        const float dx = qx - ox;
        const float dy = qy - oy;
        if (dx * dx + dy * dy > r2) continue;
        // The creator is a copy, so moving it to its place on the map leaves the pattern unchanged
        // for the next tile.
        EGL::CEntityCreator creator(*stored);
        creator.Position = EGL::C2DVector(cx + dx, cy + dy);
        const int32_t sx = square(creator.Position.X);
        const int32_t sy = square(creator.Position.Y);
        if (!grid.Contains(sx, sy)) continue;
        SSnapshotEntry& entry = Snapshot(sx, sy);
        if (entry.EntitiesDone != 0) continue;
        const uint32_t placed = CreateEntityWithUndo(creator, false);
        // Set even when nothing could be created, so a refused spot is not tried again during this
        // stroke.
        entry.EntitiesDone = 1;
        EGL::CEntity* entity = placed != 0 ? entities->GetEntity(placed) : nullptr;
        if (entity == nullptr) continue;
        m_Placed.push_back(placed);
        entity->LiftBlocking();
        lifted.push_back(placed);
    }
    // Every lifted entity must pass through here; a return added between the first lift and this
    // loop would leave its ground open. The entities are looked up again by ID.
    for (const uint32_t id : lifted) {
        if (EGL::CEntity* entity = entities->GetEntity(id)) entity->RestoreBlocking();
    }
}

void CTool_TemplatePainter::PaintClutter(const CCopyBuffer& pattern) {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    Brush().GetBounds(x0, y0, x1, y1);
    // Runs before the test for an empty template, so a template without clutter still clears what
    // lies under the brush.
    DeleteClutter(EGL::C2DVector(x0, y0), EGL::C2DVector(x1, y1), 0);
    const std::vector<EGL::CClutterRegion>& sources = pattern.GetClutterRegions();
    if (sources.empty()) return;
    float cx = 0.0f, cy = 0.0f;
    Brush().GetCenter(cx, cy);
    const float radius = Brush().GetRadius();
    // The template keeps one region per parity of region column and row;
    // each region the brush reaches takes the clutter of its parity's.
    const SGridSize grid = GetHiResGridSize();
    // The -1 keeps a map that is exactly three regions wide at a last column of 2, not 3.
    const int32_t lastColumn = std::max((grid.X * 100 - 1) / static_cast<int32_t>(EGL::kClutterRegionSize), 0);
    const int32_t lastRow = std::max((grid.Y * 100 - 1) / static_cast<int32_t>(EGL::kClutterRegionSize), 0);
    // The clamp also keeps the row and column from going negative, which would spoil the parity
    // below, since -1 % 2 is -1 in C++.
    const auto region = [](float world, int32_t last) {
        return std::clamp(static_cast<int32_t>(std::floor(world / EGL::kClutterRegionSize)), 0, last);
    };
    std::vector<EGL::CClutterRegion> regions;
    for (int32_t row = region(y0, lastRow); row <= region(y1, lastRow); ++row) {
        for (int32_t column = region(x0, lastColumn); column <= region(x1, lastColumn); ++column) {
            // Row 3, column 2 gives 2 * 1 + 0 = 2. A template with fewer regions than that leaves
            // this one without clutter.
            const size_t parity = size_t(2 * (row % 2) + (column % 2));
            if (parity >= sources.size()) continue;
            EGL::CClutterRegion copy = sources[parity];
            const EGL::C2DVector corner(static_cast<float>(column) * EGL::kClutterRegionSize,
                                        static_cast<float>(row) * EGL::kClutterRegionSize);
            // Shifts by the difference of the corners: a copy starting at x = 2000 and meant for x
            // = 6000 moves by 4000.
            copy.Translate(EGL::C2DVector(corner.X - copy.GetMinCorner().X, corner.Y - copy.GetMinCorner().Y));
            // The loops cover the brush's bounding rectangle, so regions at its corners may lie
            // outside the circle and are dropped here.
            if (copy.RectWithinRadius(EGL::C2DVector(cx, cy), radius)) regions.push_back(std::move(copy));
        }
    }
    if (!regions.empty()) InsertClutterRegions(EGL::C2DVector(cx, cy), radius, regions);
}
