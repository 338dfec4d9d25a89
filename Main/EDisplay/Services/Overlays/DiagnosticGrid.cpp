/*
 * Paints the map's squares with colours taken from a source object and draws them region by
 * region. Each frame CDiagnosticGrid::Render compares the source's change counters and the rebuild
 * flag with what it last saw, makes a fresh set of regions if something differs, and then asks the
 * regions inside the camera's view to draw. A region fetches heights and colours from the source
 * when it is first drawn, so regions out of view cost nothing after a rebuild. Regions hold a
 * reference to the source, so it must outlive them, and SetSource drops them before it takes
 * another.
 */
#include "EDisplay/Services/Overlays/DiagnosticGrid.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Landscape/Landscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/System/System.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/D3D9/RenderState.h"
#include "Platform/Kit/Scene/Camera.h"

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

namespace ED {

namespace {

// A full region has 33 x 33 = 1089 nodes, so its indices (0 to 1088) fit the 16-bit index list. A
// larger region must stay within 65536 nodes.
constexpr int32_t kDiagnosticRegionSquares = 32;
constexpr float kDiagnosticSquareSize = 100.0f;
// Every region's culling sphere: twice a region's side.
constexpr float kDiagnosticRegionRadius = 6400.0f;
// Ids from this value up mean no territory; PointColor paints such squares black and does not ask
// for their colour.
constexpr uint32_t kDiagnosticNoTerritory = 256;

struct SDiagnosticBit {
    uint32_t Bit;
    uint32_t Color;
};
// The order is the priority, since the lookup stops at the first bit set. A word of 0x500 holds
// both 0x100 and 0x400 and gives 0xFFFF0000, because 0x100 stands earlier.
constexpr SDiagnosticBit kDiagnosticBlockingColors[] = {
    {0x400000u, 0xFF00FFFFu}, {0x10000u, 0xFF228B22u}, {0x100u, 0xFFFF0000u},   {0x800u, 0xFFFF7F7Fu},
    {0x400u, 0xFF00FF00u},    {0x20000u, 0xFFFFB800u}, {0x40000u, 0xFFFFFF00u}, {0x80000u, 0xFFFF7F00u},
    {0x200u, 0xFFFF00FFu},    {0x800000u, 0xFFC8FFC8u}, {0x2000u, 0xFF000000u},
};
// Eight entries match the three-bit mask in PointColor, so the index cannot run past the end.
constexpr uint32_t kDiagnosticWaterPalette[8] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                                 0xFFFFFF00u, 0xFFFF00FFu, 0xFF00FFFFu, 0xFFFFFFFFu};

}  // namespace

// Single bits of the word win over its low byte, and the word wins over the terrain flags. A word
// of 0x103 is coloured by 0x100, a word of 0x003 is grey, and a zero word with flags 0x6 takes the
// colour of 0x2. With nothing set the default colour remains.
uint32_t DiagnosticBlockingColor(uint32_t word, uint8_t terrainFlags) {
    for (const SDiagnosticBit& entry : kDiagnosticBlockingColors) {
        if ((word & entry.Bit) != 0) return entry.Color;
    }
    if ((word & 0xFFu) != 0) return 0xFFC8C8C8u;
    if ((terrainFlags & 0x2u) != 0) return 0xFFC8C8FFu;
    if ((terrainFlags & 0x4u) != 0) return 0xFFFFC8C8u;
    return kDiagnosticGridDefaultColor;
}

// --- the logic's source -------------------------------------------------------------

int32_t CLogicDiagnosticGridSource::GetMapWidth() const {
    // The terrain counts nodes, and a row of squares has one less: 257 nodes give 256 squares. The
    // clamp keeps an empty terrain at 0 instead of -1.
    const EGL::CTerrainHiRes* hiRes = m_Logic != nullptr ? m_Logic->GetTerrainHiRes() : nullptr;
    return hiRes != nullptr ? std::max(hiRes->GetSizeX() - 1, 0) : 0;
}

