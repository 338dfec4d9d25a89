/*
 * Draws the roads, or the trails, of the visible map cells as textured meshes, plus one transient
 * road that follows an editor tool. UpdateVisibleRegions compares each visible cell's stamp with
 * the roads' modification counter, rebuilds the cells that differ and flags what Render may draw.
 * Render binds the current climate zone's textures, draws the flagged regions once per texture set
 * and then the transient road on top. Region meshes stay in managed-pool buffers between frames,
 * while the transient road is rebuilt at each draw in a dynamic buffer. ShowRoadPreview passes the
 * tool's segment to the road or the trail instance.
 */
#include "EDisplay/Services/Overlays/RoadRegions.h"

#include <cstring>

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Environment/ClimateZoneMgr.h"
#include "EDisplay/Services/Landscape/LandscapeFogOfWar.h"
#include "EDisplay/Services/Overlays/OverlayBuffers.h"
#include "EGameLogic/Roads/Road.h"
#include "EGameLogic/Roads/RoadsDisplay.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Resources/DynamicIB16.h"

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

namespace ED {

namespace {

const TwRw::CStaticEffectID g_EffectID_Road("Road");

// Position and one pair of texture coordinates; SRoadVertex must keep exactly this layout, since
// its size is also the stream stride.
constexpr uint32_t kRoadVertexFormat = Gfx::FVF_XYZ | Gfx::FVF_TEX1;
constexpr uint32_t kRoadVertexBytes = sizeof(SRoadVertex);

// Managed-pool buffers holding the lists; false (nothing kept) when either
// cannot be created or filled.
bool UploadRoadMesh(const std::vector<SRoadVertex>& vertices, const std::vector<uint16_t>& indices, SRoadMesh& mesh) {
    // An empty list is caught before the upload, and a failure resets the whole mesh so that no
    // old counts stay beside missing buffers.
    if (vertices.empty() || indices.empty() ||
        !CreateOverlayMesh(vertices.data(), static_cast<uint32_t>(vertices.size() * kRoadVertexBytes), kRoadVertexFormat,
                           indices.data(), static_cast<uint32_t>(indices.size()), mesh.Vertices, mesh.Indices)) {
        mesh = SRoadMesh();
        return false;
    }
    mesh.VertexCount = static_cast<uint32_t>(vertices.size());
    // The indices form a triangle list, three per triangle: 12 indices give 4 triangles.
    mesh.TriangleCount = static_cast<uint32_t>(indices.size() / 3);
    return true;
}

// A valid road gets plain white. An invalid one takes its colour from the given props, else from
// the globals' props, else pure red. Bytes are scaled to 0..1, so 255 becomes 1.0 and 51 becomes
// 0.2; the fourth component stays 0 in both cases.
void SetRoadBaseColor(TwRw::CEffectParameterHandle& handle, TwRw::CEffect* effect, bool valid,
                      const CDisplayProps* props) {
    float colour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    const CGlobalsBaseEx* base = GetGlobalsBase();
    if (props == nullptr && base != nullptr) props = base->DisplayProps;
    if (!valid) {
        TwRw::CRwRGBA invalid{255, 0, 0, 255};
        if (props != nullptr) invalid = props->InvalidPositionColorModulate;
        colour[0] = invalid.R / 255.0f, colour[1] = invalid.G / 255.0f, colour[2] = invalid.B / 255.0f;
    }
    TwRw::SetEffectVectorByName(handle, effect, "g_BaseColor", colour);
}

}  // namespace

// Dropping the meshes lets go of their buffers. The cell, the stamp and the visible flag are left
// as they were, so the caller has to renew them.
void SRoadRegion::Clear() {
    Segments.clear();
    Meshes.clear();
}

// --- the transient road -------------------------------------------------------------

CTransientRoad::CTransientRoad(Tw::CSignal0* deviceLost) : m_DeviceLost(deviceLost) {
    // The slot keeps a plain pointer to this object, which is why the destructor disconnects it;
    // the signal has to outlive the transient road.
    if (m_DeviceLost != nullptr) Tw::Connect(*m_DeviceLost, this, &CTransientRoad::OnDeviceLost);
}

CTransientRoad::~CTransientRoad() {
    if (m_DeviceLost != nullptr) Tw::DisconnectSlotsOf(*m_DeviceLost, this);
}

void CTransientRoad::ReleaseBuffer() {
    m_Buffer = Platform::ComPtr<Gfx::IVertexBuffer>();
    // With a capacity of zero, the next Draw that has vertices sees a different count and makes a
    // new buffer.
    VertexCapacity = 0;
}

// Builds the sections anew at each call, writes vertices to its own buffer and indices to the
// shared ring, then draws both. The caller must have set the vertex format and begun the effect
// pass.
void CTransientRoad::Draw(const FRoadHeight& height) {
    if (!Active || Segment.GetLength() < kTransientRoadMinLength) return;
    std::vector<SRoadVertex> vertices;
    std::vector<uint32_t> wide;
    AppendRoadSections(Segment, vertices, wide, -1, -1, height);
    IndexCount = static_cast<uint32_t>(wide.size());
    Drawn = false;
    // One draw indexes at most 65,535 vertices through the shared ring.
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    TwRw::IDynamicIB16Ex* ring = TwRw::GetDynamicIB16();
    // The vertex limit is also what makes the narrowing of the indices to 16 bits below lossless.
    if (vertices.empty() || wide.empty() || vertices.size() > kRoadMeshVertexLimit || device == nullptr ||
        ring == nullptr) {
        return;
    }
    const uint32_t count = static_cast<uint32_t>(vertices.size());
    // The buffer is remade when the count shrinks as well as when it grows, because VertexCapacity
    // also serves as the vertex count of the draw call.
    if (count != VertexCapacity) {
        ReleaseBuffer();
        VertexCapacity = count;
        if (!Platform::Succeeded(device->CreateVertexBuffer(count * kRoadVertexBytes,
                                                            Gfx::USAGE_DYNAMIC | Gfx::USAGE_WRITEONLY,
                                                            kRoadVertexFormat, Gfx::POOL_DEFAULT,
                                                            m_Buffer.ReleaseAndGetAddressOf()))) {
            // Resets the capacity set just above; otherwise the next call with the same count
            // would not try to create the buffer again.
            ReleaseBuffer();
            return;
        }
    }
    if (!m_Buffer) return;
    void* data = nullptr;
    uint32_t firstIndex = 0;
    // Discarding the old contents lets the driver hand out fresh memory instead of waiting for a
    // draw that still reads the buffer.
    if (Platform::Succeeded(m_Buffer->Lock(0, 0, &data, Gfx::LOCK_DISCARD)) && data != nullptr) {
        uint16_t* indices = nullptr;
        // Both locks must succeed before anything is copied. The ring returns where its free range
        // starts, and the draw call needs that as its first index.
        if (ring->Lock(IndexCount, &indices, &firstIndex) && indices != nullptr) {
            std::memcpy(data, vertices.data(), vertices.size() * kRoadVertexBytes);
            for (uint32_t k = 0; k < IndexCount; ++k) indices[k] = static_cast<uint16_t>(wide[k]);
            Drawn = true;
            ring->Unlock();
        }
        m_Buffer->Unlock();
    }
    if (!Drawn) return;
    ring->SetIndices();
    Kit::D3D9::SetStreamSource(0, m_Buffer.Get(), 0, kRoadVertexBytes);
    device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, VertexCapacity, firstIndex, IndexCount / 3);
}

