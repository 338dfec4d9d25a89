// Meshes: adjacency, vertex-cache optimisation, remaps, tangent frames and
// drawing through the recording device.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Mesh/Adjacency.h"
#include "Platform/Gfx/Mesh/Mesh.h"
#include "Platform/Gfx/Mesh/TangentFrame.h"
#include "Platform/Gfx/Mesh/VertexCache.h"

namespace {

using namespace Platform;
using namespace Platform::Gfx;

// The instanced-model layout: position, normal, tangent, SHORT2N texture
// coordinates (40 bytes).
const VertexElement kMeshTangentLayout[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                            {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
                                            {0, 24, DECLTYPE_FLOAT3, 0, DECLUSAGE_TANGENT, 0},
                                            {0, 36, DECLTYPE_SHORT2N, 0, DECLUSAGE_TEXCOORD, 0},
                                            DeclEnd()};

// The vertex form the tests write by hand. MakeMesh packs it into the 40-byte layout and supplies
// the normal itself, so only position and texture coordinates vary between tests.
struct MeshVertex {
    Vec3 position;
    Vec2 uv;
};

// GoogleTest builds a new fixture object for each test, and SetUp gives it a new recording device.
// The draw count and draw indices checked in the drawing test therefore start at zero whatever ran
// before.
class MeshTest : public ::testing::Test {
protected:
    void SetUp() override { device = Recording::Device::Create(); }

    // A mesh of the tangent layout with normals (0, 0, 1).
    ComPtr<Mesh> MakeMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint32_t>& indices) {
        ComPtr<Mesh> mesh;
        // EXPECT rather than ASSERT, because the fatal macros need a function returning void.
        // MESH_32BIT is not set, so the vertex count has to fit 16-bit indices; the largest mesh
        // built here has 33 * 33 = 1089 vertices.
        EXPECT_EQ(CreateMesh(static_cast<uint32_t>(indices.size() / 3), static_cast<uint32_t>(vertices.size()),
                             MESH_MANAGED, kMeshTangentLayout, device.Get(), mesh.ReleaseAndGetAddressOf()),
                  S_OK);
        // Zero-filled so that the tangent at bytes 24 to 35, which is not written below, starts as
        // (0, 0, 0). A tangent of length one read back later must then come from the tangent
        // computation.
        std::vector<uint8_t> bytes(vertices.size() * 40, 0);
        for (size_t i = 0; i < vertices.size(); ++i) {
            uint8_t* v = &bytes[i * 40];
            std::memcpy(v, &vertices[i].position, 12);
            const float normal[3] = {0, 0, 1};
            std::memcpy(v + 12, normal, 12);
            // SHORT2N stores signed normalised values, so coordinates have to stay within -1 to 1.
            // The array is padded to four floats for WriteElement.
            const float uv[4] = {vertices[i].uv.x, vertices[i].uv.y, 0, 0};
            WriteElement(DECLTYPE_SHORT2N, uv, v + 36);
        }
        // Attribute 0 for every face puts the whole mesh in subset 0 until a test edits the
        // attribute buffer.
        EXPECT_EQ(mesh->Replace(bytes, indices, std::vector<uint32_t>(indices.size() / 3, 0)), S_OK);
        return mesh;
    }

    // Offset 24 and stride 40 are those of kMeshTangentLayout, so this reads correctly only from
    // meshes that keep that layout.
    static Vec3 Tangent(Mesh& mesh, uint32_t vertex) {
        const std::vector<uint8_t> bytes = mesh.ReadVertices();
        Vec3 t;
        std::memcpy(&t, &bytes[size_t{vertex} * 40 + 24], 12);
        return t;
    }

    // Uses the mesh's own stride and needs only that the position comes first in the vertex. Each
    // call reads back the whole vertex buffer, which is fine for meshes of this size but grows
    // quadratically when called for every vertex.
    static Vec3 Position(Mesh& mesh, uint32_t vertex) {
        const std::vector<uint8_t> bytes = mesh.ReadVertices();
        Vec3 p;
        std::memcpy(&p, &bytes[size_t{vertex} * mesh.GetNumBytesPerVertex()], 12);
        return p;
    }

    ComPtr<Recording::Device> device;
};

TEST_F(MeshTest, AdjacencyLinksTheTrianglesOfAQuadWithinEpsilon) {
    // Two triangles with their own copies of the diagonal's ends, 0.005 apart.
    const std::vector<MeshVertex> vertices = {{{0, 0, 0}, {0, 0}},     {{1, 0, 0}, {1, 0}},
                                              {{0, 1, 0}, {0, 1}},     {{1.005f, 0, 0}, {1, 0}},
                                              {{1, 1, 0}, {1, 1}},     {{0, 1.005f, 0}, {0, 1}}};
    // The second face starts at vertex 5 so that the shared edge is slot 1 in one face and slot 0
    // in the other; mixing up the slots would show. Edge 5 -> 3 runs from (0, 1.005) to (1.005,
    // 0), opposite to 1 -> 2, as two faces of equal winding require.
    ComPtr<Mesh> mesh = MakeMesh(vertices, {0, 1, 2, 5, 3, 4});
    std::vector<uint32_t> adjacency(6);
    ASSERT_EQ(mesh->GenerateAdjacency(0.01f, adjacency.data()), S_OK);
    // Face 0's edge 1 (1 -> 2) meets face 1's edge 0 (5 -> 3).
    EXPECT_EQ(adjacency, (std::vector<uint32_t>{UNUSED32, 1, UNUSED32, 0, UNUSED32, UNUSED32}));
    // The copies are 0.005 apart, more than this epsilon, so no corners are joined and all six
    // edges are open.
    ASSERT_EQ(mesh->GenerateAdjacency(0.001f, adjacency.data()), S_OK);
    EXPECT_EQ(std::count(adjacency.begin(), adjacency.end(), UNUSED32), 6);
}

// A 32 x 32 grid of quads (33 x 33 vertices), triangles and vertex numbers
// shuffled.
struct MeshGrid {
    std::vector<Vec3> positions;
    std::vector<uint32_t> indices;
};

// The seed is fixed, but the order std::shuffle produces may differ between standard libraries.
// Tests on this grid should check bounds and relations, not exact vertex or face numbers.
MeshGrid MeshShuffledGrid() {
    MeshGrid g;
    const uint32_t n = 33;
    std::mt19937 random(1234);
    // label[y * n + x] is the shuffled vertex number of grid point (x, y). Positions and triangles
    // both go through it, so the shape stays a regular grid while its numbering is random.
    std::vector<uint32_t> label(n * n);
    for (uint32_t i = 0; i < label.size(); ++i) label[i] = i;
    std::shuffle(label.begin(), label.end(), random);
    g.positions.resize(n * n);
    for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) g.positions[label[y * n + x]] = Vec3{float(x), float(y), 0};
    }
    std::vector<std::array<uint32_t, 3>> triangles;
    for (uint32_t y = 0; y + 1 < n; ++y) {
        for (uint32_t x = 0; x + 1 < n; ++x) {
            // a and b lie on row y, c and d on row y + 1. The triangles (a, b, c) and (c, b, d)
            // run along the diagonal in opposite directions, so both have the same winding.
            const uint32_t a = label[y * n + x], b = label[y * n + x + 1], c = label[(y + 1) * n + x],
                           d = label[(y + 1) * n + x + 1];
            triangles.push_back({a, b, c});
            triangles.push_back({c, b, d});
        }
    }
    // Whole triangles are shuffled, never the corners within one, so the winding survives.
    std::shuffle(triangles.begin(), triangles.end(), random);
    for (const auto& t : triangles) g.indices.insert(g.indices.end(), t.begin(), t.end());
    return g;
}