int32_t CLogicDiagnosticGridSource::GetMapHeight() const {
    const EGL::CTerrainHiRes* hiRes = m_Logic != nullptr ? m_Logic->GetTerrainHiRes() : nullptr;
    return hiRes != nullptr ? std::max(hiRes->GetSizeY() - 1, 0) : 0;
}

bool CLogicDiagnosticGridSource::IsInsideBlockingGrid(int32_t x, int32_t y) const {
    return m_Logic != nullptr && m_Logic->GetPathfindingSystem().GetGrid().IsInside(x, y);
}

uint32_t CLogicDiagnosticGridSource::GetBlockingWord(int32_t x, int32_t y) const {
    // The inside test also covers a null landscape, so m_Logic is dereferenced only after it has
    // been checked.
    return IsInsideBlockingGrid(x, y) ? m_Logic->GetPathfindingSystem().GetGrid().GetCell(x, y) : 0;
}

uint32_t CLogicDiagnosticGridSource::GetBlockingChangeCounter() const {
    return m_Logic != nullptr ? m_Logic->GetPathfindingSystem().GetGrid().GetChangeCounter() : 0;
}

uint8_t CLogicDiagnosticGridSource::GetTerrainFlags(int32_t x, int32_t y) const {
    const EGL::CTerrainHiRes* hiRes = m_Logic != nullptr ? m_Logic->GetTerrainHiRes() : nullptr;
    return hiRes != nullptr && hiRes->IsNodeInside(x, y) ? hiRes->GetFlags(x, y) : 0;
}

uint32_t CLogicDiagnosticGridSource::GetLowResNode(int32_t x, int32_t y) const {
    const EGL::CTerrainLowRes* lowRes = m_Logic != nullptr ? m_Logic->GetTerrainLowRes() : nullptr;
    // The node coordinates are converted to the low-res grid first, because the bounds test and
    // the lookup both work in low-res cells.
    const EGL::CTerrainCursorLowRes cell = EGL::CTerrainCursorLowRes::FromHiRes(x, y);
    return lowRes != nullptr && lowRes->IsNodeInside(cell.X, cell.Y) ? lowRes->GetNode(cell.X, cell.Y) : 0;
}

uint32_t CLogicDiagnosticGridSource::GetTerritoryIDAt(int32_t x, int32_t y) const {
    return m_Territories != nullptr ? m_Territories->GetTerritoryIDAt(x, y) : kDiagnosticNoTerritory;
}

uint32_t CLogicDiagnosticGridSource::GetTerritoryColor(uint32_t id) const {
    return m_Territories != nullptr ? m_Territories->GetTerritoryColor(id) : 0xFFFFFFFFu;
}

uint32_t CLogicDiagnosticGridSource::GetTerritoryChangeCounter() const {
    return m_Territories != nullptr ? m_Territories->GetChangeCounter() : 0;
}

float CLogicDiagnosticGridSource::GetSurfaceHeight(float x, float y) const {
    return m_Heights != nullptr ? m_Heights->GetSurfaceHeight(x, y) : 0.0f;
}

float CLogicDiagnosticGridSource::GetWaterHeight(float x, float y) const {
    return m_Heights != nullptr ? m_Heights->GetWaterHeight(x, y) : 0.0f;
}

// --- a region ---------------------------------------------------------------------

bool CDiagnosticGridRegion::SetRect(float x0, float y0, float x1, float y1) {
    const int32_t width = m_Source.GetMapWidth(), height = m_Source.GetMapHeight();
    const auto outside = [&](float x, float y) {
        // The test is written as a negated "inside", so a NaN coordinate counts as outside too.
        // The far edge is allowed, since the corners name nodes and the last node lies at the
        // map's width and height.
        return !(x >= 0.0f && y >= 0.0f && x <= static_cast<float>(width) && y <= static_cast<float>(height));
    };
    if (outside(x0, y0) || outside(x1, y1)) {
        // Collapsing the rectangle makes Build return false, so Render leaves before it touches
        // vertices kept from an earlier rectangle.
        m_X0 = m_Y0 = m_X1 = m_Y1 = 0;
        return false;
    }
    m_X0 = static_cast<int32_t>(std::min(x0, x1)), m_X1 = static_cast<int32_t>(std::max(x0, x1));
    m_Y0 = static_cast<int32_t>(std::min(y0, y1)), m_Y1 = static_cast<int32_t>(std::max(y0, y1));
    m_Dirty = true;
    return true;
}

