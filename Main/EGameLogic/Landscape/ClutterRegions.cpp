/*
 * Holds the map's clutter in a grid of square regions stored row by row, each keeping its items
 * per type as 16-bit offsets from its lower corner. For an edit the array first picks the regions
 * the shape may reach with a coarse test, then the region tests its items one by one. Adding and
 * removing by shape save a region into the latest undo step before changing it, so BeginUndoStep
 * has to come first if the edit is to be undone. The map size must be set before loading, because
 * a file with a different number of regions leaves the map empty.
 */
#include "EGameLogic/Landscape/ClutterRegions.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/System/Random16.h"

namespace EGL {

namespace {

constexpr int32_t kSquaresPerRegion = 32;
// Items of one type in one region that a file may hold: far more than the
// clutter tool makes (100 per stroke), and a bound on what a file can make
// the reader allocate before its bytes are seen.
constexpr uint32_t kMaxItemsPerEntry = 1u << 18;
// Half a region's diagonal: sqrt(2 * 1600^2).
const float kHalfRegionDiagonal = std::sqrt(5120000.0f);

float ClutterDistanceSquared(const C2DVector& a, const C2DVector& b) {
    const float dx = a.X - b.X;
    const float dy = a.Y - b.Y;
    return dx * dx + dy * dy;
}

// Raising adds one (0 becomes 3); lowering turns 0 and 1 into 1 and takes
// one off higher counts.
uint8_t RaisedCover(uint8_t cover) { return cover == 0 ? 3 : static_cast<uint8_t>(cover == 255 ? 255 : cover + 1); }
// The cover works as a count: an item under two boxes goes from 1 to 2 to 3 and needs two
// lowerings to come back to 1. An item at 0 goes to 3 and never returns to 0 by lowering.
uint8_t LoweredCover(uint8_t cover) { return cover <= 1 ? 1 : static_cast<uint8_t>(cover - 1); }

// Projects the point onto the segment and clamps the foot to its ends. For (5, 3) and a segment
// from (0, 0) to (10, 0), t is 0.5 and the result 9. A segment of length 0 keeps t at 0, which
// avoids the division and measures to the start.
float SegmentDistanceSquared(const C2DVector& point, const C2DVector& start, const C2DVector& end) {
    const float ex = end.X - start.X;
    const float ey = end.Y - start.Y;
    const float length = ex * ex + ey * ey;
    float t = 0.0f;
    if (length > 0.0f) t = std::clamp(((point.X - start.X) * ex + (point.Y - start.Y) * ey) / length, 0.0f, 1.0f);
    return ClutterDistanceSquared(point, C2DVector(start.X + ex * t, start.Y + ey * t));
}

// The same projection as above, but answering the foot itself, which the array needs as the centre
// of its coarse circle test.
C2DVector NearestPointOfSegment(const C2DVector& point, const C2DVector& start, const C2DVector& end) {
    const float ex = end.X - start.X;
    const float ey = end.Y - start.Y;
    const float length = ex * ex + ey * ey;
    float t = 0.0f;
    if (length > 0.0f) t = std::clamp(((point.X - start.X) * ex + (point.Y - start.Y) * ey) / length, 0.0f, 1.0f);
    return C2DVector(start.X + ex * t, start.Y + ey * t);
}

// The result is tested for null where it is used, so regions can be read and written without the
// manager.
Tw::CIDManager* ClutterTypes() { return Tw::GetIDManagerByKey(kClutterIDManagerKey); }

}  // namespace

// ---- CClutterRegion -----------------------------------------------------------

void CClutterRegion::CollectClutterTypes(std::vector<uint32_t>& types) const {
    // Appends to what the caller already has. A type whose items have all been removed is still
    // listed, since removal empties the list but keeps its entry.
    for (const auto& entry : m_InfoMap) types.push_back(entry.first);
}

// Null means no entry for the type; the list can also be there and empty. The pointer leads into
// the region's own map and does not outlive a clearing or replacement of the region.
const std::vector<SClutterItem>* CClutterRegion::GetItems(uint32_t type) const {
    const auto found = m_InfoMap.find(type);
    return found != m_InfoMap.end() ? &found->second : nullptr;
}

// Corners and centre have to be set together: the coarse circle test uses the centre alone, while
// item positions count from the lower corner.
void CClutterRegion::SetBounds(const C2DVector& minimum, const C2DVector& maximum) {
    m_MinCorner = minimum;
    m_MaxCorner = maximum;
    m_Center = C2DVector(minimum.X + (maximum.X - minimum.X) * 0.5f, minimum.Y + (maximum.Y - minimum.Y) * 0.5f);
}

// Throws points over the whole region and keeps those inside the circle, so a small brush receives
// fewer items at the same density. A density of 0.25 makes 25 attempts, and anything above 1
// counts as 100.
void CClutterRegion::AddClutter(uint32_t type, const C2DVector& centre, float radius, float density, uint32_t argb,
                                Tw::CRandom16& random) {
    if (density > 1.0f) density = 1.0f;
    // Written this way round so that NaN is refused together with 0 and negative values. A density
    // below 0.01 passes here but makes no attempt.
    if (!(density > 0.0f)) return;
    const int32_t attempts = static_cast<int32_t>(density * 100.0f);
    bool added = false;
    for (int32_t i = 0; i < attempts; ++i) {
        // Both numbers are drawn before the circle test, so each attempt uses two steps of the
        // generator whether or not it yields an item.
        const uint32_t x = random.Step() % 3200;
        const uint32_t y = random.Step() % 3200;
        const C2DVector point(m_MinCorner.X + static_cast<float>(x), m_MinCorner.Y + static_cast<float>(y));
        if (!(ClutterDistanceSquared(point, centre) < radius * radius)) continue;
        SClutterItem item;
        item.X = static_cast<uint16_t>(x);
        item.Y = static_cast<uint16_t>(y);
        // The top byte of the colour is not used: 0xFF204060 gives red 0x20, green 0x40 and blue
        // 0x60.
        item.Red = static_cast<uint8_t>(argb >> 16);
        item.Green = static_cast<uint8_t>(argb >> 8);
        item.Blue = static_cast<uint8_t>(argb);
        item.Cover = 1;
        m_InfoMap[type].push_back(item);
        added = true;
    }
    if (added) Touch();
}

// The shared removal behind the circle and rectangle versions. The predicate receives positions on
// the map, not offsets, and the region is touched only if at least one item went.
template <class Remove>
bool CClutterRegion::RemoveWhere(Remove&& remove) {
    bool removed = false;
    for (auto& [type, items] : m_InfoMap) {
        const size_t before = items.size();
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const SClutterItem& item) {
                                       return remove(C2DVector(m_MinCorner.X + item.X, m_MinCorner.Y + item.Y));
                                   }),
                    items.end());
        removed = removed || items.size() != before;
    }
    if (removed) Touch();
    return removed;
}

