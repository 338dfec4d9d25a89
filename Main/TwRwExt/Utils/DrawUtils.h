#pragma once
// Drawing helpers of the render extension: cameras with their own frame and
// depth buffer, the mesh reordering for the vertex cache, a screen quad
// through the kit's dynamic vertex buffer, and device probes.

#include <cstdint>

namespace Platform::Kit {
class Camera;
struct Triangle;
}  // namespace Platform::Kit

namespace TwRw {

Platform::Kit::Camera* CreateCameraWithFrame();
// Also a square depth raster of size × size; null (nothing left alive)
// when the raster cannot be made.
Platform::Kit::Camera* CreateCameraWithDepthBuffer(int size);
void DestroyCameraWithFrame(Platform::Kit::Camera* camera);
void DestroyCameraWithDepthBuffer(Platform::Kit::Camera* camera);
float GetCameraHalfFieldOfView(Platform::Kit::Camera* camera);

// Whether vertices `a` and `b` of the context's mesh are one vertex.
using VertexEqualFn = bool (*)(void* context, uint32_t a, uint32_t b);

// Welds equal vertices (each takes the first earlier equal one), orders the
// faces for the vertex cache into `outIndices` (3 per triangle) and the
// vertices into `vertexRemap` (new → old, unused entries 0xFFFFFFFF), with
// the indices renamed to the new order.  Answers the vertex count after
// welding; 0 when the reordering fails.
uint32_t OptimizeTriangleList(void* weldContext, VertexEqualFn equal, const Platform::Kit::Triangle* triangles,
                              uint32_t triangleCount, uint32_t vertexCount, uint16_t* outIndices,
                              uint32_t* vertexRemap);

// Two triangles covering (x0, y0) .. (x1, y1) at depth z with texture
// coordinates 0..1; false when the kit's dynamic buffer gives no room.
bool DrawScreenQuad(float x0, float y0, float x1, float y1, float z);

bool CanCreateResourceQuery();
uint32_t GetTextureStageCount();

}  // namespace TwRw
