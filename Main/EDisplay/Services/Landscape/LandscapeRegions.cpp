/*
 * Keeps the map's 32-square landscape regions: which ones the camera sees, which baked ground
 * textures they wear, and how their terrain and water are drawn. A frame starts with
 * ComputeVisibility, which fills the visible set and creates regions on first sight, then
 * PrepareFrame, which picks a texture level per region, bakes what the cache lacks and lists the
 * result in m_Visible. RenderTerrain and RenderRefraction draw from m_Visible, so they need
 * PrepareFrame first; the water, decal, fog and shadow passes walk the visible set instead.
 * ApplyLogicChanges turns the game logic's change flags into new bounds, invalidated regions and
 * reset cache entries.
 */
#include "EDisplay/Services/Landscape/LandscapeRegions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Landscape/Landscape.h"
#include "EDisplay/Services/Landscape/LandscapeFogOfWar.h"
#include "EDisplay/Services/Landscape/LandscapeResources.h"
#include "EDisplay/Services/Landscape/TerrainCache.h"
#include "EDisplay/Services/Landscape/TerrainDynamicColors.h"
#include "EDisplay/Services/Landscape/TerrainRegion.h"
#include "EDisplay/Services/Landscape/TerrainRegionGeometry.h"
#include "EDisplay/Services/Landscape/TerrainTextures.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EGameLogic/Landscape/RegionChangeFlags.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Effects/Effects.h"

namespace ED {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

namespace {

// Shared by all instances. While set, ComputeVisibility gives all sixteen block bits to each
// region it keeps; regions outside the frustum are still dropped.
bool g_CalcVisibilityBits = false;
// Above 0 this is how many bakes above level 0 PrepareFrame may make in a frame; screenshot frames
// ignore it. Shared by all instances.
int32_t g_LandscapeFineBakesPerFrame = 0;  // 0: every region at its own level at once
constexpr float kHalf = kLandscapeRegionSize / 2.0f;

// Writes one four-float register straight to the device, past the effect's own parameters; without
// a device it does nothing.
void SetVertexConstant(uint32_t reg, float x, float y, float z, float w) {
    if (Gfx::IDevice* device = Kit::Engine::GetDevice()) {
        const float v[4] = {x, y, z, w};
        device->SetVertexShaderConstantF(reg, v, 1);
    }
}

// Effects that lack the parameter are skipped, so callers need not know which textures a shader
// declares. A null texture is still set and so replaces the one from an earlier draw. Inside a
// begun pass the change reaches the device only with the next CommitChanges.
void SetEffectTexture(TwRw::CEffect* effect, TwRw::EEffectHandle handle, Gfx::IBaseTexture* texture) {
    if (effect != nullptr && effect->GetD3DXEffect() != nullptr && effect->m_Handles[handle] != nullptr)
        effect->GetD3DXEffect()->SetTexture(effect->m_Handles[handle], texture);
}

Gfx::IBaseTexture* TextureOf(Kit::Raster* raster) { return raster != nullptr ? raster->GetD3DTexture() : nullptr; }

}  // namespace

// --- the frustum of a kit camera ----------------------------------------------------------

CCameraRegionFrustum::CCameraRegionFrustum(Kit::Camera* camera) : m_Camera(camera) {
    const Kit::FrustumPlane* planes = camera != nullptr ? camera->GetFrustumPlanes() : nullptr;
    // Without planes each one gets a zero normal and distance 1: the box test then compares 0 > 1,
    // which is false, so no box is rejected.
    for (int i = 0; i < 6; ++i) m_Planes[i] = planes != nullptr ? planes[i] : Kit::FrustumPlane{{0, 0, 0}, 1.0f};
}

Kit::FrustumTest CCameraRegionFrustum::TestSphere(float x, float y, float z, float radius) const {
    // No camera means everything is inside, so ComputeVisibility then marks every region of the
    // map with all its blocks.
    if (m_Camera == nullptr) return Kit::FrustumTest::Inside;
    return m_Camera->FrustumTestSphere(Kit::Sphere{{x, y, z}, radius});
}

// For each plane only the box corner with the smallest dot product is tested: if even that one
// lies beyond the plane, the whole box does. With normal (1, 0, 0) and distance 10, a box from x
// 12 to 20 is outside, one from 8 to 20 is not. False is no proof of visibility, since a box can
// miss the frustum without lying wholly beyond a single plane.
bool CCameraRegionFrustum::IsBoxOutside(const float minimum[3], const float maximum[3]) const {
    for (const Kit::FrustumPlane& plane : m_Planes) {
        // The corner farthest against the plane's outward normal.
        const float px = plane.normal.x > 0 ? minimum[0] : maximum[0];
        const float py = plane.normal.y > 0 ? minimum[1] : maximum[1];
        const float pz = plane.normal.z > 0 ? minimum[2] : maximum[2];
        if (px * plane.normal.x + py * plane.normal.y + pz * plane.normal.z > plane.distance) return true;
    }
    return false;
}

// --- the regions --------------------------------------------------------------------------

CLandscapeRegions::CLandscapeRegions(const SLandscapeRegionsParams& params)
    : m_Params(params),
      m_Neighbours(params.Neighbours != nullptr ? params.Neighbours : &m_NoNeighbours),
      m_Pairs(kLandscapeRegionGrid * kLandscapeRegionGrid),
      m_Bounds(kLandscapeRegionGrid * kLandscapeRegionGrid),
      m_Culling(kLandscapeRegionGrid * kLandscapeRegionGrid),
      m_Bits(kLandscapeRegionGrid * kLandscapeRegionGrid, 0) {
    // The per-region arrays span the whole grid whatever the map's size, so row *
    // kLandscapeRegionGrid + column is a valid index for every region the counts allow.
    m_FirstFrame = true;
    if (m_Params.Resources != nullptr) m_TextureVersion = m_Params.Resources->GetTerrainTextures().GetVersion();
    if (m_Params.HiRes != nullptr) {
        // Bigger grids than 32 regions a side are refused by the logic; the
        // regions do not rely on it.
        m_CountX = std::clamp((m_Params.HiRes->GetSizeX() - 1) / 32, 0, kLandscapeRegionGrid);
        // A side of n nodes has n - 1 squares and only whole regions count: 257 nodes give 256 /
        // 32 = 8 regions, 256 nodes give 255 / 32 = 7.
        m_CountY = std::clamp((m_Params.HiRes->GetSizeY() - 1) / 32, 0, kLandscapeRegionGrid);
    }
    // ComputeVisibility culls by these bounds without computing them, so they must exist before
    // the first frame. Afterwards ApplyLogicChanges refreshes them region by region.
    for (int32_t r = 0; r < m_CountY; ++r)
        for (int32_t c = 0; c < m_CountX; ++c) ComputeBounds(c, r);
    m_ShoreWaveRegions.reserve(32);
    m_DynamicColors = std::make_unique<CTerrainDynamicColors>(m_Params.Effects, m_Params.DeviceLost, m_Params.DeviceRestored);
    // Cache entries are asked for by column, row and level alone, so those left from another
    // landscape would pass for this one's.
    if (CTerrainCache* cache = Cache()) cache->ResetAll();
    if (m_Params.DeviceRestored != nullptr)
        Tw::Connect(*m_Params.DeviceRestored, this, &CLandscapeRegions::OnDeviceRestored);
}

CLandscapeRegions::~CLandscapeRegions() {
    // Disconnected before anything is torn down, so a device restore cannot reach a half-destroyed
    // object.
    if (m_Params.DeviceRestored != nullptr) Tw::DisconnectSlotsOf(*m_Params.DeviceRestored, this);
    m_DynamicColors.reset();
    DestroyRegions();
}

// The pairs own their regions, while m_Visible and m_ShoreWaveRegions only point at them; both
// lists are emptied first so that no pointer outlives its region. Regions go through their virtual
// Delete, which lets those from the factories free themselves in their own way.
void CLandscapeRegions::DestroyRegions() {
    m_Visible.clear();
    m_ShoreWaveRegions.clear();
    for (SPair& pair : m_Pairs) {
        if (pair.Terrain != nullptr) pair.Terrain->Delete();
        if (pair.Water != nullptr) pair.Water->Delete();
        pair = SPair{};
    }
}

// A cache given in the parameters wins over the shared one. The result can be null; PrepareFrame
// then leaves m_Visible empty and no cached terrain is drawn.
CTerrainCache* CLandscapeRegions::Cache() const {
    return m_Params.Cache != nullptr ? m_Params.Cache : GetTerrainCache();
}

// Counts, per terrain texture record, the quads that the whole map's layers would draw. Each
// region's layers are built afresh in a temporary geometry, so the result does not depend on which
// regions have been seen, and the cost grows with the whole map. Without heights, the
// low-resolution terrain or resources the result is empty.
std::vector<uint32_t> CLandscapeRegions::CountTerrainQuads() const {
    std::vector<uint32_t> quads;
    if (m_Params.HiRes == nullptr || m_Params.LowRes == nullptr || m_Params.Resources == nullptr) return quads;
    const CTerrainTextures& textures = m_Params.Resources->GetTerrainTextures();
    quads.assign(textures.GetRecordCount(), 0);
    for (int32_t row = 0; row < m_CountY; ++row) {
        for (int32_t column = 0; column < m_CountX; ++column) {
            // The layers as the region builds them for drawing.
            CTerrainRegionGeometry geometry(column * CTerrainRegionGeometry::kSquares, row * CTerrainRegionGeometry::kSquares);
            geometry.BuildLayers(*m_Params.HiRes, *m_Params.LowRes, textures);
            for (const SRegionLayer& layer : geometry.GetLayers()) {
                // A layer may name a texture beyond the record table; it has no slot to be counted
                // in.
                if (layer.Texture >= quads.size()) continue;
                const uint32_t triangles =
                    layer.Base.TriangleCount() + layer.Standard.TriangleCount() + layer.Own.TriangleCount();
                // Two triangles make a quad, and the halving is done per layer on the sum of its
                // three parts: 10 + 4 + 2 triangles count as 8.
                quads[layer.Texture] += triangles / 2;
            }
        }
    }
    return quads;
}

// Null has two meanings here: outside the grid, or a region not created yet because
// ComputeVisibility has not met it. Callers have to expect both.
ITerrainRegion* CLandscapeRegions::GetTerrainRegion(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= kLandscapeRegionGrid || row >= kLandscapeRegionGrid) return nullptr;
    return Pair(column, row).Terrain;
}

