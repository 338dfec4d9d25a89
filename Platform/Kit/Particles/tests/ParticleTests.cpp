// Particle tanks and emitters keep what the model and the program give them.

#include <cstring>
#include <vector>

#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

using namespace Platform::Kit;
using KitParticles = Platform::Kit::Testing::KitDataTest;

TEST_F(KitParticles, TanksKeepFlagsBlendOrientationTextureColourAndProperties) {
    EXPECT_EQ(PTank::Create(65536, PTANK_DATA_POSITION, 0), nullptr);
    PTank* tank = PTank::Create(10, PTANK_DATA_POSITION | PTANK_DATA_COLOR, PTANK_POINTSIZE);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->Flags(), 0u);
    tank->SetBlend(5, 2);
    EXPECT_EQ(tank->Flags() & PTANK_BLENDSET, PTANK_BLENDSET);
    uint8_t src = 0, dst = 0;
    tank->GetBlend(&src, &dst);
    EXPECT_EQ(src, 5);
    EXPECT_EQ(dst, 2);
    Matrix turn = MatrixIdentityKit();
    turn.right = {0, 1, 0};
    turn.up = {-1, 0, 0};
    tank->SetOrientation(turn);
    EXPECT_EQ(tank->Flags() & PTANK_MATRIXSET, PTANK_MATRIXSET);
    EXPECT_EQ(tank->GetOrientation().right, turn.right);
    Texture* spark = Texture::Create(nullptr);
    tank->SetTexture(spark);
    EXPECT_EQ(spark->RefCount(), 2);
    tank->SetConstantColour({1, 2, 3, 4});
    EXPECT_EQ(tank->GetConstantColour(), (RGBA{1, 2, 3, 4}));
    tank->SetPointSize(3.5f);
    EXPECT_EQ(tank->GetPointSize(), 3.5f);
    EXPECT_EQ(tank->PlatformFlags(), PTANK_POINTSIZE);
    // Per-particle values of the kept properties only.
    void* data = nullptr;
    uint32_t stride = 0;
    ASSERT_TRUE(tank->Lock(PTANK_DATA_COLOR, &data, &stride));
    EXPECT_EQ(stride, 4u);
    static_cast<uint8_t*>(data)[9 * 4] = 200;  // the tenth particle
    EXPECT_FALSE(tank->Lock(PTANK_DATA_NORMAL, &data, &stride));
    EXPECT_EQ(tank->GetActiveCount(), 0);
    static int rendered = 0;
    tank->SetRenderCallBack([](PTank*, void* d) { return ++*static_cast<int*>(d) > 0; }, &rendered);
    EXPECT_TRUE(tank->GetRenderCallBack()(tank, tank->GetRenderCallBackData()));
    EXPECT_EQ(rendered, 1);
    PTank* copy = tank->Clone();
    EXPECT_EQ(spark->RefCount(), 3);
    EXPECT_EQ(copy->Flags(), tank->Flags());
    PTank::Destroy(copy);
    PTank::Destroy(tank);
    EXPECT_EQ(spark->RefCount(), 1);
    Texture::Destroy(spark);
}

TEST_F(KitParticles, EmittersMakeTheirTankFromTheModelsProperties) {
    EmitterProps props;
    props.maxParticles = 70000;  // more than a tank holds: the tank takes the most it can
    props.srcBlend = 2;
    props.dstBlend = 6;
    props.pointSprites = true;
    props.hasRandomSeed = true;
    Emitter emitter(props);
    ASSERT_NE(emitter.GetTank(), nullptr);
    EXPECT_EQ(emitter.GetTank()->GetMaxParticles(), 65535);
    uint8_t src = 0, dst = 0;
    emitter.GetTank()->GetBlend(&src, &dst);
    EXPECT_EQ(src, 2);
    EXPECT_EQ(dst, 6);
    // The model's blend is not one the program set.
    EXPECT_EQ(emitter.GetTank()->Flags() & PTANK_BLENDSET, 0u);
    EXPECT_EQ(emitter.GetTank()->PlatformFlags(), PTANK_POINTSIZE);
    EXPECT_TRUE(emitter.HasRandomSeedProperty());
    emitter.SetRandomSeed(99);
    emitter.Flags() &= ~EMITTER_EMIT;
    EXPECT_EQ(emitter.Props().randomSeed, 99u);
    EXPECT_EQ(emitter.Props().flags & EMITTER_EMIT, 0u);
    EXPECT_EQ(emitter.GetLiveCount(), 0u);
    Emitter* clone = emitter.Clone();
    EXPECT_NE(clone->GetTank(), emitter.GetTank());
    EXPECT_EQ(clone->Props().randomSeed, 99u);
    delete clone;

    Atomic* plain = Atomic::Create();
    EXPECT_EQ(AtomicGetParticleData(plain), nullptr);
    EXPECT_EQ(AtomicGetParticleData(nullptr), nullptr);
    plain->SetParticleData(new ParticleData);
    plain->GetParticleData()->emitters.emplace_back(new Emitter(props));
    EXPECT_EQ(AtomicGetParticleData(plain)->emitters.size(), 1u);
    Atomic::Destroy(plain);
}

}  // namespace

