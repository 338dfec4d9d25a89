/*
 * Holds a rectangular piece of the map, with arrays by position and entities and clutter stored
 * relative to its corner, and puts it back elsewhere, turned by quarter turns. CopyRect and Read
 * fill the buffer and then work out the reference height that relative heights are measured from.
 * Paste clears the target area, writes the chosen layers, then creates entities and inserts
 * clutter. Positions are hi-res, four to a cell's side and 100 world units apart. Save and Load
 * pair the pattern with a second file of ID managers, through which terrain and water type numbers
 * are translated to the current ones.
 */
#include "MapEditor/Tools/CopyPaste/CopyBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "EGameLogic/Props/WaterTypeProps.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "MapEditor/Settings/SettingsDiskFile.h"
#include "MapEditor/Shell/ProgressWindow.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EditingForwards.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/Undo/TerritoryAction.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/FileSystem/ReplaceFile.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/IDManager/IDManagerFiles.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Streams/OpenFlags.h"

namespace {

// What a copy writes where the rectangle leaves the map.
constexpr int32_t kCopyOutsideHeight = -1;
// Heights of the landscape are 16 bits; a pattern's heights are copies of them
// (or outside), so anything else is a broken file, and would overflow the
// relative heights worked out from it.
constexpr int32_t kCopyHighestHeight = 0xFFFF;
// Unlike the outside height, which Paste skips, the outside types are ordinary values of 1 or more
// that Paste does write where the target lies on the map.
constexpr int32_t kCopyOutsideWaterType = 1;
constexpr int32_t kCopyOutsideTerrainType = 1;
constexpr uint32_t kCopyOutsideColour = 0xFF808080u;
// The territories every map has: none and the invalid one.
constexpr uint32_t kCopyNoTerritory = 0;
// Paste maps this number and 0 to themselves, so neither is ever duplicated as a new territory.
constexpr uint32_t kCopyInvalidTerritory = 256;
constexpr float kCopyHalfPi = 1.5707964f;
constexpr float kCopyTwoPi = 6.2831855f;
constexpr const char* kCopyMappingSuffix = "IDMapping.bin";

// Rounds a world coordinate to its hi-res position, halves up.
int32_t CopyHiRes(float world) { return static_cast<int32_t>(std::floor(world / 100.0f + 0.5f)); }

// Division rounding toward minus infinity.
int32_t CopyFloorDiv(int32_t value, int32_t divisor) {
    // C++ division cuts toward zero, so the quotient is lowered by one when there is a remainder
    // and the signs differ: -250 / 100 gives -2 with rest -50, and the result is -3.
    const int32_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// Brings the remainder into 0..divisor-1 for a positive divisor: -1 with divisor 4 has the rest -1
// and gives 3. The wrapped getters rely on this to index with negative coordinates.
int32_t CopyPositiveMod(int32_t value, int32_t divisor) {
    const int32_t rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

// A vector turned by quarter turns (counter-clockwise), exactly.
template <typename T>
void CopyTurn(T& x, T& y, int32_t rotation) {
    // With rotation 1 the vector (1, 0) becomes (0, 1), with 2 (-1, 0) and with 3 (0, -1). The old
    // x is kept in t because x is overwritten before y is worked out. Other values of rotation
    // leave the vector unturned.
    switch (rotation) {
        case 1: {
            const T t = x;
            x = -y;
            y = t;
            break;
        }
        case 2:
            x = -x;
            y = -y;
            break;
        case 3: {
            const T t = x;
            x = y;
            y = -t;
            break;
        }
        default: break;
    }
}

// Wall pieces (turrets, segments, gates and walls under construction) are
// not copied: they belong to walls that the paste would not rebuild.
bool CopyIsWallPiece(const EGL::CEntity& entity) {
    // Two tests are needed: the entity's own class finds wall objects, and the wall category finds
    // buildings whose class does not show it. An entity without type properties counts as no wall
    // piece.
    if (dynamic_cast<const EGL::CWallBase*>(&entity) != nullptr) return true;
    const EGL::CEntityProps* props = entity.GetTypeProps();
    if (props == nullptr || dynamic_cast<const EGL::CBuildingProps*>(props) == nullptr) return false;
    const std::vector<uint32_t>& categories = props->EntityCategories;
    return std::find(categories.begin(), categories.end(), EGL::kEntityCategoryWall) != categories.end();
}

// The progress window of a copy or paste; none when not shown.
class CCopyProgress {
public:
    CCopyProgress(const char16_t* title, int32_t steps, bool show) {
        if (!show) return;
        m_Bar = std::make_unique<Editor::CGUI_ProgressBar>(title);
        m_Bar->SetRange(0, steps);
        m_Bar->Start();
    }
    // Closing here covers early returns and exceptions in the middle of a copy or paste as well.
    ~CCopyProgress() {
        if (m_Bar != nullptr) m_Bar->Close();
    }
    void Set(int32_t step) {
        if (m_Bar != nullptr) m_Bar->SetPos(step);
    }

private:
    std::unique_ptr<Editor::CGUI_ProgressBar> m_Bar;
};

// Reads one array of the file: its count, checked against the size the
// buffer's sides give and against the bytes the input still holds before
// anything is allocated, then the raw elements.
void CopyCheckHeights(const std::vector<int32_t>& heights, const char* name) {
    // The accepted range is -1 (outside the map) to 65535. The index in the message counts
    // elements from 0, row by row.
    for (size_t i = 0; i < heights.size(); ++i) {
        if (heights[i] < kCopyOutsideHeight || heights[i] > kCopyHighestHeight) {
            Tw::ThrowFormattedError("Pattern: %s %d at %u is beyond any landscape", name, heights[i],
                                    static_cast<uint32_t>(i));
        }
    }
}

// The count is in elements, not bytes: a pattern of 64 x 64 positions has 4096 heights, taking
// 16384 bytes. The four-byte assertion guards the fixed factor of 4 used for the byte sizes.
template <typename T>
void CopyReadArray(Tw::ISerializer& serializer, std::vector<T>& values, const char* countName, const char* name,
                   size_t expected) {
    static_assert(sizeof(T) == 4);
    uint32_t count = 0;
    serializer.SerializeUInt32(count, countName, 0);
    if (count != expected) {
        Tw::ThrowFormattedError("Pattern: %s holds %u elements where the pattern's size asks for %u", name, count,
                                static_cast<uint32_t>(expected));
    }
    // The product is widened to 64 bits so that a large count cannot wrap round to a small byte
    // size and pass the test.
    if (uint64_t{count} * 4 > serializer.GetInputBytesLeft()) {
        Tw::ThrowFormattedError("Pattern: %s is cut short", name);
    }
    values.assign(count, T{});
    if (count > 0) serializer.SerializeBytes(values.data(), count * 4, name, 0);
}

// Must stay the mirror of CopyReadArray: the count first, then the raw elements, with nothing
// after the count when the array is empty.
template <typename T>
void CopyWriteArray(Tw::ISerializer& serializer, std::vector<T>& values, const char* countName, const char* name) {
    uint32_t count = static_cast<uint32_t>(values.size());
    serializer.SerializeUInt32(count, countName, 0);
    if (count > 0) serializer.SerializeBytes(values.data(), count * 4, name, 0);
}

// The types stored under the numbers of the mapping's time, as the same
// names are numbered now (0 for a name that is gone).
void CopyTranslate(std::vector<int32_t>& values, const Tw::CIDManager* manager) {
    // With no manager or an empty remap table there is nothing to translate by, and the numbers
    // stay as stored. Values of 0 or less are also left alone, since they name no type.
    if (manager == nullptr || manager->GetRemapTable().empty()) return;
    for (int32_t& value : values) {
        if (value > 0) value = static_cast<int32_t>(manager->TranslateStoredID(static_cast<uint32_t>(value)));
    }
}

// Ends the translation of a loaded mapping when it goes out of scope: the
// managers' remap tables are emptied, so that numbers read afterwards are
// taken as they stand.
struct SCopyMappingReset {
    ~SCopyMappingReset() {
        // Goes through the whole manager table from index 1, not just the two managers that
        // TranslateTypes uses, because loading a mapping can concern any of them.
        for (uint32_t i = 1; i < Tw::GetIDManagerTableCount(); ++i) {
            if (Tw::CIDManager* manager = Tw::GetIDManagerByIndex(i)) manager->GetRemapTable().clear();
        }
    }
};

}  // namespace

CCopyBuffer::CCopyBuffer() = default;
CCopyBuffer::~CCopyBuffer() = default;

// Arrays and sizes are emptied together: the other methods index the arrays by m_SizeX and m_SizeY
// without checking their lengths, so the two must not disagree.
void CCopyBuffer::Clear() {
    m_Entities.clear();
    m_TerrainHeights.clear();
    m_TerrainTypes.clear();
    m_WaterHeights.clear();
    m_WaterTypes.clear();
    m_VertexColours.clear();
    m_Territories.clear();
    m_ClutterRegions.clear();
    m_SizeX = m_SizeY = 0;
}

// ------------------------------------------------------------------ copy

void CCopyBuffer::Copy(int32_t startX, int32_t startY, int32_t endX, int32_t endY) {
    // The far corner no further than the grid's last position: a turned
    // paste of one half of the map then mirrors the first position onto the
    // last.
    const SGridSize grid = GetHiResGridSize();
    // The arguments are in cells and CopyRect works in hi-res positions, hence the factor 4. On a
    // grid 512 positions wide, an endX of 128 gives 512 and is held to 511.
    CopyRect(startX * 4, startY * 4, std::min(endX * 4, grid.X - 1), std::min(endY * 4, grid.Y - 1));
}

void CCopyBuffer::CopyWholeMap() {
    const SGridSize grid = GetHiResGridSize();
    // The far corner is exclusive for the arrays, so passing the grid's size takes in its last row
    // and column.
    CopyRect(0, 0, grid.X, grid.Y);
}

// Fills the buffer from the rectangle cx..fx, cy..fy in hi-res positions. The arrays stop before
// the far corner, while entities that round onto the far edge are still taken. A rectangle without
// area leaves the buffer empty, after the old contents have been dropped. The rectangle may reach
// beyond the map; such positions get the outside values.
void CCopyBuffer::CopyRect(int32_t cx, int32_t cy, int32_t fx, int32_t fy) {
    const SGridSize grid = GetHiResGridSize();
    const SGridSize cells = GetLowResGridSize();
    Clear();
    if (fx <= cx || fy <= cy) return;
    m_SizeX = static_cast<uint32_t>(fx - cx);
    m_SizeY = static_cast<uint32_t>(fy - cy);
    CCopyProgress progress(u"Copy...", static_cast<int32_t>(m_SizeY), true);

    for (const uint32_t id : MapEntityIDs()) {
        const EGL::CEntity* entity = GetEntity(id);
        if (entity == nullptr || IsMapFileDontSave(id) || CopyIsWallPiece(*entity)) continue;
        auto creator = std::make_unique<EGL::CEntityCreator>();
        if (!FillCreatorFromEntity(*creator, id)) continue;
        const int32_t px = CopyHiRes(creator->Position.X);
        const int32_t py = CopyHiRes(creator->Position.Y);
        // The test uses the rounded position, so an entity may lie up to half a position before
        // the corner: with cx = 1, a world X of 50 rounds to 1 and is taken, and is then stored as
        // -50.
        if (px < cx || py < cy || px > fx || py > fy) continue;
        creator->Position.X -= static_cast<float>(cx) * 100.0f;
        creator->Position.Y -= static_cast<float>(cy) * 100.0f;
        m_Entities.push_back(std::move(creator));
    }

    const size_t count = size_t{m_SizeX} * m_SizeY;
    // Positions left over after the last full group of four have no cell: a side of 511 gives 127
    // cells, covering 508 positions. Terrain types therefore need their own, smaller array and row
    // length.
    const uint32_t cellsX = m_SizeX / 4;
    const uint32_t cellsY = m_SizeY / 4;
    m_TerrainHeights.assign(count, 0);
    m_WaterHeights.assign(count, 0);
    m_WaterTypes.assign(count, 0);
    m_VertexColours.assign(count, 0);
    m_Territories.assign(count, 0);
    m_TerrainTypes.assign(size_t{cellsX} * cellsY, 0);
    for (uint32_t y = 0; y < m_SizeY; ++y) {
        progress.Set(static_cast<int32_t>(y));
        for (uint32_t x = 0; x < m_SizeX; ++x) {
            const int32_t px = cx + static_cast<int32_t>(x);
            const int32_t py = cy + static_cast<int32_t>(y);
            const size_t i = size_t{y} * m_SizeX + x;
            // True once for each full cell, at its first position. The comparison with cellsX and
            // cellsY shuts out the leftover strip: with a side of 10 there are 2 cells, and x = 8
            // would otherwise write to a third.
            const bool corner = x % 4 == 0 && y % 4 == 0 && x / 4 < cellsX && y / 4 < cellsY;
            const size_t cell = size_t{y / 4} * cellsX + x / 4;
            if (grid.Contains(px, py)) {
                m_TerrainHeights[i] = GetTerrainHeight(px, py);
                m_WaterTypes[i] = GetWaterType(px / 4, py / 4);
                m_WaterHeights[i] = GetWaterHeight(px / 4, py / 4);
                m_Territories[i] = GetTerritoryAt(px, py);
                if (corner && cells.Contains(px / 4, py / 4)) {
                    m_TerrainTypes[cell] = static_cast<int32_t>(GetTerrainType(px / 4, py / 4));
                }
            } else {
                // The buffer keeps its rectangular shape where the map ends, so these positions
                // need values too. The height of -1 fails Paste's test for 1 or more, and the
                // ground there stays as it is.
                m_TerrainHeights[i] = kCopyOutsideHeight;
                m_WaterTypes[i] = kCopyOutsideWaterType;
                m_WaterHeights[i] = kCopyOutsideHeight;
                m_VertexColours[i] = kCopyOutsideColour;
                m_Territories[i] = kCopyNoTerritory;
                if (corner) m_TerrainTypes[cell] = kCopyOutsideTerrainType;
            }
        }
    }

    const EGL::C2DVector corner(static_cast<float>(cx) * 100.0f, static_cast<float>(cy) * 100.0f);
    CollectClutterRegions(corner, EGL::C2DVector(static_cast<float>(fx) * 100.0f, static_cast<float>(fy) * 100.0f),
                          m_ClutterRegions);
    // Moved to the rectangle's corner as the entities are, so that Paste has just to add the
    // target's corner.
    for (EGL::CClutterRegion& region : m_ClutterRegions) region.Translate(EGL::C2DVector(-corner.X, -corner.Y));
    ComputeReferenceHeight();
}

// The mean of the heights above 0, so outside positions and zeros do not pull it down: 2000, 2200,
// 0 and -1 give 2100. The sum is 64 bits wide because some 33,000 positions at the highest height
// already exceed 32 bits. Without a usable height the reference is 0.
void CCopyBuffer::ComputeReferenceHeight() {
    int64_t sum = 0;
    int64_t count = 0;
    for (const int32_t height : m_TerrainHeights) {
        if (height <= 0) continue;
        sum += height;
        ++count;
    }
    m_ReferenceHeight = count > 0 ? static_cast<int32_t>(sum / count) : 0;
}

// ----------------------------------------------------------------- paste

CCopyBuffer::SPoint CCopyBuffer::RotateBufferPosition(int32_t x, int32_t y, int32_t rotation) const {
    // In world units about the centre, turned, then back to the nearest
    // position with halves up.
    const int32_t halfX = static_cast<int32_t>(m_SizeX) * 50;
    // Half a side times 100 world units is 50 per position, which keeps the centre a whole number
    // even for odd sides.
    const int32_t halfY = static_cast<int32_t>(m_SizeY) * 50;
    int32_t vx = x * 100 - halfX;
    int32_t vy = y * 100 - halfY;
    // In a buffer of 8 x 8 the halves are 400. Position (1, 2) is (-300, -200) from the centre,
    // one quarter turn makes it (200, -300), and the result is (6, 1). Position (0, 0) turns to
    // (8, 0), one beyond the buffer's last column, so callers must check the result against the
    // grid.
    CopyTurn(vx, vy, rotation);
    // Turning a buffer that is not square can give negative positions, where plain division would
    // round the wrong way. In one of 8 x 16, position (0, 15) turned once has -700 + 400 + 50 =
    // -250, which must become -3 and not -2.
    return {CopyFloorDiv(vx + halfX + 50, 100), CopyFloorDiv(vy + halfY + 50, 100)};
}

// Centres the buffer on the target cell. Dividing the whole side by 8 gives half its length in
// cells, so a side of 64 at target 20 starts at (20 - 8) x 4 = 48. Half an odd number of cells is
// rounded down. The origin is a multiple of 4, which keeps the buffer's cells in line with the
// map's, and may be negative near the map's edge.
CCopyBuffer::SPoint CCopyBuffer::GetPasteOrigin(int32_t targetX, int32_t targetY) const {
    const int32_t wholeX = static_cast<int32_t>(m_SizeX - m_SizeX % 4);
    const int32_t wholeY = static_cast<int32_t>(m_SizeY - m_SizeY % 4);
    return {(targetX - wholeX / 8) * 4, (targetY - wholeY / 8) * 4};
}

// The target is given in cells, the layers as bits, and the rotation as 1 to 3 quarter turns, with
// other values meaning none. It answers false without data, without a map, or when the user
// declines an irreversible paste. The order matters: the area is cleared first, the ground and
// territories are written next, and entities and clutter come last.
bool CCopyBuffer::Paste(int32_t targetX, int32_t targetY, uint32_t layers, int32_t heightMode, int32_t rotation,
                        int32_t player) {
    const SGridSize grid = GetHiResGridSize();
    if (!HoldsData() || grid.X <= 0 || grid.Y <= 0) return false;
    const SPoint origin = GetPasteOrigin(targetX, targetY);
    const SPoint far{std::min(origin.X + static_cast<int32_t>(m_SizeX), grid.X - 1),
                     std::min(origin.Y + static_cast<int32_t>(m_SizeY), grid.Y - 1)};
    const EGL::C2DVector areaMin(static_cast<float>(origin.X) * 100.0f, static_cast<float>(origin.Y) * 100.0f);
    const EGL::C2DVector areaMax(static_cast<float>(far.X) * 100.0f, static_cast<float>(far.Y) * 100.0f);
    MarkMapModified();

    const bool recording = IsActionRecordingEnabled();
    // Size matters just while recording is on; with recording already off there is no history to
    // protect and no question is asked.
    const bool irreversible = recording && uint64_t{m_SizeX} * m_SizeY > kUndoablePositions;
    // A paste too large for the history runs unrecorded, as the warning
    // says, and the history is forgotten after it.
    if (irreversible && !ConfirmIrreversibleOperation()) return false;
    if (irreversible) SetActionRecordingEnabled(false);
    // Asked again rather than taken from the saved flag, because recording may have been switched
    // off just above, and then no group may be opened.
    if (IsActionRecordingEnabled()) BeginUndoGroup();
    SaveClutterStateWithUndo();
    CCopyProgress progress(u"Paste...", static_cast<int32_t>(m_SizeY), (layers & kLayerShowProgress) != 0);

    // Clutter and entities in the area are removed whatever layers asks for. The clutter state was
    // saved above, before this first change, so that undo can bring it back.
    DeleteClutter(areaMin, areaMax, 1);
    for (const uint32_t id : MapEntityIDs()) {
        EGL::CEntityCreator creator;
        if (!FillCreatorFromEntity(creator, id)) continue;
        const EGL::C2DVector& p = creator.Position;
        if (p.X >= areaMin.X && p.Y >= areaMin.Y && p.X <= areaMax.X && p.Y <= areaMax.Y) DeleteEntityWithUndo(id);
    }

    // Territories of the map before the paste: a buffer territory names
    // one of them only when the map has it.
    std::set<uint32_t> existing;
    for (uint32_t t = GetFirstTerritory(); t < kTerritoryEnd; t = GetNextTerritory(t)) {
        // A number seen before means the walk has come round again; without this the loop might
        // not end.
        if (!existing.insert(t).second) break;
    }
    std::map<uint32_t, uint32_t> territories{{kCopyInvalidTerritory, kCopyInvalidTerritory},
                                             {kCopyNoTerritory, kCopyNoTerritory}};
    // Remembers stored territories for which no new one could be made, so that creation is not
    // tried again at each of their positions.
    std::set<uint32_t> refused;
    auto* territoryChanges = new CActionTerritory();
    // Read before any height is written, because the loop below may change the ground at the
    // target itself.
    const int32_t base = GetTerrainHeight(targetX * 4, targetY * 4);
    // With a reference of 2100, a stored 2300 is 200 above it: over ground of 1500 it becomes
    // 1700, and with a centre height of 1800 it becomes 2000. Both relative modes hold the result
    // at 1 or more; in other modes the stored height is used unchanged.
    auto relative = [&](int32_t stored, int32_t here) {
        int32_t value = stored;
        if (heightMode == HeightRelative) value = stored - m_ReferenceHeight + here;
        if (heightMode == HeightRelativeToCentre) value = stored - m_ReferenceHeight + base;
        return heightMode == HeightRelative || heightMode == HeightRelativeToCentre ? std::max(value, 1) : value;
    };
    const uint32_t cellsX = m_SizeX / 4;
    const uint32_t wholeX = m_SizeX - m_SizeX % 4;
    const uint32_t wholeY = m_SizeY - m_SizeY % 4;
    for (uint32_t y = 0; y < m_SizeY; ++y) {
        progress.Set(static_cast<int32_t>(y));
        for (uint32_t x = 0; x < m_SizeX; ++x) {
            const SPoint turned = RotateBufferPosition(static_cast<int32_t>(x), static_cast<int32_t>(y), rotation);
            const int32_t qx = origin.X + turned.X;
            const int32_t qy = origin.Y + turned.Y;
            // Parts of a paste that hang over the map's edge are dropped position by position, so
            // the origin itself need not lie on the map.
            if (!grid.Contains(qx, qy)) continue;
            const size_t i = size_t{y} * m_SizeX + x;
            if ((layers & kLayerTerrainHeights) != 0 && m_TerrainHeights[i] >= 1) {
                SetTerrainHeightWithUndo(qx, qy, relative(m_TerrainHeights[i], GetTerrainHeight(qx, qy)));
            }
            if ((layers & kLayerWaterHeights) != 0 && m_WaterHeights[i] >= 1) {
                SetWaterHeightWithUndo(qx / 4, qy / 4, relative(m_WaterHeights[i], GetWaterHeight(qx / 4, qy / 4)));
            }
            // The source cell unturned, written where its corner turns to.
            if ((layers & kLayerTerrainTypes) != 0 && x % 4 == 0 && y % 4 == 0 && x < wholeX && y < wholeY) {
                const int32_t type = m_TerrainTypes[size_t{y / 4} * cellsX + x / 4];
                // Type 0 is none: a type the mapping did not know.
                if (type > 0) SetTerrainTypeWithUndo(qx / 4, qy / 4, static_cast<uint32_t>(type));
            }
            if ((layers & kLayerWaterTypes) != 0) {
                SetWaterTypeWithUndo(qx / 4, qy / 4, static_cast<uint32_t>(m_WaterTypes[i]));
            }
            if ((layers & kLayerTerritories) != 0) {
                const uint32_t stored = m_Territories[i];
                // The first position of a stored territory creates a new one on the map, and later
                // positions find it in the table. The pasted ground so gets its own copy and does
                // not join the territory it was copied from.
                auto mapped = territories.find(stored);
                if (mapped == territories.end() && refused.count(stored) == 0) {
                    // A pattern from another map may name a territory this
                    // map lacks: it gets a plain colour, price and name.
                    const bool known = existing.count(stored) != 0;
                    uint32_t colour = 0xFFFFFFFFu;
                    if (known) GetTerritoryColour(colour, stored);
                    const int32_t price = known ? GetTerritoryPrice(stored) : 0;
                    // The new territory goes to the given player just when the player layer is on
                    // and the source has an owner; otherwise it has owner 0.
                    const int32_t owner =
                        (layers & kLayerPlayer) != 0 && known && GetTerritoryPlayer(stored) != 0 ? player : 0;
                    const uint32_t created = CreateTerritory(owner, "No Player (0)", colour, price);
                    if (created >= kTerritoryEnd) {
                        // No territory number left: the positions keep theirs.
                        refused.insert(stored);
                    } else {
                        const std::string name = known ? std::string(GetTerritoryName(stored).c_str()) : "Territory";
                        char suffix[32];
                        // A source named "North" copied as number 12 becomes "North Copy 12", and
                        // one this map lacks becomes "Territory Copy 12". The longest suffix is 6
                        // characters, 10 digits and the end mark, well within 32.
                        std::snprintf(suffix, sizeof suffix, " Copy %u", created);
                        SetTerritoryName(created, (name + suffix).c_str());
                        mapped = territories.emplace(stored, created).first;
                    }
                }
                if (mapped != territories.end()) {
                    SetTerritoryAt(qx, qy, mapped->second, IsActionRecordingEnabled() ? territoryChanges : nullptr);
                }
            }
        }
    }
    // The collected changes become one undo action, whose pointer is handed to the history. With
    // recording off or nothing changed, the action was not handed over and is deleted here.
    if (IsActionRecordingEnabled() && !territoryChanges->GetChanges().empty()) {
        AddUndoAction(territoryChanges);
    } else {
        delete territoryChanges;
    }
    // Territories and blocking are refreshed for the new ground before the entities are created,
    // and once more at the end, when entities and clutter are in place.
    UpdateTerritories();
    RebuildBlocking(origin.X, origin.Y, far.X, far.Y);

    const float halfX = static_cast<float>(m_SizeX) * 50.0f;
    const float halfY = static_cast<float>(m_SizeY) * 50.0f;
    if ((layers & kLayerEntities) != 0) {
        for (const auto& stored : m_Entities) {
            EGL::CEntityCreator creator(*stored);
            // The same turn as in RotateBufferPosition, but without rounding to positions. In a
            // buffer of 8 x 8 an entity at (100, 200) is (-300, -200) from the centre and turns to
            // (200, -300); with the area at 4800 it lands at (5400, 4900), which is position (6,
            // 1) of the buffer.
            float vx = creator.Position.X - halfX;
            float vy = creator.Position.Y - halfY;
            CopyTurn(vx, vy, rotation);
            creator.Position = EGL::C2DVector(vx + halfX + areaMin.X, vy + halfY + areaMin.Y);
            static constexpr float kTurns[] = {0.0f, kCopyHalfPi, 3.1415927f, 4.712389f};
            // The orientation turns along with the position and is brought back under a full turn:
            // 6.0 plus a quarter turn is about 7.571, which becomes about 1.288. A negative sum
            // stays negative in fmod, so a full turn is added below.
            float angle = std::fmod(creator.Orientation + kTurns[rotation >= 1 && rotation <= 3 ? rotation : 0], kCopyTwoPi);
            if (angle < 0.0f) angle += kCopyTwoPi;
            creator.Orientation = angle;
            // Entities of player 0 keep it; the rest go to the given player.
            if ((layers & kLayerPlayer) != 0 && creator.PlayerID != 0) creator.PlayerID = player;
            CreateEntityWithUndo(creator, false);
        }
    }
    if ((layers & kLayerClutter) != 0 && !m_ClutterRegions.empty()) {
        // Works on a copy, since turning and moving change the regions and the buffer may be
        // pasted again.
        std::vector<EGL::CClutterRegion> regions = m_ClutterRegions;
        const int32_t degrees = rotation >= 1 && rotation <= 3 ? rotation * 90 : 0;
        for (EGL::CClutterRegion& region : regions) {
            // The turn must come before the move, because the centre given here is in the buffer's
            // own coordinates.
            if (degrees != 0) region.Rotate(EGL::C2DVector(halfX, halfY), degrees);
            region.Translate(areaMin);
        }
        const EGL::C2DVector centre((areaMin.X + areaMax.X) / 2.0f, (areaMin.Y + areaMax.Y) / 2.0f);
        // Half the diagonal, so the circle reaches the area's corners: an area of 3000 x 4000
        // gives 2500.
        const float radius = std::hypot(areaMax.X - centre.X, areaMax.Y - centre.Y);
        InsertClutterRegions(centre, radius, regions);
    }

    if (irreversible) {
        // The old history describes a map from before the unrecorded changes and cannot be
        // replayed onto this one, so it is cleared once recording is on again.
        SetActionRecordingEnabled(recording);
        ClearUndoHistory();
    }
    UpdateTerritories();
    RebuildBlocking(origin.X, origin.Y, far.X, far.Y);
    return true;
}

// Works out the outline from two opposite corners. A buffer of 8 x 16 has the corners (-4, -8) and
// (4, 8); one quarter turn makes them (8, -4) and (-8, 4), and around target cell (10, 10) the
// outline is (32, 36) to (48, 44). The turn can swap which corner is lower, so minimum and maximum
// are sorted out at the end.
void CCopyBuffer::GetPasteOutline(int32_t targetX, int32_t targetY, int32_t rotation, SPoint& minimum,
                                  SPoint& maximum) const {
    const float hx = static_cast<float>(m_SizeX - m_SizeX % 4) / 2.0f;
    const float hy = static_cast<float>(m_SizeY - m_SizeY % 4) / 2.0f;
    float ax = -hx, ay = -hy, bx = hx, by = hy;
    CopyTurn(ax, ay, rotation);
    CopyTurn(bx, by, rotation);
    const SGridSize grid = GetHiResGridSize();
    // The inner maximum keeps the upper bound at 0 or more on an empty grid, since std::clamp
    // requires bounds in order.
    auto clampX = [&](float v) { return std::clamp(static_cast<int32_t>(v + targetX * 4), 0, std::max(grid.X - 1, 0)); };
    auto clampY = [&](float v) { return std::clamp(static_cast<int32_t>(v + targetY * 4), 0, std::max(grid.Y - 1, 0)); };
    minimum = {std::min(clampX(ax), clampX(bx)), std::min(clampY(ay), clampY(by))};
    maximum = {std::max(clampX(ax), clampX(bx)), std::max(clampY(ay), clampY(by))};
}

// Repeats the pattern's cells endlessly in both directions: with 2 cells a side, x = -1 and x = 3
// both read cell 1. It answers 0 for a pattern without a full cell or a cell without a type.
uint32_t CCopyBuffer::GetWrappedTerrainType(int32_t x, int32_t y) const {
    const int32_t cellsX = static_cast<int32_t>(m_SizeX / 4);
    const int32_t cellsY = static_cast<int32_t>(m_SizeY / 4);
    if (cellsX <= 0 || cellsY <= 0) return 0;
    const int32_t type = m_TerrainTypes[size_t(CopyPositiveMod(y, cellsY)) * cellsX + CopyPositiveMod(x, cellsX)];
    return type > 0 ? static_cast<uint32_t>(type) : 0;
}

int32_t CCopyBuffer::GetWrappedRelativeHeight(int32_t x, int32_t y) const {
    const int32_t wholeX = static_cast<int32_t>(m_SizeX - m_SizeX % 4);
    const int32_t wholeY = static_cast<int32_t>(m_SizeY - m_SizeY % 4);
    if (wholeX <= 0 || wholeY <= 0) return 0;
    // The pattern repeats after its full cells, but rows in the array are still m_SizeX long. With
    // a side of 10 the whole part is 8, so (9, 1) wraps to (1, 1) and reads index 11.
    const size_t i = size_t(CopyPositiveMod(y, wholeY)) * m_SizeX + CopyPositiveMod(x, wholeX);
    return m_TerrainHeights[i] - m_ReferenceHeight;
}

// ------------------------------------------------------------------ file

void CCopyBuffer::Serialize(Tw::ISerializer& serializer) {
    // One method serves both directions, and the order of the calls is the file's layout: sizes,
    // six arrays, entities, clutter regions. A change to the reading half needs the same change in
    // the writing half.
    serializer.SerializeUInt32(m_SizeX, "SizeX", 0);
    serializer.SerializeUInt32(m_SizeY, "SizeY", 0);
    if (serializer.IsReading()) {
        // Checked before the sides are multiplied, because the products set the expected counts
        // and with them the memory asked for.
        if (m_SizeX > kMaxSide || m_SizeY > kMaxSide) {
            Tw::ThrowFormattedError("Pattern: a size of %u x %u is beyond any map", m_SizeX, m_SizeY);
        }
        const size_t positions = size_t{m_SizeX} * m_SizeY;
        CopyReadArray(serializer, m_TerrainTypes, "TerrainTypeSize", "TerrainType", size_t{m_SizeX / 4} * (m_SizeY / 4));
        CopyReadArray(serializer, m_TerrainHeights, "TerrainHeightSize", "TerrainHeight", positions);
        CopyReadArray(serializer, m_WaterTypes, "WaterTypeSize", "WaterType", positions);
        CopyReadArray(serializer, m_WaterHeights, "WaterHeightSize", "WaterHeight", positions);
        CopyCheckHeights(m_TerrainHeights, "TerrainHeight");
        CopyCheckHeights(m_WaterHeights, "WaterHeight");
        CopyReadArray(serializer, m_VertexColours, "VertexColorSize", "VertexColor", positions);
        CopyReadArray(serializer, m_Territories, "TerritorySize", "Territory", positions);
        const uint32_t entities = serializer.BeginOfCollection("Entities", 0, 0);
        for (uint32_t i = 0; i < entities; ++i) {
            std::unique_ptr<Tw::IObject> object(serializer.ReadNewObject("Entity", 0));
            auto* creator = dynamic_cast<EGL::CEntityCreator*>(object.get());
            if (creator == nullptr) Tw::ThrowFormattedError("Pattern: entity %u is not an entity", i);
            // Until the cast has proved the type, object owns what was read and frees it if the
            // error is thrown. From here the pointer passes to the buffer's list.
            object.release();
            m_Entities.emplace_back(creator);
        }
        serializer.EndOfCollection();
        const uint32_t regions = serializer.BeginOfCollection("ClutterRegions", 0, 0);
        for (uint32_t i = 0; i < regions; ++i) {
            EGL::CClutterRegion region;
            region.Serialize(&serializer);
            m_ClutterRegions.push_back(std::move(region));
        }
        serializer.EndOfCollection();
        return;
    }
    CopyWriteArray(serializer, m_TerrainTypes, "TerrainTypeSize", "TerrainType");
    CopyWriteArray(serializer, m_TerrainHeights, "TerrainHeightSize", "TerrainHeight");
    CopyWriteArray(serializer, m_WaterTypes, "WaterTypeSize", "WaterType");
    CopyWriteArray(serializer, m_WaterHeights, "WaterHeightSize", "WaterHeight");
    CopyWriteArray(serializer, m_VertexColours, "VertexColorSize", "VertexColor");
    CopyWriteArray(serializer, m_Territories, "TerritorySize", "Territory");
    serializer.BeginOfCollection("Entities", static_cast<uint32_t>(m_Entities.size()), 0);
    for (const auto& creator : m_Entities) serializer.WriteObject(creator.get(), "Entity", 0);
    serializer.EndOfCollection();
    serializer.BeginOfCollection("ClutterRegions", static_cast<uint32_t>(m_ClutterRegions.size()), 0);
    for (EGL::CClutterRegion& region : m_ClutterRegions) region.Serialize(&serializer);
    serializer.EndOfCollection();
}

void CCopyBuffer::Write(Tw::IStream& buffer) const {
    // The pattern is wrapped in a "root" block, which Read expects. The block must be ended before
    // the writer is finished.
    std::unique_ptr<Tw::ISerializationWriter> writer(
        Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &buffer, false));
    writer->BeginOfBlock("root", 1, 1, 0);
    // Writing leaves the buffer as it is.
    const_cast<CCopyBuffer*>(this)->Serialize(*writer);
    writer->EndOfBlock();
    writer->Finish();
}

void CCopyBuffer::WriteIDMapping(Tw::IStream& mapping) { Tw::SaveAllIDManagers(mapping, true); }

// Translates just the terrain and water types held in the arrays. It needs the remap tables of a
// loaded mapping, so it must run while they are still filled.
void CCopyBuffer::TranslateTypes() {
    const EGL::SLogicPointers& pointers = EGL::GetLogicPointers();
    CopyTranslate(m_TerrainTypes,
                  pointers.TerrainProps != nullptr ? pointers.TerrainProps->GetTerrainTypeIDManager() : nullptr);
    CopyTranslate(m_WaterTypes, pointers.WaterProps != nullptr ? pointers.WaterProps->GetWaterTypeIDManager() : nullptr);
}

// Replaces the buffer's contents. The mapping is loaded before the pattern, because reading and
// TranslateTypes depend on the managers it sets up. If anything throws, the half-read buffer is
// emptied and the exception goes on to the caller.
void CCopyBuffer::Read(Tw::CMemoryStream& buffer, Tw::CMemoryStream* mapping) {
    Clear();
    // Declared outside the try block, so the remap tables are emptied after success and failure
    // alike, and not before TranslateTypes has used them.
    SCopyMappingReset reset;
    try {
        if (mapping != nullptr) {
            mapping->SetPosition(0);
            Tw::LoadAllIDManagers(*mapping);
        }
        buffer.SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(
            Tw::CreateSerializationReader(&buffer, false, mapping != nullptr));
        if (reader->BeginOfBlock("root", 1, 1, 0) == 0) Tw::ThrowFormattedError("Pattern: no block \"root\"");
        Serialize(*reader);
        reader->EndOfBlock();
        if (mapping != nullptr) TranslateTypes();
    } catch (...) {
        Clear();
        throw;
    }
    // The reference height is not part of the file and has to be worked out from the heights just
    // read.
    ComputeReferenceHeight();
}

// Replaces the extension with the suffix: "Maps\Rock.dat" gives "Maps\RockIDMapping.bin". A dot
// before the file name belongs to a folder and is ignored, so "Maps.old\Rock" gives
// "Maps.old\RockIDMapping.bin".
std::string CCopyBuffer::GetMappingPath(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    const size_t titleEnd = dot == std::string::npos || dot < nameStart ? path.size() : dot;
    return path.substr(0, titleEnd) + kCopyMappingSuffix;
}

// Both streams are completed in memory before the first file is replaced, so an error while
// serializing leaves the files on disk as they were.
void CCopyBuffer::Save(const std::string& diskPath) const {
    Tw::CMemoryStream buffer;
    Write(buffer);
    Tw::CMemoryStream mapping;
    WriteIDMapping(mapping);
    Tw::WriteFileReplacing(diskPath, buffer);
    Tw::WriteFileReplacing(GetMappingPath(diskPath), mapping);
}

namespace {

// Shared by both Load methods: empties the buffer, logs the reason and hands it to the caller if a
// string was given.
bool CopyLoadFailed(CCopyBuffer& buffer, const std::string& path, const Tw::CException& e, std::string* error) {
    buffer.Clear();
    const std::string reason = e.GetMessage().c_str();
    Tw::LogPrintf("The pattern %s could not be read: %s\n", path.c_str(), reason.c_str());
    if (error != nullptr) *error = reason;
    return false;
}

}  // namespace

bool CCopyBuffer::Load(const std::string& diskPath, std::string* error) {
    try {
        Tw::CMemoryStream mapping;
        const std::string mappingPath = GetMappingPath(diskPath);
        std::error_code missing;
        // The error code form does not throw, so a mapping that is missing or cannot be looked up
        // simply means that the pattern is read with its numbers as they stand.
        const bool hasMapping = std::filesystem::is_regular_file(mappingPath, missing);
        if (hasMapping) ReadSettingsDiskFile(mappingPath, kMaxFileBytes, mapping);
        Tw::CMemoryStream buffer;
        ReadSettingsDiskFile(diskPath, kMaxFileBytes, buffer);
        buffer.SetName(diskPath.c_str());
        Read(buffer, hasMapping ? &mapping : nullptr);
        return true;
    } catch (const Tw::CException& e) {
        return CopyLoadFailed(*this, diskPath, e, error);
    }
}

// A missing file is answered with false, while one that is too large or unreadable throws, so the
// caller can treat absence as normal. The size is tested before reading, to avoid loading a huge
// file, and again on the bytes received. The stream is left at its start.
bool CCopyBuffer::ReadDataFile(Tw::IFileSystem& files, const std::string& path, uint32_t maxBytes,
                               Tw::CMemoryStream& bytes) {
    const Tw::SFileInfo info = files.GetFileInfo(path.c_str(), 0, nullptr);
    if (!info.Exists) return false;
    if (info.Size > maxBytes) Tw::ThrowFormattedError("%s is too large", path.c_str());
    if (!files.ReadWholeFile(bytes, path.c_str(), Tw::kOpenFlagsReadExisting)) {
        Tw::ThrowFormattedError("%s cannot be read", path.c_str());
    }
    if (bytes.GetSize() > maxBytes) Tw::ThrowFormattedError("%s is too large", path.c_str());
    bytes.SetName(path.c_str());
    bytes.SetPosition(0);
    return true;
}

// The same as loading from disk, but through the file system interface. A missing mapping is
// accepted, whereas a missing pattern is turned into an exception, so that it ends in the same
// failure path as a broken one.
bool CCopyBuffer::Load(Tw::IFileSystem& files, const std::string& path, std::string* error) {
    try {
        Tw::CMemoryStream mapping;
        const bool hasMapping = ReadDataFile(files, GetMappingPath(path), kMaxFileBytes, mapping);
        Tw::CMemoryStream buffer;
        if (!ReadDataFile(files, path, kMaxFileBytes, buffer)) Tw::ThrowFormattedError("%s does not exist", path.c_str());
        Read(buffer, hasMapping ? &mapping : nullptr);
        return true;
    } catch (const Tw::CException& e) {
        return CopyLoadFailed(*this, path, e, error);
    }
}