// Each triangle as its corner positions, starting at the smallest corner
// (winding kept), sorted: equal for meshes with the same triangles.
std::vector<std::array<float, 9>> MeshTriangleSet(const std::vector<Vec3>& positions,
                                                  const std::vector<uint32_t>& indices) {
    std::vector<std::array<float, 9>> set;
    for (size_t f = 0; f < indices.size() / 3; ++f) {
        std::array<Vec3, 3> c = {positions[indices[f * 3]], positions[indices[f * 3 + 1]],
                                 positions[indices[f * 3 + 2]]};
        const auto key = [](const Vec3& p) { return std::array<float, 3>{p.x, p.y, p.z}; };
        size_t first = 0;
        for (size_t i = 1; i < 3; ++i) {
            // Corners compare by x, then y, then z. For (1,0,0), (0,1,0), (0,0,0) the smallest is
            // corner 2, and the loop below writes corners 2, 0, 1. A rotation keeps the winding,
            // so a flipped triangle gives a different entry.
            if (key(c[i]) < key(c[first])) first = i;
        }
        std::array<float, 9> t{};
        for (size_t i = 0; i < 3; ++i) {
            const Vec3& p = c[(first + i) % 3];
            t[i * 3] = p.x;
            t[i * 3 + 1] = p.y;
            t[i * 3 + 2] = p.z;
        }
        set.push_back(t);
    }
    // Sorting removes the face order but keeps duplicates, so a lost or doubled triangle makes two
    // sets unequal.
    std::sort(set.begin(), set.end());
    return set;
}

