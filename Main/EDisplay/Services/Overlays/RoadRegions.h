#pragma once
// ED::CRoadRegions: the roads display.  There are two, one for the roads
// and one for the trails; each takes the logic's roads of its own kind.
// Per region cell that has been visible it keeps the cell's road mesh,
// built from the cell's roads and rebuilt when the logic's change stamp of
// the cell differs from the one it was built from (only cells in view are
// looked at).  Each frame the meshes of the visible cells are drawn with
// the "Road" effect in two passes, the body and the border textures of the
// current climate zone.  The transient road is the preview the road tool
// places: drawn over everything (no depth test), tinted when it may not be
// placed there.
//
// Indices are 16-bit: a cell whose roads need more vertices than one mesh
// can index gets further meshes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "EDisplay/Services/Overlays/RoadSection.h"
#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "TwLib/Events/Signal.h"
#include "TwRwExt/Effects/Effect.h"

namespace EGL {
class IRoadsDisplay;
}
namespace Platform::Kit {
class Texture;
}
namespace TwRw {
class IEffects;
}

namespace ED {

class CClimateZoneMgr;
class CDisplayProps;
class CVisibleCellSet;

// Vertices one road mesh holds at most (16-bit indices).
inline constexpr uint32_t kRoadMeshVertexLimit = 0xFFFF;
// The transient road is drawn from this length on.
inline constexpr float kTransientRoadMinLength = 200.0f;

enum ERoadTextureKind : uint32_t { RoadTextureDiffuse, RoadTextureMask, RoadTextureNormal, RoadTextureKinds };
enum ERoadTextureSet : uint32_t { RoadTextureBody, RoadTextureBorder, RoadTextureSets };

// One indexed triangle list in managed-pool buffers.
struct SRoadMesh {
    Platform::ComPtr<Platform::Gfx::IVertexBuffer> Vertices;
    Platform::ComPtr<Platform::Gfx::IIndexBuffer> Indices;
    uint32_t VertexCount = 0;
    uint32_t TriangleCount = 0;
};

// The roads of one region cell and their meshes.
struct SRoadRegion {
    std::vector<CRoadSegment> Segments;
    std::vector<SRoadMesh> Meshes;
    uint32_t Stamp = 0;
    bool Visible = false;
    int32_t Column = 0, Row = 0;
    uint32_t Builds = 0;  // how often the meshes were built

    void Clear();
};

// The road being placed.
class CTransientRoad {
public:
    explicit CTransientRoad(Tw::CSignal0* deviceLost);
    ~CTransientRoad();
    CTransientRoad(const CTransientRoad&) = delete;
    CTransientRoad& operator=(const CTransientRoad&) = delete;

    void OnDeviceLost() { ReleaseBuffer(); }
    void ReleaseBuffer();
    // Builds and draws the road (nothing when inactive, shorter than 200
    // units, or when a buffer cannot be had or locked).
    void Draw(const FRoadHeight& height);

    bool Active = false;
    bool Valid = true;
    CRoadSegment Segment;
    uint32_t VertexCapacity = 0;
    uint32_t IndexCount = 0;
    bool Drawn = false;

private:
    Platform::ComPtr<Platform::Gfx::IVertexBuffer> m_Buffer;
    Tw::CSignal0* m_DeviceLost;
};

struct SRoadRegionsParams {
    const EGL::IRoadsDisplay* Roads = nullptr;  // the logic's roads (null: none)
    TwRw::IEffects* Effects = nullptr;
    const CClimateZoneMgr* ClimateZones = nullptr;  // null: no road textures
    FRoadHeight Height;                             // the terrain's height (null: 0)
    // Reads a kit texture by name (null: the kit's reader).
    std::function<Platform::Kit::Texture*(const char* name)> ReadTexture;
    Tw::CSignal0* DeviceLost = nullptr;
    // The invalid-position colour's source (null: the display globals').
    const CDisplayProps* DisplayProps = nullptr;
    bool Trails = false;
};

class IRoadRegions {
public:
    virtual ~IRoadRegions() = default;
    virtual void Delete() { delete this; }
    virtual void UpdateVisibleRegions(const CVisibleCellSet& cells) = 0;
    virtual void ReleaseTextures() = 0;
    virtual void LoadTextures() = 0;
    virtual Platform::Kit::Texture* GetBorderDiffuseTexture() = 0;
    virtual Platform::Kit::Texture* GetBorderNormalTexture() = 0;
    virtual bool IsRegionCurrent(int32_t column, int32_t row, uint32_t stamp) const = 0;
    virtual SRoadRegion* AcquireRegion(int32_t column, int32_t row) = 0;
    virtual void ClearVisibleFlags() = 0;
    virtual void MarkRegionVisible(int32_t column, int32_t row) = 0;
    virtual void SetTransientRoad(float startX, float startY, float endX, float endY, bool valid) = 0;
    virtual void ClearTransientRoad() = 0;
    virtual void Render() = 0;
};

class CRoadRegions final : public IRoadRegions {
public:
    explicit CRoadRegions(SRoadRegionsParams params);
    ~CRoadRegions() override;
    CRoadRegions(const CRoadRegions&) = delete;
    CRoadRegions& operator=(const CRoadRegions&) = delete;