IWaterRegion* CLandscapeRegions::GetWaterRegion(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= kLandscapeRegionGrid || row >= kLandscapeRegionGrid) return nullptr;
    return Pair(column, row).Water;
}

// Unlike the region getters this clamps to the grid instead of refusing, so the reference is
// always valid; column 40 reads column 31.
const SRegionBounds& CLandscapeRegions::GetBounds(int32_t column, int32_t row) const {
    return m_Bounds[static_cast<size_t>(std::clamp(row, 0, 31) * kLandscapeRegionGrid + std::clamp(column, 0, 31))];
}

const SRegionSpheres& CLandscapeRegions::GetCullingRecord(int32_t column, int32_t row) const {
    return m_Culling[static_cast<size_t>(std::clamp(row, 0, 31) * kLandscapeRegionGrid + std::clamp(column, 0, 31))];
}

// Derives the region's box, its enclosing sphere and its finer culling spheres from the heights at
// its corners. It has to run again whenever the ground or the water height changes, or
// ComputeVisibility would cull by the old shape.
void CLandscapeRegions::ComputeBounds(int32_t column, int32_t row) {
    ++m_BoundsComputations;
    const EGL::CTerrainHiResDisplay* hiRes = m_Params.HiRes;
    const ILandscape* landscape = m_Params.Landscape;
    auto nodeHeight = [hiRes](int x, int y) {
        if (hiRes == nullptr || hiRes->GetSizeX() <= 0 || hiRes->GetSizeY() <= 0) return 0.0f;
        // Clamping repeats the map's edge heights for corners beyond the last node, so the loops
        // below need no special case at the border.
        x = std::clamp(x, 0, hiRes->GetSizeX() - 1);
        y = std::clamp(y, 0, hiRes->GetSizeY() - 1);
        return static_cast<float>(hiRes->GetHeight(x, y));
    };
    auto surfaceHeight = [&](int x, int y) {
        if (landscape == nullptr) return nodeHeight(x, y);
        // Nodes lie 100 world units apart, hence the factor between node numbers and the
        // landscape's coordinates.
        return landscape->GetSurfaceHeight(100.0f * static_cast<float>(x), 100.0f * static_cast<float>(y));
    };
    int32_t minimum = INT32_MAX, maximum = INT32_MIN;
    // Both ends are included: 33 by 33 corners, the outer ones shared with the neighbouring
    // regions, so that the bounds also cover the edges of the last squares.
    for (int32_t y = 32 * row; y <= 32 * row + 32; ++y) {
        for (int32_t x = 32 * column; x <= 32 * column + 32; ++x) {
            // The bottom comes from the bare ground, the top from the landscape's surface height.
            minimum = std::min(minimum, static_cast<int32_t>(nodeHeight(x, y)));
            maximum = std::max(maximum, static_cast<int32_t>(surfaceHeight(x, y)));
        }
    }
    // The casts above drop fractions, which the 1000 units added on top more than cover. Heights
    // from 200 to 600 give lo 200 and hi 1600, so the centre lies at 900 and dz is 700.
    const float lo = static_cast<float>(minimum), hi = static_cast<float>(maximum) + 1000.0f;
    SRegionBounds& b = m_Bounds[static_cast<size_t>(row * kLandscapeRegionGrid + column)];
    b.Center[0] = kLandscapeRegionSize * static_cast<float>(column) + kHalf;
    b.Center[1] = kLandscapeRegionSize * static_cast<float>(row) + kHalf;
    b.Center[2] = (lo + hi) / 2.0f;
    const float dz = (hi - lo) / 2.0f;
    // Half the box's diagonal: a corner lies kHalf away along x and along y, and dz along z. The
    // sphere therefore holds the whole box and can be tested before it.
    b.Radius = std::sqrt(2.0f * kHalf * kHalf + dz * dz);
    b.MinHeight = lo;
    b.MaxHeight = hi;
    b.BoxMin[0] = b.Center[0] - kHalf, b.BoxMin[1] = b.Center[1] - kHalf, b.BoxMin[2] = lo;
    b.BoxMax[0] = b.Center[0] + kHalf, b.BoxMax[1] = b.Center[1] + kHalf, b.BoxMax[2] = hi;
    m_Culling[static_cast<size_t>(row * kLandscapeRegionGrid + column)] =
        ComputeRegionSpheres(column, row, nodeHeight, surfaceHeight);
}

