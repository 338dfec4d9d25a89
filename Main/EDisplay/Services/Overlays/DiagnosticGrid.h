#pragma once
// The diagnostic grid: an overlay colouring every map square by what the
// logic knows of it (the pathfinding's blocking bits, the owning territory
// or the water type), lifted 6 units over the ground and drawn additively
// as outlines or filled squares.  ED::CDiagnosticGrid cuts the map into
// regions of 32 x 32 squares, each an ED::CDiagnosticGridRegion that
// builds its coloured grid once and draws it through the kit's
// immediate-mode primitives; the grid rebuilds them all when the mode, the
// outline toggle, the blocking grid, the territories or the ground change.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Kit/Im3D/Im3D.h"
#include "TwLib/Events/Signal.h"

namespace EGL {
class CLandscape;
class ITerritoryManagerDisplay;
}  // namespace EGL
namespace Platform::Kit {
class Camera;
}

namespace ED {

class ILandscape;

// What the grid shows of the map.
class IDiagnosticGridSource {
public:
    virtual ~IDiagnosticGridSource() = default;
    // The map's size in squares.
    virtual int32_t GetMapWidth() const = 0;
    virtual int32_t GetMapHeight() const = 0;
    // The pathfinding's blocking grid: whether it holds the square, the
    // square's word (callers ask inside only), and its change counter.
    virtual bool IsInsideBlockingGrid(int32_t x, int32_t y) const = 0;
    virtual uint32_t GetBlockingWord(int32_t x, int32_t y) const = 0;
    virtual uint32_t GetBlockingChangeCounter() const = 0;
    // The hi-res terrain node's flag byte, and the low-res node holding
    // the hi-res node (x, y); 0 outside the grids.
    virtual uint8_t GetTerrainFlags(int32_t x, int32_t y) const = 0;
    virtual uint32_t GetLowResNode(int32_t x, int32_t y) const = 0;
    // The territory of a square (256: none), a territory's colour (ARGB)
    // and the territories' change counter.
    virtual uint32_t GetTerritoryIDAt(int32_t x, int32_t y) const = 0;
    virtual uint32_t GetTerritoryColor(uint32_t id) const = 0;
    virtual uint32_t GetTerritoryChangeCounter() const = 0;
    // The higher of terrain and water, and the water's height.
    virtual float GetSurfaceHeight(float x, float y) const = 0;
    virtual float GetWaterHeight(float x, float y) const = 0;
};

// The source over a logic landscape, its territories and the display's
// height queries (any may be null: the grid then shows defaults).
class CLogicDiagnosticGridSource final : public IDiagnosticGridSource {
public:
    CLogicDiagnosticGridSource(const EGL::CLandscape* logic, const EGL::ITerritoryManagerDisplay* territories,
                               const ILandscape* heights)
        : m_Logic(logic), m_Territories(territories), m_Heights(heights) {}
    int32_t GetMapWidth() const override;
    int32_t GetMapHeight() const override;
    bool IsInsideBlockingGrid(int32_t x, int32_t y) const override;
    uint32_t GetBlockingWord(int32_t x, int32_t y) const override;
    uint32_t GetBlockingChangeCounter() const override;
    uint8_t GetTerrainFlags(int32_t x, int32_t y) const override;
    uint32_t GetLowResNode(int32_t x, int32_t y) const override;
    uint32_t GetTerritoryIDAt(int32_t x, int32_t y) const override;
    uint32_t GetTerritoryColor(uint32_t id) const override;
    uint32_t GetTerritoryChangeCounter() const override;
    float GetSurfaceHeight(float x, float y) const override;
    float GetWaterHeight(float x, float y) const override;

private:
    const EGL::CLandscape* m_Logic;
    const EGL::ITerritoryManagerDisplay* m_Territories;
    const ILandscape* m_Heights;
};

enum EDiagnosticGridMode : int32_t {
    DiagnosticGridOff = 0,
    DiagnosticGridBlocking = 1,
    DiagnosticGridTerritories = 2,
    DiagnosticGridWaterTypes = 3,
};

inline constexpr uint32_t kDiagnosticGridDefaultColor = 0xFF0000FFu;
inline constexpr uint32_t kDiagnosticGridRimBits = 0xA0A0A000u;
inline constexpr float kDiagnosticGridLift = 6.0f;

// The colour of a square inside the blocking grid: its blocking bits in a
// fixed order, then its terrain node's flags; the first that applies.
uint32_t DiagnosticBlockingColor(uint32_t word, uint8_t terrainFlags);

class CDiagnosticGridRegion {
public:
    explicit CDiagnosticGridRegion(const IDiagnosticGridSource& source) : m_Source(source) {}
    virtual ~CDiagnosticGridRegion() = default;

