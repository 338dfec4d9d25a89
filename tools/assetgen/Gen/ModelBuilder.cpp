/*
 * Gathers vertices, triangles and materials in plain arrays, turns them into kit geometry and
 * stores finished models as bytes in the asset set. A recipe fills a CMeshBuilder, Build copies it
 * into a Geometry, AddAtomic or AddSkinnedAtomic puts that on a frame of a clump, and AddModel
 * writes the clump and destroys it. A CModelKit must be alive from the first kit object to the
 * last. AttachHierarchy needs the finished frame tree and must run before AddSkinnedAtomic, which
 * reads the hierarchy from the root.
 */
#include "ModelBuilder.h"

#include <cmath>

#include "Paint.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/Pipeline.h"
#include "Platform/Kit/Scene/Skin.h"
#include "Platform/Kit/Writer/ModelWriter.h"

namespace AssetGen {
namespace {

using namespace Platform::Kit;

constexpr float kMbPi = 3.14159265358979f;
// The kit's texture filter (linear, mip-mapped) and addressing (wrap).
constexpr int kMbFilterLinearMipLinear = 6;
constexpr int kMbAddressWrap = 1;

Vec3 MbSub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 MbCross(const Vec3& a, const Vec3& b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A vector of no length, as the cross product of a collapsed quad gives, becomes straight up
// instead of a division by zero.
Vec3 MbNormalise(const Vec3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0, 0, 1};
}

// Node frames below `frame` in depth-first order, with the node each hangs
// from (null: the hierarchy's root).
void MbCollectNodes(Frame* frame, Frame* nodeParent, std::vector<std::pair<Frame*, Frame*>>& out) {
    for (Frame* child : frame->Children()) {
        if (child->GetHAnimNodeID() >= 0) {
            out.emplace_back(child, nodeParent);
            MbCollectNodes(child, child, out);
        } else {
            // A frame without an id is passed through, and its children count as hanging from the
            // nearest node above: with node 1, a plain frame below it and node 2 below that, node
            // 2's parent is node 1.
            MbCollectNodes(child, nodeParent, out);
        }
    }
}

}  // namespace

// Nothing is merged: the same texture and colour given twice make two materials with two indices.
int CMeshBuilder::AddMaterial(const std::string& texture, RGBA colour) {
    m_Materials.push_back(SMaterial{texture, colour});
    return static_cast<int>(m_Materials.size()) - 1;
}

// The normal may have any length, as it is normalised here. Positions, normals and texture
// coordinates grow together, so one index serves all three arrays.
int CMeshBuilder::AddVertex(const Vec3& position, const Vec3& normal, const Vec2& uv) {
    m_Positions.push_back(position);
    m_Normals.push_back(MbNormalise(normal));
    m_UVs.push_back(uv);
    return static_cast<int>(m_Positions.size()) - 1;
}

void CMeshBuilder::SetColour(int vertex, RGBA colour) {
    if (vertex < 0 || vertex >= VertexCount()) return;
    // The colour array is made on first use and grown to the present vertex count with white.
    // Vertices added later have no entry until the next call, and Build fills those in.
    if (m_Colours.size() < m_Positions.size()) m_Colours.resize(m_Positions.size(), RGBA{255, 255, 255, 255});
    m_Colours[static_cast<size_t>(vertex)] = colour;
}

// The indices are stored unchecked: the vertices must come from this builder's AddVertex and the
// material from its AddMaterial.
void CMeshBuilder::AddTriangle(int a, int b, int c, int material) { m_Triangles.push_back(STriangle{{a, b, c}, material}); }

void CMeshBuilder::AddQuad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, const SUVRect& uv,
                           int material) {
    // v grows downwards in a texture: p0 and p1 take the rectangle's bottom.
    const Vec3 normal = MbCross(MbSub(p1, p0), MbSub(p2, p0));
    // The four corners are always new vertices, so quads that meet at an edge keep their own flat
    // normals and the edge stays sharp. The normal comes from p0, p1 and p2 alone, so p3 has to
    // lie in their plane: (0,0,0), (1,0,0), (1,1,0) gives (0,0,1).
    const int a = AddVertex(p0, normal, {uv.u0, uv.v1});
    const int b = AddVertex(p1, normal, {uv.u1, uv.v1});
    const int c = AddVertex(p2, normal, {uv.u1, uv.v0});
    const int d = AddVertex(p3, normal, {uv.u0, uv.v0});
    AddTriangle(a, b, c, material);
    AddTriangle(a, c, d, material);
}