// --- the roads display ---------------------------------------------------------------

CRoadRegions::CRoadRegions(SRoadRegionsParams params)
    : m_Params(std::move(params)), m_Transient(m_Params.DeviceLost) {
    // A caller may supply its own reader; its textures are later destroyed here like the kit's
    // own, so it must hand over ownership.
    if (!m_Params.ReadTexture) m_Params.ReadTexture = [](const char* name) { return Kit::Texture::Read(name, nullptr); };
    if (m_Params.Effects != nullptr) {
        m_Effect = m_Params.Effects->GetResourceProxyByID(g_EffectID_Road.GetID());
        Tw::ResolveResourceProxy(m_Effect);
    }
}

CRoadRegions::~CRoadRegions() {
    // The textures are held by plain pointers and need an explicit release, unlike the regions.
    m_Regions.clear();
    ReleaseTextures();
}

void CRoadRegions::ReleaseTextures() {
    if (!m_TexturesLoaded) return;
    for (auto& kind : m_Textures) {
        for (Kit::Texture*& texture : kind) {
            if (texture != nullptr) Kit::Texture::Destroy(texture);
            texture = nullptr;
        }
    }
    m_TexturesLoaded = false;
}

// Keeps the textures until the climate zone changes. If zone 2 is loaded and the current zone
// becomes 3, the old textures are released and both sets are read again; with the zone unchanged
// the call returns early.
void CRoadRegions::LoadTextures() {
    const CClimateZoneMgr* zones = m_Params.ClimateZones;
    const int32_t zone = zones != nullptr ? zones->GetCurrentZoneIndex() : 0;
    if (m_TexturesLoaded && zone != m_ZoneIndex) ReleaseTextures();
    if (m_TexturesLoaded) return;
    CRoadTextureSet sets[RoadTextureSets];
    if (zones != nullptr && zones->GetZoneCount() > 0) {
        // The trails instance takes the second body and border sets, the roads instance the first.
        sets[RoadTextureBody] = m_Params.Trails ? *zones->GetRoadTextureSetRoad2() : *zones->GetRoadTextureSetRoad1();
        sets[RoadTextureBorder] =
            m_Params.Trails ? *zones->GetRoadTextureSetRoadBorder2() : *zones->GetRoadTextureSetRoadBorder1();
    }
    const Tw::CIDManager* names = Tw::GetIDManagerByKey(kDisplayTextureNamesIDManagerKey);
    for (uint32_t set = 0; set < RoadTextureSets; ++set) {
        const uint32_t ids[RoadTextureKinds] = {sets[set].Diffuse, sets[set].Mask, sets[set].Normal};
        for (uint32_t kind = 0; kind < RoadTextureKinds; ++kind) {
            const char* name = names != nullptr ? names->GetName(ids[kind]).c_str() : "";
            // Indexed by kind first, then by set. A null result is stored too and is not retried
            // before the next release.
            m_Textures[kind][set] = m_Params.ReadTexture(name);
        }
    }
    ++m_TextureLoads;
    m_TexturesLoaded = true;
    m_ZoneIndex = zone;
}

