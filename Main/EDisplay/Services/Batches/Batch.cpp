/*
 * Draws many instances of one mesh with a single call, using stream 0 for the mesh and stream 1
 * for data copied from each instance. Add collects instances, Build copies their data into the
 * vertex buffer and works out the common bounding box, and Render binds both streams and draws.
 * Build has to run after the instances are added, since Render uses only what the buffer holds.
 * The support checks and the vertex declarations are what a caller needs beforehand.
 */
#include "EDisplay/Services/Batches/Batch.h"

#include <exception>

#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Raster/Raster.h"
#include "TwRwExt/Effects/Effect.h"

namespace ED {

namespace Gfx = Platform::Gfx;

namespace {

// Stream 0 the model batch's mesh, stream 1 the instances (4 or 7 float4
// texture coordinates from index 1).
const Gfx::VertexElement kBatchPlainDeclaration[] = {
    {0, 0, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_POSITION, 0},
    {0, 12, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_NORMAL, 0},
    {0, 24, Gfx::DECLTYPE_SHORT2N, 0, Gfx::DECLUSAGE_TEXCOORD, 0},
    {1, 0, Gfx::DECLTYPE_FLOAT4, 0, Gfx::DECLUSAGE_TEXCOORD, 1},
    {1, 16, Gfx::DECLTYPE_FLOAT4, 0, Gfx::DECLUSAGE_TEXCOORD, 2},
    {1, 32, Gfx::DECLTYPE_FLOAT4, 0, Gfx::DECLUSAGE_TEXCOORD, 3},
    {1, 48, Gfx::DECLTYPE_FLOAT4, 0, Gfx::DECLUSAGE_TEXCOORD, 4},
    Gfx::DeclEnd(),
};
// The tangent moves the mesh's texture coordinate from offset 24 to 36, and the seven float4
// values make an instance 7 * 16 = 112 bytes, against 4 * 16 = 64 in the plain layout.
const Gfx::VertexElement kBatchTangentDeclaration[] = {
    {0, 0, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_POSITION, 0},
    {0, 12, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_NORMAL, 0},
    {0, 24, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_TANGENT, 0},
    {0, 36, Gfx::DECLTYPE_SHORT2N, 0, Gfx::DECLUSAGE_TEXCOORD, 0},
    {1, 0, Gfx::DECLTYPE_FLOAT4, 0, Gfx::DECLUSAGE_TEXCOORD, 1},
    {1, 16, Gfx::DECLTYPE_FLOAT4, 0, Gfx::DECLUSAGE_TEXCOORD, 2},
    {1, 32, Gfx::DECLTYPE_FLOAT4, 0, Gfx::DECLUSAGE_TEXCOORD, 3},
    {1, 48, Gfx::DECLTYPE_FLOAT4, 0, Gfx::DECLUSAGE_TEXCOORD, 4},
    {1, 64, Gfx::DECLTYPE_FLOAT4, 0, Gfx::DECLUSAGE_TEXCOORD, 5},
    {1, 80, Gfx::DECLTYPE_FLOAT4, 0, Gfx::DECLUSAGE_TEXCOORD, 6},
    {1, 96, Gfx::DECLTYPE_FLOAT4, 0, Gfx::DECLUSAGE_TEXCOORD, 7},
    Gfx::DeclEnd(),
};

}  // namespace

// The low 16 bits hold major and minor version, so 0xFFFE0300 is compared as 0x0300 and passes,
// while 0xFFFE0200 depends on the format.
bool BatchInstancingSupported(uint32_t vertexShaderVersion, bool instFormat) {
    return (vertexShaderVersion & 0xFFFFu) >= 0x0300u || instFormat;
}

bool BatchInstancingSupported(Gfx::IDevice* device) {
    if (device == nullptr) return false;
    Gfx::Caps caps{};
    if (Platform::Failed(device->GetDeviceCaps(&caps))) return false;
    const bool inst = Platform::Succeeded(
        device->CheckDeviceFormat(0, Gfx::RTYPE_SURFACE, static_cast<Gfx::Format>(Gfx::FourCC('I', 'N', 'S', 'T'))));
    return BatchInstancingSupported(caps.VertexShaderVersion, inst);
}

bool SBatchDeclarations::Create(Gfx::IDevice* device) {
    Release();
    if (device == nullptr || Platform::Failed(device->CreateVertexDeclaration(kBatchPlainDeclaration, Plain.ReleaseAndGetAddressOf())) ||
        Platform::Failed(device->CreateVertexDeclaration(kBatchTangentDeclaration, Tangents.ReleaseAndGetAddressOf()))) {
        // The first declaration may already exist when the second fails, so both are dropped and
        // the caller never gets half a pair.
        Release();
        return false;
    }
    return true;
}

CBatch::~CBatch() {
    m_Buffer.Reset();
    Clear();
}

uint32_t CBatch::Add(std::unique_ptr<CBatchInstance> instance) {
    const auto index = static_cast<uint32_t>(m_Instances.size());
    m_Instances.push_back(std::move(instance));
    ++m_Count;
    return index;
}

void CBatch::Clear() {
    m_Instances.clear();
    m_Count = 0;
    // The next Build then makes a new buffer even if the total size comes out the same.
    m_Rebuild = true;
}

void CBatch::Build() {
    if (m_Instances.empty() || m_Count == 0) return;
    // The first instance's size stands for the whole batch, so instances whose data differs in
    // size must not be mixed in one batch.
    const uint32_t stride = m_Instances.front()->GetInstanceDataSize();
    const auto total = static_cast<uint32_t>(m_Instances.size()) * stride;
    Gfx::IDevice* device = Platform::Kit::Engine::GetDevice();
    // The buffer is reused only while the total size stays equal: going from 10 to 11 instances of
    // 64 bytes changes 640 to 704 and makes a new one.
    if (m_Rebuild || total != m_BufferSize) {
        m_Buffer.Reset();
        if (device != nullptr)
            device->CreateVertexBuffer(total, Gfx::USAGE_WRITEONLY, 0, Gfx::POOL_DEFAULT, m_Buffer.ReleaseAndGetAddressOf());
        m_Rebuild = false;
        m_BufferSize = total;
    }
    if (!m_Buffer) return;
    void* data = nullptr;
    if (Platform::Failed(m_Buffer->Lock(0, 0, &data, 0)) || data == nullptr) {
        m_Buffer.Reset();
        return;
    }
    auto* bytes = static_cast<uint8_t*>(data);
    try {
        for (size_t i = 0; i < m_Instances.size() && (i + 1) * stride <= total; ++i) {
            m_Instances[i]->CopyInstanceData(bytes + i * stride);
            if (i == 0) {
                // The first instance sets the box and the later ones widen it, so nothing of an
                // earlier Build's box remains.
                m_Instances[i]->GetBoundingBox(m_Min, m_Max);
            } else {
                m_Instances[i]->ExtendBoundingBox(m_Min, m_Max);
            }
        }
    } catch (const std::exception&) {
        // What was copied stays; the rest of the buffer is left as it was.
    }
    // An exception from a copy is caught above, so the buffer is unlocked on that path too.
    m_Buffer->Unlock();
}

void CBatch::Render(TwRw::CEffect* effect, const SBatchDeclarations& declarations) {
    if (m_Count == 0 || !m_Buffer || m_Instances.empty()) return;
    const CModelBatch& model = m_Instances.front()->GetModelBatch();
    Gfx::Mesh* mesh = model.GetMesh();
    Gfx::IDevice* device = Platform::Kit::Engine::GetDevice();
    if (mesh == nullptr || device == nullptr) return;
    Platform::ComPtr<Gfx::IVertexBuffer> vertices;
    Platform::ComPtr<Gfx::IIndexBuffer> indices;
    // Both getters hand out a counted reference, which the ComPtrs release on every way out of the
    // method.
    mesh->GetVertexBuffer(vertices.ReleaseAndGetAddressOf());
    mesh->GetIndexBuffer(indices.ReleaseAndGetAddressOf());
    if (!vertices || !indices) return;
    device->SetStreamSource(0, vertices.Get(), 0, mesh->GetNumBytesPerVertex());
    if (model.HasTangents()) {
        if (effect != nullptr && effect->GetD3DXEffect() != nullptr &&
            effect->m_Handles[TwRw::EffectHandle_Diffuse1] != nullptr) {
            Platform::Kit::Raster* normal = model.GetNormalRaster();
            // A model batch without a normal raster clears the texture, so the one from the batch
            // drawn before does not stay bound.
            effect->GetD3DXEffect()->SetTexture(effect->m_Handles[TwRw::EffectHandle_Diffuse1],
                                                normal != nullptr ? normal->GetD3DTexture() : nullptr);
            // The effect's pass may already be active, and then a changed parameter reaches the
            // device only with this call.
            effect->CommitChanges();
        }
        device->SetVertexDeclaration(declarations.Tangents.Get());
    } else {
        device->SetVertexDeclaration(declarations.Plain.Get());
    }
    uint32_t frequency0 = 1, frequency1 = 1;
    // The current frequencies are read first so that they can be put back after the draw; 1 is the
    // value used if reading fails.
    device->GetStreamSourceFreq(0, &frequency0);
    // With 10 instances the low bits hold 10, and the one indexed draw below repeats the mesh ten
    // times.
    if (Platform::Failed(device->SetStreamSourceFreq(0, Gfx::STREAMSOURCE_INDEXEDDATA | m_Count))) return;
    device->SetStreamSource(1, m_Buffer.Get(), 0, m_Instances.front()->GetInstanceDataSize());
    device->GetStreamSourceFreq(1, &frequency1);
    // The divider of 1 moves stream 1 on by one record for each repeat of the mesh. If this fails,
    // stream 0 is put back before leaving.
    if (Platform::Failed(device->SetStreamSourceFreq(1, Gfx::STREAMSOURCE_INSTANCEDATA | 1u))) {
        device->SetStreamSourceFreq(0, frequency0);
        return;
    }
    device->SetIndices(indices.Get());
    device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, mesh->GetNumVertices(), 0, mesh->GetNumFaces());
    // Without this, later ordinary draws would still run with the instancing frequencies.
    device->SetStreamSourceFreq(0, frequency0);
    device->SetStreamSourceFreq(1, frequency1);
}