// The landscape's own height is preferred. The fallback reads the node at or below the point
// without interpolating, so x = 250 reads node 2; points off the map take the edge node.
float CLandscapeRegions::GroundHeight(float x, float y) const {
    if (m_Params.Landscape != nullptr) return m_Params.Landscape->GetHeight(x, y);
    const EGL::CTerrainHiResDisplay* hiRes = m_Params.HiRes;
    if (hiRes == nullptr || hiRes->GetSizeX() <= 0 || hiRes->GetSizeY() <= 0) return 0.0f;
    const int32_t nx = std::clamp(static_cast<int32_t>(x / 100.0f), 0, hiRes->GetSizeX() - 1);
    const int32_t ny = std::clamp(static_cast<int32_t>(y / 100.0f), 0, hiRes->GetSizeY() - 1);
    return static_cast<float>(hiRes->GetHeight(nx, ny));
}

// Negative counts become 0, which turns the spreading off.
void CLandscapeRegions::SetFineBakesPerFrame(int32_t count) { g_LandscapeFineBakesPerFrame = std::max(count, 0); }

// A negative value flips the switch, 0 turns it off and a positive one turns it on.
void CLandscapeRegions::DbgSetCalcVisibilityBits(int32_t value) {
    if (value < 0)
        g_CalcVisibilityBits = !g_CalcVisibilityBits;
    else
        g_CalcVisibilityBits = value > 0;
}

bool CLandscapeRegions::GetCalcVisibilityBits() { return g_CalcVisibilityBits; }

// A linear search of the visible list. 0 comes back for a region not in the list, but also for a
// listed one whose blocks all failed their tests.
uint32_t CLandscapeRegions::GetVisibilityBits(const CVisibleCellSet& set, int32_t column, int32_t row) const {
    for (const auto& cell : set.GetList())
        if (static_cast<int32_t>(cell.Column) == column && static_cast<int32_t>(cell.Row) == row) return cell.Value;
    return 0;
}

// Rebuilds the visible set, going from cheap tests to fine ones: the region's sphere, its box,
// then the spheres of its quadrants and of its 8 by 8 square blocks. Regions that pass are created
// here if they do not exist yet and kept until DestroyRegions. With no frustum the set is begun
// but nothing is marked.
void CLandscapeRegions::ComputeVisibility(CVisibleCellSet& set, const IRegionFrustum* frustum) {
    set.BeginFrame();
    if (frustum == nullptr) return;
    using Kit::FrustumTest;
    for (int32_t r = 0; r < m_CountY; ++r) {
        for (int32_t c = 0; c < m_CountX; ++c) {
            const SRegionBounds& b = m_Bounds[static_cast<size_t>(r * kLandscapeRegionGrid + c)];
            if (frustum->TestSphere(b.Center[0], b.Center[1], b.Center[2], b.Radius) == FrustumTest::Outside) continue;
            if (frustum->IsBoxOutside(b.BoxMin, b.BoxMax)) continue;
            // Sphere 0 covers the whole region, 1 to 4 its quadrants, and 5 to 20 the blocks, four
            // per quadrant.
            const SRegionSpheres& record = m_Culling[static_cast<size_t>(r * kLandscapeRegionGrid + c)];
            auto test = [&](int i) {
                const auto& s = record.Spheres[static_cast<size_t>(i)];
                return frustum->TestSphere(s[0], s[1], s[2], s[3]);
            };
            uint32_t bits = 0;
            int32_t minX = 32, minY = 32, maxX = -1, maxY = -1;
            auto addBlock = [&](int32_t x, int32_t y) {
                // Bits run down a column of blocks first: the block at x = 16, y = 8 sets bit 8 /
                // 8 + 4 * (16 / 8) = 9. The maxima lie one past the block's last square, so the
                // rectangle's upper ends are exclusive.
                bits |= 1u << ((y / 8) + 4 * (x / 8));
                minX = std::min(minX, x), minY = std::min(minY, y);
                maxX = std::max(maxX, x + 8), maxY = std::max(maxY, y + 8);
            };
            // A region wholly inside takes all its blocks at once and saves up to twenty sphere
            // tests.
            if (test(0) == FrustumTest::Inside) {
                bits = 0xFFFF;
                minX = minY = 0;
                maxX = maxY = 32;
            } else {
                for (int q = 0; q < 4; ++q) {
                    const FrustumTest tq = test(1 + q);
                    if (tq == FrustumTest::Outside) continue;
                    for (int k = 0; k < 4; ++k) {
                        // q picks the quadrant and k the block within it, the low bit along x and
                        // the high bit along y. For q = 1, k = 2 this gives x = 16, y = 8, tested
                        // with sphere 5 + 4 + 2 = 11. A quadrant wholly inside adds its four
                        // blocks untested.
                        const int32_t x = 16 * (q % 2) + 8 * (k % 2), y = 16 * (q / 2) + 8 * (k / 2);
                        if (tq == FrustumTest::Inside || test(5 + 4 * q + k) != FrustumTest::Outside) addBlock(x, y);
                    }
                }
            }
            if (g_CalcVisibilityBits) bits |= 0xFFFF;
            // The coarse tests can pass while every block fails. The region is still marked, with
            // an empty rectangle, so that the initial 32 and -1 never reach the set.
            if (maxX < 0) minX = minY = maxX = maxY = 0;
            m_Bits[static_cast<size_t>(r * kLandscapeRegionGrid + c)] = bits;
            // The rectangle is passed in squares of the whole map: in column 2, blocks from 16 to
            // 24 become 80 to 88.
            set.Mark(c, r, {32 * c + minX, 32 * r + minY, 32 * c + maxX, 32 * r + maxY}, bits);
            SPair& pair = Pair(c, r);
            // The factory takes precedence over the built-in terrain region. If neither can supply
            // one the pointer stays null, and the attempt is repeated the next time the region is
            // visible.
            if (pair.Terrain == nullptr) {
                if (m_Params.MakeTerrainRegion) {
                    pair.Terrain = m_Params.MakeTerrainRegion(c, r);
                } else if (m_Params.Resources != nullptr) {
                    pair.Terrain = new CTerrainRegion(c, r, m_Params.Resources, m_Params.HiRes, m_Params.LowRes);
                }
            }
            if (pair.Water == nullptr && m_Params.MakeWaterRegion) pair.Water = m_Params.MakeWaterRegion(c, r);
        }
    }
}

