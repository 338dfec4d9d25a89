/*
 * Turns a model's first geometry into one compact mesh for instancing, and works out what each
 * placed copy needs. The CModelBatch constructor converts vertices, builds tangents if asked,
 * optimises the mesh and measures its bounds. CBatchInstance then combines those bounds with a
 * placement to get its per-instance floats, world box and cell. The free functions at the end
 * decide which instances thinning keeps.
 */
#include "EDisplay/Services/Batches/ModelBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Math/Quaternion.h"
#include "Platform/Gfx/Math/Vector.h"
#include "Platform/Gfx/Mesh/TangentFrame.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"

namespace ED {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

namespace {

constexpr uint32_t kModelBatchOptimise = Gfx::MESHOPT_VERTEXCACHE | Gfx::MESHOPT_COMPACT;

// Offsets have to match the constructor's copies: 24 bytes of position and normal, then two 16-bit
// coordinates, 28 bytes in all. The tangent layout below puts 12 more bytes before the
// coordinates, which makes 40.
const Gfx::VertexElement kModelBatchLayout[] = {
    {0, 0, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_POSITION, 0},
    {0, 12, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_NORMAL, 0},
    {0, 24, Gfx::DECLTYPE_SHORT2N, 0, Gfx::DECLUSAGE_TEXCOORD, 0},
    Gfx::DeclEnd(),
};
const Gfx::VertexElement kModelBatchTangentLayout[] = {
    {0, 0, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_POSITION, 0},
    {0, 12, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_NORMAL, 0},
    {0, 24, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_TANGENT, 0},
    {0, 36, Gfx::DECLTYPE_SHORT2N, 0, Gfx::DECLUSAGE_TEXCOORD, 0},
    Gfx::DeclEnd(),
};

Kit::Raster* ModelBatchRaster(const Kit::Texture* texture) {
    return texture != nullptr ? texture->GetRaster() : nullptr;
}

// A texture coordinate as the 16-bit half SHORT2N reads back doubled.
int16_t ModelBatchCoordinate(float value) {
    // SHORT2N divides by 32767, so the scale is half of that: 1.0 becomes 16383, reads back as
    // about 0.5 and doubles to about 1. Coordinates from about -2 to 2 fit; those beyond are
    // clamped, not wrapped.
    return static_cast<int16_t>(std::clamp(std::floor(value * 16383.5f), -32768.0f, 32767.0f));
}

}  // namespace

// Uses only the first atomic, material 0, coordinate set 0 and morph target 0. m_Diffuse and
// m_Mesh are assigned at the very end, so each early return leaves both unassigned.
CModelBatch::CModelBatch(const SModelBatchSource& source)
    : m_CastShadow(source.CastShadow),
      m_Tangents(source.Tangents),
      m_Alpha(source.AlphaBlending),
      m_Removable(!source.NonRemovable) {
    Kit::Clump* clump = source.Clump;
    if (clump == nullptr || clump->Atomics().empty() || clump->Atomics()[0] == nullptr) return;
    Kit::Geometry* geometry = clump->Atomics()[0]->GetGeometry();
    if (geometry == nullptr || geometry->GetNumTriangles() <= 0 || geometry->GetNumVertices() <= 0 ||
        geometry->GetNumTexCoordSets() < 1 || geometry->GetTexCoords(0) == nullptr ||
        geometry->GetMorphTarget(0) == nullptr || geometry->GetMorphTarget(0)->positions == nullptr ||
        geometry->GetNumMaterials() < 1 || geometry->GetMaterial(0) == nullptr) {
        return;
    }
    Kit::Material* material = geometry->GetMaterial(0);
    Kit::Raster* diffuse = ModelBatchRaster(material->GetTexture());
    if (diffuse == nullptr) return;
    const auto vertexCount = static_cast<uint32_t>(geometry->GetNumVertices());
    const auto faceCount = static_cast<uint32_t>(geometry->GetNumTriangles());
    // 16-bit indices reach 65,535 vertices.
    if (vertexCount > 0xFFFFu) return;
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (device == nullptr) return;

    Platform::ComPtr<Gfx::Mesh> mesh;
    if (Platform::Failed(Gfx::CreateMesh(faceCount, vertexCount, Gfx::MESH_MANAGED,
                                    m_Tangents ? kModelBatchTangentLayout : kModelBatchLayout, device,
                                    mesh.ReleaseAndGetAddressOf()))) {
        return;
    }
    const uint32_t stride = m_Tangents ? kBatchTangentVertexSize : kBatchVertexSize;
    const Kit::Vec3* positions = geometry->GetMorphTarget(0)->positions;
    const Kit::Vec3* normals = geometry->GetMorphTarget(0)->normals;
    const Kit::Vec2* uvs = geometry->GetTexCoords(0);
    std::vector<uint8_t> vertices(size_t(vertexCount) * stride);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        uint8_t* at = vertices.data() + size_t(v) * stride;
        const Kit::Vec3 n = normals != nullptr ? normals[v] : Kit::Vec3{0, 0, 1};
        // The last three floats are a placeholder tangent of (1, 0, 0), which stays if the tangent
        // computation below fails. Without tangents only the first 24 bytes are copied. A geometry
        // without normals gets (0, 0, 1).
        const float floats[9] = {positions[v].x, positions[v].y, positions[v].z, n.x, n.y, n.z, 1, 0, 0};
        std::memcpy(at, floats, m_Tangents ? 36 : 24);
        const int16_t uv[2] = {ModelBatchCoordinate(uvs[v].x), ModelBatchCoordinate(uvs[v].y)};
        std::memcpy(at + (m_Tangents ? 36 : 24), uv, sizeof(uv));
    }
    std::vector<uint32_t> indices;
    indices.reserve(size_t(faceCount) * 3);
    const Kit::Triangle* triangles = geometry->GetTriangles();
    for (uint32_t t = 0; t < faceCount; ++t) {
        for (uint16_t index : triangles[t].v) {
            // One index out of range gives up the whole batch, before the mesh is handed any data.
            if (index >= vertexCount) return;
            indices.push_back(index);
        }
    }
    // All faces get attribute 0, so the mesh is a single subset.
    if (Platform::Failed(mesh->Replace(vertices, indices, std::vector<uint32_t>(faceCount, 0)))) return;
    std::vector<uint32_t> adjacency(size_t(faceCount) * 3);
    // Adjacency holds three entries per face and treats vertices within 0.01 of each other as the
    // same point. Both the tangent computation and the optimiser take it as input.
    mesh->GenerateAdjacency(0.01f, adjacency.data());
    if (m_Tangents) {
        Gfx::Mesh* framed = nullptr;
        // Derives tangents from coordinate set 0 and writes normals as well; TANGENT_NO_OUTPUT
        // leaves out the binormal.
        if (Platform::Succeeded(Gfx::ComputeTangentFrameEx(
                mesh.Get(), Gfx::DECLUSAGE_TEXCOORD, 0, Gfx::DECLUSAGE_TANGENT, 0, Gfx::TANGENT_NO_OUTPUT, 0,
                Gfx::DECLUSAGE_NORMAL, 0, 0, adjacency.data(), 0.01f, 0.25f, 0.01f, &framed, nullptr)) &&
            framed != nullptr) {
            // Adopt takes over the reference the call returned. The new mesh may have split
            // vertices, so the old adjacency no longer fits and is generated again.
            if (framed != mesh.Get()) mesh = Platform::ComPtr<Gfx::Mesh>::Adopt(framed);
            adjacency.assign(size_t(mesh->GetNumFaces()) * 3, 0);
            mesh->GenerateAdjacency(0.01f, adjacency.data());
        }
        // The material's second texture is looked up only for batches with tangents and may be
        // null.
        m_Normal = ModelBatchRaster(material->GetTexture(1));
    }
    mesh->OptimizeInplace(kModelBatchOptimise, adjacency.data(), nullptr, nullptr, nullptr);

