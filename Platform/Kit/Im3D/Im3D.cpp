/*
 * Draws a caller's vertex array from user memory through the fixed-function device path. Transform
 * stores the array's address, its count and a world matrix in one shared set of globals; the
 * render calls then check their arguments, turn the vertex or index count into a primitive count,
 * set up the device and draw. Transform must come before a draw, and the array must stay alive
 * until End, which clears the globals. The line and triangle helpers go through the indexed path,
 * so its index check covers them too.
 */
#include "Platform/Kit/Im3D/Im3D.h"

#include <vector>

#include "Platform/Gfx/Device.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Core/Globals.h"
#include "Platform/Kit/D3D9/Driver.h"

namespace Platform::Kit {

namespace {

struct Im3DGlobals {
    Im3DVertex* vertices = nullptr;
    uint32_t count = 0;
    Gfx::Matrix world{};
    bool active = false;
};

Im3DGlobals& KitIm3D() {
    // A local static is built on first use, whatever the order in which other statics are
    // constructed.
    static Im3DGlobals globals;
    return globals;
}

// Device primitive type and count for `n` vertices (or indices).
bool Im3DPrimitive(int kitType, uint32_t n, uint32_t* type, uint32_t* count) {
    switch (kitType) {
        case PRIM_LINELIST: *type = Gfx::PT_LINELIST; *count = n / 2; break;
        // A strip of n points has n - 1 segments; the test keeps n = 0 from wrapping to
        // 0xFFFFFFFF. The strip and fan cases guard n - 2 in the same way, so 4 vertices give 2
        // triangles and 2 give none.
        case PRIM_POLYLINE: *type = Gfx::PT_LINESTRIP; *count = n >= 2 ? n - 1 : 0; break;
        case PRIM_TRILIST: *type = Gfx::PT_TRIANGLELIST; *count = n / 3; break;
        case PRIM_TRISTRIP: *type = Gfx::PT_TRIANGLESTRIP; *count = n >= 3 ? n - 2 : 0; break;
        case PRIM_TRIFAN: *type = Gfx::PT_TRIANGLEFAN; *count = n >= 3 ? n - 2 : 0; break;
        case PRIM_POINTLIST: *type = Gfx::PT_POINTLIST; *count = n; break;
        default: return SetError(0, ERR_INVALID_ARGUMENT, "unknown primitive type");
    }
    return true;
}

Gfx::IDevice* Im3DPrepare() {
    Im3DGlobals& g = KitIm3D();
    Gfx::IDevice* device = Engine::GetDevice();
    if (device == nullptr) {
        SetError(0, ERR_NO_DEVICE, "immediate mode needs a started engine");
        return nullptr;
    }
    if (!g.active) {
        SetError(0, ERR_OUT_OF_ORDER, "immediate mode draws after Transform");
        return nullptr;
    }
    device->SetTransform(Gfx::TS_WORLD, g.world);
    // Null shaders select the fixed-function path, which uses the world matrix set above and the
    // vertex layout set below.
    D3D9::SetVertexShader(nullptr);
    D3D9::SetPixelShader(nullptr);
    D3D9::SetFVF(IM3D_FVF);
    // The device unbinds stream 0 and the indices after a draw from user
    // memory: the cache must not believe them bound.
    return device;
}

void Im3DForgetStreams() {
    D3D9::SetStreamSource(0, nullptr, 0, 0);
    D3D9::SetIndices(nullptr);
}

}  // namespace

namespace Im3D {

void* Transform(Im3DVertex* vertices, uint32_t count, const Matrix* ltm, uint32_t) {
    Im3DGlobals& g = KitIm3D();
    // 65536 is as many vertices as 16-bit indices can reach, 0 to 65535. A refused call leaves the
    // previous array in force.
    if (vertices == nullptr || count == 0 || count > 65536) {
        SetError(0, ERR_INVALID_ARGUMENT, "Transform needs 1 to 65536 vertices");
        return nullptr;
    }
    g.vertices = vertices;
    g.count = count;
    // The matrix is converted and stored by value, while the vertices remain a pointer into the
    // caller's array.
    g.world = ToGfx(ltm != nullptr ? *ltm : MatrixIdentityKit());
    g.active = true;
    return vertices;
}

bool RenderIndexedPrimitive(int primType, const uint16_t* indices, uint32_t count) {
    Im3DGlobals& g = KitIm3D();
    uint32_t type = 0, primitives = 0;
    if (indices == nullptr || !Im3DPrimitive(primType, count, &type, &primitives)) {
        return SetError(0, ERR_INVALID_ARGUMENT, "indexed drawing needs indices and a known type");
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Without a Transform the count is 0, so even index 0 is refused here.
        if (indices[i] >= g.count) return SetError(0, ERR_INVALID_ARGUMENT, "an index beyond the vertices");
    }
    Gfx::IDevice* device = Im3DPrepare();
    if (device == nullptr) return false;
    // Too few indices for one primitive, such as 2 for a triangle list, count as success without a
    // draw.
    if (primitives == 0) return true;
    Im3DForgetStreams();
    const bool ok = Succeeded(device->DrawIndexedPrimitiveUP(type, 0, g.count, primitives, indices, Gfx::FMT_INDEX16,
                                                             g.vertices, sizeof(Im3DVertex)));
    return ok ? true : SetError(0, ERR_DEVICE, "the draw was refused");
}

bool RenderPrimitive(int primType) {
    Im3DGlobals& g = KitIm3D();
    uint32_t type = 0, primitives = 0;
    if (!Im3DPrimitive(primType, g.count, &type, &primitives)) return false;
    Gfx::IDevice* device = Im3DPrepare();
    if (device == nullptr) return false;
    if (primitives == 0) return true;
    Im3DForgetStreams();
    const bool ok = Succeeded(device->DrawPrimitiveUP(type, primitives, g.vertices, sizeof(Im3DVertex)));
    return ok ? true : SetError(0, ERR_DEVICE, "the draw was refused");
}

bool RenderLine(int v0, int v1) {
    // The range is checked before the casts: 65536 would turn into index 0 and pass the later
    // check.
    if (v0 < 0 || v1 < 0 || v0 > 65535 || v1 > 65535) return SetError(0, ERR_INVALID_ARGUMENT, "bad vertex index");
    const uint16_t indices[2] = {static_cast<uint16_t>(v0), static_cast<uint16_t>(v1)};
    return RenderIndexedPrimitive(PRIM_LINELIST, indices, 2);
}

bool RenderTriangle(int v0, int v1, int v2) {
    if (v0 < 0 || v1 < 0 || v2 < 0 || v0 > 65535 || v1 > 65535 || v2 > 65535) {
        return SetError(0, ERR_INVALID_ARGUMENT, "bad vertex index");
    }
    const uint16_t indices[3] = {static_cast<uint16_t>(v0), static_cast<uint16_t>(v1), static_cast<uint16_t>(v2)};
    return RenderIndexedPrimitive(PRIM_TRILIST, indices, 3);
}

bool End() {
    // Drops the caller's pointer and clears active, so draws are refused until the next Transform.
    KitIm3D() = Im3DGlobals{};
    return true;
}

}  // namespace Im3D

namespace Detail {
void ResetIm3DGlobals() { KitIm3D() = Im3DGlobals{}; }
}  // namespace Detail

}  // namespace Platform::Kit