// Fills the cache's current entry on the GPU in three passes. The caller must have acquired that
// entry and made sure that the cache exists, and the region's layers must be prepared. A missing
// effect skips only its own drawing; each render target is still begun and ended, so the cache's
// calls stay paired.
bool CLandscapeRegions::Bake(ITerrainRegion& region, int32_t level) {
    CTerrainCache* cache = Cache();
    CLandscapeResources* resources = m_Params.Resources;
    TwRw::CEffect* fx = resources != nullptr ? resources->GetEffect(LandscapeEffectTerrainBakingFX) : nullptr;
    TwRw::CEffect* colour = resources != nullptr ? resources->GetEffect(LandscapeEffectTerrainBakingColor) : nullptr;
    TwRw::CEffect* merge = resources != nullptr ? resources->GetEffect(LandscapeEffectTerrainBakingMerge) : nullptr;
    cache->CountBake();
    // a. the effect layer into raster 1, cleared.
    cache->BeginRenderToEntry(1, true);
    if (fx != nullptr && fx->BeginFirstPass()) {
        region.BakeEffectLayer(fx, m_DynamicColors.get());
        fx->End();
    }
    cache->EndRender();
    // b. the colour layers into the level's scratch raster.
    cache->BeginRenderToScratch(level, false);
    if (colour != nullptr) {
        Kit::Texture* parvement = resources->GetParvement();
        // Set before the pass begins, so no CommitChanges is needed here, unlike in the merge
        // below.
        SetEffectTexture(colour, TwRw::EffectHandle_Diffuse0,
                         parvement != nullptr ? TextureOf(parvement->GetRaster()) : nullptr);
        if (colour->BeginFirstPass()) {
            region.BakeColor(colour);
            colour->End();
        }
    }
    // The scratch target has to be ended before the merge reads it as a texture.
    cache->EndRender();
    // c. merged into raster 0 with the screen quad.
    cache->BeginRenderToEntry(0, false);
    if (merge != nullptr && merge->BeginFirstPass()) {
        SetVertexConstant(14, 2.0f, -2.0f, -1.0f, 1.0f);
        SetVertexConstant(15, 2.0f, -2.0f, -1.0f, 1.0f);
        SetEffectTexture(merge, TwRw::EffectHandle_Diffuse0, TextureOf(cache->GetScratch(level)));
        // The scratch texture was set after the pass had begun, so without this call the quad
        // would be drawn with the previous one.
        merge->CommitChanges();
        cache->DrawScreenQuad();
        merge->End();
    }
    cache->EndRender();
    return true;
}

// Fills both rasters of an entry from texels the region computes on the CPU, without any render
// pass. m_StandIn is a buffer kept between calls. False means that a raster is missing or does not
// fit, or that the region or a lock failed.
bool CLandscapeRegions::MakeStandIn(ITerrainRegion& region, CTerrainCacheEntry& entry) {
    Kit::Raster* colour = entry.GetRaster(0);
    Kit::Raster* layer = entry.GetRaster(1);
    if (colour == nullptr || layer == nullptr || !region.MakeStandIn(entry.GetSide(), m_DynamicColors.get(), m_StandIn))
        return false;
    // The side is copied when the lambda is made, so this must come after the region has filled
    // m_StandIn. The texel type is left open because the two images need not share a texel size.
    const auto write = [side = m_StandIn.Side](Kit::Raster* raster, const auto& texels) {
        const size_t rowBytes = static_cast<size_t>(side) * sizeof(texels[0]);
        // Every texel is written: the raster's old contents are not fetched.
        uint8_t* bits = raster->GetWidth() == side && raster->GetHeight() == side
                            ? raster->Lock(0, Kit::RASTER_LOCK_WRITE | Kit::RASTER_LOCK_NOFETCH)
                            : nullptr;
        if (bits == nullptr || static_cast<size_t>(raster->GetStride()) < rowBytes) {
            if (bits != nullptr) raster->Unlock();
            return false;
        }
        // Copied row by row because the raster's stride may be longer than a row of texels.
        for (int32_t row = 0; row < side; ++row)
            std::memcpy(bits + static_cast<size_t>(row) * raster->GetStride(), &texels[static_cast<size_t>(row) * side],
                        rowBytes);
        raster->Unlock();
        return true;
    };
    if (!write(colour, m_StandIn.Colour) || !write(layer, m_StandIn.Layer)) return false;
    if (CTerrainCache* cache = Cache()) cache->CountStandIn();
    return true;
}

