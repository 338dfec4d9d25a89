#pragma once
// ED::CTerritories: the territory borders.  A small pin model stands at
// every border point the logic's territories give, tinted with the colour
// of the territory's owner (the neutral pin colour for territories without
// one).  The pins are bucketed by owner and region cell when the
// territories change, and only the visible cells' pins are drawn: 60 at a
// time from one vertex buffer that holds 60 copies of the pin, each vertex
// carrying its copy's number, placed by the "BorderPins" effect from the
// array g_Positions.
//
// The instanced-geometry builder (shared with the ornamental items) makes
// such copies of a model's first atomic.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "TwRwExt/Effects/Effect.h"

namespace EGL {
class ITerritoryManagerDisplay;
}
namespace Platform::Kit {
class Clump;
class Texture;
}  // namespace Platform::Kit
namespace TwRw {
class IEffects;
}

namespace ED {

class CDisplayProps;
class CPlayerColors;
class CVisibleCellSet;

inline constexpr uint32_t kBorderPinVertexLimit = 8192;
inline constexpr uint32_t kBorderPinIndexReserve = 16384;
inline constexpr uint32_t kBorderPinCopies = 60;
inline constexpr uint32_t kBorderPinPlayers = 9;

// A vertex of an instanced copy: the copy's number rides in the blend
// weight's place.
struct SInstanceVertex {
    float X, Y, Z;
    uint32_t Copy;
    float NX, NY, NZ;
    float U, V;
};
static_assert(sizeof(SInstanceVertex) == 36, "instance vertices are 36 bytes");

struct SInstancedGeometry {
    Platform::Kit::Texture* Texture = nullptr;  // the model's (not owned)
    uint32_t Copies = 0;
    uint32_t StartIndex = 0;
    uint32_t IndicesPerCopy = 0;
    uint32_t FirstVertex = 0;
    uint32_t VerticesPerCopy = 0;
    float Radius = 0.0f;
};

// Appends copies of the clump's first atomic (its vertices welded where
// position and texture coordinates agree, in the order of first use):
// min(copies, vertexLimit / welded vertices) of them, or one when a single
// copy is larger than the limit, and never more than the 16-bit indices
// reach from the list's end.  False (the record untouched) for a model
// without triangles, vertices, texture coordinates, positions or material,
// or one that does not fit.
bool BuildInstancedGeometry(Platform::Kit::Clump* clump, std::vector<SInstanceVertex>& vertices,
                            std::vector<uint16_t>& indices, uint32_t vertexLimit, uint32_t copies, bool ignoreNormals,
                            SInstancedGeometry& out);

struct STerritoriesParams {
    TwRw::IEffects* Effects = nullptr;
    // The surface (the higher of terrain and water) under a pin.
    std::function<float(float x, float y)> SurfaceHeight;
    // The pin model's clump (null: none yet; asked again at the next draw).
    std::function<Platform::Kit::Clump*()> PinModel;
    // The neutral colour's and the players' colours' sources (null: the
    // display globals').
    const CDisplayProps* DisplayProps = nullptr;
    const CPlayerColors* PlayerColors = nullptr;
};

class ITerritories {
public:
    virtual ~ITerritories() = default;
    virtual void Delete() { delete this; }
    virtual void Update(const EGL::ITerritoryManagerDisplay* territories, const CVisibleCellSet& cells) = 0;
    virtual void Render() = 0;
};

class CTerritories final : public ITerritories {
public:
    explicit CTerritories(STerritoriesParams params);
    ~CTerritories() override;
    CTerritories(const CTerritories&) = delete;
    CTerritories& operator=(const CTerritories&) = delete;

    // Buckets the border points again when the territories' counter moved,
    // then takes the frame's visible cells.
    void Update(const EGL::ITerritoryManagerDisplay* territories, const CVisibleCellSet& cells) override;
    void Render() override;

    // (territory << 16 | owner) -> (column << 16 | row) -> pins.
    using TCellPins = std::map<uint32_t, std::vector<Platform::Gfx::Vec3>>;
    const std::map<uint32_t, TCellPins>& GetBorderMap() const { return m_Borders; }
    const SInstancedGeometry& GetPinGeometry() const { return m_Geometry; }
    // The visible pins of a player (x, y, z, 0), in drawing order.
    std::vector<Platform::Gfx::Vec4> CollectPins(uint32_t player) const;

private:
    bool BuildPinGeometry();

    STerritoriesParams m_Params;
    std::map<uint32_t, TCellPins> m_Borders;
    uint32_t m_Counter = 0;
    bool m_Built = false;
    std::vector<uint32_t> m_VisibleCells;  // (column << 16 | row), in the frame's order
    SInstancedGeometry m_Geometry;
    Platform::ComPtr<Platform::Gfx::IVertexBuffer> m_Vertices;
    Platform::ComPtr<Platform::Gfx::IIndexBuffer> m_Indices;
    TwRw::CEffectProxyRef m_Effect;
    TwRw::CEffectParameterHandle m_Positions;
    TwRw::CEffectParameterHandle m_PlayerColor;
};

}  // namespace ED