bool CClutterRegion::RemoveInsideCircle(const C2DVector& centre, float radius) {
    return RemoveWhere([&](const C2DVector& p) { return ClutterDistanceSquared(p, centre) <= radius * radius; });
}

// The exact complement of RemoveInsideCircle: an item right on the circle is removed there and
// kept here.
bool CClutterRegion::RemoveOutsideCircle(const C2DVector& centre, float radius) {
    return RemoveWhere([&](const C2DVector& p) { return ClutterDistanceSquared(p, centre) > radius * radius; });
}

bool CClutterRegion::RemoveInsideRect(const C2DVector& minimum, const C2DVector& maximum) {
    // All four borders count as inside.
    return RemoveWhere([&](const C2DVector& p) {
        return p.X >= minimum.X && p.X <= maximum.X && p.Y >= minimum.Y && p.Y <= maximum.Y;
    });
}

// A coarse test with the circle around the whole region, so the items still have to be tested
// singly. A region centred at (1600, 1600) reaches about 2263; a circle of radius 1000 at (4800,
// 1600) is 3200 away, below 3263, and is accepted although the region's edge is 1600 from its
// centre.
bool CClutterRegion::IntersectsCircle(const C2DVector& centre, float radius) const {
    const float reach = kHalfRegionDiagonal + radius;
    return ClutterDistanceSquared(centre, m_Center) < reach * reach;
}