void CBatch::Pick(const Gfx::Vec3& start, const Gfx::Vec3& direction, uint32_t& bestID, float& bestDistance) const {
    for (const auto& instance : m_Instances) {
        const float distance = instance->IntersectRay(start, direction);
        // The best values are carried in and out, so one search can run over several batches; at
        // equal distance the earlier hit stays.
        if (distance < bestDistance) bestDistance = distance, bestID = instance->GetEntityID();
    }
}

bool CBatch::CastsShadow() const { return !m_Instances.empty() && m_Instances.front()->GetModelBatch().CastsShadow(); }

bool CBatch::UsesAlphaBlending() const {
    return !m_Instances.empty() && m_Instances.front()->GetModelBatch().UsesAlphaBlending();
}

void CBatch::AddShadowCasterPoints(std::vector<Gfx::Vec3>& points) const {
    // The box is the one from the last Build; before any Build all eight corners lie at the
    // origin.
    const Gfx::Vec3 a = m_Min, b = m_Max;
    points.insert(points.end(), {{a.x, a.y, a.z}, {a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, a.y, a.z},
                                 {a.x, a.y, b.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}});
}

void CBatch::ReleaseDeviceObjects() {
    // Only the buffer goes and the instances stay, so a later Build can make it again. Buffers in
    // the default pool must be released before a device reset.
    m_Buffer.Reset();
    m_Rebuild = true;
}

}  // namespace ED
