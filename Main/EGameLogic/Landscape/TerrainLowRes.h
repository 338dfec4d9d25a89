#pragma once
// The low-res terrain: one 32-bit node per 4 x 4 hi-res nodes, with the
// same one-node border and indexing as the hi-res grid.  Node bits: 0..7
// terrain type, 8..13 water type, 14..29 water height, 30..31 carried
// unchanged by every setter.  Bridge heights (one per node, not stored in
// files) are written by bridges and read on bridge squares.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "EGameLogic/Landscape/RegionChangeFlags.h"
#include "TwLib/Core/Object.h"
#include "TwLib/Events/Signal.h"

namespace Tw {
class CMemberTable;
class IStateReader;
}  // namespace Tw

namespace EGL {

class CTerrainProps;

// A low-res cell; (-1, -1) until it is set.
class CTerrainCursorLowRes {
public:
    int32_t X = -1;
    int32_t Y = -1;

    CTerrainCursorLowRes() = default;
    CTerrainCursorLowRes(int32_t x, int32_t y) : X(x), Y(y) {}
    // The low-res cell of a hi-res node: (x / 4, y / 4), truncated toward 0.
    static CTerrainCursorLowRes FromHiRes(int32_t x, int32_t y) { return CTerrainCursorLowRes(x / 4, y / 4); }
    bool operator==(const CTerrainCursorLowRes& other) const { return X == other.X && Y == other.Y; }
};

class CTerrainLowResDisplay : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x44D061E5u;
    // The low-res grid of the largest map.
    static constexpr int32_t kMaxNodes = 1025 / 4 + 1;

    static uint32_t GetTerrainTypeOf(uint32_t node) { return node & 0xFF; }
    static uint32_t GetWaterTypeOf(uint32_t node) { return (node >> 8) & 0x3F; }
    static uint32_t GetWaterHeightOf(uint32_t node) { return (node >> 14) & 0xFFFF; }

    CTerrainLowResDisplay() = default;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // "SizeX", "SizeY", "TotalSizeX", "TotalSizeY", then the raw "Nodes"
    // (4 bytes each, little-endian).  Reading checks the sizes before
    // resizing (throwing CException and leaving an empty grid on bad ones),
    // clears the change blocks and resets the bridge heights.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
    // Section "CTerrainLowResDisplay" (version 1).
    void ReadFromStream(Tw::IStateReader& reader);

    int32_t GetSizeX() const { return m_SizeX; }
    int32_t GetSizeY() const { return m_SizeY; }
    int32_t GetTotalSizeX() const { return m_TotalSizeX; }
    int32_t GetTotalSizeY() const { return m_TotalSizeY; }
    bool IsNodeInside(int32_t x, int32_t y) const {
        return x >= -1 && x <= m_SizeX && y >= -1 && y <= m_SizeY && !m_Nodes.empty();
    }
    size_t GetIndex(int32_t x, int32_t y) const {
        return static_cast<size_t>(y + 1) * static_cast<size_t>(m_TotalSizeX) + static_cast<size_t>(x + 1);
    }
    // Callers pass nodes inside the grid.
    uint32_t GetNode(int32_t x, int32_t y) const { return m_Nodes[GetIndex(x, y)]; }
    uint32_t GetTerrainType(int32_t x, int32_t y) const { return GetTerrainTypeOf(GetNode(x, y)); }
    uint32_t GetWaterType(int32_t x, int32_t y) const { return GetWaterTypeOf(GetNode(x, y)); }
    uint32_t GetWaterHeight(int32_t x, int32_t y) const { return GetWaterHeightOf(GetNode(x, y)); }
    int32_t GetBridgeHeight(int32_t x, int32_t y) const { return m_BridgeHeights[GetIndex(x, y)]; }
    void SetBridgeHeight(int32_t x, int32_t y, int32_t height) {
        if (IsNodeInside(x, y)) m_BridgeHeights[GetIndex(x, y)] = height;
    }
    const std::vector<uint32_t>& GetNodes() const { return m_Nodes; }

    CRegionChangeFlags& GetTerrainTypeChanges() { return m_TerrainTypeChanges; }
    CRegionChangeFlags& GetWaterHeightChanges() { return m_WaterHeightChanges; }
    CRegionChangeFlags& GetWaterTypeChanges() { return m_WaterTypeChanges; }

protected:
    void Resize(int32_t sizeX, int32_t sizeY, uint32_t node);
    void ResetToEmpty();
    void ClearChanges();
    static Tw::CMemberTable& DisplayMemberTable();

    std::vector<uint32_t> m_Nodes;
    std::vector<int32_t> m_BridgeHeights;
    int32_t m_SizeX = 0;
    int32_t m_SizeY = 0;
    int32_t m_TotalSizeX = 0;
    int32_t m_TotalSizeY = 0;
    CRegionChangeFlags m_TerrainTypeChanges;
    CRegionChangeFlags m_WaterHeightChanges;
    CRegionChangeFlags m_WaterTypeChanges;
};

class CTerrainLowRes : public CTerrainLowResDisplay {
public:
    static constexpr uint32_t kClassId = 0x0E9F4A08u;
    // Terrain type 1, water type 1, water height 1500.
    static constexpr uint32_t kNewNode = 1u | (1u << 8) | (1500u << 14);

    using CChangeSignal = Tw::TSignal2<const CTerrainCursorLowRes&, bool>;

    CTerrainLowRes() = default;
    CTerrainLowRes(int32_t sizeX, int32_t sizeY);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // The terrain types whose "Blocked" the terrain type setter compares
    // (none: every type reads as not blocked).
    void SetTerrainProps(const CTerrainProps* props) { m_TerrainProps = props; }

    // Setters ignore cells outside the grid.  The terrain type setter does
    // nothing for the same type; otherwise it stores the low byte, marks the
    // node (cell * 4) and, when "Blocked" differs between the old and the new
    // type, emits the change signal with (cell, new "Blocked").
    void SetTerrainType(const CTerrainCursorLowRes& cell, uint32_t type);
    // The low 16 bits of the height into bits 14..29.
    void SetWaterHeight(const CTerrainCursorLowRes& cell, uint32_t height);
    // The low 6 bits of the type into bits 8..13.
    void SetWaterType(const CTerrainCursorLowRes& cell, uint32_t type);

    CChangeSignal& GetChangeSignal() { return m_ChangeSignal; }

private:
    bool IsTypeBlocked(uint32_t type) const;

    const CTerrainProps* m_TerrainProps = nullptr;
    CChangeSignal m_ChangeSignal;
};

}  // namespace EGL