// The exact test: clamping gives the point of the rectangle nearest to the centre, which is the
// centre itself when it lies inside. Touching counts. The lower corner must not exceed the upper
// one, or the clamp is undefined.
bool CClutterRegion::RectWithinRadius(const C2DVector& centre, float radius) const {
    const C2DVector nearest(std::clamp(centre.X, m_MinCorner.X, m_MaxCorner.X),
                            std::clamp(centre.Y, m_MinCorner.Y, m_MaxCorner.Y));
    return ClutterDistanceSquared(nearest, centre) <= radius * radius;
}

// The orientation is in radians, unlike the degrees Rotate takes.
bool CClutterRegion::CoverInBox(const C2DVector& centre, float width, float depth, float orientation, bool hide) {
    const float c = std::cos(orientation);
    const float s = std::sin(orientation);
    const float halfWidth = width * 0.5f;
    const float halfDepth = depth * 0.5f;
    for (auto& [type, items] : m_InfoMap) {
        for (SClutterItem& item : items) {
            // The offset from the box's centre is turned back by the orientation so that the box
            // can be tested as an upright one. With a quarter turn, (0, 10) becomes u = 10 and v =
            // 0, so it is measured against the width.
            const float dx = m_MinCorner.X + item.X - centre.X;
            const float dy = m_MinCorner.Y + item.Y - centre.Y;
            // Into the box's own axes.
            const float u = dx * c + dy * s;
            const float v = -dx * s + dy * c;
            if (std::fabs(u) > halfWidth || std::fabs(v) > halfDepth) continue;
            item.Cover = hide ? RaisedCover(item.Cover) : LoweredCover(item.Cover);
        }
    }
    // Reached for each call, so the region is touched and true is answered even when no item lay
    // in the box.
    Touch();
    return true;
}

bool CClutterRegion::CoverAlongSegment(const C2DVector& start, const C2DVector& end, float width, bool hide) {
    const float half = width * 0.5f;
    bool changed = false;
    for (auto& [type, items] : m_InfoMap) {
        for (SClutterItem& item : items) {
            const C2DVector p(m_MinCorner.X + item.X, m_MinCorner.Y + item.Y);
            // The width is the full one, so half of it is the reach to each side. The comparison
            // is strict, and a width of 0 changes nothing.
            if (!(SegmentDistanceSquared(p, start, end) < half * half)) continue;
            const uint8_t cover = hide ? RaisedCover(item.Cover) : LoweredCover(item.Cover);
            // An item already at 1 when lowering, or at 255 when raising, keeps its count and does
            // not mark the region as changed.
            changed = changed || cover != item.Cover;
            item.Cover = cover;
        }
    }
    if (changed) Touch();
    return changed;
}

// Sets the count outright, so items hidden several times over become visible in one go, where
// lowering takes off one at a time.
void CClutterRegion::ShowAll() {
    for (auto& [type, items] : m_InfoMap) {
        for (SClutterItem& item : items) item.Cover = 1;
    }
}

