#pragma once
// The clutter of the map (grass and small plants the terrain display
// scatters), kept by the game logic so that maps and saved games hold it:
// EGL::CClutterRegionArray holds one EGL::CClutterRegion per entity region
// (32 x 32 squares, 3200 x 3200 world units), each holding per clutter type
// a list of 8-byte items at offsets inside the region.  The map file is
// "Clutter.bin.gz".

#include <cstdint>
#include <map>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CRandom16;
class IFileSystem;
class ISerializer;
class IStream;
}  // namespace Tw

namespace EGL {

// The ID manager of the clutter types.
constexpr uint32_t kClutterIDManagerKey = 0x60EADF24u;
constexpr float kClutterRegionSize = 3200.0f;
constexpr const char* kClutterFileName = "Clutter.bin";

#pragma pack(push, 1)
struct SClutterItem {
    uint16_t X = 0;  // offset from the region's minimum corner, world units
    uint16_t Y = 0;
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t Cover = 1;  // 1 visible; each covering building or road adds 1

    bool operator==(const SClutterItem&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(SClutterItem) == 8);

class IClutterRegionDisplay {
public:
    virtual ~IClutterRegionDisplay() = default;
    virtual void CollectClutterTypes(std::vector<uint32_t>& types) const = 0;
    // Null when the region holds no entry of the type.
    virtual const std::vector<SClutterItem>* GetItems(uint32_t type) const = 0;
    virtual uint32_t GetChangeCounter() const = 0;
    virtual const C2DVector& GetMinCorner() const = 0;
    virtual const C2DVector& GetMaxCorner() const = 0;
};

class IClutterRegionsDisplay {
public:
    virtual ~IClutterRegionsDisplay() = default;
    // Null outside the array.
    virtual const IClutterRegionDisplay* GetRegionAt(uint32_t column, uint32_t row) const = 0;
};

class CClutterRegion final : public IClutterRegionDisplay {
public:
    using CInfoMap = std::map<uint32_t, std::vector<SClutterItem>>;

    void CollectClutterTypes(std::vector<uint32_t>& types) const override;
    const std::vector<SClutterItem>* GetItems(uint32_t type) const override;
    uint32_t GetChangeCounter() const override { return m_ChangeCounter; }
    const C2DVector& GetMinCorner() const override { return m_MinCorner; }
    const C2DVector& GetMaxCorner() const override { return m_MaxCorner; }
    const C2DVector& GetCenter() const { return m_Center; }
    const CInfoMap& GetInfoMap() const { return m_InfoMap; }

    // Corners and centre (minimum + half the extent).
    void SetBounds(const C2DVector& minimum, const C2DVector& maximum);
    void SetChangeCounter(uint32_t counter) { m_ChangeCounter = counter; }
    void Touch() { ++m_ChangeCounter; }
    bool Empty() const { return m_InfoMap.empty(); }
    void Clear() { m_InfoMap.clear(); }

    // density clamped to at most 1; density x 100 attempts, two draws each;
    // points strictly within the radius are added.
    void AddClutter(uint32_t type, const C2DVector& centre, float radius, float density, uint32_t argb,
                    Tw::CRandom16& random);
    // Over all types (empty type entries stay); answer whether any item went.
    bool RemoveInsideCircle(const C2DVector& centre, float radius);
    bool RemoveOutsideCircle(const C2DVector& centre, float radius);
    bool RemoveInsideRect(const C2DVector& minimum, const C2DVector& maximum);
    // Appends the items of every type of the source whose position (this
    // region's minimum corner + the item's offset) lies within the radius,
    // the edge included; answers whether any was appended.  The clutter
    // tool's brush copies a template this way.
    bool CopyWithinCircle(const C2DVector& centre, float radius, const CClutterRegion& source);
    // Moves the rectangle; the items keep their offsets.
    void Translate(const C2DVector& offset);
    // Turns the rectangle about the pivot (the corners become the minimum
    // and maximum of the turned corners) and every item's offset about the
    // region's own centre; offsets are truncated to whole units.
    void Rotate(const C2DVector& pivot, int32_t degrees);

    // Squared distance from the centre to the region's centre below
    // (half the diagonal + radius) squared.
    bool IntersectsCircle(const C2DVector& centre, float radius) const;
    // The rectangle's nearest point to the centre lies within the radius.
    bool RectWithinRadius(const C2DVector& centre, float radius) const;

    // Cover counts of the items inside the turned box / near the segment;
    // answer whether any count changed.
    bool CoverInBox(const C2DVector& centre, float width, float depth, float orientation, bool hide);
    bool CoverAlongSegment(const C2DVector& start, const C2DVector& end, float width, bool hide);
    void ShowAll();

    // The members, then the "InfoMap" collection.  Items read are sorted by
    // x, then y, with duplicates dropped; an item count that the raw bytes
    // cannot hold throws.
    void Serialize(Tw::ISerializer* serializer);

private:
    friend class CClutterRegionArray;

    template <class Keep>
    bool RemoveWhere(Keep&& remove);

