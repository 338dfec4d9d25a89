/*
 * Draws the border pins of territories as batches of copies of one model, for visible region cells
 * alone. Update rebuilds the stored pin positions when the territory manager's change counter
 * differs, and takes over the list of visible cells on each call. Render then works from that
 * stored state, so Update has to run before it; it gathers the pins player by player and draws
 * them in batches. The mesh comes from BuildInstancedGeometry, which writes the welded model
 * several times into one vertex array, each copy tagged with its number.
 */
#include "EDisplay/Services/Overlays/TerritoryBorders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Feedback/PlayerColors.h"
#include "EDisplay/Services/Overlays/OverlayBuffers.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

namespace ED {

namespace {

const TwRw::CStaticEffectID g_EffectID_BorderPins("BorderPins");

// Side of a region cell in world units: 32 squares of 100. It has to agree with the cells of
// CVisibleCellSet, or pins are looked up under the wrong keys.
constexpr float kBorderCellSize = 3200.0f;
constexpr uint32_t kBorderNoTerritory = 256;
constexpr float kInstanceWeldTolerance = 0.00001f;
// Position, one blend weight whose last beta is the colour-format copy
// number, a normal, one texture coordinate pair.
constexpr uint32_t kBorderPinVertexFormat =
    Gfx::FVF_XYZB1 | Gfx::FVF_LASTBETA_D3DCOLOR | Gfx::FVF_NORMAL | Gfx::FVF_TEX1;

uint32_t BorderCellKey(float x, float y) {
    // A point far off the map lands in the nearest cell a map can have.
    const auto cell = [](float value) {
        // Clamping comes before the cast because converting a negative or too large float to an
        // integer is undefined. The upper bound also keeps the row inside its 16 bits. NaN passes
        // through the clamp, so callers have to drop it first.
        return static_cast<uint32_t>(std::clamp(std::trunc(value / kBorderCellSize), 0.0f, 65535.0f));
    };
    // Column in the high half, row in the low: the point (7000, 3300) lies in column 2, row 1 and
    // gives 0x00020001.
    return (cell(x) << 16) | cell(y);
}

// Normals are not compared, so vertices that differ only in their normal become one, which keeps
// the normal of the first one used.
bool SameInstanceVertex(const Kit::Vec3& p, const Kit::Vec2& t, const Kit::Vec3& q, const Kit::Vec2& s) {
    return std::abs(p.x - q.x) < kInstanceWeldTolerance && std::abs(p.y - q.y) < kInstanceWeldTolerance &&
           std::abs(p.z - q.z) < kInstanceWeldTolerance && std::abs(t.x - s.x) < kInstanceWeldTolerance &&
           std::abs(t.y - s.y) < kInstanceWeldTolerance;
}

}  // namespace

// Appends to both arrays, so several models can share them, and describes the appended range in
// out. Only the clump's first atomic and the geometry's first material are used. On failure the
// arrays and out are left untouched, since nothing is written before the last check.
bool BuildInstancedGeometry(Kit::Clump* clump, std::vector<SInstanceVertex>& vertices, std::vector<uint16_t>& indices,
                            uint32_t vertexLimit, uint32_t copies, bool ignoreNormals, SInstancedGeometry& out) {
    if (clump == nullptr || clump->Atomics().empty()) return false;
    Kit::Atomic* atomic = clump->Atomics()[0];
    Kit::Geometry* geometry = atomic != nullptr ? atomic->GetGeometry() : nullptr;
    if (geometry == nullptr || geometry->GetNumTriangles() <= 0 || geometry->GetNumVertices() <= 0 ||
        geometry->GetNumTexCoordSets() < 1 || geometry->GetTexCoords(0) == nullptr ||
        geometry->GetMorphTarget(0) == nullptr || geometry->GetMorphTarget(0)->positions == nullptr ||
        geometry->GetNumMaterials() < 1) {
        return false;
    }
    const Kit::Vec3* positions = geometry->GetMorphTarget(0)->positions;
    const Kit::Vec3* normals = ignoreNormals ? nullptr : geometry->GetMorphTarget(0)->normals;
    const Kit::Vec2* uvs = geometry->GetTexCoords(0);
    const int sourceCount = geometry->GetNumVertices();

    // Weld, numbering the welded vertices in the order the triangles first
    // use them.
    std::vector<int32_t> welded(static_cast<size_t>(sourceCount), -1);
    std::vector<int32_t> source;  // welded vertex -> its source vertex
    std::vector<uint32_t> firstCopy;
    const Kit::Triangle* triangles = geometry->GetTriangles();
    for (int t = 0; t < geometry->GetNumTriangles(); ++t) {
        for (uint16_t v : triangles[t].v) {
            if (v >= sourceCount) return false;
            if (welded[v] < 0) {
                // Only the first source vertex of each welded one is compared, so the result
                // depends on triangle order. The search is linear for each new vertex, which suits
                // small models.
                for (size_t w = 0; w < source.size(); ++w) {
                    const int s = source[w];
                    if (SameInstanceVertex(positions[v], uvs[v], positions[s], uvs[s])) {
                        welded[v] = static_cast<int32_t>(w);
                        break;
                    }
                }
                if (welded[v] < 0) {
                    welded[v] = static_cast<int32_t>(source.size());
                    source.push_back(v);
                }
            }
            // These indices count from the start of a copy; the offset of each copy is added when
            // they are written out.
            firstCopy.push_back(static_cast<uint32_t>(welded[v]));
        }
    }
    const auto perCopy = static_cast<uint32_t>(source.size());
    const auto firstVertex = static_cast<uint32_t>(vertices.size());
    // At least one copy is tried even if the model alone exceeds the limit. With a limit of 1000
    // and 24 vertices per copy, at most 41 copies fit. perCopy cannot be 0, as there is at least
    // one triangle.
    uint32_t count = vertexLimit / perCopy == 0 ? 1 : std::min(copies, vertexLimit / perCopy);
    // Every index must stay within 16 bits.
    const uint32_t room = firstVertex < 0x10000u ? (0x10000u - firstVertex) / perCopy : 0;
    count = std::min(count, room);
    if (count == 0) return false;

    const Kit::Material* material = geometry->GetMaterial(0);
    out.Texture = material != nullptr ? material->GetTexture() : nullptr;
    out.StartIndex = static_cast<uint32_t>(indices.size());
    out.IndicesPerCopy = static_cast<uint32_t>(firstCopy.size());
    out.FirstVertex = firstVertex;
    out.VerticesPerCopy = perCopy;
    out.Copies = count;
    out.Radius = 0.0f;
    for (uint32_t k = 0; k < count; ++k) {
        for (int s : source) {
            const Kit::Vec3& p = positions[s];
            const Kit::Vec3 n = normals != nullptr ? normals[s] : Kit::Vec3{0.0f, 0.0f, 1.0f};
            vertices.push_back({p.x, p.y, p.z, k, n.x, n.y, n.z, uvs[s].x, uvs[s].y});
            // Measured from the model's origin, not its centre. The copies are identical, so the
            // first is enough.
            if (k == 0) out.Radius = std::max(out.Radius, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
        }
    }
    for (uint32_t k = 0; k < count; ++k) {
        // Copies lie one after another, so the first n can be drawn as one index range. With 24
        // vertices per copy and firstVertex 0, index 5 of copy 2 becomes 5 + 48 = 53.
        for (uint32_t index : firstCopy) indices.push_back(static_cast<uint16_t>(firstVertex + index + k * perCopy));
    }
    return true;
}

CTerritories::CTerritories(STerritoriesParams params) : m_Params(std::move(params)) {
    if (m_Params.Effects != nullptr) {
        m_Effect = m_Params.Effects->GetResourceProxyByID(g_EffectID_BorderPins.GetID());
        Tw::ResolveResourceProxy(m_Effect);
    }
}

CTerritories::~CTerritories() = default;

void CTerritories::Update(const EGL::ITerritoryManagerDisplay* territories, const CVisibleCellSet& cells) {
    if (territories != nullptr && (!m_Built || territories->GetChangeCounter() != m_Counter)) {
        m_Borders.clear();
        uint32_t walked = 0;
        // The step count ends the walk after at most 257 territories, even if the manager's ids
        // should run in a circle.
        for (uint32_t id = territories->GetFirstTerritoryID(); id < kBorderNoTerritory && walked <= kBorderNoTerritory;
             id = territories->GetNextTerritoryID(id), ++walked) {
            if (id == 0) continue;
            const int32_t owner = territories->GetTerritoryPlayerID(id);
            // An owner outside the player range counts as player 0, whose pins Render draws in the
            // neutral colour.
            const uint32_t player = owner >= 0 && owner < static_cast<int32_t>(kBorderPinPlayers) ? uint32_t(owner) : 0;
            // Territory id above, player below: territory 5 of player 3 is 0x00050003. CollectPins
            // reads the player back from the low 16 bits.
            TCellPins& cellsOfTerritory = m_Borders[(id << 16) | player];
            for (const EGL::C2DVector& point : territories->GetBorderPins(id)) {
                if (!std::isfinite(point.X) || !std::isfinite(point.Y)) continue;
                // The height is sampled once here and kept until the next rebuild.
                const float z = m_Params.SurfaceHeight ? m_Params.SurfaceHeight(point.X, point.Y) : 0.0f;
                cellsOfTerritory[BorderCellKey(point.X, point.Y)].push_back({point.X, point.Y, z});
            }
        }
        m_Counter = territories->GetChangeCounter();
        m_Built = true;
    }
    m_VisibleCells.clear();
    // Must pack column and row just as BorderCellKey does, since CollectPins looks these values up
    // among its keys.
    for (const CVisibleCellSet::SCell& cell : cells.GetList()) m_VisibleCells.push_back((cell.Column << 16) | cell.Row);
}

std::vector<Gfx::Vec4> CTerritories::CollectPins(uint32_t player) const {
    std::vector<Gfx::Vec4> pins;
    for (const auto& [key, cells] : m_Borders) {
        if ((key & 0xFFFFu) != player) continue;
        for (uint32_t cell : m_VisibleCells) {
            const auto it = cells.find(cell);
            if (it == cells.end()) continue;
            // The fourth component only pads the position to the four floats of an effect vector.
            for (const Gfx::Vec3& p : it->second) pins.push_back({p.x, p.y, p.z, 0.0f});
        }
    }
    return pins;
}

// The members are set only once both buffers exist. After a failure m_Vertices stays null, so the
// next Render tries again.
bool CTerritories::BuildPinGeometry() {
    Kit::Clump* clump = m_Params.PinModel ? m_Params.PinModel() : nullptr;
    std::vector<SInstanceVertex> vertices;
    std::vector<uint16_t> indices;
    vertices.reserve(kBorderPinVertexLimit);
    indices.reserve(kBorderPinIndexReserve);
    SInstancedGeometry geometry;
    if (!BuildInstancedGeometry(clump, vertices, indices, kBorderPinVertexLimit, kBorderPinCopies, false, geometry))
        return false;
    Platform::ComPtr<Gfx::IVertexBuffer> vb;
    Platform::ComPtr<Gfx::IIndexBuffer> ib;
    if (!CreateOverlayMesh(vertices.data(), static_cast<uint32_t>(vertices.size() * sizeof(SInstanceVertex)),
                           kBorderPinVertexFormat, indices.data(), static_cast<uint32_t>(indices.size()), vb, ib)) {
        return false;
    }
    m_Vertices = vb;
    m_Indices = ib;
    m_Geometry = geometry;
    return true;
}

void CTerritories::Render() {
    if (!m_Vertices && !BuildPinGeometry()) return;
    const CGlobalsBaseEx* base = GetGlobalsBase();
    // Values given in the parameters win over the display globals; with neither, the neutral
    // colour falls back to a fixed grey.
    const CDisplayProps* props = m_Params.DisplayProps != nullptr ? m_Params.DisplayProps
                                 : base != nullptr                ? base->DisplayProps
                                                                  : nullptr;
    const CPlayerColors* colors = m_Params.PlayerColors != nullptr ? m_Params.PlayerColors
                                  : base != nullptr                ? base->PlayerColors.get()
                                                                   : nullptr;
    const TwRw::CRwRGBA neutralBytes = props != nullptr ? props->NeutralBorderPinColor : TwRw::CRwRGBA{64, 64, 64, 255};
    const float neutral[4] = {neutralBytes.R / 255.0f, neutralBytes.G / 255.0f, neutralBytes.B / 255.0f,
                              neutralBytes.A / 255.0f};
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(m_Effect);
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (effect == nullptr || !effect->IsDrawable() || device == nullptr) return;
    if (base != nullptr && base->ShadowMap != nullptr) base->ShadowMap->ApplyToEffect(effect);
    BindOverlayTexture(effect, TwRw::EffectHandle_Diffuse0, m_Geometry.Texture);
    if (!effect->BeginFirstPass()) return;
    Kit::D3D9::SetFVF(kBorderPinVertexFormat);
    Kit::D3D9::SetStreamSource(0, m_Vertices.Get(), 0, sizeof(SInstanceVertex));
    Kit::D3D9::SetIndices(m_Indices.Get());
    // A batch can't hold more pins than the mesh has copies, which may be fewer than
    // kBorderPinCopies if the vertex limit cut them.
    const uint32_t perBatch = std::min(kBorderPinCopies, m_Geometry.Copies);
    for (uint32_t player = 0; player < kBorderPinPlayers; ++player) {
        const std::vector<Gfx::Vec4> pins = CollectPins(player);
        if (pins.empty() || perBatch == 0) continue;
        // The colour is one effect parameter for a whole draw call, which is why pins are batched
        // per player.
        const float* color = player == 0 || colors == nullptr ? neutral : colors->GetFloatColor(player);
        TwRw::SetEffectVectorByName(m_PlayerColor, effect, "PlayerColor", color);
        for (size_t at = 0; at < pins.size(); at += perBatch) {
            // With 40 copies, 100 pins are drawn as 40, 40 and 20.
            const auto n = static_cast<uint32_t>(std::min<size_t>(perBatch, pins.size() - at));
            TwRw::SetEffectVectorArrayByName(m_Positions, effect, "g_Positions", &pins[at], n);
            // Parameters changed inside an open pass reach the device only through this call;
            // without it the draw would use the previous batch's values.
            effect->CommitChanges();
            // Draws the first n copies, whose numbers 0 to n - 1 match the entries just set in
            // g_Positions.
            device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, m_Geometry.FirstVertex, n * m_Geometry.VerticesPerCopy,
                                         m_Geometry.StartIndex, n * m_Geometry.IndicesPerCopy / 3);
        }
    }
    effect->End();
}

}  // namespace ED