void CDiagnosticGridRegion::GetCentre(float& x, float& y, float& z) const {
    x = static_cast<float>(m_X0 + (m_X1 - m_X0) / 2);
    y = static_cast<float>(m_Y0 + (m_Y1 - m_Y0) / 2);
    z = 20.0f;
}

// Empties the arrays without marking the region dirty. A region that was already built then draws
// nothing until SetRect marks it again.
void CDiagnosticGridRegion::Release() {
    m_Vertices = {};
    m_Indices = {};
}

// The modes are tested in the order territory, water, blocking, so the first flag set decides.
// Squares outside the blocking grid keep the default colour in the territory and blocking modes.
uint32_t CDiagnosticGridRegion::PointColor(int32_t column, int32_t row) const {
    uint32_t color = kDiagnosticGridDefaultColor;
    const bool inside = m_Source.IsInsideBlockingGrid(column, row);
    if (TerritoryMode) {
        if (inside) {
            const uint32_t id = m_Source.GetTerritoryIDAt(column, row);
            color = id >= kDiagnosticNoTerritory ? 0xFF000000u : m_Source.GetTerritoryColor(id);
        }
    } else if (WaterTypeMode) {
        // Bits 8 to 10 of the low-res node pick the colour: a node of 0x0300 gives index 3,
        // 0xFF0000FF.
        color = kDiagnosticWaterPalette[(m_Source.GetLowResNode(column, row) >> 8) & 0x7u];
    } else if (BlockingMode) {
        if (inside) color = DiagnosticBlockingColor(m_Source.GetBlockingWord(column, row), m_Source.GetTerrainFlags(column, row));
        // The rim bits are ORed in, which brightens the region's border and keeps the hue
        // readable: the default 0xFF0000FF becomes 0xFFA0A0FF.
        if (column == m_X0 || column == m_X1 || row == m_Y0 || row == m_Y1) color |= kDiagnosticGridRimBits;
    }
    return color;
}

// The mesh is made once per dirty mark. Changing a mode flag on a built region has no effect on
// it, which is why the grid makes new regions for a new mode.
bool CDiagnosticGridRegion::Build() {
    const int32_t w = m_X1 - m_X0, h = m_Y1 - m_Y0;
    if (w <= 0 || h <= 0) return false;
    if (!m_Dirty) return true;
    m_Dirty = false;
    m_Vertices.assign(static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1), Kit::Im3DVertex{});
    size_t at = 0;
    for (int32_t row = m_Y0; row <= m_Y1; ++row) {
        for (int32_t column = m_X0; column <= m_X1; ++column, ++at) {
            const float x = kDiagnosticSquareSize * static_cast<float>(column);
            const float y = kDiagnosticSquareSize * static_cast<float>(row);
            const float ground = WaterTypeMode ? m_Source.GetWaterHeight(x, y) : m_Source.GetSurfaceHeight(x, y);
            Kit::Im3DVertex& vertex = m_Vertices[at];
            vertex.pos = {x, y, ground + kDiagnosticGridLift};
            vertex.argb = PointColor(column, row);
        }
    }
    m_Indices.clear();
    // A square takes eight indices as four separate edges, or six as two triangles. A full region
    // of 1024 squares thus needs 8192 or 6144.
    m_Indices.reserve(static_cast<size_t>(w) * static_cast<size_t>(h) * (LineMode ? 8u : 6u));
    const auto index = [&](int32_t c, int32_t r) { return static_cast<uint16_t>((r - m_Y0) * (w + 1) + (c - m_X0)); };
    for (int32_t r = m_Y0; r < m_Y1; ++r) {
        for (int32_t c = m_X0; c < m_X1; ++c) {
            // The corners a and b lie on this row, d and e on the next, with e diagonally across
            // from a. Both triangles share the edge from b to d.
            const uint16_t a = index(c, r), b = index(c + 1, r), d = index(c, r + 1), e = index(c + 1, r + 1);
            if (LineMode) {
                m_Indices.insert(m_Indices.end(), {a, b, b, e, e, d, d, a});
            } else {
                m_Indices.insert(m_Indices.end(), {a, b, d, b, e, d});
            }
        }
    }
    return true;
}

