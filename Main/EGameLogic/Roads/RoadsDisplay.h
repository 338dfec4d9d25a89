#pragma once
// What the display reads of the road regions: per region (column, row)
// whether it holds roads, its modification counter (the display rebuilds a
// region's road meshes when it changed) and an iterator over its roads.  A
// column and row outside the map answer no roads, counter 0 and an empty
// iterator.

#include <cstdint>
#include <vector>

#include "EGameLogic/Roads/Road.h"

namespace EGL {

class IRoadDisplayIterator {
public:
    virtual ~IRoadDisplayIterator() = default;
    virtual bool Next() = 0;
    static void DeleteThis(IRoadDisplayIterator* iterator) { delete iterator; }
    // Null before the first Next and after the last road.
    virtual const IRoadDisplay* GetCurrent() const = 0;
};

// Walks the roads listed in one road region (none for a region outside the
// map or without a road manager): Next answers false at once for a region
// without roads, else true for each road in the region's order.
class CRegionRoadIterator {
public:
    CRegionRoadIterator(int32_t column, int32_t row);
    bool Next();
    // Null before the first Next and after the last road.
    CRoad* GetCurrent() const;
    // Back to before the first road, over the region's list as it is now.
    void Reset();

private:
    int32_t m_Column;
    int32_t m_Row;
    std::vector<CRoad*> m_Roads;  // the region's list when the walk began
    size_t m_Cursor = 0;
    bool m_BeforeFirst = true;
};

// The display's iterator over a region's roads.
class CRoadDisplayIterator final : public IRoadDisplayIterator {
public:
    CRoadDisplayIterator(int32_t column, int32_t row) : m_Roads(column, row) {}
    bool Next() override { return m_Roads.Next(); }
    const IRoadDisplay* GetCurrent() const override { return m_Roads.GetCurrent(); }
    void Reset() { m_Roads.Reset(); }

private:
    CRegionRoadIterator m_Roads;
};

class IRoadsDisplay {
public:
    virtual ~IRoadsDisplay() = default;
    // The caller owns the iterator.
    virtual IRoadDisplayIterator* CreateRoadIterator(int32_t column, int32_t row) const = 0;
    virtual bool RegionHasRoads(int32_t column, int32_t row) const = 0;
    virtual uint32_t GetModificationCounter(int32_t column, int32_t row) const = 0;
};

// Over the process-wide road manager's regions.
class CRoadsDisplay final : public IRoadsDisplay {
public:
    IRoadDisplayIterator* CreateRoadIterator(int32_t column, int32_t row) const override;
    bool RegionHasRoads(int32_t column, int32_t row) const override;
    uint32_t GetModificationCounter(int32_t column, int32_t row) const override;
};

}  // namespace EGL