    void UpdateVisibleRegions(const CVisibleCellSet& cells) override;
    void ReleaseTextures() override;
    // The six textures of the current climate zone, read again only when
    // the zone changed.
    void LoadTextures() override;
    Platform::Kit::Texture* GetBorderDiffuseTexture() override;
    Platform::Kit::Texture* GetBorderNormalTexture() override;
    bool IsRegionCurrent(int32_t column, int32_t row, uint32_t stamp) const override;
    SRoadRegion* AcquireRegion(int32_t column, int32_t row) override;
    void ClearVisibleFlags() override;
    void MarkRegionVisible(int32_t column, int32_t row) override;
    void SetTransientRoad(float startX, float startY, float endX, float endY, bool valid) override;
    void ClearTransientRoad() override;
    void Render() override;

    bool IsTrails() const { return m_Params.Trails; }
    // Null for a cell never seen.
    const SRoadRegion* FindRegion(int32_t column, int32_t row) const;
    const CTransientRoad& GetTransientRoad() const { return m_Transient; }
    Platform::Kit::Texture* GetTexture(ERoadTextureKind kind, ERoadTextureSet set) const {
        return m_Textures[kind][set];
    }
    // How often the six textures were read.
    uint32_t GetTextureLoads() const { return m_TextureLoads; }

    // Splits a cell's vertex and index lists into meshes of at most
    // kRoadMeshVertexLimit vertices, a segment's triangles never across
    // two meshes (exposed for the tests).
    struct SRoadMeshData {
        std::vector<SRoadVertex> Vertices;
        std::vector<uint16_t> Indices;
    };
    static std::vector<SRoadMeshData> BuildMeshData(const std::vector<CRoadSegment>& segments, int32_t column,
                                                    int32_t row, const FRoadHeight& height,
                                                    uint32_t vertexLimit = kRoadMeshVertexLimit);

private:
    static uint32_t Key(int32_t column, int32_t row) {
        return (static_cast<uint32_t>(column) << 16) | (static_cast<uint32_t>(row) & 0xFFFFu);
    }
    void BuildRegion(SRoadRegion& region);

    SRoadRegionsParams m_Params;
    TwRw::CEffectProxyRef m_Effect;
    TwRw::CEffectParameterHandle m_BaseColor;
    Platform::Kit::Texture* m_Textures[RoadTextureKinds][RoadTextureSets] = {};
    bool m_TexturesLoaded = false;
    std::map<uint32_t, std::unique_ptr<SRoadRegion>> m_Regions;
    CTransientRoad m_Transient;
    int32_t m_ZoneIndex = 0;
    uint32_t m_TextureLoads = 0;
};

// The road tool's preview in the attached logic's display: the segment on
// the trails display (trail) or the roads display, the other one cleared;
// not shown clears both.  Nothing without an attached logic.
void ShowRoadPreview(bool shown, bool trail, float startX, float startY, float endX, float endY, bool valid);

}  // namespace ED