    bool LineMode = true;
    bool BlockingMode = true;
    bool TerritoryMode = false;
    bool WaterTypeMode = false;

    // The rectangle in squares, corners in any order; a corner outside the
    // map leaves it empty (false).
    bool SetRect(float x0, float y0, float x1, float y1);
    // Builds when dirty, then draws; false when there is nothing to draw.
    virtual bool Render();
    // Builds the mesh when dirty; false when the rectangle is empty.
    bool Build();
    void Release();

    int32_t GetFirstColumn() const { return m_X0; }
    int32_t GetFirstRow() const { return m_Y0; }
    int32_t GetLastColumn() const { return m_X1; }
    int32_t GetLastRow() const { return m_Y1; }
    // The rectangle's middle in squares (halves truncated) at height 20.
    void GetCentre(float& x, float& y, float& z) const;
    const std::vector<Platform::Kit::Im3DVertex>& GetVertices() const { return m_Vertices; }
    const std::vector<uint16_t>& GetIndices() const { return m_Indices; }
    bool IsDirty() const { return m_Dirty; }

private:
    uint32_t PointColor(int32_t column, int32_t row) const;

    const IDiagnosticGridSource& m_Source;
    std::vector<Platform::Kit::Im3DVertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
    int32_t m_X0 = 0, m_Y0 = 0, m_X1 = 0, m_Y1 = 0;
    bool m_Dirty = true;
};

class CDiagnosticGrid {
public:
    CDiagnosticGrid() = default;
    ~CDiagnosticGrid();
    CDiagnosticGrid(const CDiagnosticGrid&) = delete;
    CDiagnosticGrid& operator=(const CDiagnosticGrid&) = delete;

    // The map shown from now on, with its landscape's terrain-changed and
    // water-changed signals (any may be null; no source: nothing shown).
    // The regions are made again at the next frame.
    void SetSource(const IDiagnosticGridSource* source, Tw::CSignal0* terrainChanged, Tw::CSignal0* waterChanged);
    // A new mode other than 0 builds the regions.
    void SetMode(int32_t mode);
    int32_t GetMode() const { return m_Mode; }
    // Flips between outlines and filled squares, built at the next frame.
    void ToggleWireframe();
    bool IsWireframe() const { return m_Wireframe; }
    // Draws the regions the camera sees; false while the grid is off or
    // there is no camera.
    bool Render(Platform::Kit::Camera* camera);

    void OnLandscapeChanged() { m_RebuildRequested = true; }
    int32_t GetColumns() const { return m_Columns; }
    int32_t GetRows() const { return m_Rows; }
    const std::vector<std::unique_ptr<CDiagnosticGridRegion>>& GetRegions() const { return m_Regions; }
    // How often the regions were made.
    uint32_t GetBuilds() const { return m_Builds; }
    bool IsListening() const { return m_Listening; }

private:
    void Build();
    void Listen(bool on);

    const IDiagnosticGridSource* m_Source = nullptr;
    Tw::CSignal0* m_TerrainChanged = nullptr;
    Tw::CSignal0* m_WaterChanged = nullptr;
    int32_t m_Mode = DiagnosticGridOff;
    int32_t m_Columns = 0, m_Rows = 0;
    int64_t m_BlockingCounter = -1, m_TerritoryCounter = -1;
    std::vector<std::unique_ptr<CDiagnosticGridRegion>> m_Regions;
    bool m_RebuildRequested = false;
    bool m_Wireframe = true;
    bool m_Listening = false;
    uint32_t m_Builds = 0;
};

}  // namespace ED