// Loads on demand, so it can be called before the first Render. This object keeps ownership, and a
// change of zone destroys the texture, so callers should ask again rather than hold the pointer.
Kit::Texture* CRoadRegions::GetBorderDiffuseTexture() {
    LoadTextures();
    return m_Textures[RoadTextureDiffuse][RoadTextureBorder];
}

Kit::Texture* CRoadRegions::GetBorderNormalTexture() {
    LoadTextures();
    return m_Textures[RoadTextureNormal][RoadTextureBorder];
}

const SRoadRegion* CRoadRegions::FindRegion(int32_t column, int32_t row) const {
    const auto it = m_Regions.find(Key(column, row));
    return it != m_Regions.end() ? it->second.get() : nullptr;
}

bool CRoadRegions::IsRegionCurrent(int32_t column, int32_t row, uint32_t stamp) const {
    const SRoadRegion* region = FindRegion(column, row);
    // A cell without a region counts as out of date, which makes the caller create one.
    return region != nullptr && region->Stamp == stamp;
}

SRoadRegion* CRoadRegions::AcquireRegion(int32_t column, int32_t row) {
    // The lookup inserts an empty slot for a new cell. An existing region is emptied and reused in
    // place, so pointers to it stay valid.
    std::unique_ptr<SRoadRegion>& slot = m_Regions[Key(column, row)];
    if (slot == nullptr) {
        slot = std::make_unique<SRoadRegion>();
        slot->Column = column;
        slot->Row = row;
    } else {
        slot->Clear();
    }
    return slot.get();
}

void CRoadRegions::ClearVisibleFlags() {
    for (auto& [key, region] : m_Regions) region->Visible = false;
}

void CRoadRegions::MarkRegionVisible(int32_t column, int32_t row) {
    const auto it = m_Regions.find(Key(column, row));
    // A cell without a region is ignored; marking never creates one.
    if (it != m_Regions.end()) it->second->Visible = true;
}