TEST_F(MeshTest, CacheOptimisationKeepsTheTrianglesAndCutsMisses) {
    const MeshGrid grid = MeshShuffledGrid();
    const uint32_t faces = static_cast<uint32_t>(grid.indices.size() / 3);
    ASSERT_EQ(faces, 2048u);
    const double before = FifoCacheMissRatio(grid.indices.data(), faces);
    // In random order a triangle seldom finds its corners among the last 16 vertices, so the ratio
    // starts close to the worst case of 3.
    EXPECT_GT(before, 2.0);

    std::vector<MeshVertex> vertices;
    // Grid coordinates reach 32; dividing by 32 brings them into the range SHORT2N can hold.
    for (const Vec3& p : grid.positions) vertices.push_back({p, {p.x / 32, p.y / 32}});
    ComPtr<Mesh> mesh = MakeMesh(vertices, grid.indices);
    std::vector<uint32_t> adjacency(size_t{faces} * 3), adjacencyOut(size_t{faces} * 3), faceRemap(faces),
        vertexRemap(vertices.size());
    ASSERT_EQ(mesh->GenerateAdjacency(0.01f, adjacency.data()), S_OK);
    ASSERT_EQ(mesh->OptimizeInplace(MESHOPT_VERTEXCACHE | MESHOPT_COMPACT, adjacency.data(), adjacencyOut.data(),
                                    faceRemap.data(), vertexRemap.data()),
              S_OK);
    const std::vector<uint32_t> after = mesh->ReadIndices();
    const double optimised = FifoCacheMissRatio(after.data(), faces);
    EXPECT_LT(optimised, 1.0);
    // Each of the 1089 vertices must miss at least once, so 2048 faces cannot go below 1089 /
    // 2048, about 0.53.
    EXPECT_GT(optimised, 0.5);  // a grid cannot do better than about 1/2

    std::vector<Vec3> newPositions;
    for (uint32_t v = 0; v < mesh->GetNumVertices(); ++v) newPositions.push_back(Position(*mesh, v));
    EXPECT_EQ(MeshTriangleSet(newPositions, after), MeshTriangleSet(grid.positions, grid.indices));
    // The remaps say where each face and vertex came from.
    for (uint32_t f = 0; f < faces; f += 97) {
        for (int c = 0; c < 3; ++c) {
            // Corners are compared slot by slot, so this also requires that the optimiser does not
            // rotate the corners within a face.
            EXPECT_EQ(vertexRemap[after[size_t{f} * 3 + c]], grid.indices[size_t{faceRemap[f]} * 3 + c]);
        }
    }
    // Vertices in order of first use.
    EXPECT_EQ(after[0], 0u);
    // `next` is the number of distinct vertices seen so far. An index must be an old one, below
    // `next`, or exactly `next`: 0, 1, 2, 2, 1, 3 passes, while 0, 2 fails at the 2.
    uint32_t next = 0;
    for (uint32_t i : after) {
        ASSERT_LE(i, next);
        if (i == next) ++next;
    }
    // The adjacency follows the faces: neighbours stay neighbours.
    for (uint32_t f = 0; f < faces; f += 101) {
        for (int e = 0; e < 3; ++e) {
            // The two arrays hold face numbers of different numberings, old in `adjacency` and new
            // in `adjacencyOut`, so the new neighbour goes through faceRemap before the
            // comparison. Slot e is the same edge in both because corners keep their slots.
            const uint32_t oldNeighbour = adjacency[size_t{faceRemap[f]} * 3 + e];
            const uint32_t newNeighbour = adjacencyOut[size_t{f} * 3 + e];
            if (oldNeighbour == UNUSED32) {
                EXPECT_EQ(newNeighbour, UNUSED32);
            } else {
                EXPECT_EQ(faceRemap[newNeighbour], oldNeighbour);
            }
        }
    }
}

