#pragma once
// ED::CTerrainRegion: the terrain of one landscape region (32 x 32 squares)
// on the device: its vertex data (with a stream of one height per node for
// the shared grid), its texture layers in a mesh buffer from the
// landscape's vertex pool, the two bakes of those layers into the terrain
// cache, the whole-region draw and the surface writers.  The landscape
// regions create it when its region first shows, tell it what changed and
// have it rebuild lazily.

#include <cstdint>

#include "EDisplay/Services/Landscape/LandscapeRegionBase.h"
#include "EDisplay/Services/Landscape/RegionMeshBuffer.h"
#include "EDisplay/Services/Landscape/TerrainRegionGeometry.h"
#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Math/MathTypes.h"

namespace EGL {
class CTerrainHiResDisplay;
class CTerrainLowResDisplay;
}  // namespace EGL
namespace TwRw {
class CEffect;
}

namespace ED {

class CLandscapeResources;
class ITerrainDynamicColors;
struct STerrainStandIn;

// The passes of the two bake effects ("LandscapeTerrainBakingColor",
// "LandscapeTerrainBakingFX"): 0 the ground's own normal under every cell
// (effect layer only), 1 the base cells, 2 selected before the standard
// transitions, 3 a transition through the atlas' alpha, 4 the same with the
// atlas' colour modulating the base texture (colour bake only).
inline constexpr uint32_t kBakePassGround = 0;
inline constexpr uint32_t kBakePassBase = 1;
inline constexpr uint32_t kBakePassTransitions = 2;
inline constexpr uint32_t kBakePassBlend = 3;
inline constexpr uint32_t kBakePassBlendModulate = 4;

class ITerrainRegion : public ILandscapeRegionBase {
public:
    virtual void Delete() = 0;
    // Replaces the change flags: heights, terrain types, vertex colours,
    // water and low-resolution block 3.
    virtual void SetChanged(bool heights, bool terrainTypes, bool vertexColors, bool water, bool block3) = 0;
    // Not read; false.
    virtual bool ReservedQuery(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) = 0;
    // The colour bake, with the effect begun by the caller.
    virtual void BakeColor(TwRw::CEffect* effect) = 0;
    // The effect-layer bake, with the effect begun by the caller.
    virtual void BakeEffectLayer(TwRw::CEffect* effect, ITerrainDynamicColors* colors) = 0;
    // Rebuilds when needed (everything when the mesh buffer was lost) and
    // binds the mesh buffer; false when it does not exist or cannot be bound.
    virtual bool PrepareLayers() = 0;
    // The coarsest bake made on the CPU (MakeTerrainStandIn) at side x side
    // texels, the vertex data brought up to date first; false without the
    // logic's grids.
    virtual bool MakeStandIn(int32_t side, ITerrainDynamicColors* colors, STerrainStandIn& out) = 0;
    virtual void BindHeights(uint32_t stream) = 0;
    // Vertex register 16 = (origin x, origin y, 3200, 3200); rebuilds when
    // needed and draws every base cell.
    virtual void RenderWhole() = 0;
    // The normal of a local corner (0..32 each way).
    virtual Platform::Gfx::Vec3 GetNormal(int32_t x, int32_t y) const = 0;
    virtual void WriteSurfaceWithNormals(SRegionMeshVertex*& vertices, uint16_t*& indices, const SSurfaceRect& rect,
                                         uint32_t baseIndex) const = 0;
    virtual int32_t GetMaxHeight() const = 0;
    virtual int32_t GetFirstColumn() const = 0;
    virtual int32_t GetFirstRow() const = 0;
    virtual int32_t GetSquareCountX() const = 0;
    virtual int32_t GetSquareCountY() const = 0;
};

class CTerrainRegion final : public ITerrainRegion {
public:
    // The region (column, row) in region units over the logic's grids.
    CTerrainRegion(int32_t regionColumn, int32_t regionRow, CLandscapeResources* resources,
                   const EGL::CTerrainHiResDisplay* hiRes, const EGL::CTerrainLowResDisplay* lowRes);
    ~CTerrainRegion() override;
    CTerrainRegion(const CTerrainRegion&) = delete;
    CTerrainRegion& operator=(const CTerrainRegion&) = delete;

    void WriteSurface(const SSurfaceRect& rect, SSurfaceVertex*& vertices, uint16_t*& indices, uint32_t baseIndex,
                      float height) const override;
    void WriteSurfaceCoarse(const SSurfaceRect& rect, SSurfaceVertex*& vertices, uint16_t*& indices,
                            uint32_t baseIndex, float height) const override;
    void Delete() override { delete this; }
    void SetChanged(bool heights, bool terrainTypes, bool vertexColors, bool water, bool block3) override;
    bool ReservedQuery(int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void BakeColor(TwRw::CEffect* effect) override;
    void BakeEffectLayer(TwRw::CEffect* effect, ITerrainDynamicColors* colors) override;
    bool PrepareLayers() override;
    bool MakeStandIn(int32_t side, ITerrainDynamicColors* colors, STerrainStandIn& out) override;
    void BindHeights(uint32_t stream) override;
    void RenderWhole() override;
    Platform::Gfx::Vec3 GetNormal(int32_t x, int32_t y) const override;
    void WriteSurfaceWithNormals(SRegionMeshVertex*& vertices, uint16_t*& indices, const SSurfaceRect& rect,
                                 uint32_t baseIndex) const override;
    int32_t GetMaxHeight() const override { return m_Geometry.GetMaxHeight(); }
    int32_t GetFirstColumn() const override { return m_FirstColumn; }
    int32_t GetFirstRow() const override { return m_FirstRow; }
    int32_t GetSquareCountX() const override { return CTerrainRegionGeometry::kSquares; }
    int32_t GetSquareCountY() const override { return CTerrainRegionGeometry::kSquares; }

    // For the landscape and its tests.
    const CTerrainRegionGeometry& GetGeometry() const { return m_Geometry; }
    const SRegionChanges& GetChanges() const { return m_Changes; }
    CRegionMeshBuffer& GetMeshBuffer() { return m_Mesh; }
    Platform::Gfx::IVertexBuffer* GetHeightStream() const { return m_HeightStream.Get(); }

private:
    // The vertex data and the layers, as far as the change flags ask.
    void Rebuild();
    void UpdateVertexData();
    bool UploadLayers();
    void SetVertexConstant(uint32_t reg, float x, float y, float z, float w);
    // Selects a bake pass and sets the registers every pass reads.
    void SelectBakePass(TwRw::CEffect* effect, uint32_t pass);
    bool IsLayerPassOff(uint32_t renderFlag) const;

    int32_t m_FirstColumn;
    int32_t m_FirstRow;
    CLandscapeResources* m_Resources;
    const EGL::CTerrainHiResDisplay* m_HiRes;
    const EGL::CTerrainLowResDisplay* m_LowRes;
    CTerrainRegionGeometry m_Geometry;
    CRegionMeshBuffer m_Mesh;
    float m_OriginX;
    float m_OriginY;
    SRegionChanges m_Changes;
    // Heights, vertex colours or water changed since the vertex data was
    // last computed (the layers' change flags wait for the next rebuild).
    bool m_VertexDataStale = false;
    Platform::ComPtr<Platform::Gfx::IVertexBuffer> m_HeightStream;
};

}  // namespace ED