// Takes the cells seen this frame, rebuilds those whose roads changed and leaves just these
// flagged visible. Regions out of view keep their meshes, so returning to them costs nothing while
// their stamp still matches.
void CRoadRegions::UpdateVisibleRegions(const CVisibleCellSet& cells) {
    ClearVisibleFlags();
    const EGL::IRoadsDisplay* roads = m_Params.Roads;
    for (const CVisibleCellSet::SCell& cell : cells.GetList()) {
        const auto column = static_cast<int32_t>(cell.Column), row = static_cast<int32_t>(cell.Row);
        if (roads != nullptr) {
            const uint32_t stamp = roads->GetModificationCounter(column, row);
            if (!IsRegionCurrent(column, row, stamp)) {
                SRoadRegion* region = AcquireRegion(column, row);
                std::unique_ptr<EGL::IRoadDisplayIterator> walk(roads->CreateRoadIterator(column, row));
                if (walk != nullptr && walk->Next()) {
                    // The test above has already stepped past the first road, so a fresh iterator
                    // is needed to collect them all.
                    walk.reset(roads->CreateRoadIterator(column, row));
                    while (walk != nullptr && walk->Next()) {
                        const EGL::IRoadDisplay* road = walk->GetCurrent();
                        // The iterator yields roads and trails alike; each instance keeps its own
                        // kind.
                        if (road == nullptr || road->GetIsTrail() != m_Params.Trails) continue;
                        const EGL::C2DVector start = road->GetStartPoint(), end = road->GetEndPoint();
                        region->Segments.emplace_back().Set(start.X, start.Y, end.X, end.Y);
                    }
                    BuildRegion(*region);
                    region->Stamp = stamp;
                }
            }
        }
        // Stands outside the stamp test, since regions that needed no rebuild must be shown as
        // well.
        MarkRegionVisible(column, row);
    }
}

// Packs the segments in order into as few meshes as appending to the last one allows, never
// splitting a segment. With a limit of 100 and segments of 40, 50 and 30 vertices, the first two
// share a mesh of 90 and the third starts a new one, as 120 would exceed the limit.
std::vector<CRoadRegions::SRoadMeshData> CRoadRegions::BuildMeshData(const std::vector<CRoadSegment>& segments,
                                                                   int32_t column, int32_t row,
                                                                   const FRoadHeight& height, uint32_t vertexLimit) {
    std::vector<SRoadMeshData> meshes;
    std::vector<SRoadVertex> vertices;
    std::vector<uint32_t> indices;
    for (const CRoadSegment& segment : segments) {
        vertices.clear();
        indices.clear();
        AppendRoadSections(segment, vertices, indices, column, row, height);
        // A segment that alone exceeds the limit is left out, because no mesh could hold it.
        if (vertices.empty() || indices.empty() || vertices.size() > vertexLimit) continue;
        if (meshes.empty() || meshes.back().Vertices.size() + vertices.size() > vertexLimit) meshes.emplace_back();
        SRoadMeshData& mesh = meshes.back();
        const auto base = static_cast<uint32_t>(mesh.Vertices.size());
        mesh.Vertices.insert(mesh.Vertices.end(), vertices.begin(), vertices.end());
        // Segment indices start at 0 and are shifted by the vertices already in the mesh: after 40
        // vertices, index 3 becomes 43. The limit must keep the sum within 16 bits.
        for (uint32_t index : indices) mesh.Indices.push_back(static_cast<uint16_t>(base + index));
    }
    return meshes;
}

void CRoadRegions::BuildRegion(SRoadRegion& region) {
    ++region.Builds;
    if (region.Segments.empty()) return;
    for (const SRoadMeshData& data : BuildMeshData(region.Segments, region.Column, region.Row, m_Params.Height)) {
        SRoadMesh mesh;
        // A mesh that fails to upload is dropped on its own; the region keeps the others.
        if (UploadRoadMesh(data.Vertices, data.Indices, mesh)) region.Meshes.push_back(std::move(mesh));
    }
}

// Only stores the segment and its state; the geometry is made when Render next draws it.
void CRoadRegions::SetTransientRoad(float startX, float startY, float endX, float endY, bool valid) {
    m_Transient.Active = true;
    m_Transient.Segment.Set(startX, startY, endX, endY);
    m_Transient.Valid = valid;
}