// Readies the ground textures for the regions in the set and rebuilds m_Visible, nearest first. It
// relies on ComputeVisibility having filled the set and created the regions. The render states set
// here serve the bakes and are not put back.
void CLandscapeRegions::PrepareFrame(CVisibleCellSet& set, int32_t unused) {
    (void)unused;
    constexpr float R = kLandscapeRegionSize;
    // Limits for levels 1 to 3, as squared distances and as heights; a higher level serves nearer
    // ground. The distances are squared diagonals, so they compare with dx * dx + dy * dy without
    // a root: 2 * (6R) * (6R) is 72 R * R. Index 0 and index 4 are never compared, because the
    // search starts at 1 and stops at 4.
    const float D[5] = {FLT_MAX, 2 * (6 * R) * (6 * R), 2 * (4 * R) * (4 * R), 2 * (2 * R) * (2 * R), 0.0f};
    const float H[5] = {FLT_MAX, 20000.0f, 9000.0f, 5000.0f, 0.0f};
    m_DynamicColors->Render([this](uint32_t id) { return m_Neighbours->GetCurrentColor(id); });
    m_Visible.clear();
    if (CLandscapeResources* resources = m_Params.Resources) {
        resources->SetRenderState(Gfx::RS_ALPHABLENDENABLE, 0);
        resources->SetRenderState(Gfx::RS_ALPHATESTENABLE, 0);
        resources->SetRenderState(Gfx::RS_ZWRITEENABLE, 0);
        resources->SetRenderState(Gfx::RS_ZFUNC, Gfx::CMP_ALWAYS);
        resources->SetRenderState(Gfx::RS_CULLMODE, Gfx::CULL_NONE);
        resources->SetRenderState(Gfx::RS_COLORWRITEENABLE, 0xF);
    }
    // The bakes hold the ground's colours and normals, not its light (the
    // terrain pass lights them): a turned sun bakes nothing again.  The
    // first frame forgets what the cache held for another landscape.
    CTerrainCache* cache = Cache();
    // Kept in a local because the member is cleared just below, while the bake budget further down
    // still needs to know.
    const bool firstFrame = m_FirstFrame;
    if (cache != nullptr) {
        if (m_FirstFrame) {
            cache->ResetAll();
            m_FirstFrame = false;
        }
        cache->Age();
    }
    const Gfx::Vec3 position = m_Neighbours->GetCameraPosition();
    Gfx::Vec3 look = m_Neighbours->GetCameraLook();
    const float length = std::sqrt(look.x * look.x + look.y * look.y);
    const float fx = length > 0.0f ? look.x / length : 0.0f, fy = length > 0.0f ? look.y / length : 0.0f;
    // Distances are measured from a point one region ahead of the camera along its level look
    // direction, which favours the ground in view. Looking straight down leaves no direction, and
    // the camera's own position serves.
    const float refX = position.x + fx * R, refY = position.y + fy * R;
    float h = 0.0f;
    struct SEntry {
        int32_t Column, Row;
        float Distance;
    };
    std::vector<SEntry> entries;
    entries.reserve(set.GetList().size());
    const bool screenshot = m_Neighbours->IsScreenshotMode();
    // Raised only when bakes are spread and no frame has been prepared yet. RenderWater then
    // clears its mirrors instead of drawing the scene into them.
    m_MirrorsWait = g_LandscapeFineBakesPerFrame > 0 && !screenshot && !m_FramePrepared;
    m_FramePrepared = true;
    for (const auto& cell : set.GetList()) {
        const float cx = R * static_cast<float>(cell.Column) + kHalf, cy = R * static_cast<float>(cell.Row) + kHalf;
        if (screenshot) h = std::fabs(position.z - GroundHeight(cx, cy));
        const float dx = cx - refX, dy = cy - refY;
        entries.push_back({static_cast<int32_t>(cell.Column), static_cast<int32_t>(cell.Row), dx * dx + dy * dy});
    }
    // The order matters twice: near regions ask the cache for entries first, and they spend the
    // frame's bake budget first.
    std::sort(entries.begin(), entries.end(), [](const SEntry& a, const SEntry& b) { return a.Distance < b.Distance; });
    if (cache == nullptr) return;
    std::vector<int32_t> levels;
    levels.reserve(entries.size());
    uint64_t view = 14695981039346656037ull;  // the regions and their levels, hashed
    for (const SEntry& e : entries) {
        // A region 5R away along one axis has distance 25 R * R: it is not beyond 72 or 32, but it
        // is beyond 8, so it stops at level 3. Outside screenshot mode h is 0 and the height
        // limits never apply.
        int32_t level = 1;
        while (level < 4 && !(D[level] < e.Distance || H[level] <= h)) ++level;
        levels.push_back(level);
        // Each number is mixed in by an exclusive or and a multiplication, so the order counts as
        // well: two regions trading places in the sorted list already make a different view.
        for (const int32_t part : {e.Column, e.Row, level}) {
            view = (view ^ static_cast<uint32_t>(part)) * 1099511628211ull;
        }
    }
    // Bakes at the regions' own levels may be spread over the frames,
    // nearest first; a region still waiting is drawn from the coarsest
    // level's stand-in, made on the CPU, so every frame shows the whole
    // ground.  A region whose level had no entry left settles on what the
    // cache gave it: asking for its level again would take another entry
    // and bake it every frame.
    const bool spread = g_LandscapeFineBakesPerFrame > 0 && !screenshot;
    int32_t fineBakesLeft = !spread ? INT32_MAX : firstFrame ? 0 : g_LandscapeFineBakesPerFrame;
    const size_t regions = static_cast<size_t>(kLandscapeRegionGrid * kLandscapeRegionGrid);
    // Settled levels hold for one view only. Once the regions, their order or their levels change,
    // entries may have become free, so each region may ask for its own level again.
    if (spread && (firstFrame || view != m_SettledView || m_SettledLevels.size() != regions)) {
        m_SettledLevels.assign(regions, -1);
    }
    m_SettledView = view;
    int8_t unsettled = -1;
    for (size_t n = 0; n < entries.size(); ++n) {
        const SEntry& e = entries[n];
        int32_t level = levels[n];
        ITerrainRegion* region = GetTerrainRegion(e.Column, e.Row);
        if (region == nullptr) continue;
        // When bakes are not spread, the reference below binds to this local, which reads as not
        // settled.
        unsettled = -1;
        int8_t& settled =
            spread ? m_SettledLevels[static_cast<size_t>(e.Row * kLandscapeRegionGrid + e.Column)] : unsettled;
        const int32_t wanted = level;
        if (settled >= 0) {
            level = settled;
        } else if (fineBakesLeft == 0 && !cache->Holds(e.Column, e.Row, level)) {
            level = 0;
        }
        // A region the cache has no entry for is left out of m_Visible, so RenderTerrain does not
        // draw it this frame.
        if (!cache->Acquire(e.Column, e.Row, level)) continue;
        if (cache->NeedsBake()) {
            CTerrainCacheEntry& entry = *cache->GetCurrentEntry();
            const bool made = entry.IsMadeOnCpu() ? MakeStandIn(*region, entry)
                                                  : region->PrepareLayers() && Bake(*region, level);
            if (made && level > 0 && fineBakesLeft > 0) --fineBakesLeft;
        }
        if (spread && level == wanted && settled < 0) {
            // The cache may hand out a smaller entry than asked for, and the entry's side tells
            // which level it really is. If level 3 was wanted and the side matches level 2, the
            // region settles on 2 and asks for that next time. A match at the wanted level leaves
            // it unsettled.
            for (int32_t given = wanted; given >= 0; --given) {
                if (cache->GetCurrentEntry()->GetSide() != cache->GetSide(given)) continue;
                if (given < wanted) settled = static_cast<int8_t>(given);
                break;
            }
        }
        m_Visible.push_back({region, cache->GetCurrentEntry(), e.Column, e.Row});
    }
}