// Types go into the file by name, so it does not depend on the numbers the ID manager gives them.
// The reading and writing branches must keep the same blocks and fields in the same order.
void CClutterRegion::Serialize(Tw::ISerializer* serializer) {
    serializer->BeginOfBlock("Region", 1, 1, 0);
    SerializeC2DVector(serializer, m_MinCorner, "MinCorner");
    SerializeC2DVector(serializer, m_MaxCorner, "MaxCorner");
    SerializeC2DVector(serializer, m_Center, "Center");
    Tw::CIDManager* types = ClutterTypes();
    if (serializer->IsReading()) {
        m_InfoMap.clear();
        const uint32_t count = serializer->BeginOfCollection("InfoMap", 0, 0);
        for (uint32_t i = 0; i < count; ++i) {
            serializer->BeginOfBlock("MapEntry", 1, 1, 0);
            Tw::CStr name;
            serializer->SerializeStr(name, "Type", 0);
            serializer->BeginOfBlock("Infos", 1, 1, 0);
            uint32_t itemCount = 0;
            serializer->SerializeUInt32(itemCount, "NumClutterInfos", 0);
            // Both tests come before the allocation. The bytes left are divided by the item size
            // instead of multiplying the count, which cannot overflow, and the upper bound keeps
            // the byte count passed on below within 32 bits.
            if (itemCount > kMaxItemsPerEntry || itemCount > serializer->GetInputBytesLeft() / sizeof(SClutterItem)) {
                Tw::ThrowFormattedError("Clutter: %u items, more than the file holds", itemCount);
            }
            std::vector<SClutterItem> items(itemCount);
            if (itemCount > 0) {
                // The items are read as raw memory, so the layout of SClutterItem is part of the
                // file format: changing its fields or their order makes existing files unreadable.
                serializer->SerializeBytes(items.data(), itemCount * static_cast<uint32_t>(sizeof(SClutterItem)),
                                           "ClutterInfos", 0);
            }
            serializer->EndOfBlock();
            serializer->EndOfBlock();
            // Sorting by X and then Y brings items at the same point together, as std::unique
            // removes only neighbours. Since the sort is not stable, it is not fixed which of two
            // such items stays.
            std::sort(items.begin(), items.end(), [](const SClutterItem& a, const SClutterItem& b) {
                return a.X != b.X ? a.X < b.X : a.Y < b.Y;
            });
            items.erase(std::unique(items.begin(), items.end(),
                                    [](const SClutterItem& a, const SClutterItem& b) {
                                        return a.X == b.X && a.Y == b.Y;
                                    }),
                        items.end());
            // Without a manager every name becomes 0, so only the first entry read is kept.
            const uint32_t type = types != nullptr ? types->GetIDByName(name) : 0;
            // A second entry of a type already read is ignored.
            m_InfoMap.emplace(type, std::move(items));
        }
        serializer->EndOfCollection();
    } else {
        serializer->BeginOfCollection("InfoMap", static_cast<uint32_t>(m_InfoMap.size()), 0);
        for (auto& [type, items] : m_InfoMap) {
            serializer->BeginOfBlock("MapEntry", 1, 1, 0);
            // A type the manager does not know is still written, under a default name, so that the
            // number of entries agrees with the count given above.
            Tw::CStr name = types != nullptr && types->IsValidID(type) ? types->GetName(type) : Tw::CStr();
            serializer->SerializeStr(name, "Type", 0);
            serializer->BeginOfBlock("Infos", 1, 1, 0);
            uint32_t itemCount = static_cast<uint32_t>(items.size());
            serializer->SerializeUInt32(itemCount, "NumClutterInfos", 0);
            if (itemCount > 0) {
                serializer->SerializeBytes(items.data(), itemCount * static_cast<uint32_t>(sizeof(SClutterItem)),
                                           "ClutterInfos", 0);
            }
            serializer->EndOfBlock();
            serializer->EndOfBlock();
        }
        serializer->EndOfCollection();
    }
    serializer->EndOfBlock();
}

// ---- CClutterRegionArray -------------------------------------------------------

void CClutterRegionArray::SetMapSize(int32_t sizeX, int32_t sizeY) {
    // Only whole regions count: 100 squares give 3 columns, and the last 4 squares have no region.
    // The reset that follows drops all present clutter, so this belongs before loading.
    m_Columns = sizeX > 0 ? static_cast<uint32_t>(sizeX / kSquaresPerRegion) : 0;
    m_Rows = sizeY > 0 ? static_cast<uint32_t>(sizeY / kSquaresPerRegion) : 0;
    Reset();
}