bool CDiagnosticGridRegion::Render() {
    if (!Build() || m_Vertices.empty() || m_Indices.empty()) return false;
    if (Kit::Im3D::Transform(m_Vertices.data(), static_cast<uint32_t>(m_Vertices.size()), nullptr, 0) == nullptr)
        return false;
    // These three kit states are read before they change and put back after End, even when the
    // primitive fails. The early returns above leave before any state is touched.
    uintptr_t source = 0, destination = 0, depthWrite = 0;
    Kit::RenderStateGet(Kit::RS::SrcBlend, &source);
    Kit::RenderStateGet(Kit::RS::DestBlend, &destination);
    Kit::RenderStateGet(Kit::RS::ZWriteEnable, &depthWrite);
    Kit::D3D9::SetRenderState(Gfx::RS_SRCBLEND, Kit::BLEND_ONE);
    Kit::D3D9::SetRenderState(Gfx::RS_DESTBLEND, Kit::BLEND_ONE);
    Kit::RenderStateSet(Kit::RS::SrcBlend, Kit::BLEND_ONE);
    Kit::RenderStateSet(Kit::RS::DestBlend, Kit::BLEND_ONE);
    // Without depth writes the overlay does not hide what is drawn after it.
    Kit::RenderStateSet(Kit::RS::ZWriteEnable, 0);
    Kit::RenderStateSet(Kit::RS::TextureRaster, 0);
    const bool drawn = Kit::Im3D::RenderIndexedPrimitive(LineMode ? Kit::PRIM_LINELIST : Kit::PRIM_TRILIST,
                                                        m_Indices.data(), static_cast<uint32_t>(m_Indices.size()));
    Kit::Im3D::End();
    Kit::RenderStateSet(Kit::RS::SrcBlend, source);
    Kit::RenderStateSet(Kit::RS::DestBlend, destination);
    Kit::RenderStateSet(Kit::RS::ZWriteEnable, depthWrite);
    return drawn;
}

// --- the grid ---------------------------------------------------------------------

CDiagnosticGrid::~CDiagnosticGrid() { Listen(false); }

// The old signals must still exist here, because Listen(false) disconnects through the stored
// pointers before they are replaced. The next Render connects the new ones.
void CDiagnosticGrid::SetSource(const IDiagnosticGridSource* source, Tw::CSignal0* terrainChanged,
                                Tw::CSignal0* waterChanged) {
    Listen(false);
    m_Regions.clear();
    m_Columns = m_Rows = 0;
    m_Source = source;
    m_TerrainChanged = terrainChanged;
    m_WaterChanged = waterChanged;
    m_RebuildRequested = true;
}

void CDiagnosticGrid::Listen(bool on) {
    // Makes repeated calls harmless, so Render can call this every frame without connecting twice.
    if (on == m_Listening) return;
    for (Tw::CSignal0* signal : {m_TerrainChanged, m_WaterChanged}) {
        if (signal == nullptr) continue;
        if (on) {
            Tw::Connect(*signal, this, &CDiagnosticGrid::OnLandscapeChanged);
        } else {
            Tw::DisconnectSlotsOf(*signal, this);
        }
    }
    m_Listening = on;
}

// Leaving the off mode always rebuilds, so changes missed while the signals were disconnected are
// picked up.
void CDiagnosticGrid::SetMode(int32_t mode) {
    if (mode == m_Mode) return;
    m_Mode = mode;
    if (mode != DiagnosticGridOff) Build();
}