    // Bounds from the vertices: the box, and the sphere about the centroid.
    const std::vector<uint8_t> bytes = mesh->ReadVertices();
    const uint32_t count = mesh->GetNumVertices();
    const uint32_t meshStride = mesh->GetNumBytesPerVertex();
    if (count == 0 || meshStride < 12) return;
    Gfx::Vec3 sum{0, 0, 0};
    for (uint32_t v = 0; v < count; ++v) {
        Gfx::Vec3 p;
        std::memcpy(&p, bytes.data() + size_t(v) * meshStride, sizeof(p));
        // Starting from the first vertex keeps the origin out of the box when the model lies away
        // from it.
        if (v == 0) m_Min = m_Max = p;
        m_Min = {std::min(m_Min.x, p.x), std::min(m_Min.y, p.y), std::min(m_Min.z, p.z)};
        m_Max = {std::max(m_Max.x, p.x), std::max(m_Max.y, p.y), std::max(m_Max.z, p.z)};
        sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
    }
    // The centre is the mean of the vertices, not the middle of the box: x values 0, 0, 0 and 4
    // give centre 1 and radius 3, where the box's middle is 2. The radius needs a second pass
    // because the centre is known only now.
    const Gfx::Vec3 centre{sum.x / float(count), sum.y / float(count), sum.z / float(count)};
    float radius = 0;
    for (uint32_t v = 0; v < count; ++v) {
        Gfx::Vec3 p;
        std::memcpy(&p, bytes.data() + size_t(v) * meshStride, sizeof(p));
        radius = std::max(radius, std::hypot(p.x - centre.x, p.y - centre.y, p.z - centre.z));
    }
    m_Sphere = {centre.x, centre.y, centre.z, radius};
    m_Diffuse = diffuse;
    m_Mesh = mesh;
}