const IClutterRegionDisplay* CClutterRegionArray::GetRegionAt(uint32_t column, uint32_t row) const {
    // Column and row are tested singly, because a column too high would still give a valid index
    // in the next row: with 4 columns, column 4 of row 0 is index 4, the start of row 1.
    if (column >= m_Columns || row >= m_Rows) return nullptr;
    return GetRegion(column + row * m_Columns);
}

CClutterRegion* CClutterRegionArray::GetRegion(uint32_t index) {
    return index < m_Regions.size() ? &m_Regions[index] : nullptr;
}

const CClutterRegion* CClutterRegionArray::GetRegion(uint32_t index) const {
    return index < m_Regions.size() ? &m_Regions[index] : nullptr;
}

void CClutterRegionArray::GetRegionBounds(uint32_t index, C2DVector& minimum, C2DVector& maximum) const {
    // Undoes the row-by-row numbering: with 4 columns, index 5 is column 1, row 1. The substitute
    // of 1 avoids a division by zero before a map size is set.
    const uint32_t columns = m_Columns != 0 ? m_Columns : 1;
    minimum = C2DVector(static_cast<float>(index % columns) * kClutterRegionSize,
                        static_cast<float>(index / columns) * kClutterRegionSize);
    maximum = C2DVector(minimum.X + kClutterRegionSize, minimum.Y + kClutterRegionSize);
}

void CClutterRegionArray::GetRegionCoordsAt(const C2DVector& position, uint32_t& column, uint32_t& row) const {
    column = static_cast<uint32_t>(static_cast<int32_t>(position.X / kClutterRegionSize));
    row = static_cast<uint32_t>(static_cast<int32_t>(position.Y / kClutterRegionSize));
    // A position past the far edge is given the last column, and the row likewise. On an empty map
    // both become 0, for which GetRegionAt answers null.
    if (column >= m_Columns) column = m_Columns != 0 ? m_Columns - 1 : 0;
    if (row >= m_Rows) row = m_Rows != 0 ? m_Rows - 1 : 0;
}

void CClutterRegionArray::Reset() {
    // Fresh regions have no bounds until SetBounds gives them theirs. The undo steps are left
    // alone, so undoing and redoing have to test each index against the new count.
    m_Regions.assign(static_cast<size_t>(m_Columns) * m_Rows, CClutterRegion());
    for (uint32_t i = 0; i < m_Regions.size(); ++i) {
        C2DVector minimum;
        C2DVector maximum;
        GetRegionBounds(i, minimum, maximum);
        m_Regions[i].SetBounds(minimum, maximum);
    }
}

void CClutterRegionArray::SerializeRegions(Tw::ISerializer* serializer) {
    if (!serializer->IsReading()) {
        serializer->BeginOfCollection("Regions", static_cast<uint32_t>(m_Regions.size()), 0);
        for (CClutterRegion& region : m_Regions) region.Serialize(serializer);
        serializer->EndOfCollection();
        return;
    }
    // Read into a separate list, so the present regions stay whole until the collection has been
    // read to its end. A region's place in the list is its index on the map.
    std::vector<CClutterRegion> regions;
    const uint32_t count = serializer->BeginOfCollection("Regions", 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        CClutterRegion region;
        region.Serialize(serializer);
        regions.push_back(std::move(region));
    }
    serializer->EndOfCollection();
    // Regions that do not fit the map would be read past by index: the map
    // keeps empty regions instead.
    if (regions.size() != static_cast<size_t>(m_Columns) * m_Rows) {
        Reset();
    } else {
        m_Regions = std::move(regions);
    }
    // Raised on both outcomes, since the regions have been replaced either way.
    ++m_ChangeCounter;
}

void CClutterRegionArray::ReadFromStream(Tw::IStream& stream) {
    try {
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        reader->BeginOfBlock("ClutterRegionArray", 1, 1, 0);
        SerializeRegions(reader.get());
        reader->EndOfBlock();
    } catch (...) {
        // A file that breaks off leaves an empty map of the right size instead of the clutter from
        // before, and the error still goes on to the caller.
        Reset();
        throw;
    }
}