TEST_F(MeshTest, VertexRemapNamesOldIndicesAndUnusedEntries) {
    // Vertex 1 is used by no face; faces use 3 before 0.
    const std::vector<MeshVertex> vertices = {
        {{0, 0, 0}, {0, 0}}, {{9, 9, 9}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{0, 1, 0}, {0, 1}}};
    const std::vector<uint32_t> indices = {3, 0, 2};
    std::vector<uint32_t> remap(4);
    ASSERT_EQ(OptimizeVertices(indices.data(), 1, 4, true, remap.data()), S_OK);
    EXPECT_EQ(remap, (std::vector<uint32_t>{3, 0, 2, UNUSED32}));

    ComPtr<Mesh> mesh = MakeMesh(vertices, indices);
    std::vector<uint32_t> meshRemap(4);
    ASSERT_EQ(mesh->OptimizeInplace(MESHOPT_VERTEXCACHE | MESHOPT_COMPACT, nullptr, nullptr, nullptr,
                                    meshRemap.data()),
              S_OK);
    EXPECT_EQ(meshRemap, (std::vector<uint32_t>{3, 0, 2, UNUSED32}));
    EXPECT_EQ(mesh->GetNumVertices(), 3u);
    // Old vertices 3, 0, 2 became 0, 1, 2, so the single face now reads in plain order.
    EXPECT_EQ(mesh->ReadIndices(), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Position(*mesh, 0).y, 1.0f);  // the old vertex 3

    // Without compaction the unused vertex stays, at the end.
    ComPtr<Mesh> kept = MakeMesh(vertices, indices);
    ASSERT_EQ(kept->OptimizeInplace(MESHOPT_VERTEXCACHE, nullptr, nullptr, nullptr, meshRemap.data()), S_OK);
    EXPECT_EQ(meshRemap, (std::vector<uint32_t>{3, 0, 2, 1}));
    EXPECT_EQ(kept->GetNumVertices(), 4u);
    EXPECT_EQ(Position(*kept, 3).x, 9.0f);

    // Index 7 is not below the 4 vertices passed. These are 16-bit indices, hence index32 is
    // false.
    const std::vector<uint16_t> bad = {0, 1, 7};
    EXPECT_EQ(OptimizeFaces(bad.data(), 1, 4, false, remap.data()), ERR_INVALIDDATA);
    EXPECT_EQ(mesh->OptimizeInplace(0, nullptr, remap.data(), nullptr, nullptr), ERR_INVALIDCALL);
}