// Call this before the pass begins, as nothing here commits the parameters. The shadow map is set
// even when null, while the matrix is set only when there is one.
void CLandscapeRegions::SetupTerrainEffect(TwRw::CEffect* effect) {
    Gfx::Fx::IEffect* fx = effect->GetD3DXEffect();
    if (fx == nullptr) return;
    if (effect->m_Handles[TwRw::EffectHandle_ShadowMap] != nullptr)
        fx->SetTexture(effect->m_Handles[TwRw::EffectHandle_ShadowMap], m_Neighbours->GetShadowMapTexture());
    if (const Gfx::Matrix* matrix = m_Neighbours->GetShadowMapViewProjection();
        matrix != nullptr && effect->m_Handles[TwRw::EffectHandle_ShadowMapViewProjection] != nullptr)
        fx->SetMatrix(effect->m_Handles[TwRw::EffectHandle_ShadowMapViewProjection], matrix);
}

// Draws one region from its two cached rasters. The caller must have begun the effect's pass and
// bound the shared terrain grid, because only the heights, the textures and the region's origin
// change from one region to the next.
void CLandscapeRegions::DrawRegionWithCache(TwRw::CEffect* effect, const SVisibleTerrain& entry) {
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (entry.Region == nullptr || entry.Entry == nullptr || device == nullptr) return;
    entry.Region->BindHeights(1);
    SetEffectTexture(effect, TwRw::EffectHandle_Diffuse0, TextureOf(entry.Entry->GetRaster(0)));
    SetEffectTexture(effect, TwRw::EffectHandle_Diffuse1, TextureOf(entry.Entry->GetRaster(1)));
    // The region's first square times 100 units gives its world origin, which moves the shared
    // grid into place.
    SetVertexConstant(15, 100.0f * static_cast<float>(entry.Region->GetFirstColumn()),
                      100.0f * static_cast<float>(entry.Region->GetFirstRow()), 0.0f, 0.0f);
    // Also carries over the dynamic colour texture that RenderTerrain and RenderRefraction set
    // after beginning the pass.
    effect->CommitChanges();
    const uint32_t sx = static_cast<uint32_t>(entry.Region->GetSquareCountX());
    const uint32_t sy = static_cast<uint32_t>(entry.Region->GetSquareCountY());
    // A full region of 32 by 32 squares has 33 * 33 = 1089 vertices and 2 * 32 * 32 = 2048
    // triangles.
    device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, (sx + 1) * (sy + 1), 0, 2 * sx * sy);
    // The region's heights are taken off stream 1 again, so later draws do not keep reading them.
    if (m_Params.Resources != nullptr)
        m_Params.Resources->SetStreamSource(1, nullptr, 0, 0);
    else
        Kit::D3D9::SetStreamSource(1, nullptr, 0, 0);
}

// False means that the effect is missing or its pass did not begin, and nothing was drawn. True is
// also returned when m_Visible is empty. Alpha testing stays enabled afterwards.
bool CLandscapeRegions::RenderTerrain() {
    CLandscapeResources* resources = m_Params.Resources;
    TwRw::CEffect* effect = resources != nullptr ? resources->GetEffect(LandscapeEffectTerrainFast) : nullptr;
    if (effect == nullptr) return false;
    SetupTerrainEffect(effect);
    if (!effect->BeginFirstPass()) return false;
    SetEffectTexture(effect, TwRw::EffectHandle_Diffuse2, TextureOf(m_DynamicColors->GetRaster()));
    resources->BindTerrainGrid();
    SetVertexConstant(16, kLandscapeRegionSize, kLandscapeRegionSize, 0.0f, 0.0f);
    resources->SetRenderState(Gfx::RS_ALPHATESTENABLE, 1);
    for (const SVisibleTerrain& entry : m_Visible) DrawRegionWithCache(effect, entry);
    effect->End();
    return true;
}

// Draws the ground that reaches below the given height and reports its extent in `box`. If no
// region qualifies, `box` keeps whatever the caller put in it.
void CLandscapeRegions::RenderRefraction(SRegionBounds& box, const CVisibleCellSet* unused, TwRw::CEffect* effect,
                                         float height) {
    (void)unused;
    CLandscapeResources* resources = m_Params.Resources;
    if (effect == nullptr || resources == nullptr) return;
    SetupTerrainEffect(effect);
    if (!effect->BeginFirstPass()) return;
    resources->BindTerrainGrid();
    SetVertexConstant(16, kLandscapeRegionSize, kLandscapeRegionSize, 0.0f, 0.0f);
    SetEffectTexture(effect, TwRw::EffectHandle_Diffuse2, TextureOf(m_DynamicColors->GetRaster()));
    bool first = true;
    for (const SVisibleTerrain& entry : m_Visible) {
        const SRegionBounds& b = GetBounds(entry.Column, entry.Row);
        // Judged by the lowest ground: at height 500 a region whose box starts at 200 is drawn
        // whole, one starting at 700 is skipped.
        if (!(b.BoxMin[2] < height)) continue;
        DrawRegionWithCache(effect, entry);
        if (first) {
            // The first region drawn replaces the caller's box instead of being merged with it.
            // Later ones widen only BoxMin and BoxMax; the centre, radius and height fields stay
            // those of the first.
            box = b;
            first = false;
        }
        for (int i = 0; i < 3; ++i) {
            box.BoxMin[i] = std::min({box.BoxMin[i], b.BoxMin[i], b.BoxMax[i]});
            box.BoxMax[i] = std::max({box.BoxMax[i], b.BoxMin[i], b.BoxMax[i]});
        }
    }
    effect->End();
}

