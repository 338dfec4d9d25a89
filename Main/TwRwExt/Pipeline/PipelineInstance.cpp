/*
 * Turns a kit geometry into the vertex buffer, index buffer and declaration that effects draw
 * from, and keeps the result in the geometry's own instance entry. GetEffectInstance is the way
 * in: it compares a layout number and the lock serial with those stored, then reuses, refills or
 * rebuilds. A rebuild goes through BuildEffectVertexLayout for the offsets, BuildInstance for the
 * buffers and FillInstance for the bytes, so these three must agree on the layout. The tangent
 * code sums triangle directions per vertex, welds matching vertices through a grid and normalises
 * the sums.
 */
#include "TwRwExt/Pipeline/PipelineInstance.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <cmath>
#include <cstring>

#include "Platform/Gfx/Math/Vector.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Morph.h"
#include "Platform/Kit/Scene/Pipeline.h"
#include "Platform/Kit/Scene/Skin.h"

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;
using Platform::Failed;

namespace TwRw {

namespace {

// Goes up once per finished BuildInstance; a morph refill of an existing instance does not count.
uint32_t g_InstanceBuilds = 0;

// What decides a geometry's layout, as one number (0 never occurs): two
// geometries with the same number get the same elements.
uint32_t LayoutKey(Kit::Geometry* g, uint32_t declTypes, bool ps13) {
    // These conditions mirror those in BuildEffectVertexLayout. A new input that changes the
    // elements there needs its own bit here, or GetEffectInstance would go on using an instance of
    // the old layout.
    const bool skinned = g->GetSkin() != nullptr;
    const int sets = g->GetNumTexCoordSets();
    const bool normals = (g->GetFlags() & Kit::GEO_NORMALS) != 0 && g->GetMorphTarget(0)->normals != nullptr;
    // Bit 0 is set unconditionally, which keeps the number from being 0. An unskinned geometry
    // with normals, one texture set and SHORT2N gets 0x1 + 0x4 + 0x40 + 0x100 = 0x145.
    uint32_t key = 1u;
    key |= skinned ? 0x2u : 0u;
    key |= normals ? 0x4u : 0u;
    key |= g->GetPreLightColors() != nullptr && !skinned ? 0x8u : 0u;
    key |= (g->D3D9Usage() & kGeometryUsageTangents) != 0 && sets > 0 ? 0x10u : 0u;
    key |= skinned && (declTypes & Gfx::DTCAPS_SHORT4N) != 0 ? 0x20u : 0u;
    key |= (declTypes & Gfx::DTCAPS_SHORT2N) != 0 ? 0x40u : 0u;
    key |= skinned && ps13 ? 0x80u : 0u;
    // The flags end at 0x80, so the set count starts at bit 8 and cannot overlap them.
    key |= static_cast<uint32_t>(sets) << 8;
    return key;
}

// Scales by 32767 on both sides, so -1 becomes -32767 and -32768 does not occur. Halves round away
// from zero: 0.5 gives 16383.5 and is stored as 16384.
int16_t PackSigned(float value) {
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(clamped * 32767.0f));
}

uint8_t PackUnit(float value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

// Its address also marks ownership: GetEffectInstance casts an entry's data to SEffectInstance
// only when the entry's destroy function is this one.
void DestroyInstance(void* data) { delete static_cast<SEffectInstance*>(data); }

// Writes the vertices into a locked buffer, both for a new instance and for a morph refill. It
// leaves bytes without a source untouched, so it relies on BuildInstance having zeroed the buffer
// first.
bool FillInstance(Kit::Geometry* g, SEffectInstance& inst, uint8_t* base, const Kit::MorphBlend& blend) {
    const SEffectVertexLayout& layout = inst.Layout;
    const uint32_t stride = layout.Stride;
    // A morphing geometry's vertices at the blend.
    Kit::MorphTarget blended = *g->GetMorphTarget(0);
    // These vectors own the blended data that `blended` points into, so they must live until the
    // tangents are done. With a single morph target, or when the blend gives no normals, the
    // pointers of target 0 stay in use.
    std::vector<Gfx::Vec3> positions, normals;
    if (g->GetNumMorphTargets() > 1 && Kit::MorphGeometryBlend(g, blend, positions, normals)) {
        blended.positions = positions.data();
        if (!normals.empty()) blended.normals = normals.data();
    }
    const Kit::MorphTarget* target = &blended;
    const uint32_t n = inst.NumVertices;
    Kit::Skin* skin = g->GetSkin();
    for (uint32_t v = 0; v < n; ++v) {
        uint8_t* p = base + size_t{v} * stride;
        std::memcpy(p, &target->positions[v], 12);
        if (layout.NormalOffset >= 0) {
            const Gfx::Vec3& normal = target->normals[v];
            if (layout.CompressedNormals) {
                // The fourth component only fills SHORT4N up to its 8 bytes.
                const int16_t packed[4] = {PackSigned(normal.x), PackSigned(normal.y), PackSigned(normal.z), 0};
                std::memcpy(p + layout.NormalOffset, packed, 8);
            } else {
                std::memcpy(p + layout.NormalOffset, &normal, 12);
            }
        }
        for (int set = 0; set < layout.TexCoordSets; ++set) {
            const Gfx::Vec2& uv = g->GetTexCoords(set)[v];
            uint8_t* at = p + layout.TexCoordOffset + set * (layout.CompressedTexCoords ? 4 : 8);
            if (layout.CompressedTexCoords) {
                // Halved so that coordinates up to 2 fit; the shaders scale
                // them back by TextureCoordinateMultiplyer.
                const int16_t packed[2] = {PackSigned(uv.x * 0.5f), PackSigned(uv.y * 0.5f)};
                // A coordinate of 1 is halved to 0.5 and stored as 16384, which the doubling in
                // the shader brings back to about 1. Beyond -2 to 2 PackSigned clamps, so larger
                // tiling is lost in this format.
                std::memcpy(at, packed, 4);
            } else {
                std::memcpy(at, &uv, 8);
            }
        }
        // A skin may cover fewer vertices than the geometry; those beyond it keep zero weights and
        // indices instead of reading past the skin's arrays.
        if (layout.Skinned && skin != nullptr && static_cast<int>(v) < skin->GetNumVertices()) {
            const float* w = skin->GetVertexBoneWeights() + size_t{v} * 4;
            const uint8_t weights[4] = {PackUnit(w[0]), PackUnit(w[1]), PackUnit(w[2]), PackUnit(w[3])};
            std::memcpy(p + layout.WeightOffset, weights, 4);
            std::memcpy(p + layout.IndexOffset, skin->GetVertexBoneIndices() + size_t{v} * 4, 4);
        }
    }
    const Kit::MeshHeader* header = g->GetMeshHeader();
    if (layout.ColourOffset >= 0) {
        for (uint32_t m = 0; m < header->numMeshes; ++m)
            Kit::FillPrelitColours(g, header->meshes[m], base + layout.ColourOffset, stride);
    }
    if (layout.Tangents) {
        // A single mesh gets the welded tangents built here, from the blended positions and
        // normals, so they follow the morph. Several meshes go through the kit's own routine, mesh
        // by mesh.
        if (header->numMeshes == 1) {
            std::vector<Gfx::Vec4> tangents;
            const Kit::MeshHeader::Mesh& mesh = header->meshes[0];
            BuildMeshTangents(target->positions, target->normals, g->GetTexCoords(0), n, mesh.indices, mesh.numIndices,
                              tangents);
            for (uint32_t v = 0; v < n; ++v)
                std::memcpy(base + size_t{v} * stride + layout.TangentOffset, &tangents[v], 16);
        } else {
            for (uint32_t m = 0; m < header->numMeshes; ++m)
                Kit::FillTangents(g, header->meshes[m], base + layout.TangentOffset, stride);
        }
    }
    return true;
}

// Returns an instance the caller owns, or null when the device, a buffer or a lock fails. The
// geometry must already have its mesh header, which is read without a check.
SEffectInstance* BuildInstance(Kit::Geometry* g, SEffectVertexLayout layout, const Kit::MorphBlend& blend) {
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (device == nullptr) return nullptr;
    // Held by a unique_ptr so that each early return below also frees what was made so far;
    // release() at the end hands it over.
    auto inst = std::make_unique<SEffectInstance>();
    inst->Layout = std::move(layout);
    inst->NumVertices = static_cast<uint32_t>(g->GetNumVertices());
    const Kit::MeshHeader* header = g->GetMeshHeader();
    uint32_t offset = 0;
    // The checks run in order and stop at the first failure. The index buffer is sized for at
    // least one 16-bit index, so a geometry without indices does not ask for an empty buffer.
    if (Failed(device->CreateVertexDeclaration(inst->Layout.Elements.data(), inst->Declaration.ReleaseAndGetAddressOf())) ||
        !Kit::D3D9::CreateVertexBuffer(inst->Layout.Stride, inst->Layout.Stride * inst->NumVertices,
                                       inst->Vertices.ReleaseAndGetAddressOf(), &offset) ||
        Failed(device->CreateIndexBuffer(std::max<uint32_t>(header->totalIndices, 1) * 2, Gfx::USAGE_WRITEONLY,
                                         Gfx::FMT_INDEX16, Gfx::POOL_MANAGED, inst->Indices.ReleaseAndGetAddressOf()))) {
        return nullptr;
    }
    for (uint32_t m = 0; m < header->numMeshes; ++m) inst->BaseVertex.push_back(header->meshes[m].baseVertex);
    void* data = nullptr;
    if (Failed(inst->Vertices->Lock(0, 0, &data, 0)) || data == nullptr) return nullptr;
    // Zeroes what FillInstance may skip, such as the blend data of vertices outside the skin.
    std::memset(data, 0, size_t{inst->Layout.Stride} * inst->NumVertices);
    FillInstance(g, *inst, static_cast<uint8_t*>(data), blend);
    inst->Vertices->Unlock();
    if (Failed(inst->Indices->Lock(0, 0, &data, 0)) || data == nullptr) return nullptr;
    uint32_t at = 0;
    for (uint32_t m = 0; m < header->numMeshes; ++m) {
        // Counted in indices, not bytes: two meshes of 3 indices each start at 0 and 3. An empty
        // mesh gets an entry too, which keeps this list parallel to BaseVertex and the mesh
        // numbers.
        inst->FirstIndex.push_back(at);
        const Kit::MeshHeader::Mesh& mesh = header->meshes[m];
        if (mesh.numIndices != 0) std::memcpy(static_cast<uint16_t*>(data) + at, mesh.indices, mesh.numIndices * 2);
        at += mesh.numIndices;
    }
    inst->Indices->Unlock();
    ++g_InstanceBuilds;
    return inst.release();
}

}  // namespace

SEffectVertexLayout BuildEffectVertexLayout(Kit::Geometry* g, uint32_t declTypes, bool ps13) {
    SEffectVertexLayout l;
    l.Skinned = g->GetSkin() != nullptr;
    l.Prelit = g->GetPreLightColors() != nullptr && !l.Skinned;
    l.TexCoordSets = g->GetNumTexCoordSets();
    l.Tangents = (g->D3D9Usage() & kGeometryUsageTangents) != 0 && l.TexCoordSets > 0;
    l.CompressedNormals = l.Skinned && (declTypes & Gfx::DTCAPS_SHORT4N) != 0;
    l.CompressedTexCoords = (declTypes & Gfx::DTCAPS_SHORT2N) != 0;
    const bool normals = (g->GetFlags() & Kit::GEO_NORMALS) != 0 && g->GetMorphTarget(0)->normals != nullptr;
    uint16_t offset = 0;
    // Appends an element at the running offset and returns where it starts. The calls below
    // therefore fix the order in the buffer: FLOAT3 position, FLOAT3 normal and one SHORT2N set
    // start at 0, 12 and 24, with a stride of 28.
    auto add = [&](uint8_t type, uint8_t usage, uint8_t index, uint16_t size) {
        l.Elements.push_back(Gfx::VertexElement{0, offset, type, 0, usage, index});
        const int32_t at = offset;
        offset = static_cast<uint16_t>(offset + size);
        return at;
    };
    add(Gfx::DECLTYPE_FLOAT3, Gfx::DECLUSAGE_POSITION, 0, 12);
    if (normals) {
        l.NormalOffset = l.CompressedNormals ? add(Gfx::DECLTYPE_SHORT4N, Gfx::DECLUSAGE_NORMAL, 0, 8)
                                             : add(Gfx::DECLTYPE_FLOAT3, Gfx::DECLUSAGE_NORMAL, 0, 12);
    }
    if (l.Prelit) l.ColourOffset = add(Gfx::DECLTYPE_D3DCOLOR, Gfx::DECLUSAGE_COLOR, 0, 4);
    for (int set = 0; set < l.TexCoordSets; ++set) {
        const int32_t at = l.CompressedTexCoords
                               ? add(Gfx::DECLTYPE_SHORT2N, Gfx::DECLUSAGE_TEXCOORD, static_cast<uint8_t>(set), 4)
                               : add(Gfx::DECLTYPE_FLOAT2, Gfx::DECLUSAGE_TEXCOORD, static_cast<uint8_t>(set), 8);
        // Only set 0 is recorded; FillInstance finds the others by stepping 4 or 8 bytes, so the
        // sets must stay next to each other.
        if (set == 0) l.TexCoordOffset = at;
    }
    if (l.Tangents) l.TangentOffset = add(Gfx::DECLTYPE_FLOAT4, Gfx::DECLUSAGE_TANGENT, 0, 16);
    if (l.Skinned) {
        l.WeightOffset = add(Gfx::DECLTYPE_D3DCOLOR, Gfx::DECLUSAGE_BLENDWEIGHT, 0, 4);
        l.IndexOffset =
            add(ps13 ? Gfx::DECLTYPE_D3DCOLOR : Gfx::DECLTYPE_UBYTE4, Gfx::DECLUSAGE_BLENDINDICES, 0, 4);
    }
    l.Stride = offset;
    // CreateVertexDeclaration is given no element count, so this end marker is what closes the
    // list.
    l.Elements.push_back(Gfx::DeclEnd());
    l.Serial = LayoutKey(g, declTypes, ps13);
    return l;
}

// The geometry's entry owns the instance returned, and a later call for the same geometry may
// destroy or refill it. Callers should use it for the draw at hand and not keep it.
SEffectInstance* GetEffectInstance(Kit::Geometry* g, uint32_t declTypes, bool ps13, const Kit::MorphBlend& blend) {
    if (g == nullptr) return nullptr;
    const uint32_t layout = LayoutKey(g, declTypes, ps13);
    Kit::Geometry::InstanceEntry& entry = g->Instance();
    // Data left by another pipeline is recognised by its destroy function and freed through that
    // function, never cast. Clearing the entry sends control to the build below and leaves no
    // dangling pointer should that build fail.
    if (entry.data != nullptr && (entry.layoutSerial != layout || entry.lockSerial != g->GetLockSerial() ||
                                  entry.destroy != &DestroyInstance)) {
        if (entry.destroy != nullptr) entry.destroy(entry.data);
        entry = Kit::Geometry::InstanceEntry{};
    }
    if (entry.data == nullptr) {
        SEffectInstance* inst = BuildInstance(g, BuildEffectVertexLayout(g, declTypes, ps13), blend);
        if (inst == nullptr) return nullptr;
        entry.data = inst;
        entry.layoutSerial = inst->Layout.Serial;
        entry.lockSerial = g->GetLockSerial();
        entry.destroy = &DestroyInstance;
        entry.morph = blend;
    } else if (!(entry.morph == blend)) {
        // Clones share the geometry: a morphing one is refilled whenever
        // the atomic drawn stands elsewhere than the last.
        auto* inst = static_cast<SEffectInstance*>(entry.data);
        // If the lock fails, entry.morph keeps its old value, so the next call tries the refill
        // again.
        void* data = nullptr;
        if (Failed(inst->Vertices->Lock(0, 0, &data, 0)) || data == nullptr) return nullptr;
        FillInstance(g, *inst, static_cast<uint8_t*>(data), blend);
        inst->Vertices->Unlock();
        entry.morph = blend;
    }
    return static_cast<SEffectInstance*>(entry.data);
}

namespace {

// Whether vertex j joins the earlier vertex i: the same position (within
// 1e-6 a component), (nearly) the same normal and a tangent less than
// about 45 degrees away.
bool TangentsWeld(const Gfx::Vec3* positions, const Gfx::Vec3* normals, const std::vector<Gfx::Vec3>& t, uint32_t i,
                  uint32_t j) {
    // A difference involving NaN fails no comparison, so such positions pass this test.
    // WeldTangents counts on that when it tries vertices outside the grid against all others.
    const Gfx::Vec3 &p = positions[i], &q = positions[j];
    if (std::fabs(p.x - q.x) > 1e-6f || std::fabs(p.y - q.y) > 1e-6f || std::fabs(p.z - q.z) > 1e-6f) return false;
    if (normals != nullptr && Gfx::Vec3Dot(&normals[i], &normals[j]) < 0.9999f) return false;
    // A zero tangent joins nothing. For (1, 0, 0) and (2, 1, 0) the cosine is 2 / sqrt(5), about
    // 0.89, which is above 0.7 and welds.
    const float li = Gfx::Vec3Length(&t[i]), lj = Gfx::Vec3Length(&t[j]);
    return !(li <= 0.0f || lj <= 0.0f || Gfx::Vec3Dot(&t[i], &t[j]) / (li * lj) <= 0.7f);
}

// The sum in t[i] changes with each merge, and later vertices are compared with that sum. The
// order of merges therefore affects the outcome.
void Merge(std::vector<Gfx::Vec3>& t, std::vector<int32_t>& into, uint32_t i, uint32_t j) {
    into[j] = static_cast<int32_t>(i);
    t[i].x += t[j].x;
    t[i].y += t[j].y;
    t[i].z += t[j].z;
}

// The cells a coordinate within the weld tolerance of `x` can lie in (one
// or two); false for coordinates the grid does not hold (not finite, or
// too large for a cell number).
constexpr double kWeldCell = 1.0 / 1024.0;
bool WeldCells(float x, int64_t* first, int64_t* last) {
    // The margin of 2e-6 is wider than the 1e-6 weld tolerance, so rounding cannot hide a match in
    // the next cell. For x = 0.5 the cells are 511 and 512; for x = 0.0005 both ends give cell 0.
    // The size limit keeps the cell number well within int64_t.
    if (!std::isfinite(x) || std::fabs(x) > 1e12f) return false;
    *first = static_cast<int64_t>(std::floor((double(x) - 2e-6) / kWeldCell));
    *last = static_cast<int64_t>(std::floor((double(x) + 2e-6) / kWeldCell));
    return true;
}

// Multiplies as unsigned so that negative cells and overflow wrap in a defined way. A collision
// costs only time, since the map still compares the whole key.
struct SWeldCellHash {
    size_t operator()(const std::array<int64_t, 3>& c) const {
        const auto u = [](int64_t v) { return static_cast<uint64_t>(v); };
        return std::hash<uint64_t>()(u(c[0]) * 73856093u ^ u(c[1]) * 19349663u ^ u(c[2]) * 83492791u);
    }
};

}  // namespace

void WeldTangents(const Gfx::Vec3* positions, const Gfx::Vec3* normals, std::vector<Gfx::Vec3>& t,
                  std::vector<int32_t>& into) {
    // Each vertex joins the first earlier vertex not merged itself that
    // welds with it.  Only vertices of the cells around its position can
    // (and those the grid does not hold, which are tried with everyone), so
    // those are tried, in index order: the same first match as walking
    // every earlier vertex.
    const uint32_t n = static_cast<uint32_t>(t.size());
    into.assign(n, -1);
    std::unordered_map<std::array<int64_t, 3>, std::vector<uint32_t>, SWeldCellHash> cells;
    std::vector<uint32_t> outside, roots, candidates;
    for (uint32_t j = 0; j < n; ++j) {
        int64_t lo[3], hi[3];
        const Gfx::Vec3& q = positions[j];
        // The && stops at the first axis that fails and leaves the later bounds unset, so lo and
        // hi may be read only when inGrid is true.
        const bool inGrid = WeldCells(q.x, &lo[0], &hi[0]) && WeldCells(q.y, &lo[1], &hi[1]) &&
                            WeldCells(q.z, &lo[2], &hi[2]);
        candidates.clear();
        if (inGrid) {
            for (int64_t x = lo[0]; x <= hi[0]; ++x)
                for (int64_t y = lo[1]; y <= hi[1]; ++y)
                    for (int64_t z = lo[2]; z <= hi[2]; ++z) {
                        const auto it = cells.find({x, y, z});
                        if (it != cells.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
                    }
            candidates.insert(candidates.end(), outside.begin(), outside.end());
            // Cells are visited in space order, so sorting is what makes the first hit the lowest
            // index. No index appears twice, because a vertex is filed in one cell or in
            // `outside`.
            std::sort(candidates.begin(), candidates.end());
        } else {
            candidates = roots;
        }
        for (uint32_t i : candidates) {
            if (TangentsWeld(positions, normals, t, i, j)) {
                Merge(t, into, i, j);
                break;
            }
        }
        // A merged vertex is not filed anywhere, so nothing can join it later. Entries in `into`
        // thus point straight at an unmerged vertex, with no chains.
        if (into[j] >= 0) continue;
        roots.push_back(j);
        if (!inGrid) {
            outside.push_back(j);
        } else {
            // Filed under its exact cell without a margin; the search above does the widening.
            const int64_t cx = static_cast<int64_t>(std::floor(double(q.x) / kWeldCell));
            const int64_t cy = static_cast<int64_t>(std::floor(double(q.y) / kWeldCell));
            const int64_t cz = static_cast<int64_t>(std::floor(double(q.z) / kWeldCell));
            cells[{cx, cy, cz}].push_back(j);
        }
    }
}

namespace Testing {
void WeldTangentsLiteral(const Gfx::Vec3* positions, const Gfx::Vec3* normals, std::vector<Gfx::Vec3>& t,
                         std::vector<int32_t>& into) {
    const uint32_t n = static_cast<uint32_t>(t.size());
    into.assign(n, -1);
    for (uint32_t j = 1; j < n; ++j) {
        for (uint32_t i = 0; i < j; ++i) {
            if (into[i] >= 0 || !TangentsWeld(positions, normals, t, i, j)) continue;
            Merge(t, into, i, j);
            break;
        }
    }
}
}  // namespace Testing

void BuildMeshTangents(const Gfx::Vec3* positions, const Gfx::Vec3* normals, const Gfx::Vec2* uv, uint32_t n,
                       const uint16_t* indices, uint32_t numIndices, std::vector<Gfx::Vec4>& out) {
    std::vector<Gfx::Vec3> t(n, Gfx::Vec3{0, 0, 0});
    // Without texture coordinates no triangle is used and the tangents stay zero. One or two
    // indices left over at the end are ignored.
    for (uint32_t i = 0; uv != nullptr && i + 2 < numIndices; i += 3) {
        const uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= n || b >= n || c >= n) continue;
        const Gfx::Vec3 e1{positions[b].x - positions[a].x, positions[b].y - positions[a].y,
                           positions[b].z - positions[a].z};
        const Gfx::Vec3 e2{positions[c].x - positions[a].x, positions[c].y - positions[a].y,
                           positions[c].z - positions[a].z};
        const float du1 = uv[b].x - uv[a].x, dv1 = uv[b].y - uv[a].y;
        const float du2 = uv[c].x - uv[a].x, dv2 = uv[c].y - uv[a].y;
        // Solves the two edges for the direction in which u grows. Corners (0,0,0), (1,0,0),
        // (0,1,0) with matching coordinates give det 1 and tangent (1,0,0). Triangles with almost
        // no area in texture space are skipped, as the division would blow up.
        const float det = du1 * dv2 - du2 * dv1;
        if (std::fabs(det) <= 1e-8f) continue;
        const Gfx::Vec3 tangent{(dv2 * e1.x - dv1 * e2.x) / det, (dv2 * e1.y - dv1 * e2.y) / det,
                                (dv2 * e1.z - dv1 * e2.z) / det};
        for (uint16_t v : {a, b, c}) {
            t[v].x += tangent.x;
            t[v].y += tangent.y;
            t[v].z += tangent.z;
        }
    }
    std::vector<int32_t> into;
    WeldTangents(positions, normals, t, into);
    std::vector<Gfx::Vec3> unit(n);
    for (uint32_t v = 0; v < n; ++v) {
        // Only unmerged vertices hold a complete sum; the loop below lets the merged ones read the
        // result of the vertex they joined.
        if (into[v] < 0) Gfx::Vec3Normalize(&unit[v], &t[v]);
    }
    out.assign(n, Gfx::Vec4{0, 0, 0, 1});
    for (uint32_t v = 0; v < n; ++v) {
        const Gfx::Vec3& u = unit[into[v] < 0 ? v : static_cast<uint32_t>(into[v])];
        out[v] = Gfx::Vec4{u.x, u.y, u.z, 1.0f};
    }
}

namespace Testing {
uint32_t EffectInstanceBuilds() { return g_InstanceBuilds; }
}  // namespace Testing

}  // namespace TwRw