void CClutterRegionArray::WriteToStream(Tw::IStream& stream, bool gzip) {
    // Compression changes only the writer; the block and its contents are the same in both forms.
    std::unique_ptr<Tw::ISerializationWriter> writer(
        gzip ? Tw::CreateGzipSerializationWriter(true, &stream, false)
             : Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &stream, false));
    writer->BeginOfBlock("ClutterRegionArray", 1, 1, 0);
    SerializeRegions(writer.get());
    writer->EndOfBlock();
    writer->Finish();
}

void CClutterRegionArray::LoadFromMapFolder(Tw::IFileSystem& fileSystem, const Tw::CStr& folder) {
    Tw::CStr base = folder;
    if (!base.IsEmpty()) base += "\\";
    base += kClutterFileName;
    Tw::CStr compressed = base;
    compressed += ".gz";
    // The compressed file goes first and, when it can be read, the plain one is not looked at. An
    // error while parsing it leaves the loop as an exception and does not lead to the plain file.
    for (const Tw::CStr* path : {&compressed, &base}) {
        Tw::CMemoryStream bytes;
        if (!fileSystem.ReadWholeFile(bytes, *path, Tw::kOpenFlagsReadQuiet)) continue;
        bytes.SetPosition(0);
        ReadFromStream(bytes);
        return;
    }
    // Having neither file is no error: the map simply has no clutter.
    Reset();
}

void CClutterRegionArray::SnapshotRegion(uint32_t index) {
    // With no step begun nothing is saved, and the edit goes through without an undo.
    if (m_UndoSteps.empty() || index >= m_Regions.size()) return;
    // A region already saved in this step keeps its first copy, so several edits in one step go
    // back together to the state before the first.
    m_UndoSteps.back().emplace(index, m_Regions[index]);
}

void CClutterRegionArray::AddClutterInRect(uint32_t type, const C2DVector& minimum, const C2DVector& maximum,
                                           float density, uint32_t argb, Tw::CRandom16& random) {
    // The rectangle stands for a circle and is taken to be square, as only its width sets the
    // radius: (1000, 1000) to (1600, 1600) gives the centre (1300, 1300) and the radius 300.
    const C2DVector centre((minimum.X + maximum.X) * 0.5f, (minimum.Y + maximum.Y) * 0.5f);
    const float radius = (maximum.X - minimum.X) * 0.5f;
    for (uint32_t i = 0; i < m_Regions.size(); ++i) {
        if (!m_Regions[i].IntersectsCircle(centre, radius)) continue;
        // Saved before the attempts are made, so a region that ends up with no new item is in the
        // undo step as well.
        SnapshotRegion(i);
        m_Regions[i].AddClutter(type, centre, radius, density, argb, random);
    }
}

void CClutterRegionArray::RemoveClutter(const C2DVector& minimum, const C2DVector& maximum, int32_t kind) {
    const C2DVector centre((minimum.X + maximum.X) * 0.5f, (minimum.Y + maximum.Y) * 0.5f);
    const float radius = (maximum.X - minimum.X) * 0.5f;
    for (uint32_t i = 0; i < m_Regions.size(); ++i) {
        CClutterRegion& region = m_Regions[i];
        // The kind picks the shape: 0 the circle, 1 the rectangle, 2 all that lies outside the
        // circle. A break inside a case skips only this region, and an unknown kind returns before
        // anything has been saved or changed.
        switch (kind) {
            case 0:
                if (!region.IntersectsCircle(centre, radius)) break;
                SnapshotRegion(i);
                region.RemoveInsideCircle(centre, radius);
                break;
            case 1:
                if (region.GetMaxCorner().X < minimum.X || region.GetMinCorner().X > maximum.X ||
                    region.GetMaxCorner().Y < minimum.Y || region.GetMinCorner().Y > maximum.Y) {
                    break;
                }
                SnapshotRegion(i);
                region.RemoveInsideRect(minimum, maximum);
                break;
            case 2:
                // No coarse test here, because the regions far from the circle are the ones to be
                // emptied completely.
                SnapshotRegion(i);
                region.RemoveOutsideCircle(centre, radius);
                break;
            default:
                return;
        }
    }
}