namespace {

using KitParticleBuffers = Platform::Kit::Testing::KitDeviceTest;
namespace Gfx = Platform::Gfx;

std::vector<float> ReadVertices(Gfx::IVertexBuffer* buffer, size_t floats) {
    void* data = nullptr;
    std::vector<float> out(floats);
    if (Platform::Failed(buffer->Lock(0, 0, &data, 0)) || data == nullptr) return {};
    std::memcpy(out.data(), data, floats * 4);
    buffer->Unlock();
    return out;
}

TEST_F(KitParticleBuffers, QuadsComeFromTheLockedProperties) {
    PTank* tank = PTank::Create(4, PTANK_DATA_POSITION | PTANK_DATA_SIZE | PTANK_DATA_UV, 0);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->VertexFormat(), Gfx::FVF_XYZ | Gfx::FVF_TEX1);
    EXPECT_EQ(tank->VertexStride(), 20u);
    void* data = nullptr;
    ASSERT_TRUE(tank->Lock(PTANK_DATA_POSITION, &data, nullptr));
    const float positions[6] = {10, 20, 30, 0, 0, 0};
    std::memcpy(data, positions, sizeof positions);
    ASSERT_TRUE(tank->Lock(PTANK_DATA_SIZE, &data, nullptr));
    const float sizes[4] = {2, 4, 1, 1};
    std::memcpy(data, sizes, sizeof sizes);
    ASSERT_TRUE(tank->Lock(PTANK_DATA_UV, &data, nullptr));
    const float uvs[8] = {0.25f, 0.5f, 0.75f, 1.0f, 0, 0, 1, 1};
    std::memcpy(data, uvs, sizeof uvs);
    Matrix flat = MatrixIdentityKit();  // right along x, up along y
    tank->SetOrientation(flat);
    tank->SetActiveCount(9);
    EXPECT_EQ(tank->GetActiveCount(), 4);  // clamped to the tank's size
    tank->SetActiveCount(2);
    ASSERT_TRUE(tank->UpdateDeviceBuffers());
    ASSERT_NE(tank->VertexBuffer(), nullptr);
    ASSERT_NE(tank->IndexBuffer(), nullptr);
    const std::vector<float> v = ReadVertices(tank->VertexBuffer(), 5 * 8);
    ASSERT_EQ(v.size(), 40u);
    // Corner 0: (-w/2, -h/2) with (u0, v1); corner 3: (+w/2, +h/2) with (u1, v0).
    const float corner0[5] = {9, 18, 30, 0.25f, 1.0f};
    const float corner3[5] = {11, 22, 30, 0.75f, 0.5f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(v[i], corner0[i]) << i;
        EXPECT_FLOAT_EQ(v[15 + i], corner3[i]) << i;
    }
    // The second particle's first corner follows.
    EXPECT_FLOAT_EQ(v[20], -0.5f);
    // Indices: two triangles a quad, relative to the quad's first vertex.
    void* indices = nullptr;
    ASSERT_TRUE(Platform::Succeeded(tank->IndexBuffer()->Lock(0, 0, &indices, 0)));
    const uint16_t expected[12] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
    EXPECT_EQ(std::memcmp(indices, expected, sizeof expected), 0);
    tank->IndexBuffer()->Unlock();
    PTank::Destroy(tank);
}

TEST_F(KitParticleBuffers, PointSpritesCarrySizeAndColour) {
    PTank* tank = PTank::Create(3, PTANK_DATA_POSITION | PTANK_DATA_COLOR, PTANK_POINTSIZE);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->VertexFormat(), Gfx::FVF_XYZ | Gfx::FVF_PSIZE | Gfx::FVF_DIFFUSE);
    EXPECT_EQ(tank->VertexStride(), 20u);
    EXPECT_EQ(tank->VerticesPerParticle(), 1u);
    void* data = nullptr;
    ASSERT_TRUE(tank->Lock(PTANK_DATA_COLOR, &data, nullptr));
    const uint8_t rgba[4] = {0x11, 0x22, 0x33, 0x44};
    std::memcpy(data, rgba, 4);
    tank->SetPointSize(6.0f);
    tank->SetActiveCount(1);
    ASSERT_TRUE(tank->UpdateDeviceBuffers());
    EXPECT_EQ(tank->IndexBuffer(), nullptr);
    void* vertices = nullptr;
    ASSERT_TRUE(Platform::Succeeded(tank->VertexBuffer()->Lock(0, 0, &vertices, 0)));
    float size = 0;
    uint32_t colour = 0;
    std::memcpy(&size, static_cast<uint8_t*>(vertices) + 12, 4);
    std::memcpy(&colour, static_cast<uint8_t*>(vertices) + 16, 4);
    tank->VertexBuffer()->Unlock();
    EXPECT_FLOAT_EQ(size, 6.0f);
    EXPECT_EQ(colour, 0x44112233u);
    // A clone fills its own copy.
    PTank* copy = tank->Clone();
    EXPECT_EQ(copy->VertexBuffer(), nullptr);
    PTank::Destroy(copy);
    PTank::Destroy(tank);
}

TEST(KitParticleBuffersHeadless, NoDeviceNoBuffers) {
    Platform::Kit::Testing::ShutKitDown();
    PTank* tank = PTank::Create(1, PTANK_DATA_POSITION, 0);
    EXPECT_FALSE(tank->UpdateDeviceBuffers());
    EXPECT_TRUE(tank->Render());  // no callback: nothing to do
    PTank::Destroy(tank);
}

}  // namespace
