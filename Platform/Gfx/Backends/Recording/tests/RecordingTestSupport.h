/*
 * Gives each test a fresh recording device and short ways to fill and draw a small quad. The Make
 * methods return owning pointers, BindQuad keeps its two buffers in the fixture and binds them,
 * and DrawQuad draws with whatever is bound, so BindQuad or equal bindings must come first.
 */
#pragma once
// Shared set-up of the recording device tests.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Names.h"

namespace Platform::Gfx::Recording::Testing {

class RecordingTest : public ::testing::Test {
public:
    void SetUp() override { device = Device::Create(); }

    ComPtr<IVertexBuffer> MakeVertexBuffer(uint32_t vertices, uint32_t fvf = 0x112, uint32_t usage = 0,
                                           Pool pool = POOL_MANAGED) {
        ComPtr<IVertexBuffer> vb;
        // The byte size follows from the FVF: 4 vertices of 0x112 give 4 * 32 = 128. The buffer's
        // contents are not written here.
        EXPECT_EQ(device->CreateVertexBuffer(vertices * FvfVertexSize(fvf), usage, fvf, pool,
                                             vb.ReleaseAndGetAddressOf()),
                  S_OK);
        return vb;
    }

    ComPtr<IIndexBuffer> MakeIndexBuffer(const std::vector<uint16_t>& indices, uint32_t usage = 0,
                                         Pool pool = POOL_MANAGED) {
        ComPtr<IIndexBuffer> ib;
        EXPECT_EQ(device->CreateIndexBuffer(static_cast<uint32_t>(indices.size() * 2), usage, FMT_INDEX16, pool,
                                            ib.ReleaseAndGetAddressOf()),
                  S_OK);
        void* data = nullptr;
        // Size 0 locks the whole buffer; the copy has to finish before Unlock, after which data is
        // no longer valid.
        EXPECT_EQ(ib->Lock(0, 0, &data, 0), S_OK);
        std::memcpy(data, indices.data(), indices.size() * 2);
        EXPECT_EQ(ib->Unlock(), S_OK);
        return ib;
    }

    // A quad of 4 vertices (FVF 0x112) as two triangles, bound and ready to
    // draw with DrawIndexedPrimitive(TRIANGLELIST, 0, 0, 4, 0, 2).
    void BindQuad() {
        quadVertices = MakeVertexBuffer(4);
        quadIndices = MakeIndexBuffer({0, 1, 2, 2, 1, 3});
        ASSERT_EQ(device->SetFVF(0x112), S_OK);
        ASSERT_EQ(device->SetStreamSource(0, quadVertices.Get(), 0, 32), S_OK);
        ASSERT_EQ(device->SetIndices(quadIndices.Get()), S_OK);
    }

    Result DrawQuad() { return device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2); }

    // Members are destroyed in reverse order, so the fixture lets go of its buffers before its
    // device.
    ComPtr<Device> device;
    ComPtr<IVertexBuffer> quadVertices;
    ComPtr<IIndexBuffer> quadIndices;
};

}  // namespace Platform::Gfx::Recording::Testing