// `n` is the minimum corner and `x` the maximum; swapping them on one axis would turn the faces
// inside out. Each face takes the whole of `uv`. A full box has 24 vertices and 12 triangles, one
// without its bottom 20 and 10.
void CMeshBuilder::AddBox(const Vec3& n, const Vec3& x, const SUVRect& uv, int material, bool bottom) {
    AddQuad({x.x, n.y, n.z}, {x.x, x.y, n.z}, {x.x, x.y, x.z}, {x.x, n.y, x.z}, uv, material);  // +x
    AddQuad({n.x, x.y, n.z}, {n.x, n.y, n.z}, {n.x, n.y, x.z}, {n.x, x.y, x.z}, uv, material);  // -x
    AddQuad({x.x, x.y, n.z}, {n.x, x.y, n.z}, {n.x, x.y, x.z}, {x.x, x.y, x.z}, uv, material);  // +y
    AddQuad({n.x, n.y, n.z}, {x.x, n.y, n.z}, {x.x, n.y, x.z}, {n.x, n.y, x.z}, uv, material);  // -y
    AddQuad({n.x, n.y, x.z}, {x.x, n.y, x.z}, {x.x, x.y, x.z}, {n.x, x.y, x.z}, uv, material);  // top
    if (bottom) AddQuad({n.x, x.y, n.z}, {x.x, x.y, n.z}, {x.x, n.y, n.z}, {n.x, n.y, n.z}, uv, material);
}

void CMeshBuilder::AddGableRoof(const Vec3& min, const Vec3& max, float ridge, bool alongY, const SUVRect& slopes,
                                const SUVRect& gables, int material) {
    // Built with the ridge along local x, then turned a quarter about z when
    // it runs along y (a turn keeps the winding).
    const float cx = (min.x + max.x) * 0.5f, cy = (min.y + max.y) * 0.5f;
    // hx is half the length along the ridge and hy half the width across it, whichever way the
    // roof lies. For a roof over x 0 to 100 and y 0 to 200 with `alongY`, hx = 100 and hy = 50
    // about the centre (50, 100), and the ridge end at(100, 0) lands on (50, 200). The height
    // comes from min.z and `ridge`; max.z is not read.
    const float hx = (alongY ? max.y - min.y : max.x - min.x) * 0.5f;
    const float hy = (alongY ? max.x - min.x : max.y - min.y) * 0.5f;
    const float eaves = min.z;
    const auto at = [&](float lx, float ly, float z) {
        return alongY ? Vec3{cx - ly, cy + lx, z} : Vec3{cx + lx, cy + ly, z};
    };
    AddQuad(at(-hx, -hy, eaves), at(hx, -hy, eaves), at(hx, 0, ridge), at(-hx, 0, ridge), slopes, material);
    AddQuad(at(hx, hy, eaves), at(-hx, hy, eaves), at(-hx, 0, ridge), at(hx, 0, ridge), slopes, material);
    const float um = (gables.u0 + gables.u1) * 0.5f;
    for (const float side : {1.0f, -1.0f}) {
        // `side` changes the sign of both x and y, which is a half turn and not a mirroring, so
        // both gables wind outwards.
        const Vec3 a = at(side * hx, -side * hy, eaves), b = at(side * hx, side * hy, eaves), c = at(side * hx, 0, ridge);
        const Vec3 normal = MbCross(MbSub(b, a), MbSub(c, a));
        // C++ leaves open which AddVertex call runs first, so the vertex numbers may vary; the
        // winding does not, as each call answers its own index.
        AddTriangle(AddVertex(a, normal, {gables.u0, gables.v1}), AddVertex(b, normal, {gables.u1, gables.v1}),
                    AddVertex(c, normal, {um, gables.v0}), material);
    }
}

