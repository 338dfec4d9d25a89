/*
 * Builds and keeps the data of one mesh: vertices, triangles, materials and the index lists
 * grouped by material. Create sizes the arrays; callers then write through the raw pointers handed
 * out, between Lock and Unlock. Triangle changes and newly added materials reach the mesh header
 * only in Unlock, which rebuilds it and moves the serials that caches compare. Materials are
 * counted references, taken in AddMaterial and given back in the destructor, which Destroy runs
 * when the last reference to the geometry goes.
 */
#include "Platform/Kit/Scene/Geometry.h"

#include <algorithm>
#include <cmath>

#include "Platform/Gfx/Math/Bounds.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/Skin.h"

namespace Platform::Kit {

uint64_t Detail::g_GeometryUnlocks = 0;

// Defined here because the header only declares Skin, and deleting one needs the complete type.
void Geometry::SkinDeleter::operator()(Skin* skin) const { delete skin; }

// The vertex arrays get their final length here, so the pointers kept in m_Target hold as long as
// nothing resizes m_Positions or m_Normals. No material is listed yet, so the first mesh header is
// empty whatever numTriangles is.
Geometry* Geometry::Create(int numVertices, int numTriangles, uint32_t flags, int numTexSets) {
    if (numVertices < 0 || numVertices > kMaxGeometryVertices || numTriangles < 0 || numTriangles > (1 << 24) ||
        numTexSets < 0 || numTexSets > kMaxTexCoordSets) {
        SetError(0, ERR_INVALID_ARGUMENT, "geometry counts out of range");
        return nullptr;
    }
    auto* g = new Geometry;
    g->m_NumVertices = numVertices;
    g->m_Flags = flags | GEO_POSITIONS;
    // Texture-coordinate sets only with GEO_TEXTURED (and the flag only with sets).
    if ((flags & GEO_TEXTURED) == 0) numTexSets = 0;
    if (numTexSets == 0) g->m_Flags &= ~GEO_TEXTURED;
    const size_t n = static_cast<size_t>(numVertices);
    g->m_Positions.assign(n, Vec3{0, 0, 0});
    if ((flags & GEO_NORMALS) != 0) g->m_Normals.assign(n, Vec3{0, 0, 1});
    if ((flags & GEO_PRELIT) != 0) g->m_Prelit.assign(n, RGBA{255, 255, 255, 255});
    g->m_TexCoords.assign(static_cast<size_t>(numTexSets), std::vector<Vec2>(n, Vec2{0, 0}));
    g->m_Triangles.assign(static_cast<size_t>(numTriangles), Triangle{{0, 0, 0}, 0});
    g->m_Target.positions = g->m_Positions.data();
    g->m_Target.normals = g->m_Normals.empty() ? nullptr : g->m_Normals.data();
    g->m_Target.boundingSphere = Sphere{{0, 0, 0}, 0};
    g->BuildMeshHeader();
    return g;
}

Geometry::~Geometry() {
    // The callback runs while the materials and vertex arrays are still alive.
    if (m_Instance.data != nullptr && m_Instance.destroy != nullptr) m_Instance.destroy(m_Instance.data);
    for (Material* m : m_Materials) Material::Destroy(m);
}

// Answers true even when other references keep the geometry alive; only null gives false.
bool Geometry::Destroy(Geometry* geometry) {
    if (geometry == nullptr) return false;
    if (--geometry->m_RefCount == 0) delete geometry;
    return true;
}

Geometry* Geometry::AddRef() {
    ++m_RefCount;
    return this;
}

// Bits add up over several calls until Unlock clears them.
Geometry* Geometry::Lock(uint32_t what) {
    m_Locked |= what;
    return this;
}

Geometry* Geometry::Unlock() {
    // Only a vertex lock refreshes the spheres, so positions moved under another bit keep the old
    // ones. The mesh header is rebuilt whatever was locked.
    if ((m_Locked & GEO_LOCK_VERTICES) != 0) {
        MorphTargetCalcBoundingSphere(&m_Target, &m_Target.boundingSphere);
        for (const auto& more : m_MoreTargets) MorphTargetCalcBoundingSphere(&more->target, &more->target.boundingSphere);
    }
    m_Locked = 0;
    BuildMeshHeader();
    // The serial starts at 1 and new instance slots hold 0, so an unfilled slot differs from the
    // first serial.
    ++m_LockSerial;
    ++Detail::g_GeometryUnlocks;
    return this;
}

Geometry* Geometry::TriangleSetVertexIndices(Triangle* triangle, uint16_t v0, uint16_t v1, uint16_t v2) {
    if (triangle == nullptr) return nullptr;
    triangle->v[0] = v0;
    triangle->v[1] = v1;
    triangle->v[2] = v2;
    return this;
}

// A material already listed keeps its index and gains no further reference. The mesh header shows
// the old grouping until the next Unlock.
Geometry* Geometry::TriangleSetMaterial(Triangle* triangle, Material* material) {
    if (triangle == nullptr || material == nullptr) return nullptr;
    int index = MaterialIndex(material);
    if (index < 0) index = AddMaterial(material);
    if (index < 0) return nullptr;
    triangle->material = static_cast<uint16_t>(index);
    return this;
}

int Geometry::AddMorphTargets(int count) {
    // Subtracting on the right avoids overflow for a huge count. A new geometry has 1 target, so
    // 255 more are accepted and 256 refused.
    if (count < 0 || count > kMaxMorphTargets - GetNumMorphTargets()) {
        SetError(0, ERR_INVALID_ARGUMENT, "too many morph targets");
        return -1;
    }
    const int first = GetNumMorphTargets();
    for (int i = 0; i < count; ++i) {
        auto more = std::make_unique<MoreTarget>();
        more->positions = m_Positions;
        more->normals = m_Normals;
        more->target.positions = more->positions.data();
        more->target.normals = more->normals.empty() ? nullptr : more->normals.data();
        more->target.boundingSphere = m_Target.boundingSphere;
        // Each target sits in its own heap block, so growing m_MoreTargets leaves MorphTarget
        // pointers already handed out valid.
        m_MoreTargets.push_back(std::move(more));
    }
    return first;
}

MorphTarget* Geometry::GetMorphTarget(int index) {
    if (index == 0) return &m_Target;
    return index > 0 && index < GetNumMorphTargets() ? &m_MoreTargets[static_cast<size_t>(index) - 1]->target : nullptr;
}

// Reads only the positions, so `out` may be the target's own sphere, as in Unlock. For vertices
// (0,0,0), (2,0,0) and (0,2,0) the centre is (1,1,0), r2 ends at 2 and the radius is about 1.414.
MorphTarget* Geometry::MorphTargetCalcBoundingSphere(MorphTarget* target, Sphere* out) {
    if (target == nullptr || out == nullptr) return nullptr;
    if (m_NumVertices == 0) {
        *out = Sphere{{0, 0, 0}, 0};
        return target;
    }
    // The centre of the bounding box, and the farthest vertex from it.
    Vec3 lo, hi;
    Gfx::ComputeBoundingBox(target->positions, static_cast<uint32_t>(m_NumVertices), sizeof(Vec3), &lo, &hi);
    const Vec3 c{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    float r2 = 0;
    for (int i = 0; i < m_NumVertices; ++i) {
        const Vec3 d = target->positions[i] - c;
        r2 = std::max(r2, d.x * d.x + d.y * d.y + d.z * d.z);
    }
    *out = Sphere{c, std::sqrt(r2)};
    return target;
}

Vec2* Geometry::GetTexCoords(int set) {
    if (set < 0 || set >= GetNumTexCoordSets()) return nullptr;
    std::vector<Vec2>& coords = m_TexCoords[static_cast<size_t>(set)];
    return coords.empty() ? nullptr : coords.data();
}

int Geometry::AddMaterial(Material* material) {
    // The cap keeps every index within the 16 bits of Triangle::material. Duplicates are not
    // looked for: adding a material twice makes two entries and takes two references.
    if (material == nullptr || m_Materials.size() >= 0xFFFF) return -1;
    m_Materials.push_back(material->AddRef());
    return static_cast<int>(m_Materials.size()) - 1;
}

Material* Geometry::GetMaterial(int index) const {
    return index >= 0 && index < GetNumMaterials() ? m_Materials[static_cast<size_t>(index)] : nullptr;
}

int Geometry::MaterialIndex(const Material* material) const {
    for (size_t i = 0; i < m_Materials.size(); ++i) {
        if (m_Materials[i] == material) return static_cast<int>(i);
    }
    return -1;
}

void Geometry::SetSkin(Skin* skin) { m_Skin.reset(skin); }

// A counting sort by material: count, turn the counts into start offsets, then place. With two
// materials and triangles using 1, 0, 1, counts are {1, 2} and starts {0, 3}; the triangles land
// at indices 3, 0 and 6, so order within a material is kept.
void Geometry::BuildMeshHeader() {
    const size_t materials = m_Materials.size();
    std::vector<uint32_t> counts(materials, 0);
    for (const Triangle& t : m_Triangles) {
        if (t.material < materials) ++counts[t.material];
    }
    m_MeshIndices.clear();
    std::vector<size_t> start(materials, 0);
    size_t total = 0;
    for (size_t m = 0; m < materials; ++m) {
        start[m] = total;
        total += counts[m] * 3;
    }
    m_MeshIndices.resize(total);
    std::vector<size_t> at = start;
    for (const Triangle& t : m_Triangles) {
        // Must match the test in the counting pass, or the writes would run past the space
        // reserved. Triangles naming an unlisted material are not drawn.
        if (t.material >= materials) continue;
        size_t& p = at[t.material];
        m_MeshIndices[p++] = t.v[0];
        m_MeshIndices[p++] = t.v[1];
        m_MeshIndices[p++] = t.v[2];
    }
    m_Meshes.clear();
    for (size_t m = 0; m < materials; ++m) {
        // A material without triangles still gets a mesh, with 0 indices, so mesh m is always
        // material m. The index pointers are taken only after m_MeshIndices has its final size.
        m_Meshes.push_back(MeshHeader::Mesh{m_MeshIndices.data() + start[m], counts[m] * 3, m_Materials[m], 0});
    }
    m_Header.numMeshes = static_cast<uint32_t>(m_Meshes.size());
    m_Header.meshes = m_Meshes.empty() ? nullptr : m_Meshes.data();
    m_Header.totalIndices = static_cast<uint32_t>(total);
}

}  // namespace Platform::Kit
