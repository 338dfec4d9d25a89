#pragma once
// What the ground overlays share to draw: a kit texture bound to one of an
// effect's texture slots, and a mesh copied once into managed-pool
// buffers.

#include <cstdint>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"

namespace Platform::Kit {
class Texture;
}
namespace TwRw {
class CEffect;
}

namespace ED {

// The texture's raster in the effect's slot (a fixed handle such as
// TwRw::EffectHandle_Diffuse0); no texture or raster leaves the slot empty.
void BindOverlayTexture(TwRw::CEffect* effect, int handle, Platform::Kit::Texture* texture);

// Write-only managed-pool buffers holding the vertices and 16-bit indices;
// false (both left empty) when the lists are empty or a buffer cannot be
// made or filled.
bool CreateOverlayMesh(const void* vertices, uint32_t vertexBytes, uint32_t fvf, const uint16_t* indices,
                       uint32_t indexCount, Platform::ComPtr<Platform::Gfx::IVertexBuffer>& vertexBuffer,
                       Platform::ComPtr<Platform::Gfx::IIndexBuffer>& indexBuffer);

}  // namespace ED