void CMeshBuilder::AddSphere(const Vec3& centre, float radius, int rings, int segments, const SUVRect& uv,
                             int material) {
    // The builder may already hold other shapes, so the triangle indices below are offset by the
    // vertices present before this one.
    const int first = VertexCount();
    for (int r = 0; r <= rings; ++r) {
        const float theta = kMbPi * float(r) / float(rings);
        // The last column repeats the first one's positions with u at the other end of the
        // rectangle; sharing them would squeeze the whole texture backwards into the last segment.
        // Six rings and eight segments make 7 x 9 = 63 vertices.
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2 * kMbPi * float(s) / float(segments);
            const Vec3 n{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            AddVertex({centre.x + radius * n.x, centre.y + radius * n.y, centre.z + radius * n.z}, n,
                      {uv.u0 + (uv.u1 - uv.u0) * float(s) / float(segments),
                       uv.v0 + (uv.v1 - uv.v0) * float(r) / float(rings)});
        }
    }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // v00 and v01 lie on the upper edge of the band, v10 and v11 one row below. With first
            // = 0, eight segments, r = 1 and s = 2 they are 11, 12, 20 and 21. At a pole one edge
            // of the cell shrinks to a point, so one of its two triangles is dropped; at least two
            // rings are needed to get any triangles.
            const int v00 = first + r * row + s, v01 = v00 + 1, v10 = v00 + row, v11 = v10 + 1;
            if (r != rings - 1) AddTriangle(v00, v10, v11, material);  // none at the south pole
            if (r != 0) AddTriangle(v00, v11, v01, material);          // none at the north pole
        }
    }
}

void CMeshBuilder::AddCylinder(const Vec3& base, float bottomRadius, float topRadius, float height, int segments,
                               const SUVRect& uv, int material) {
    const Vec3 top{base.x, base.y, base.z + height};
    const int first = VertexCount();
    for (int s = 0; s <= segments; ++s) {
        const float phi = 2 * kMbPi * float(s) / float(segments);
        const float c = std::cos(phi), sn = std::sin(phi);
        // Perpendicular to the slanting side: the side runs (top - bottom radius, height) outwards
        // and up, and (height, bottom - top radius) is at right angles to that. Radii 12 and 8
        // over a height of 30 give 30 outwards and 4 up before AddVertex normalises it.
        const Vec3 normal{c * height, sn * height, bottomRadius - topRadius};
        const float u = uv.u0 + (uv.u1 - uv.u0) * float(s) / float(segments);
        AddVertex({base.x + bottomRadius * c, base.y + bottomRadius * sn, base.z}, normal, {u, uv.v1});
        AddVertex({top.x + topRadius * c, top.y + topRadius * sn, top.z}, normal, {u, uv.v0});
    }
    for (int s = 0; s < segments; ++s) {
        // Bottom and top vertices alternate, so the next column starts two further on. As on the
        // sphere, the seam column is doubled for its u.
        const int b0 = first + 2 * s, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        AddTriangle(b0, b1, t1, material);
        // In a cone the top vertices coincide, and this triangle would have no area.
        if (topRadius > 0) AddTriangle(b0, t1, t0, material);
    }
    // The caps have vertices of their own because their normals point straight up or down, unlike
    // the side's. The texture coordinates trace the ellipse that fits the rectangle, with its
    // middle at the cap's centre.
    const auto cap = [&](const Vec3& centre, float radius, bool up) {
        const Vec3 normal{0, 0, up ? 1.0f : -1.0f};
        const int middle = AddVertex(centre, normal, {(uv.u0 + uv.u1) * 0.5f, (uv.v0 + uv.v1) * 0.5f});
        const int ring = VertexCount();
        for (int s = 0; s < segments; ++s) {
            const float phi = 2 * kMbPi * float(s) / float(segments);
            AddVertex({centre.x + radius * std::cos(phi), centre.y + radius * std::sin(phi), centre.z}, normal,
                      {uv.u0 + (uv.u1 - uv.u0) * (0.5f + 0.5f * std::cos(phi)),
                       uv.v0 + (uv.v1 - uv.v0) * (0.5f + 0.5f * std::sin(phi))});
        }
        for (int s = 0; s < segments; ++s) {
            // The ring has no doubled vertex, so the remainder closes it: with eight segments the
            // last triangle joins ring + 7 to ring + 0.
            const int a = ring + s, b = ring + (s + 1) % segments;
            if (up) {
                AddTriangle(middle, a, b, material);
            } else {
                // Seen from below the ring runs clockwise, so the two outer corners change places
                // to keep the face outwards.
                AddTriangle(middle, b, a, material);
            }
        }
    };
    if (bottomRadius > 0) cap(base, bottomRadius, false);
    if (topRadius > 0) cap(top, topRadius, true);
}