template <class F>
void CLandscapeRegions::ForEachVisibleWater(const CVisibleCellSet& set, F&& f) const {
    // Shared walk of the water passes, in the order of the visible list. The callback is never
    // handed a null region or one without visible water.
    for (const auto& cell : set.GetList()) {
        IWaterRegion* water = GetWaterRegion(static_cast<int32_t>(cell.Column), static_cast<int32_t>(cell.Row));
        if (water != nullptr && water->HasVisibleWater()) f(*water);
    }
}

bool CLandscapeRegions::HasVisibleWater(const CVisibleCellSet& set) const {
    bool any = false;
    ForEachVisibleWater(set, [&](IWaterRegion&) { any = true; });
    return any;
}

void CLandscapeRegions::CollectWaterLevels(const CVisibleCellSet& set, std::vector<float>& levels) {
    ForEachVisibleWater(set, [&](IWaterRegion& water) { water.CollectLevels(levels); });
}

void CLandscapeRegions::CollectFreezingWaterLevels(const CVisibleCellSet& set, std::vector<float>& levels) {
    // Written so that an ice strength that is not a number also counts as no ice.
    if (!(m_Neighbours->GetIceStrength() > 0.0f)) return;
    ForEachVisibleWater(set, [&](IWaterRegion& water) { water.CollectFreezingLevels(levels); });
}

void CLandscapeRegions::RenderFrozenWater(const CVisibleCellSet& set, float level) {
    if (m_Neighbours->IsSecondMode()) return;
    ForEachVisibleWater(set, [&](IWaterRegion& water) { water.RenderFrozen(level); });
}

void CLandscapeRegions::RenderAllWater(const CVisibleCellSet& set) {
    ForEachVisibleWater(set, [](IWaterRegion& water) { water.RenderAll(); });
}

// Draws the water level by level: first the level's mirrors, then each effect over all the
// regions, then the shore waves. The mirrors come first because the water surfaces show what is in
// them.
void CLandscapeRegions::RenderWater(const CVisibleCellSet& set, void* lists[3], bool batch, uint32_t renderFlags) {
    (void)renderFlags;
    if (m_Neighbours->IsSecondMode()) return;
    const bool skipRefraction = m_Neighbours->IsSimpleWater();
    std::vector<float> levels;
    CollectWaterLevels(set, levels);
    for (float level : levels) {
        if (!set.GetList().empty() && HasVisibleWater(set)) {
            std::set<uint32_t> types;
            ForEachVisibleWater(set, [&](IWaterRegion& water) { water.CollectTypesAtLevel(level, types); });
            // No type at this level means nothing to draw; the sky reflection at the loop's end is
            // skipped too.
            if (types.empty()) continue;
            std::set<uint32_t> effects;
            // Types can share an effect, and the set merges them: if types 3 and 5 both use effect
            // 12, it is begun once and each region draws its level once.
            for (uint32_t type : types) effects.insert(m_Neighbours->GetWaterEffectID(type));
            if (m_MirrorsWait && !skipRefraction) {
                m_Neighbours->ClearLevelMirrors(level, types, set);
            } else {
                m_Neighbours->RenderLevelRefraction(level, types, skipRefraction, set, lists, batch);
            }
            for (uint32_t effect : effects) {
                if (!m_Neighbours->BeginWaterEffect(level, effect)) continue;
                ForEachVisibleWater(set, [&](IWaterRegion& water) { water.RenderLevel(level, effect); });
                m_Neighbours->EndWaterEffect();
            }
            // The flag switches the shore waves off when it is set. They are drawn without writing
            // depth, and writing is turned on again for whatever follows.
            if (!m_Neighbours->IsRenderFlagSet(RenderFlagShoreWaves)) {
                Kit::D3D9::SetRenderState(Gfx::RS_ZWRITEENABLE, 0);
                RenderShoreWavePass(level, set);
                Kit::D3D9::SetRenderState(Gfx::RS_ZWRITEENABLE, 1);
            }
        }
        // Left out on a waiting frame, so the mirrors that were just cleared stay as they are.
        if (!m_MirrorsWait) m_Neighbours->RenderSkyReflection(2000.0f);
    }
}

// Regions are chosen by their shore waves, not by HasVisibleWater, and gathered once to serve
// every type and pass. m_ShoreWaveRegions is only scratch space, refilled on each call.
void CLandscapeRegions::RenderShoreWavePass(float level, const CVisibleCellSet& set) {
    if (m_Neighbours->IsSecondMode()) return;
    m_ShoreWaveRegions.clear();
    std::set<uint32_t> types;
    for (const auto& cell : set.GetList()) {
        IWaterRegion* water = GetWaterRegion(static_cast<int32_t>(cell.Column), static_cast<int32_t>(cell.Row));
        if (water == nullptr || !water->HasShoreWaves()) continue;
        m_ShoreWaveRegions.push_back(water);
        water->CollectShoreWaveTypes(level, types);
    }
    for (uint32_t type : types) {
        // The first pass of a type covers all regions before the second starts, so the neighbour
        // sets up each pass once. A region is also asked for types that only other regions
        // reported.
        for (uint32_t pass = 0; pass < 2; ++pass) {
            if (!m_Neighbours->BeginShoreWave(type, pass)) continue;
            for (IWaterRegion* water : m_ShoreWaveRegions) water->RenderShoreWaves(level, type);
            m_Neighbours->EndShoreWave(type, pass);
        }
    }
}

void CLandscapeRegions::RenderFogOfWar(const CVisibleCellSet& set) {
    // End is called only after a Begin that succeeded; a refusal leaves out the geometry too.
    if (m_Params.FogOfWar == nullptr || !m_Params.FogOfWar->Begin()) return;
    RenderFogOfWarGeometry(set);
    m_Params.FogOfWar->End();
}

void CLandscapeRegions::RenderFogOfWarGeometry(const CVisibleCellSet& set) {
    RenderAllWater(set);
    RenderAllTerrain(set);
}

// Draws the regions' own geometry, not the cached textures, so it does not depend on PrepareFrame
// or m_Visible. The fog and shadow passes both use it inside a setup of their own.
void CLandscapeRegions::RenderAllTerrain(const CVisibleCellSet& set) {
    for (const auto& cell : set.GetList()) {
        if (ITerrainRegion* region = GetTerrainRegion(static_cast<int32_t>(cell.Column), static_cast<int32_t>(cell.Row)))
            region->RenderWhole();
    }
}