void CDiagnosticGrid::ToggleWireframe() {
    m_RebuildRequested = true;
    m_Wireframe = !m_Wireframe;
}

void CDiagnosticGrid::Build() {
    m_Regions.clear();
    m_Columns = m_Rows = 0;
    if (m_Source == nullptr) return;
    ++m_Builds;
    const int32_t w = m_Source->GetMapWidth(), h = m_Source->GetMapHeight();
    // The extra column takes the remainder: a width of 100 gives 4 columns, the last from 96 to
    // 100. With a width of 64 the third column spans 64 to 64, is empty, and draws nothing.
    m_Columns = w / kDiagnosticRegionSquares + 1;
    m_Rows = h / kDiagnosticRegionSquares + 1;
    m_Regions.reserve(static_cast<size_t>(m_Columns) * static_cast<size_t>(m_Rows));
    for (int32_t i = 0; i < m_Rows; ++i) {
        for (int32_t j = 0; j < m_Columns; ++j) {
            auto region = std::make_unique<CDiagnosticGridRegion>(*m_Source);
            // Blocking is the fallback, so a mode value outside the enum shows the blocking
            // colours.
            region->BlockingMode = m_Mode != DiagnosticGridTerritories && m_Mode != DiagnosticGridWaterTypes;
            region->TerritoryMode = m_Mode == DiagnosticGridTerritories;
            region->WaterTypeMode = m_Mode == DiagnosticGridWaterTypes;
            region->LineMode = m_Wireframe;
            region->SetRect(static_cast<float>(kDiagnosticRegionSquares * j), static_cast<float>(kDiagnosticRegionSquares * i),
                            static_cast<float>(std::min(w, kDiagnosticRegionSquares * j + kDiagnosticRegionSquares)),
                            static_cast<float>(std::min(h, kDiagnosticRegionSquares * i + kDiagnosticRegionSquares)));
            m_Regions.push_back(std::move(region));
        }
    }
}

bool CDiagnosticGrid::Render(Kit::Camera* camera) {
    // Called before the early return, so that switching the mode off also disconnects the signals.
    Listen(m_Mode != DiagnosticGridOff);
    if (m_Mode == DiagnosticGridOff || camera == nullptr || m_Source == nullptr) return false;
    const uint32_t blocking = m_Source->GetBlockingChangeCounter(), territories = m_Source->GetTerritoryChangeCounter();
    // The stored counters are 64 bits wide and start at -1, which no 32-bit counter can equal, so
    // the first frame with a source builds.
    if (m_RebuildRequested || blocking != m_BlockingCounter || territories != m_TerritoryCounter) {
        Build();
        m_BlockingCounter = blocking;
        m_TerritoryCounter = territories;
        m_RebuildRequested = false;
    }
    if (m_Regions.empty()) return true;
    Kit::D3D9::SetRenderState(Gfx::RS_ALPHABLENDENABLE, 0);
    Kit::D3D9::SetRenderState(Gfx::RS_ALPHATESTENABLE, 1);
    Kit::D3D9::SetRenderState(Gfx::RS_ALPHAFUNC, Gfx::CMP_GREATER);
    Kit::D3D9::SetRenderState(Gfx::RS_ALPHAREF, 0);
    Kit::D3D9::SetRenderState(Gfx::RS_SRCBLEND, 5);
    Kit::D3D9::SetRenderState(Gfx::RS_DESTBLEND, 6);
    for (const auto& region : m_Regions) {
        float cx = 0, cy = 0, cz = 0;
        region->GetCentre(cx, cy, cz);
        // The centre is in squares, and its height is scaled as well: 20 becomes 2000 world units.
        Kit::Sphere sphere{{cx * kDiagnosticSquareSize, cy * kDiagnosticSquareSize, cz * kDiagnosticSquareSize},
                           kDiagnosticRegionRadius};
        if (camera->FrustumTestSphere(sphere) != Kit::FrustumTest::Outside) region->Render();
    }
    Kit::D3D9::SetRenderState(Gfx::RS_ALPHABLENDENABLE, 1);
    return true;
}

}  // namespace ED