float BatchFogOfWarValue(float seenLuminance) {
    // Truncates the luminance to whole hundredths before subtracting: 128 gives 50.19, cut to 50,
    // so the result is 0.52. The range runs from 1.02 at 0 down to 0.02 at 255.
    return 1.02f - std::trunc(seenLuminance / 255.0f * 100.0f) / 100.0f;
}

CBatchInstance::CBatchInstance(uint32_t entity, const CModelBatch& batch, const SBatchPlacement& placement,
                               float height, bool fogOfWar, float seenLuminance)
    : m_Batch(batch), m_X(placement.X), m_Y(placement.Y), m_FogOfWar(fogOfWar), m_Entity(entity) {
    Gfx::Matrix scale, rotation, translation, world;
    Gfx::MatrixScaling(&scale, placement.Scale, placement.Scale, placement.Scale);
    const Gfx::Vec3 up{0, 0, 1};
    Gfx::Quat turn;
    Gfx::QuaternionRotationAxis(&turn, &up, placement.Rotation);
    Gfx::MatrixRotationQuaternion(&rotation, &turn);
    Gfx::MatrixTranslation(&translation, placement.X, placement.Y, height);
    // Row-vector order: scale first, then the turn about z, then the move. Translating earlier
    // would scale and swing the position as well.
    Gfx::MatrixMultiply(&world, &scale, &rotation);
    Gfx::MatrixMultiply(&world, &world, &translation);
    // The transposed world's first three rows, then (fog, x, y, 0), then
    // with tangents the world's first three rows.
    for (int r = 0; r < 3; ++r) {
        // Translation sits in the world's fourth row, so transposing puts X, Y and height into
        // floats 3, 7 and 11. The row left out is the constant (0, 0, 0, 1).
        for (int c = 0; c < 4; ++c) m_Data[4 * r + c] = world(c, r);
    }
    m_Data[12] = fogOfWar ? BatchFogOfWarValue(seenLuminance) : 0.0f;
    m_Data[13] = placement.X, m_Data[14] = placement.Y, m_Data[15] = 0.0f;
    // Written with or without tangents; CopyInstanceData copies only as many bytes as
    // GetInstanceDataSize gives.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) m_Data[16 + 4 * r + c] = world(r, c);
    }
    // Cells are 100 units wide: X = 250 falls in column 2.
    m_CellX = static_cast<int32_t>(placement.X / 100.0f);
    m_CellY = static_cast<int32_t>(placement.Y / 100.0f);
    Gfx::Vec3 min, max;
    batch.GetBoundingBox(min, max);
    for (int corner = 0; corner < 8; ++corner) {
        // The corner's three bits pick max or min for x, y and z; corner 5 is max x, min y, max z.
        // All eight are needed because the turn can make any of them the extreme in the world.
        const Gfx::Vec3 p{(corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y, (corner & 4) ? max.z : min.z};
        Gfx::Vec3 q;
        Gfx::Vec3TransformCoord(&q, &p, &world);
        if (corner == 0) m_Min = m_Max = q;
        m_Min = {std::min(m_Min.x, q.x), std::min(m_Min.y, q.y), std::min(m_Min.z, q.z)};
        m_Max = {std::max(m_Max.x, q.x), std::max(m_Max.y, q.y), std::max(m_Max.z, q.z)};
    }
}

