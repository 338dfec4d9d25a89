#pragma once
// The hi-res terrain: one unsigned 16-bit height and one flag byte per node,
// SizeX x SizeY nodes with a one-node border on every side (TotalSizeX =
// SizeX + 2, TotalSizeY = SizeY + 2); node (x, y), -1 <= x <= SizeX, is at
// index (y + 1) * TotalSizeX + (x + 1).  The display reads the grid as
// EGL::CTerrainHiResDisplay; the logic changes it as EGL::CTerrainHiRes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "EGameLogic/Landscape/RegionChangeFlags.h"
#include "TwLib/Core/Object.h"

namespace Tw {
class CMemberTable;
class IStateReader;
}  // namespace Tw

namespace EGL {

// Node flag bits as the logic reads them; the others are carried.
enum ETerrainNodeFlags : uint8_t {
    TerrainNodeNoWater = 0x01,      // never holds water; its square is fully blocked
    TerrainNodeFixedHeight = 0x02,  // the height setter leaves it; its square is fully blocked
    TerrainNodeHeightLocked = 0x04, // levelled under a building
};

// Told of every change of a hi-res node with the node's 32 x 32 region.
class ITerrainRegionListener {
public:
    virtual void OnTerrainRegionChanged(int32_t regionX, int32_t regionY) = 0;

protected:
    ~ITerrainRegionListener() = default;
};

class CTerrainHiResDisplay : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xEEA5AC47u;
    // The largest node count per axis a grid takes: the largest map's
    // (files are checked against it before anything is allocated).
    static constexpr int32_t kMaxNodes = 1025;
    static constexpr uint16_t kNewHeight = 2000;

    CTerrainHiResDisplay() = default;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // "SizeX", "SizeY", "TotalSizeX", "TotalSizeY", then the raw "Nodes"
    // (2 bytes each, little-endian) and "NodesFlags".  Reading checks the
    // sizes (0 .. kMaxNodes, totals = sizes + 2) before resizing and throws
    // CException on bad ones, leaving an empty grid.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
    // Section "CTerrainHiResDisplay" (version 2; version 1 without flags).
    void ReadFromStream(Tw::IStateReader& reader);

    int32_t GetSizeX() const { return m_SizeX; }
    int32_t GetSizeY() const { return m_SizeY; }
    int32_t GetTotalSizeX() const { return m_TotalSizeX; }
    int32_t GetTotalSizeY() const { return m_TotalSizeY; }
    // -1 <= x <= SizeX and -1 <= y <= SizeY.
    bool IsNodeInside(int32_t x, int32_t y) const {
        return x >= -1 && x <= m_SizeX && y >= -1 && y <= m_SizeY && !m_Nodes.empty();
    }
    // 0 <= x < SizeX and 0 <= y < SizeY.
    bool IsCellInside(int32_t x, int32_t y) const { return x >= 0 && x < m_SizeX && y >= 0 && y < m_SizeY; }
    size_t GetIndex(int32_t x, int32_t y) const {
        return static_cast<size_t>(y + 1) * static_cast<size_t>(m_TotalSizeX) + static_cast<size_t>(x + 1);
    }
    // Callers pass nodes inside the grid.
    uint16_t GetHeight(int32_t x, int32_t y) const { return m_Nodes[GetIndex(x, y)]; }
    uint8_t GetFlags(int32_t x, int32_t y) const { return m_NodesFlags[GetIndex(x, y)]; }
    const std::vector<uint16_t>& GetNodes() const { return m_Nodes; }
    const std::vector<uint8_t>& GetNodesFlags() const { return m_NodesFlags; }

    CRegionChangeFlags& GetChangeFlags() { return m_Changes; }
    const CRegionChangeFlags& GetChangeFlags() const { return m_Changes; }

protected:
    // Sizes and arrays for SizeX x SizeY nodes, every node (height, flags).
    void Resize(int32_t sizeX, int32_t sizeY, uint16_t height, uint8_t flags);
    void ResetToEmpty();
    static Tw::CMemberTable& DisplayMemberTable();

    std::vector<uint16_t> m_Nodes;
    std::vector<uint8_t> m_NodesFlags;
    int32_t m_SizeX = 0;
    int32_t m_SizeY = 0;
    int32_t m_TotalSizeX = 0;
    int32_t m_TotalSizeY = 0;
    CRegionChangeFlags m_Changes;
};

class CTerrainHiRes : public CTerrainHiResDisplay {
public:
    static constexpr uint32_t kClassId = 0x7559FB37u;

    CTerrainHiRes() = default;
    // x by y nodes, every node (border included) 2000 high with flags 0.
    CTerrainHiRes(int32_t sizeX, int32_t sizeY);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base part as a nameless base-class block.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // Ignored on a node with TerrainNodeFixedHeight and outside the grid;
    // otherwise stores, marks the node changed and tells the listener.
    void SetHeight(int32_t x, int32_t y, uint16_t height);
    // Stores, marks and tells (outside the grid: ignored).
    void SetFlags(int32_t x, int32_t y, uint8_t flags);

    void SetRegionListener(ITerrainRegionListener* listener) { m_Listener = listener; }

private:
    void NodeChanged(int32_t x, int32_t y);

    ITerrainRegionListener* m_Listener = nullptr;
};

}  // namespace EGL