void CLandscapeRegions::RenderDecals(const CVisibleCellSet& set, uint32_t kind) {
    // A kind that does not begin is skipped entirely, and its End is not called.
    if (!m_Neighbours->BeginDecalKind(kind)) return;
    for (const auto& cell : set.GetList())
        m_Neighbours->DrawDecalCellParts(kind, static_cast<int32_t>(cell.Column), static_cast<int32_t>(cell.Row));
    m_Neighbours->EndDecalKind(kind);
}

void CLandscapeRegions::RenderTerrainForShadows(const CVisibleCellSet& set) {
    if (!m_Neighbours->BeginLandscapeShadow()) return;
    RenderAllTerrain(set);
    m_Neighbours->EndLandscapeShadow();
}

// Brings the display up to date with the game logic's edits, region by region. Call it before the
// frame is prepared, so that the reset cache entries are baked again in time to be drawn.
void CLandscapeRegions::ApplyLogicChanges() {
    bool versionChanged = false;
    if (m_Params.Resources != nullptr) {
        const uint32_t version = m_Params.Resources->GetTerrainTextures().GetVersion();
        // New terrain textures affect the whole map, so a changed version makes every region count
        // as having changed terrain types.
        if (version != m_TextureVersion) {
            m_TextureVersion = version;
            versionChanged = true;
        }
    }
    auto any = [](const EGL::CRegionChangeFlags* flags) { return flags != nullptr && flags->IsAnyChanged(); };
    const EGL::CRegionChangeFlags* blocks[5] = {m_Params.HeightChanges, m_Params.TerrainTypeChanges,
                                                m_Params.WaterHeightChanges, m_Params.WaterTypeChanges,
                                                m_Params.VertexColorChanges};
    bool anyBlock = false;
    for (const auto* block : blocks) anyBlock = anyBlock || any(block);
    if (!anyBlock && !versionChanged) return;

    bool terrainChanged = versionChanged, waterChanged = false;
    for (int32_t r = 0; r < m_CountY; ++r) {
        for (int32_t c = 0; c < m_CountX; ++c) {
            auto at = [&](const EGL::CRegionChangeFlags* flags) {
                // The flag grid takes the row first and lies two cells further in: region (0, 0)
                // is found at (2, 2). IsTerrainChangedAt uses the same offset.
                return flags != nullptr && flags->IsRegionChanged(r + 2, c + 2);
            };
            const bool heights = at(m_Params.HeightChanges), types = at(m_Params.TerrainTypeChanges) || versionChanged;
            const bool water = at(m_Params.WaterHeightChanges), block3 = at(m_Params.WaterTypeChanges);
            const bool colours = at(m_Params.VertexColorChanges);
            if (!(heights || types || water || block3 || colours)) continue;
            // Water matters here as well, because the top of the bounds comes from the surface
            // height.
            if (heights || water) ComputeBounds(c, r);
            SPair& pair = Pair(c, r);
            if (pair.Terrain != nullptr) pair.Terrain->SetChanged(heights, types, colours, water, block3);
            // Block 3 holds the water types: a water body painted away
            // changes only them.
            if (pair.Water != nullptr && ((pair.Water->HasWater() && (heights || colours)) || water || block3))
                pair.Water->Invalidate();
            // Done even when no terrain region exists yet, so that no older bake is picked up
            // later.
            if (CTerrainCache* cache = Cache()) cache->ResetRegion(c, r);
            terrainChanged = terrainChanged || heights || types || colours;
            waterChanged = waterChanged || water || block3;
        }
    }
    // The slots run before the flags are cleared, so a listener can still ask IsTerrainChangedAt
    // which regions changed. Each signal fires at most once per call, however many regions are
    // affected.
    if (terrainChanged) Tw::InvokeSlots0(OnTerrainChanged);
    if (waterChanged) Tw::InvokeSlots0(OnWaterChanged);
    for (EGL::CRegionChangeFlags* flags : {m_Params.HeightChanges, m_Params.TerrainTypeChanges,
                                           m_Params.WaterHeightChanges, m_Params.WaterTypeChanges,
                                           m_Params.VertexColorChanges})
        if (flags != nullptr) flags->Clear();
}

// Looks only at ground heights and vertex colours, not at terrain types or water. The answer holds
// until ApplyLogicChanges clears the flags.
bool CLandscapeRegions::IsTerrainChangedAt(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= m_CountX || row >= m_CountY) return false;
    for (const EGL::CRegionChangeFlags* flags : {m_Params.HeightChanges, m_Params.VertexColorChanges})
        if (flags != nullptr && flags->IsRegionChanged(row + 2, column + 2)) return true;
    return false;
}

Gfx::Vec3 CLandscapeRegions::GetTerrainNormal(int32_t x, int32_t y) const {
    // Tested before dividing, because -5 / 32 rounds to 0 and would pass for the first region.
    if (x < 0 || y < 0) return {0, 0, 1};
    const int32_t c = x / 32, r = y / 32;
    if (c >= m_CountX || r >= m_CountY) return {0, 0, 1};
    const ITerrainRegion* region = Pair(c, r).Terrain;
    // A region that has never been visible has no normals yet, so straight up is returned, as for
    // a point off the map.
    if (region == nullptr) return {0, 0, 1};
    // The region takes coordinates of its own: x = 70 is square 6 of column 2.
    return region->GetNormal(x % 32, y % 32);
}

float CLandscapeRegions::GetFarthestVisibleDistance(const CVisibleCellSet& set, const float point[3]) const {
    float farthest = 0.0f;
    for (const auto& cell : set.GetList()) {
        const SRegionBounds& b = GetBounds(static_cast<int32_t>(cell.Column), static_cast<int32_t>(cell.Row));
        // The three bits of the number choose the box's lower or upper end along x, y and z:
        // corner 5 takes the upper x, the lower y and the upper z. The farthest point of a box is
        // always a corner, so eight tests are enough.
        for (int corner = 0; corner < 8; ++corner) {
            const float cx = (corner & 1) ? b.BoxMax[0] : b.BoxMin[0];
            const float cy = (corner & 2) ? b.BoxMax[1] : b.BoxMin[1];
            const float cz = (corner & 4) ? b.BoxMax[2] : b.BoxMin[2];
            const float dx = cx - point[0], dy = cy - point[1], dz = cz - point[2];
            farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    }
    // Stays 0 when no region is visible.
    return farthest;
}

}  // namespace ED
