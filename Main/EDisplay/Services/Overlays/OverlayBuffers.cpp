/*
 * Gives the ground overlays their two drawing helpers, which share no state. One points a texture
 * slot of an effect at a kit texture's raster; the other copies finished vertex and index lists
 * into new device buffers. The mesh helper hands its buffers over only once both are filled, so a
 * caller sees a whole mesh or none.
 */
#include "EDisplay/Services/Overlays/OverlayBuffers.h"

#include <cstring>

#include "Platform/Gfx/Types.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "TwRwExt/Effects/Effect.h"

namespace Gfx = Platform::Gfx;

namespace ED {

void BindOverlayTexture(TwRw::CEffect* effect, int handle, Platform::Kit::Texture* texture) {
    TwRw::Fx::IEffect* fx = effect != nullptr ? effect->GetD3DXEffect() : nullptr;
    // An effect that is not loaded, a handle out of range or a slot the effect does not declare
    // makes the call do nothing.
    if (fx == nullptr || handle < 0 || handle >= TwRw::EffectHandleCount || effect->m_Handles[handle] == nullptr) return;
    Platform::Kit::Raster* raster = texture != nullptr ? texture->GetRaster() : nullptr;
    // Setting null matters: the slot would otherwise keep the texture of an earlier bind.
    fx->SetTexture(effect->m_Handles[handle], raster != nullptr ? raster->GetD3DTexture() : nullptr);
}

bool CreateOverlayMesh(const void* vertices, uint32_t vertexBytes, uint32_t fvf, const uint16_t* indices,
                       uint32_t indexCount, Platform::ComPtr<Gfx::IVertexBuffer>& vertexBuffer,
                       Platform::ComPtr<Gfx::IIndexBuffer>& indexBuffer) {
    // Emptied first, so each failing return below leaves the caller without buffers from an
    // earlier mesh.
    vertexBuffer = Platform::ComPtr<Gfx::IVertexBuffer>();
    indexBuffer = Platform::ComPtr<Gfx::IIndexBuffer>();
    Gfx::IDevice* device = Platform::Kit::Engine::GetDevice();
    if (device == nullptr || vertexBytes == 0 || indexCount == 0) return false;
    // The count is in indices and the buffer size in bytes: 6 indices take 12 bytes.
    const uint32_t indexBytes = indexCount * static_cast<uint32_t>(sizeof(uint16_t));
    Platform::ComPtr<Gfx::IVertexBuffer> vb;
    Platform::ComPtr<Gfx::IIndexBuffer> ib;
    void* data = nullptr;
    if (!Platform::Succeeded(device->CreateVertexBuffer(vertexBytes, Gfx::USAGE_WRITEONLY, fvf, Gfx::POOL_MANAGED,
                                                        vb.ReleaseAndGetAddressOf())) ||
        !vb || !Platform::Succeeded(vb->Lock(0, 0, &data, 0)) || data == nullptr) {
        return false;
    }
    std::memcpy(data, vertices, vertexBytes);
    vb->Unlock();
    data = nullptr;
    if (!Platform::Succeeded(device->CreateIndexBuffer(indexBytes, Gfx::USAGE_WRITEONLY, Gfx::FMT_INDEX16,
                                                       Gfx::POOL_MANAGED, ib.ReleaseAndGetAddressOf())) ||
        !ib || !Platform::Succeeded(ib->Lock(0, 0, &data, 0)) || data == nullptr) {
        return false;
    }
    std::memcpy(data, indices, indexBytes);
    ib->Unlock();
    // Until here the buffers live in locals, so a failure with the index buffer also frees the
    // finished vertex buffer.
    vertexBuffer = vb;
    indexBuffer = ib;
    return true;
}

}  // namespace ED