TEST_F(MeshTest, FlatQuadTangentsFollowU) {
    const std::vector<MeshVertex> vertices = {
        {{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{0, 1, 0}, {0, 1}}, {{1, 1, 0}, {1, 1}}};
    ComPtr<Mesh> mesh = MakeMesh(vertices, {0, 1, 2, 2, 1, 3});
    std::vector<uint32_t> adjacency(6);
    ASSERT_EQ(mesh->GenerateAdjacency(0.01f, adjacency.data()), S_OK);
    ComPtr<Mesh> out;
    std::vector<uint32_t> mapping;
    // The layout has an element for the tangent but none for a second direction, hence
    // TANGENT_NO_OUTPUT.
    ASSERT_EQ(ComputeTangentFrameEx(mesh.Get(), DECLUSAGE_TEXCOORD, 0, DECLUSAGE_TANGENT, 0, TANGENT_NO_OUTPUT, 0,
                                    DECLUSAGE_NORMAL, 0, 0, adjacency.data(), 0.01f, 0.25f, 0.01f,
                                    out.ReleaseAndGetAddressOf(), &mapping),
              S_OK);
    // Both faces agree on the tangent, so no vertex is split and the mapping is the identity.
    ASSERT_EQ(out->GetNumVertices(), 4u);
    EXPECT_EQ(mapping, (std::vector<uint32_t>{0, 1, 2, 3}));
    for (uint32_t v = 0; v < 4; ++v) {
        const Vec3 t = Tangent(*out, v);
        EXPECT_NEAR(t.x, 1.0f, 1e-4f) << v;
        EXPECT_NEAR(t.y, 0.0f, 1e-4f) << v;
        EXPECT_NEAR(t.z, 0.0f, 1e-4f) << v;
    }
    // A quad whose u runs along -y.
    ComPtr<Mesh> turned = MakeMesh({{{0, 0, 0}, {1, 0}}, {{1, 0, 0}, {1, 1}}, {{0, 1, 0}, {0, 0}}, {{1, 1, 0}, {0, 1}}},
                                   {0, 1, 2, 2, 1, 3});
    // Here u is 1 at y = 0 and 0 at y = 1, so the tangent is (0, -1, 0). The call also covers null
    // for both the adjacency and the mapping.
    ASSERT_EQ(ComputeTangentFrameEx(turned.Get(), DECLUSAGE_TEXCOORD, 0, DECLUSAGE_TANGENT, 0, TANGENT_NO_OUTPUT, 0,
                                    DECLUSAGE_NORMAL, 0, 0, nullptr, 0.01f, 0.25f, 0.01f,
                                    out.ReleaseAndGetAddressOf(), nullptr),
              S_OK);
    EXPECT_NEAR(Tangent(*out, 3).y, -1.0f, 1e-4f);
}

TEST_F(MeshTest, MirroredTextureCoordinatesAreNotAveraged) {
    // Two quads side by side sharing the edge x = 1; the right one's u runs
    // back from 1 to 0 (a mirrored texture).
    const std::vector<MeshVertex> vertices = {{{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{2, 0, 0}, {0, 0}},
                                              {{0, 1, 0}, {0, 1}}, {{1, 1, 0}, {1, 1}}, {{2, 1, 0}, {0, 1}}};
    // Indices 0 to 5 are the left quad and 6 to 11 the right one; vertices 1 and 4 lie on the
    // seam. Tangents are +x on the left and -x on the right, so averaging them there would cancel
    // to zero.
    ComPtr<Mesh> mesh = MakeMesh(vertices, {0, 1, 3, 3, 1, 4, 1, 2, 4, 4, 2, 5});
    ComPtr<Mesh> out;
    std::vector<uint32_t> mapping;
    ASSERT_EQ(ComputeTangentFrameEx(mesh.Get(), DECLUSAGE_TEXCOORD, 0, DECLUSAGE_TANGENT, 0, TANGENT_NO_OUTPUT, 0,
                                    DECLUSAGE_NORMAL, 0, 0, nullptr, 0.01f, 0.25f, 0.01f,
                                    out.ReleaseAndGetAddressOf(), &mapping),
              S_OK);
    // The two seam vertices are split.
    ASSERT_EQ(out->GetNumVertices(), 8u);
    // Copies are appended after the six original vertices, and the mapping names the vertex each
    // was made from.
    EXPECT_EQ(mapping[6], 1u);
    EXPECT_EQ(mapping[7], 4u);
    for (uint32_t v = 0; v < 8; ++v) {
        const Vec3 t = Tangent(*out, v);
        // At x = 1 the originals, below 6, keep the left quad's +1, while copies 6 and 7 belong to
        // the right quad and expect -1, as do the vertices at x = 2.
        const float expected = Position(*out, v).x < 1.0f || (v < 6 && Position(*out, v).x == 1.0f) ? 1.0f : -1.0f;
        EXPECT_NEAR(t.x, expected, 1e-4f) << "vertex " << v;
        EXPECT_NEAR(t.y, 0.0f, 1e-4f) << "vertex " << v;
    }
    // Every face of the right quad uses the split copies.
    const std::vector<uint32_t> indices = out->ReadIndices();
    for (size_t i = 6; i < 12; ++i) EXPECT_NE(indices[i], 1u);
    for (size_t i = 6; i < 12; ++i) EXPECT_NE(indices[i], 4u);
}

TEST_F(MeshTest, CreationAndDrawingThroughTheDevice) {
    ComPtr<Mesh> tooMany;
    // 70000 vertices are more than 16-bit indices can address, so creation succeeds only with
    // MESH_32BIT.
    EXPECT_EQ(CreateMesh(1, 70000, MESH_MANAGED, kMeshTangentLayout, device.Get(), tooMany.ReleaseAndGetAddressOf()),
              ERR_INVALIDCALL);
    EXPECT_EQ(CreateMesh(1, 70000, MESH_MANAGED | MESH_32BIT, kMeshTangentLayout, device.Get(),
                         tooMany.ReleaseAndGetAddressOf()),
              S_OK);
    const std::vector<MeshVertex> vertices = {
        {{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{0, 1, 0}, {0, 1}}, {{1, 1, 0}, {1, 1}}, {{2, 2, 0}, {1, 1}}};
    ComPtr<Mesh> mesh = MakeMesh(vertices, {0, 1, 2, 2, 1, 3, 3, 1, 4});
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 40u);
    uint32_t* attributes = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), S_OK);
    // Moves the third face, indices 6 to 8, into subset 1, leaving the first two in subset 0.
    attributes[2] = 1;
    ASSERT_EQ(mesh->UnlockAttributeBuffer(), S_OK);
    ComPtr<IVertexBuffer> vb;
    ASSERT_EQ(mesh->GetVertexBuffer(vb.ReleaseAndGetAddressOf()), S_OK);
    VertexBufferDesc desc{};
    ASSERT_EQ(vb->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Pool, POOL_MANAGED);
    ASSERT_EQ(device->BeginScene(), S_OK);
    ASSERT_EQ(mesh->DrawSubset(0), S_OK);
    ASSERT_EQ(mesh->DrawSubset(1), S_OK);
    ASSERT_EQ(device->EndScene(), S_OK);
    ASSERT_EQ(device->DrawCount(), 2u);
    EXPECT_EQ(device->Draw(0).primitiveCount, 2u);
    // Subset 0 uses vertices 0 to 3, which makes four. Subset 1 is the face (3, 1, 4), so its
    // index data starts at 2 * 3 = 6 and its lowest vertex is 1.
    EXPECT_EQ(device->Draw(0).numVertices, 4u);
    EXPECT_EQ(device->Draw(1).startIndex, 6u);
    EXPECT_EQ(device->Draw(1).minIndex, 1u);
    EXPECT_EQ(device->Draw(1).State().Stream(0).stride, 40u);
    // The four real elements; the closing DeclEnd() entry is not counted.
    EXPECT_EQ(device->Draw(1).State().DeclarationElements().size(), 4u);
}

}  // namespace
