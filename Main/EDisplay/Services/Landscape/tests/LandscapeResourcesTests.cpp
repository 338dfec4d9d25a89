/*
 * Builds the landscape's shared resources on a recording device and reads the buffers and bindings
 * back. The fixture fills one parameter block, which a test may alter before it constructs another
 * resources object. Textures come from a stub reader that logs each requested name in a global
 * list, so a test can tell when a texture is read and how often. The fixture's constructor empties
 * that list, because it outlives the single test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EDisplay/Props/TerrainDisplayProps.h"
#include "EDisplay/Services/Landscape/LandscapeResources.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

std::vector<std::string> g_Read;

// The name is logged before anything is created, so a read that fails still counts. The tests need
// no more than a non-null pointer from it.
Kit::Texture* Reader(const char* name, const char*) {
    g_Read.emplace_back(name);
    Kit::Raster* raster = Kit::Raster::Create(4, 4, 32, Kit::RASTER_TEXTURE | Kit::RASTER_DONTALLOCATE);
    return raster != nullptr ? Kit::Texture::Create(raster) : nullptr;
}

class LandscapeResourcesTest : public Kit::Testing::KitDataTest {
protected:
    LandscapeResourcesTest() {
        g_Read.clear();
        m_Props.SetIDManagers(&m_Types, &m_Textures);
        m_Params.Device = m_Device.Get();
        m_Params.Terrain = &m_Props;
        m_Params.Reader = &Reader;
        m_Params.TextureNames = &m_Textures;
        // The lambda reads m_FoW at each call, so a test can change the ID after the resources are
        // built.
        m_Params.FogOfWarTextureID = [this] { return m_FoW; };
    }

    // Members are destroyed in reverse order, so m_Params and m_Props go before the ID managers
    // and the device they refer to.
    Platform::ComPtr<Gfx::Recording::Device> m_Device = Gfx::Recording::Device::Create();
    Tw::CIDManager m_Types;
    Tw::CIDManager m_Textures;
    ED::CTerrainProps m_Props;
    ED::SLandscapeResourcesParams m_Params;
    uint32_t m_FoW = 0;
};

TEST_F(LandscapeResourcesTest, TheSharedGridAndItsIndices) {
    ED::CLandscapeResources resources(m_Params);
    ASSERT_NE(resources.GetGridVertices(), nullptr);
    void* data = nullptr;
    // The grid has 33 x 33 vertices of three floats, 12 bytes each. Coordinates run from 0 to 1 in
    // steps of 1/32, so p[3], the second vertex's x, is 0.03125.
    ASSERT_EQ(resources.GetGridVertices()->Lock(0, 33 * 33 * 12, &data, 0), Platform::S_OK);
    const float* p = static_cast<const float*>(data);
    EXPECT_FLOAT_EQ(p[3], 0.03125f);           // column 1
    EXPECT_FLOAT_EQ(p[(33 * 32 + 32) * 3], 1.0f);  // the last x
    EXPECT_FLOAT_EQ(p[(33 * 32 + 32) * 3 + 1], 1.0f);
    EXPECT_FLOAT_EQ(p[(33 * 32 + 32) * 3 + 2], 0.0f);
    resources.GetGridVertices()->Unlock();

    ED::CIndexBufferHolder& indices = resources.GetGridIndices();
    // 32 x 32 squares with two triangles each take 1024 * 6 = 6144 indices.
    EXPECT_EQ(indices.GetCapacity(), 6144u);
    ASSERT_TRUE(indices.Lock(6144));
    const uint16_t* i = indices.GetLocked();
    EXPECT_EQ(std::vector<uint16_t>(i, i + 6), (std::vector<uint16_t>{0, 1, 33, 1, 34, 33}));
    // The last square starts at index 6 * 1023 = 6138 with vertex 1054. Its far corner, 1054 + 34
    // = 1088, is the last of the 1089 vertices.
    const uint32_t last = 6 * (32 * 31 + 31);
    const uint16_t c = 33 * 31 + 31;
    EXPECT_EQ(std::vector<uint16_t>(i + last, i + last + 6),
              (std::vector<uint16_t>{c, uint16_t(c + 1), uint16_t(c + 33), uint16_t(c + 1), uint16_t(c + 34),
                                     uint16_t(c + 33)}));
    indices.Unlock();

    resources.BindTerrainGrid();
    Platform::ComPtr<Gfx::IVertexBuffer> bound;
    uint32_t offset = 1, stride = 0;
    m_Device->GetStreamSource(0, bound.ReleaseAndGetAddressOf(), &offset, &stride);
    EXPECT_EQ(bound.Get(), resources.GetGridVertices());
    EXPECT_EQ(stride, 12u);
    Platform::ComPtr<Gfx::IIndexBuffer> boundIndices;
    m_Device->GetIndices(boundIndices.ReleaseAndGetAddressOf());
    EXPECT_EQ(boundIndices.Get(), indices.GetBuffer());
    EXPECT_NE(resources.GetTerrainDeclaration(), nullptr);
}

TEST_F(LandscapeResourcesTest, PoolParvementAndTheFogOfWarTextureReadOnce) {
    ED::CLandscapeResources defaults(m_Params);
    EXPECT_EQ(defaults.GetVertexPoolDesc().Buckets, 24u);
    EXPECT_EQ(defaults.GetVertexPoolDesc().VerticesPerBucket, 16384u);
    EXPECT_EQ(defaults.GetVertexPoolDesc().FVF, 274u);
    EXPECT_NE(defaults.GetVertexPool(), nullptr);
    // Only the object built after this change sees it; the first keeps its 24 buckets.
    m_Params.EngineStartValue1 = 1;
    ED::CLandscapeResources resources(m_Params);
    EXPECT_EQ(resources.GetVertexPoolDesc().Buckets, 1u);
    EXPECT_NE(resources.GetParvement(), nullptr);
    EXPECT_EQ(g_Read.back(), "Parvement");

    g_Read.clear();
    EXPECT_EQ(resources.GetFogOfWarTexture(), nullptr);  // the zone has none yet
    EXPECT_TRUE(g_Read.empty());
    m_FoW = m_Textures.RegisterID("FoW_Generic");
    Kit::Texture* fog = resources.GetFogOfWarTexture();
    ASSERT_NE(fog, nullptr);
    // A new ID after the first successful read must change nothing: same pointer, no second name
    // in the log.
    m_FoW = m_Textures.RegisterID("FoW_Other");
    EXPECT_EQ(resources.GetFogOfWarTexture(), fog);
    EXPECT_EQ(g_Read, (std::vector<std::string>{"FoW_Generic"}));
}

}  // namespace