// Only widens the box passed in, so the caller has to start it with sensible values.
void CBatchInstance::ExtendBoundingBox(Gfx::Vec3& min, Gfx::Vec3& max) const {
    min = {std::min(min.x, m_Min.x), std::min(min.y, m_Min.y), std::min(min.z, m_Min.z)};
    max = {std::max(max.x, m_Max.x), std::max(max.y, m_Max.y), std::max(max.z, m_Max.z)};
}

void CBatchInstance::CopyInstanceData(void* destination) const {
    std::memcpy(destination, m_Data, GetInstanceDataSize());
}

float CBatchInstance::IntersectRay(const Gfx::Vec3& start, const Gfx::Vec3& direction) const {
    // The model batch's sphere at the instance's position, its centre at
    // the foot of the instance's box.
    const Gfx::Vec4 sphere = m_Batch.GetBoundingSphere();
    const Gfx::Vec3 centre{m_X, m_Y, m_Min.z};
    const float length = std::hypot(direction.x, direction.y, direction.z);
    // Written as a negated comparison so that a NaN length counts as a miss too, along with a zero
    // direction.
    if (!(length > 0.0f)) return kBatchRayMiss;
    const Gfx::Vec3 d{direction.x / length, direction.y / length, direction.z / length};
    const Gfx::Vec3 m{start.x - centre.x, start.y - centre.y, start.z - centre.z};
    const float b = m.x * d.x + m.y * d.y + m.z * d.z;
    const float c = m.x * m.x + m.y * m.y + m.z * m.z - sphere.w * sphere.w;
    // The start is outside the sphere and the ray points away from it.
    if (c > 0.0f && b > 0.0f) return kBatchRayMiss;
    const float discriminant = b * b - c;
    if (discriminant < 0.0f) return kBatchRayMiss;
    // Nearer root of the ray and sphere equation. Starting 10 units from a centre of radius 2 and
    // aiming at it, b = -10, c = 96 and the discriminant is 4, so the distance is 8. A start
    // inside the sphere gives a negative root, raised to 0.
    return std::max(-b - std::sqrt(discriminant), 0.0f);
}

// Options 4 and above give step 0; 3 gives 1, 2 gives 2 and 0 gives 4.
uint32_t BatchThinningStep(int32_t clutterOption) { return static_cast<uint32_t>(std::max(4 - clutterOption, 0)); }

bool KeepBatchInstance(bool removable, uint32_t counter, uint32_t step) {
    // Testing step == 0 first avoids a division by zero. Steps 0 and 1 both keep everything; step
    // 3 keeps counters 0, 3, 6 and so on. Batches that are not removable ignore the step.
    return !removable || step == 0 || counter % step == 0;
}

}  // namespace ED