void CRoadRegions::ClearTransientRoad() {
    m_Transient.Active = false;
    // Frees the default-pool buffer at once instead of holding it while no road is being placed.
    m_Transient.ReleaseBuffer();
}

// Must run after UpdateVisibleRegions has set the flags. Regions are drawn first with depth
// testing as it stands, the transient road last with depth off, all within one effect pass.
void CRoadRegions::Render() {
    if (!m_Transient.Active && m_Regions.empty()) return;
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(m_Effect);
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (effect == nullptr || !effect->IsDrawable() || device == nullptr) return;
    LoadTextures();
    Kit::D3D9::SetFVF(kRoadVertexFormat);
    // Nothing was begun on this return, so End is not called; every path after it has to reach
    // End.
    if (!effect->BeginFirstPass()) return;
    const CGlobalsBaseEx* base = GetGlobalsBase();
    if (base != nullptr && base->ShadowMap != nullptr) base->ShadowMap->ApplyToEffect(effect);
    // Set anew at each call, because the effect still holds the transient road's colour from the
    // previous one.
    SetRoadBaseColor(m_BaseColor, effect, true, m_Params.DisplayProps);
    const CGlobalsLogicEx* logic = GetGlobalsLogic();
    ILandscapeFogOfWar* fog = logic != nullptr ? logic->FogOfWar : nullptr;
    for (uint32_t set = 0; set < RoadTextureSets; ++set) {
        BindOverlayTexture(effect, TwRw::EffectHandle_Diffuse0, m_Textures[RoadTextureDiffuse][set]);
        BindOverlayTexture(effect, TwRw::EffectHandle_Diffuse1, m_Textures[RoadTextureMask][set]);
        BindOverlayTexture(effect, TwRw::EffectHandle_Diffuse2, m_Textures[RoadTextureNormal][set]);
        if (fog != nullptr) fog->SetupEffect(effect);
        // Values changed inside a running pass reach the device only after a commit, so this must
        // follow the texture and fog setup and precede the draws.
        effect->CommitChanges();
        for (const auto& [key, region] : m_Regions) {
            if (!region->Visible) continue;
            for (const SRoadMesh& mesh : region->Meshes) {
                if (!mesh.Vertices || !mesh.Indices || mesh.VertexCount == 0 || mesh.TriangleCount == 0) continue;
                Kit::D3D9::SetStreamSource(0, mesh.Vertices.Get(), 0, kRoadVertexBytes);
                Kit::D3D9::SetIndices(mesh.Indices.Get());
                device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, mesh.VertexCount, 0, mesh.TriangleCount);
            }
        }
    }
    // The transient road, with the border textures of the last pass.
    SetRoadBaseColor(m_BaseColor, effect, m_Transient.Valid, m_Params.DisplayProps);
    effect->CommitChanges();
    // Without depth testing the ground cannot hide the road being placed, and without depth writes
    // it does not affect what is drawn later. Both states are set back to 1, not to what they were
    // before.
    Kit::D3D9::SetRenderState(Gfx::RS_ZENABLE, 0);
    Kit::D3D9::SetRenderState(Gfx::RS_ZWRITEENABLE, 0);
    m_Transient.Draw(m_Params.Height);
    Kit::D3D9::SetRenderState(Gfx::RS_ZENABLE, 1);
    Kit::D3D9::SetRenderState(Gfx::RS_ZWRITEENABLE, 1);
    effect->End();
}

// Visits both instances, 0 for roads and 1 for trails, so that switching kinds removes the other
// preview. Showing a trail sets it on instance 1 and clears instance 0; with shown false both are
// cleared.
void ShowRoadPreview(bool shown, bool trail, float startX, float startY, float endX, float endY, bool valid) {
    CGlobalsLogicEx* logic = GetGlobalsLogic();
    if (logic == nullptr) return;
    for (int kind = 0; kind < 2; ++kind) {
        IRoadRegions* roads = logic->RoadRegions[kind].get();
        if (roads == nullptr) continue;
        if (shown && trail == (kind == 1)) {
            roads->SetTransientRoad(startX, startY, endX, endY, valid);
        } else {
            roads->ClearTransientRoad();
        }
    }
}

}  // namespace ED