// The builder is left unchanged, and each call makes a new geometry that the caller must release;
// AddAtomic and AddSkinnedAtomic do so.
Geometry* CMeshBuilder::Build() const {
    // The indices are narrowed to 16 bits further down, so the vertex count has to be bounded
    // before that.
    if (m_Positions.empty() || VertexCount() > kMaxGeometryVertices || m_Triangles.empty()) {
        throw CAssetError("a geometry of " + std::to_string(VertexCount()) + " vertices and " +
                          std::to_string(TriangleCount()) + " triangles cannot be stored");
    }
    const bool prelit = !m_Colours.empty();
    Geometry* g = Geometry::Create(VertexCount(), TriangleCount(),
                                   GEO_POSITIONS | GEO_NORMALS | GEO_TEXTURED | (prelit ? GEO_PRELIT : 0u), 1);
    if (g == nullptr) throw CAssetError("the kit refused a geometry");
    std::vector<Material*> materials;
    for (const SMaterial& m : m_Materials) {
        Material* material = Material::Create();
        material->SetColor(m.colour);
        if (!m.texture.empty()) {
            Texture* texture = Texture::Create(nullptr);
            texture->SetName(m.texture.c_str())->SetFilterMode(kMbFilterLinearMipLinear);
            texture->SetAddressingU(kMbAddressWrap)->SetAddressingV(kMbAddressWrap);
            material->SetTexture(texture);
            // Gives up the builder's own hold, so it has to come after the material has taken the
            // texture. The materials are let go the same way, once the triangles refer to them.
            Texture::Destroy(texture);
        }
        materials.push_back(material);
    }
    g->Lock(GEO_LOCK_ALL);
    MorphTarget* target = g->GetMorphTarget(0);
    Vec2* uvs = g->GetTexCoords(0);
    for (int v = 0; v < VertexCount(); ++v) {
        target->positions[v] = m_Positions[v];
        target->normals[v] = m_Normals[v];
        uvs[v] = m_UVs[v];
        // Vertices beyond the end of the colour array become white: with four colours and six
        // vertices, vertices 4 and 5 do.
        if (prelit) {
            g->GetPreLightColors()[v] =
                static_cast<size_t>(v) < m_Colours.size() ? m_Colours[static_cast<size_t>(v)] : RGBA{255, 255, 255, 255};
        }
    }
    Triangle* triangles = g->GetTriangles();
    for (int t = 0; t < TriangleCount(); ++t) {
        const STriangle& s = m_Triangles[t];
        g->TriangleSetVertexIndices(&triangles[t], uint16_t(s.v[0]), uint16_t(s.v[1]), uint16_t(s.v[2]));
        g->TriangleSetMaterial(&triangles[t], materials[s.material]);
    }
    g->Unlock();
    for (Material* m : materials) Material::Destroy(m);
    return g;
}

CModelKit::CModelKit() {
    // A throw here means the destructor does not run, so Term is called only after a successful
    // start.
    if (!Engine::Init(nullptr, 0, 0)) throw CAssetError("the 3D engine kit does not start");
}

CModelKit::~CModelKit() { Engine::Term(); }

Frame* MakeFrame(const std::string& name, int32_t nodeId, Frame* parent, const Vec3& position) {
    Frame* frame = Frame::Create();
    frame->SetName(name);
    frame->SetHAnimNodeID(nodeId);
    // The position is relative to the parent and replaces the new frame's transform.
    frame->Translate(position, Combine::Replace);
    if (parent != nullptr) parent->AddChild(frame);
    return frame;
}

void SetUserProperties(Frame* frame, const std::vector<std::string>& lines) {
    const int index = frame->UserData().Add("3dsmax User Properties", UserDataFormat::String, int(lines.size()));
    frame->UserData().Get(index)->strings = lines;
}