void CClutterRegionArray::RemoveAllClutter() {
    for (CClutterRegion& region : m_Regions) {
        // Regions without clutter are not touched, so they do not count as changed. No snapshot is
        // taken here.
        if (region.Empty()) continue;
        region.Clear();
        region.Touch();
    }
}

// Opens the step into which the following edits save their regions; it stays the current one until
// the next begin or undo.
void CClutterRegionArray::BeginUndoStep() { m_UndoSteps.emplace_back(); }

void CClutterRegionArray::UndoLastStep(CStep* redo) {
    if (m_UndoSteps.empty()) return;
    for (auto& [index, saved] : m_UndoSteps.back()) {
        if (index >= m_Regions.size()) continue;
        // The present state has to be stored before the saved one overwrites it, or there would be
        // nothing to redo.
        if (redo != nullptr) redo->emplace(index, m_Regions[index]);
        const uint32_t counter = m_Regions[index].GetChangeCounter();
        m_Regions[index] = saved;
        // The saved copy brings its old counter along, which could look like no change to whoever
        // compares counters. Counting on from the present value avoids that: saved at 4 and now at
        // 7, the region gets 8.
        m_Regions[index].SetChangeCounter(counter + 1);
    }
    m_UndoSteps.pop_back();
}

void CClutterRegionArray::RedoStep(const CStep& regions) {
    // A redo opens a step of its own and saves the regions into it, so that it can be undone again
    // like an ordinary edit.
    BeginUndoStep();
    for (const auto& [index, region] : regions) {
        if (index >= m_Regions.size()) continue;
        SnapshotRegion(index);
        const uint32_t counter = m_Regions[index].GetChangeCounter();
        m_Regions[index] = region;
        m_Regions[index].SetChangeCounter(counter + 1);
    }
}

void CClutterRegionArray::CoverUnderBox(const C2DVector& centre, float width, float depth, float orientation,
                                        bool hide) {
    // The larger side is enough for each orientation, since a corner lies at most about 0.71 times
    // that from the centre. For 600 by 400 the corner is at about 361 and the reach is 600.
    const float reach = std::max(width, depth);
    for (CClutterRegion& region : m_Regions) {
        if (region.IntersectsCircle(centre, reach)) region.CoverInBox(centre, width, depth, orientation, hide);
    }
}

void CClutterRegionArray::CoverAlongSegment(const C2DVector& start, const C2DVector& end, float width, bool hide) {
    for (CClutterRegion& region : m_Regions) {
        // Each region gets its own nearest point, so a long segment is followed through all the
        // regions it passes and not only those near its ends.
        const C2DVector nearest = NearestPointOfSegment(region.GetCenter(), start, end);
        if (region.IntersectsCircle(nearest, width * 0.5f)) region.CoverAlongSegment(start, end, width, hide);
    }
}

// As items keep a count, the matching show needs the same centre, sizes and orientation to lower
// exactly the items raised here.
void CClutterRegionArray::HideUnderBox(const C2DVector& centre, float width, float depth, float orientation) {
    CoverUnderBox(centre, width, depth, orientation, true);
}
void CClutterRegionArray::ShowUnderBox(const C2DVector& centre, float width, float depth, float orientation) {
    CoverUnderBox(centre, width, depth, orientation, false);
}
// Pairs with ShowAlongSegment in the same way: the same ends and width have to be given to both.
void CClutterRegionArray::HideAlongSegment(const C2DVector& start, const C2DVector& end, float width) {
    CoverAlongSegment(start, end, width, true);
}
void CClutterRegionArray::ShowAlongSegment(const C2DVector& start, const C2DVector& end, float width) {
    CoverAlongSegment(start, end, width, false);
}

void CClutterRegionArray::ShowAllClutter() {
    for (CClutterRegion& region : m_Regions) region.ShowAll();
}

}  // namespace EGL
