#pragma once
// EGL::ISurfaceEditing: the editor's door to one surface of the landscape.
// EGL::CTerrainEditing answers it for the terrain (heights and node flags
// of the hi-res grid, terrain types of the low-res grid, vertex colours,
// the map's city levels), EGL::CWaterEditing for the water (water types
// and heights of the low-res grid); the operations that have no meaning
// for the water answer their neutral values there.
//
// Hi-res nodes are -1 to SizeX by -1 to SizeY (the border included);
// low-res cells likewise of the low-res grid.  Setters outside those, or
// without a map, do nothing; getters answer 0 (a height, type or flag
// byte), the grid's default vertex colour.

#include <cstdint>

#include "EGameLogic/Landscape/TerrainVertexColors.h"

namespace EGL {

using SVertexColor = CTerrainVertexColors::SCell;

class ISurfaceEditing {
public:
    virtual ~ISurfaceEditing() = default;
    // Terrain type / water type of a low-res cell.
    virtual bool SetType(int32_t cellX, int32_t cellY, uint32_t type) = 0;
    // Terrain height of a hi-res node / water height of its low-res cell.
    virtual void SetHeight(int32_t nodeX, int32_t nodeY, uint16_t height) = 0;
    virtual uint32_t GetType(int32_t cellX, int32_t cellY) = 0;
    virtual uint16_t GetHeight(int32_t nodeX, int32_t nodeY) = 0;
    virtual void SetVertexColor(int32_t, int32_t, const SVertexColor&) {}
    virtual SVertexColor GetVertexColor(int32_t, int32_t) { return SVertexColor{{0x80, 0x80, 0x80, 0x80}}; }
    virtual void SetNodeFlags(int32_t, int32_t, uint8_t) {}
    virtual uint8_t GetNodeFlags(int32_t, int32_t) { return 0; }
    // Index 1 to count; -1 outside.
    virtual int32_t GetCityLevel(int32_t) { return -1; }
    virtual void SetCityLevel(int32_t, int32_t) {}
    virtual int32_t GetMaxDeltaForCityTerrain() { return 0; }
    virtual int32_t GetMaxDeltaForOuterRimTerrain() { return 0; }
};

class CTerrainEditing final : public ISurfaceEditing {
public:
    // False (and nothing changes) when the type is blocked or build-blocked
    // and a building stands on one of the cell's 4 x 4 squares.
    bool SetType(int32_t cellX, int32_t cellY, uint32_t type) override { return SetTerrainType(cellX, cellY, type); }
    // Ignored on a node of fixed height (flag 0x02).
    void SetHeight(int32_t nodeX, int32_t nodeY, uint16_t height) override;
    uint32_t GetType(int32_t cellX, int32_t cellY) override { return GetTerrainType(cellX, cellY); }
    uint16_t GetHeight(int32_t nodeX, int32_t nodeY) override;
    // Byte 3 becomes the brightness (byte0 + byte1 + byte2 + 1) / 3.
    void SetVertexColor(int32_t nodeX, int32_t nodeY, const SVertexColor& color) override;
    SVertexColor GetVertexColor(int32_t nodeX, int32_t nodeY) override;
    void SetNodeFlags(int32_t nodeX, int32_t nodeY, uint8_t flags) override;
    uint8_t GetNodeFlags(int32_t nodeX, int32_t nodeY) override;
    int32_t GetCityLevel(int32_t index) override;
    // Index 1 to count, a value of 0 or more.
    void SetCityLevel(int32_t index, int32_t value) override;
    int32_t GetMaxDeltaForCityTerrain() override;
    int32_t GetMaxDeltaForOuterRimTerrain() override;

    bool SetTerrainType(int32_t cellX, int32_t cellY, uint32_t type);
    uint32_t GetTerrainType(int32_t cellX, int32_t cellY);
};

class CWaterEditing final : public ISurfaceEditing {
public:
    bool SetType(int32_t cellX, int32_t cellY, uint32_t type) override { return SetWaterType(cellX, cellY, type); }
    void SetHeight(int32_t nodeX, int32_t nodeY, uint16_t height) override { SetWaterHeight(nodeX, nodeY, height); }
    uint32_t GetType(int32_t cellX, int32_t cellY) override { return GetWaterType(cellX, cellY); }
    uint16_t GetHeight(int32_t nodeX, int32_t nodeY) override { return GetWaterHeight(nodeX, nodeY); }

    // The low 6 bits of the type; always true.
    bool SetWaterType(int32_t cellX, int32_t cellY, uint32_t type);
    // Of the low-res cell (x / 4, y / 4) holding the hi-res node.
    void SetWaterHeight(int32_t nodeX, int32_t nodeY, uint16_t height);
    uint32_t GetWaterType(int32_t cellX, int32_t cellY);
    uint16_t GetWaterHeight(int32_t nodeX, int32_t nodeY);
};

}  // namespace EGL