    CInfoMap m_InfoMap;
    uint32_t m_ChangeCounter = 0;
    C2DVector m_MinCorner;
    C2DVector m_MaxCorner;
    C2DVector m_Center;
};

class CClutterRegionArray final : public IClutterRegionsDisplay {
public:
    CClutterRegionArray() = default;
    // The regions of a hi-res terrain of sizeX x sizeY nodes (size / 32
    // columns and rows), empty.
    CClutterRegionArray(int32_t sizeX, int32_t sizeY) { SetMapSize(sizeX, sizeY); }

    void SetMapSize(int32_t sizeX, int32_t sizeY);
    uint32_t GetEntityRegionCountX() const { return m_Columns; }
    uint32_t GetEntityRegionCountY() const { return m_Rows; }
    size_t GetRegionCount() const { return m_Regions.size(); }

    const IClutterRegionDisplay* GetRegionAt(uint32_t column, uint32_t row) const override;
    // Null for an index beyond the regions.
    CClutterRegion* GetRegion(uint32_t index);
    const CClutterRegion* GetRegion(uint32_t index) const;
    uint32_t GetChangeCounter() const { return m_ChangeCounter; }

    void GetRegionBounds(uint32_t index, C2DVector& minimum, C2DVector& maximum) const;
    void GetRegionCoordsAt(const C2DVector& position, uint32_t& column, uint32_t& row) const;

    // columns x rows empty regions with their corners set.
    void Reset();

    // "<folder>\Clutter.bin.gz", else "<folder>\Clutter.bin", through the
    // file system; neither: Reset.  A bad file throws Tw::CException (the
    // regions are then reset).
    void LoadFromMapFolder(Tw::IFileSystem& fileSystem, const Tw::CStr& folder);
    // Block "ClutterRegionArray" (version 1) around SerializeRegions; any
    // form.  A region count other than columns x rows resets the regions.
    void ReadFromStream(Tw::IStream& stream);
    // The same, gzip-compressed binary (the map file); plain on request.
    void WriteToStream(Tw::IStream& stream, bool gzip = true);
    void SerializeRegions(Tw::ISerializer* serializer);

    // Editing.
    void AddClutterInRect(uint32_t type, const C2DVector& minimum, const C2DVector& maximum, float density,
                          uint32_t argb, Tw::CRandom16& random);
    // kind 0: inside the circle of the rectangle; 1: inside the rectangle;
    // 2: outside the circle, in every region; other kinds nothing.
    void RemoveClutter(const C2DVector& minimum, const C2DVector& maximum, int32_t kind);
    void RemoveAllClutter();
    // Appends a copy of every region whose rectangle meets [minimum, maximum]
    // (edges inclusive), in index order.
    void CollectRegionsInRect(const C2DVector& minimum, const C2DVector& maximum,
                              std::vector<CClutterRegion>& regions) const;
    // PasteRegion for every source whose rectangle comes within the radius.
    void PasteRegions(const C2DVector& centre, float radius, const std::vector<CClutterRegion>& sources);
    // Every region whose rectangle comes within the radius takes the items of
    // the source (placed by the source's corner, which may lie anywhere) that
    // lie strictly within the radius and inside that region (its minimum
    // edges included, its maximum edges not), as offsets of its own.  A
    // region changed is saved into the open undo step first.  A negative or
    // undefined radius pastes nothing.
    void PasteRegion(const C2DVector& centre, float radius, const CClutterRegion& source);
    // The regions a saved step holds, by index.
    using CStep = std::map<uint32_t, CClutterRegion>;
    void BeginUndoStep();
    // Brings the newest saved step back and drops it; redo (when given)
    // receives the regions it replaced, as they were before.
    void UndoLastStep(CStep* redo = nullptr);
    // Puts regions that an undo replaced back (a redo), saving them into a
    // new undo step first.
    void RedoStep(const CStep& regions);
    void ClearUndoSteps() { m_UndoSteps.clear(); }
    // The oldest saved step goes, unused (its undo was dropped).
    void DropOldestUndoStep() {
        if (!m_UndoSteps.empty()) m_UndoSteps.erase(m_UndoSteps.begin());
    }
    size_t GetUndoStepCount() const { return m_UndoSteps.size(); }
    void SnapshotRegion(uint32_t index);

    // Covering by buildings and roads.
    void HideUnderBox(const C2DVector& centre, float width, float depth, float orientation);
    void ShowUnderBox(const C2DVector& centre, float width, float depth, float orientation);
    void HideAlongSegment(const C2DVector& start, const C2DVector& end, float width);
    void ShowAlongSegment(const C2DVector& start, const C2DVector& end, float width);
    void ShowAllClutter();

private:
    void CoverUnderBox(const C2DVector& centre, float width, float depth, float orientation, bool hide);
    void CoverAlongSegment(const C2DVector& start, const C2DVector& end, float width, bool hide);

    uint32_t m_Columns = 0;
    uint32_t m_Rows = 0;
    std::vector<CClutterRegion> m_Regions;
    uint32_t m_ChangeCounter = 0;
    std::vector<CStep> m_UndoSteps;
};

}  // namespace EGL
