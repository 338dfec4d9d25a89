/*
 * Helpers for drawing code: they build and take apart kit cameras, reorder triangle lists for the
 * vertex cache, draw a textured quad and ask the device what it supports. The camera functions
 * come in pairs, and a camera must go to the destroy function that matches its creation, since
 * that decides whether the depth raster is destroyed too. Drawing and device queries go through
 * the kit engine's current device and report failure or a fallback value when there is none. No
 * state is kept here between calls.
 */
#include "TwRwExt/Utils/DrawUtils.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Gfx/Mesh/VertexCache.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

namespace TwRw {

Kit::Camera* CreateCameraWithFrame() {
    Kit::Camera* camera = Kit::Camera::Create();
    if (camera == nullptr) return nullptr;
    Kit::Frame* frame = Kit::Frame::Create();
    if (frame == nullptr) {
        // The camera has no frame yet, so destroying it alone undoes everything.
        Kit::Camera::Destroy(camera);
        return nullptr;
    }
    camera->SetFrame(frame);
    return camera;
}

Kit::Camera* CreateCameraWithDepthBuffer(int size) {
    Kit::Camera* camera = CreateCameraWithFrame();
    if (camera == nullptr) return nullptr;
    Kit::Raster* depth = Kit::Raster::Create(size, size, 0, Kit::RASTER_ZBUFFER);
    if (depth == nullptr) {
        // No depth raster is attached at this point, so the plain destroy function is enough.
        DestroyCameraWithFrame(camera);
        return nullptr;
    }
    camera->SetZRaster(depth);
    return camera;
}

// Rasters are only detached, not destroyed; they stay with whoever made them. The frame is
// destroyed, after the camera has let go of it.
void DestroyCameraWithFrame(Kit::Camera* camera) {
    if (camera == nullptr) return;
    camera->SetRaster(nullptr);
    camera->SetZRaster(nullptr);
    Kit::Frame* frame = camera->GetFrame();
    camera->SetFrame(nullptr);
    if (frame != nullptr) Kit::Frame::Destroy(frame);
    Kit::Camera::Destroy(camera);
}

void DestroyCameraWithDepthBuffer(Kit::Camera* camera) {
    if (camera == nullptr) return;
    // Fetched first because DestroyCameraWithFrame would only detach the raster, and the last
    // pointer to it could be lost.
    Kit::Raster* depth = camera->GetZRaster();
    camera->SetZRaster(nullptr);
    if (depth != nullptr) Kit::Raster::Destroy(depth);
    DestroyCameraWithFrame(camera);
}

float GetCameraHalfFieldOfView(Kit::Camera* camera) {
    // The negated comparison also catches NaN, along with zero and negative distances.
    if (camera == nullptr || !(camera->GetNearClipPlane() > 0.0f)) return 0.0f;
    // The view window holds the tangent of the half angle, so 1.0 gives about 0.785 radians, or 45
    // degrees. This is the horizontal half.
    return std::atan(camera->GetViewWindow().x);
}

// Welds equal vertices if a comparison is given, orders the faces, then numbers the vertices by
// use. `outIndices` needs three entries per triangle and `vertexRemap` one per vertex; the latter
// gives the old vertex for each new position, or UNUSED32. Returns the number of distinct
// vertices, used by a triangle or not, and 0 on failure, when the outputs may be partly written.
uint32_t OptimizeTriangleList(void* weldContext, VertexEqualFn equal, const Kit::Triangle* triangles,
                              uint32_t triangleCount, uint32_t vertexCount, uint16_t* outIndices,
                              uint32_t* vertexRemap) {
    std::vector<uint16_t> indices(size_t(triangleCount) * 3);
    for (uint32_t t = 0; t < triangleCount; ++t)
        for (int k = 0; k < 3; ++k) indices[t * 3 + k] = triangles[t].v[k];
    uint32_t result = vertexCount;
    if (weldContext != nullptr && equal != nullptr && vertexCount > 0) {
        // The first earlier unique vertex that equals j (the literal walk
        // over the unique vertices found so far).
        std::vector<uint32_t> weld(vertexCount);
        std::vector<uint32_t> unique;
        unique.reserve(vertexCount);
        weld[0] = 0;
        unique.push_back(0);
        for (uint32_t j = 1; j < vertexCount; ++j) {
            weld[j] = j;
            bool found = false;
            // Comparing with unique vertices only means that a weld never points to a vertex that
            // was itself welded. The cost grows with the square of the count when few are equal.
            for (uint32_t u : unique) {
                if (equal(weldContext, u, j)) {
                    weld[j] = u;
                    found = true;
                    break;
                }
            }
            if (!found) unique.push_back(j);
        }
        for (uint16_t& index : indices)
            if (index < vertexCount) index = static_cast<uint16_t>(weld[index]);
        result = static_cast<uint32_t>(unique.size());
    }
    std::vector<uint32_t> faceRemap(triangleCount);
    if (triangleCount > 0 &&
        Platform::Failed(Gfx::OptimizeFaces(indices.data(), triangleCount, vertexCount, false, faceRemap.data())))
        return 0;
    // `faceRemap[t]` is the old face that moves to place t.
    for (uint32_t t = 0; t < triangleCount; ++t)
        for (int k = 0; k < 3; ++k) outIndices[t * 3 + k] = indices[faceRemap[t] * 3 + k];
    if (triangleCount > 0 &&
        Platform::Failed(Gfx::OptimizeVertices(outIndices, triangleCount, vertexCount, false, vertexRemap)))
        return 0;
    if (triangleCount == 0)
        for (uint32_t v = 0; v < vertexCount; ++v) vertexRemap[v] = Gfx::UNUSED32;
    // Indices need the opposite direction, from old vertex to new position. A `vertexRemap` of {2,
    // 0, 1} gives a `newPosition` of {1, 2, 0}, so index 2 becomes 0.
    std::vector<uint32_t> newPosition(vertexCount, Gfx::UNUSED32);
    for (uint32_t v = 0; v < vertexCount; ++v)
        if (vertexRemap[v] != Gfx::UNUSED32 && vertexRemap[v] < vertexCount) newPosition[vertexRemap[v]] = v;
    for (uint32_t i = 0; i < triangleCount * 3; ++i) outIndices[i] = static_cast<uint16_t>(newPosition[outIndices[i]]);
    return result;
}

bool DrawScreenQuad(float x0, float y0, float x1, float y1, float z) {
    struct SVertex {
        float x, y, z, u, v;
    };
    // The stride must match the format set below: three floats of position and two of texture
    // coordinates.
    static_assert(sizeof(SVertex) == 20);
    // The two triangles wind in opposite directions, so both show only with culling off.
    const SVertex quad[6] = {{x0, y0, z, 0, 0}, {x0, y1, z, 0, 1}, {x1, y0, z, 1, 0},
                             {x0, y1, z, 0, 1}, {x1, y0, z, 1, 0}, {x1, y1, z, 1, 1}};
    Gfx::IVertexBuffer* buffer = nullptr;
    void* data = nullptr;
    uint32_t base = 0;
    if (!Kit::D3D9::DynamicVertexBufferLock(sizeof(SVertex), 6, &buffer, &data, &base) || data == nullptr)
        return false;
    std::memcpy(data, quad, sizeof(quad));
    Kit::D3D9::DynamicVertexBufferUnlock(buffer);
    Kit::D3D9::SetFVF(Gfx::FVF_XYZ | Gfx::FVF_TEX1);
    Kit::D3D9::SetStreamSource(0, buffer, 0, sizeof(SVertex));
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (device == nullptr) return false;
    // The locked range can start anywhere in the shared dynamic buffer, so the draw begins at
    // `base`, not at 0.
    return Platform::Succeeded(device->DrawPrimitive(Gfx::PT_TRIANGLELIST, base, 2));
}

bool CanCreateResourceQuery() {
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (device == nullptr) return false;
    Gfx::IQuery* query = nullptr;
    if (Platform::Failed(device->CreateQuery(5, &query)) || query == nullptr) return false;
    // The query was made only to see whether the device can, so it is given back at once.
    query->Release();
    return true;
}

uint32_t GetTextureStageCount() {
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    Gfx::Caps caps{};
    // Callers can count on at least 4 stages: a device that reports 2 also yields 4, while one
    // that reports 8 yields 8.
    if (device == nullptr || Platform::Failed(device->GetDeviceCaps(&caps))) return 4;
    return caps.MaxSimultaneousTextures < 4 ? 4 : caps.MaxSimultaneousTextures;
}

}  // namespace TwRw