void AttachHierarchy(Frame* root) {
    std::vector<std::pair<Frame*, Frame*>> nodes;
    MbCollectNodes(root, nullptr, nodes);
    if (nodes.empty()) throw CAssetError("a hierarchy without nodes");
    std::vector<int32_t> ids;
    std::vector<uint32_t> flags;
    for (size_t i = 0; i < nodes.size(); ++i) {
        bool hasChild = false, siblingFollows = false;
        // Looking ahead is enough, because in depth-first order a node's children and its
        // following siblings come after it. For a head (1) with a jaw (2) and brows (3) below it,
        // the head gets no flags, the jaw push and pop, and the brows pop.
        for (size_t j = i + 1; j < nodes.size(); ++j) {
            if (nodes[j].second == nodes[i].first) hasChild = true;
            if (nodes[j].second == nodes[i].second) siblingFollows = true;
        }
        ids.push_back(nodes[i].first->GetHAnimNodeID());
        flags.push_back((siblingFollows ? HANIMNODE_PUSH : 0u) | (hasChild ? 0u : HANIMNODE_POP));
    }
    HAnimHierarchy* hierarchy = HAnimHierarchy::Create(static_cast<int>(nodes.size()), flags.data(), ids.data(),
                                                       HANIM_UPDATEMODELLINGMATRICES, 36);
    if (hierarchy == nullptr) throw CAssetError("the kit refused a hierarchy of " + std::to_string(nodes.size()) + " nodes");
    root->SetHAnimHierarchy(hierarchy);
    hierarchy->Attach();
}

void AddAtomic(Clump* clump, Frame* frame, Geometry* geometry) {
    Atomic* atomic = Atomic::Create();
    atomic->SetGeometry(geometry, 0)->SetFrame(frame)->SetFlags(ATOMIC_RENDER | ATOMIC_COLLISIONTEST);
    clump->AddAtomic(atomic);
    // Drops the caller's hold, so the geometry pointer should not be used after this call.
    Geometry::Destroy(geometry);
}

// `root` must already have its hierarchy from AttachHierarchy. `boneOfVertex` follows the
// geometry's vertex order, and its values index `bonePositions`.
void AddSkinnedAtomic(Clump* clump, Frame* root, Geometry* geometry, const std::vector<uint8_t>& boneOfVertex,
                      const std::vector<Vec3>& bonePositions) {
    const int bones = static_cast<int>(bonePositions.size());
    Skin* skin = Skin::Create(geometry->GetNumVertices(), bones);
    if (skin == nullptr) throw CAssetError("the kit refused a skin");
    for (int v = 0; v < geometry->GetNumVertices() && v < static_cast<int>(boneOfVertex.size()); ++v) {
        // A vertex has four bone slots and uses the first with full weight: vertex 5 writes slot
        // 20. Vertices past the end of `boneOfVertex` get nothing written.
        skin->VertexBoneIndicesWritable()[v * 4] = boneOfVertex[static_cast<size_t>(v)];
        skin->VertexBoneWeightsWritable()[v * 4] = 1.0f;
    }
    std::vector<uint8_t> used;
    for (int b = 0; b < bones; ++b) {
        const Vec3& at = bonePositions[static_cast<size_t>(b)];
        // Moving by minus the rest position takes a model-space point into the bone's own space:
        // for a bone at (0, -10, 110) the point (0, -10, 120) becomes (0, 0, 10). No turn is
        // written, as the bones rest unturned.
        skin->SkinToBoneMatricesWritable()[b].m[3][0] = -at.x;
        skin->SkinToBoneMatricesWritable()[b].m[3][1] = -at.y;
        skin->SkinToBoneMatricesWritable()[b].m[3][2] = -at.z;
        used.push_back(static_cast<uint8_t>(b));
    }
    skin->SetUsedBones(used);
    skin->SetMaxWeightsPerVertex(1);
    geometry->SetSkin(skin);
    Atomic* atomic = Atomic::Create();
    atomic->SetGeometry(geometry, 0)->SetFrame(root)->SetFlags(ATOMIC_RENDER)->SetPipeline(Pipeline::GetSkinPipeline());
    atomic->SetHAnimHierarchy(root->GetHAnimHierarchy());
    clump->AddAtomic(atomic);
    Geometry::Destroy(geometry);
}

std::string ModelPath(const std::string& name) { return "base/shr/graphics/models/" + Lower(name) + ".dff"; }

void AddModel(CAssetSet& set, const std::string& name, Clump* clump) {
    std::vector<uint8_t> bytes = Platform::Kit::Writer::WriteModel(clump);
    // Destroyed before the bytes are checked, so the clump is gone even when the empty result
    // throws.
    Clump::Destroy(clump);
    if (bytes.empty()) throw CAssetError(ModelPath(name) + ": the model writer gave nothing");
    set.Add(ModelPath(name), std::move(bytes));
}

}  // namespace AssetGen
