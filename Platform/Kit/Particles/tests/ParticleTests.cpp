// Particle tanks and emitters keep what the model and the program give them.

#include <cmath>
#include <limits>
#include <cstring>
#include <memory>
#include <vector>

#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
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

// A steady emitter: no spread, so the counts and places are exact.
EmitterProps SteadyEmitter(float rate, float life, uint32_t most = 100) {
    EmitterProps props;
    props.flags = EMITTER_EMIT;
    props.maxParticles = most;
    props.rate = rate;
    props.life = life;
    props.direction = {0, 0, 1};
    props.speed = 10;
    props.colourStart = {200, 100, 0, 255};
    props.colourEnd = {0, 100, 200, 55};
    props.sizeStart = 2;
    props.sizeEnd = 6;
    return props;
}

Matrix At(float x, float y, float z) {
    Matrix m = MatrixIdentityKit();
    m.pos = {x, y, z};
    return m;
}

TEST_F(KitParticles, EmittersEmitAtTheirRateAgeAndDropTheDead) {
    Emitter emitter(SteadyEmitter(10, 1.0f));
    const Matrix here = At(0, 0, 0);
    emitter.Update(here, 0.5f);
    EXPECT_EQ(emitter.GetLiveCount(), 5u);
    EXPECT_EQ(emitter.GetTank()->GetActiveCount(), 5);
    // Emitted over the first half second (ages 0.45 down to 0.05); 0.6 s
    // later the oldest is past its life, six more were emitted.
    emitter.Update(here, 0.6f);
    EXPECT_EQ(emitter.GetLiveCount(), 10u);
    // The rate owes fractions over steps: 0.05 s steps at 10 a second.
    Emitter slow(SteadyEmitter(10, 100.0f));
    for (int i = 0; i < 10; ++i) slow.Update(here, 0.05f);
    EXPECT_EQ(slow.GetLiveCount(), 5u);
    // Without the emit flag no new particle comes; the old die out.
    emitter.Flags() &= ~EMITTER_EMIT;
    emitter.Update(here, 0.5f);
    EXPECT_LT(emitter.GetLiveCount(), 10u);
    emitter.Update(here, 1.0f);
    EXPECT_EQ(emitter.GetLiveCount(), 0u);
    EXPECT_EQ(emitter.GetTank()->GetActiveCount(), 0);
    // The tank's size bounds the particles; an empty tank emits none.
    Emitter full(SteadyEmitter(1000, 10.0f, 8));
    full.Update(here, 1.0f);
    EXPECT_EQ(full.GetLiveCount(), 8u);
    Emitter none(SteadyEmitter(1000, 10.0f, 0));
    none.Update(here, 1.0f);
    EXPECT_EQ(none.GetLiveCount(), 0u);
}

TEST_F(KitParticles, UpdatesOfNoTimeOrNotANumberChangeNothingAndLongOnesAreCapped) {
    Emitter emitter(SteadyEmitter(10, 1000.0f, 1000));
    for (float t : {0.0f, -1.0f, std::nanf("")}) {
        emitter.Update(At(0, 0, 0), t);
        EXPECT_EQ(emitter.GetLiveCount(), 0u) << t;
    }
    emitter.Update(At(0, 0, 0), 1e30f);
    EXPECT_EQ(emitter.GetLiveCount(), static_cast<uint32_t>(10 * kMaxEmitterStep));
    // A model's rate out of all measure fills the tank; one that is not a
    // number emits nothing.
    for (const float rate : {std::numeric_limits<float>::infinity(), 3e38f, std::nanf("")}) {
        EmitterProps props = SteadyEmitter(10, 1000.0f, 8);
        props.rate = rate;
        Emitter wild(props);
        wild.Update(At(0, 0, 0), 1.0f);
        wild.Update(At(0, 0, 0), 1.0f);
        EXPECT_EQ(wild.GetLiveCount(), std::isnan(rate) ? 0u : 8u) << rate;
    }
}

TEST_F(KitParticles, ParticlesLiveInWorldSpaceWithGravityColourAndSize) {
    EmitterProps props = SteadyEmitter(1, 2.0f);
    props.gravity = {0, 0, -10};
    Emitter emitter(props);
    // One particle emitted half-way through the step at (1000, 0, 50).
    emitter.Update(At(1000, 0, 50), 1.0f);
    ASSERT_EQ(emitter.GetLiveCount(), 1u);
    // The emitter moves on; its particle stays where it was emitted.
    emitter.Update(At(0, 5000, 0), 0.5f);
    void* data = nullptr;
    ASSERT_TRUE(emitter.GetTank()->Lock(PTANK_DATA_POSITION, &data, nullptr));
    Vec3 p{};
    std::memcpy(&p, data, 12);
    // Age 1: z = 50 + 10 t - 5 t^2.
    EXPECT_FLOAT_EQ(p.x, 1000.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_NEAR(p.z, 55.0f, 1e-3f);
    // Half-way through its life: colour and size half-way too.
    ASSERT_TRUE(emitter.GetTank()->Lock(PTANK_DATA_COLOR, &data, nullptr));
    const auto* c = static_cast<const uint8_t*>(data);
    EXPECT_EQ(c[0], 100);
    EXPECT_EQ(c[1], 100);
    EXPECT_EQ(c[2], 100);
    EXPECT_EQ(c[3], 155);
    ASSERT_TRUE(emitter.GetTank()->Lock(PTANK_DATA_SIZE, &data, nullptr));
    float size[2] = {};
    std::memcpy(size, data, 8);
    EXPECT_FLOAT_EQ(size[0], 4.0f);
    EXPECT_FLOAT_EQ(size[1], 4.0f);
    // The emitter's direction turns with its placement.
    Emitter turned(SteadyEmitter(1, 2.0f));
    Matrix lying = MatrixIdentityKit();
    lying.at = {1, 0, 0};  // local z is world x
    lying.right = {0, 0, -1};
    turned.Update(lying, 1.0f);
    ASSERT_TRUE(turned.GetTank()->Lock(PTANK_DATA_POSITION, &data, nullptr));
    std::memcpy(&p, data, 12);
    EXPECT_NEAR(p.x, 5.0f, 1e-4f);  // 10 a second for half a second
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
}

TEST_F(KitParticles, AnUpdateCallbackMovesTheParticlesOfEveryUpdateThatRan) {
    const auto firstX = [](Emitter& e) {
        void* data = nullptr;
        e.GetTank()->Lock(PTANK_DATA_POSITION, &data, nullptr);
        Vec3 p{};
        std::memcpy(&p, data, 12);
        return p.x;
    };
    Emitter emitter(SteadyEmitter(1, 10.0f));
    int calls = 0;
    emitter.SetUpdateCallBack([&calls](Emitter& e) {
        ++calls;
        e.MoveParticles({3, 0, 0});
    });
    // The particle emitted in this update is moved with it, and the tank
    // shows where it went.
    emitter.Update(At(1000, 0, 0), 1.0f);
    ASSERT_EQ(emitter.GetLiveCount(), 1u);
    EXPECT_FLOAT_EQ(firstX(emitter), 1003.0f);
    // The push adds up update by update; an update of no time runs nothing.
    emitter.Update(At(1000, 0, 0), 0.0f);
    emitter.Update(At(1000, 0, 0), 0.1f);
    EXPECT_EQ(calls, 2);
    EXPECT_FLOAT_EQ(firstX(emitter), 1006.0f);
    // A push that is not a number leaves them where they are.
    emitter.MoveParticles({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    emitter.MoveParticles({std::numeric_limits<float>::infinity(), 0, 0});
    emitter.Update(At(1000, 0, 0), 0.1f);
    EXPECT_FLOAT_EQ(firstX(emitter), 1009.0f);
    // A clone keeps the callback.
    std::unique_ptr<Emitter> clone(emitter.Clone());
    ASSERT_TRUE(clone->HasUpdateCallBack());
    clone->Update(At(0, 0, 0), 1.0f);
    EXPECT_EQ(calls, 4);
    EXPECT_FLOAT_EQ(firstX(*clone), 3.0f);
}

TEST_F(KitParticles, SeededEmittersRepeatThemselvesAndClonesStartEmpty) {
    EmitterProps props = SteadyEmitter(20, 1.0f);
    props.shape = EMITTER_SHAPE_BOX;
    props.extent = {50, 50, 0};
    props.coneAngle = 30;
    props.hasRandomSeed = true;
    props.randomSeed = 7;
    const auto positions = [](Emitter& e) {
        void* data = nullptr;
        e.GetTank()->Lock(PTANK_DATA_POSITION, &data, nullptr);
        const auto* f = static_cast<const float*>(data);
        return std::vector<float>(f, f + size_t(e.GetLiveCount()) * 3);
    };
    Emitter a(props), b(props);
    a.Update(At(0, 0, 0), 0.5f);
    b.Update(At(0, 0, 0), 0.5f);
    ASSERT_EQ(a.GetLiveCount(), 10u);
    EXPECT_EQ(positions(a), positions(b));
    // The box spreads them.
    const std::vector<float> p = positions(a);
    EXPECT_NE(p[0], p[3]);
    for (size_t i = 0; i < p.size(); i += 3) EXPECT_LE(std::fabs(p[i]), 55.0f);  // the box and a 30-degree cone
    std::unique_ptr<Emitter> clone(a.Clone());
    EXPECT_EQ(clone->GetLiveCount(), 0u);
    EXPECT_EQ(clone->GetTank()->GetActiveCount(), 0);
    // A new seed restarts the sequence.
    b.SetRandomSeed(8);
    a.SetRandomSeed(8);
    a.Update(At(0, 0, 0), 0.5f);
    b.Update(At(0, 0, 0), 0.5f);
    EXPECT_EQ(positions(a), positions(b));
}

TEST_F(KitParticles, ParticleAtomicsSpanTheirParticlesAndDrawTheirTanks) {
    Geometry* geometry = Geometry::Create(3, 1, 0, 0);
    geometry->GetMorphTarget(0)->boundingSphere = {{0, 0, 0}, 1};
    Frame* frame = Frame::Create();
    frame->Translate({100, 200, 0}, Combine::Replace);
    Atomic* atomic = Atomic::Create();
    atomic->SetGeometry(geometry, 0);
    atomic->SetFrame(frame);
    Geometry::Destroy(geometry);
    EmitterProps props = SteadyEmitter(10, 10.0f);
    props.speed = 100;
    atomic->SetParticleData(new ParticleData);
    atomic->GetParticleData()->emitters.emplace_back(new Emitter(props));
    atomic->GetParticleData()->emitters.emplace_back(new Emitter(props));
    EXPECT_EQ(atomic->GetWorldBoundingSphere()->radius, 1.0f);  // the geometry's until updated
    ParticleAtomicUpdate(atomic, 1.0f);
    EXPECT_EQ(ParticleAtomicLiveCount(atomic), 20u);
    // Particles rise up to 95 units above the emitter.
    const Sphere* s = atomic->GetWorldBoundingSphere();
    EXPECT_FLOAT_EQ(s->center.x, 100.0f);
    EXPECT_FLOAT_EQ(s->center.y, 200.0f);
    EXPECT_GE(s->center.z + s->radius, 95.0f);
    EXPECT_LE(s->center.z - s->radius, 0.0f);
    // Switching the emitters off stops every one of them.
    ParticleAtomicSetEmitting(atomic, false);
    for (const auto& e : atomic->GetParticleData()->emitters) EXPECT_EQ(e->Flags() & EMITTER_EMIT, 0u);
    // Drawing runs every tank that holds particles.
    static int drawn = 0;
    drawn = 0;
    for (const auto& e : atomic->GetParticleData()->emitters)
        e->GetTank()->SetRenderCallBack([](PTank*, void*) { return ++drawn > 0; }, nullptr);
    EXPECT_EQ(atomic->Render(), atomic);
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(ParticleAtomicLiveCount(nullptr), 0u);
    Atomic::Destroy(atomic);
    Frame::Destroy(frame);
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

TEST_F(KitParticleBuffers, ConstantTextureCoordinatesReachEveryQuad) {
    PTank* tank = PTank::Create(2, PTANK_DATA_POSITION | PTANK_DATA_CONSTANT_UV, 0);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->VertexFormat(), Gfx::FVF_XYZ | Gfx::FVF_TEX1);
    void* data = nullptr;
    EXPECT_FALSE(tank->Lock(PTANK_DATA_CONSTANT_UV, &data, nullptr));  // no per-particle values
    tank->SetOrientation(MatrixIdentityKit());
    tank->SetPointSize(2.0f);
    tank->SetActiveCount(2);
    // Unset, the pair is (0, 0) and (1, 1); set, every particle takes it.
    for (const float u1 : {1.0f, 0.5f}) {
        if (u1 != 1.0f) tank->SetConstantUVs({0.25f, 0.0f}, {u1, 0.75f});
        const float u0 = u1 != 1.0f ? 0.25f : 0.0f, v1 = u1 != 1.0f ? 0.75f : 1.0f;
        ASSERT_TRUE(tank->UpdateDeviceBuffers());
        const std::vector<float> v = ReadVertices(tank->VertexBuffer(), 5 * 8);
        ASSERT_EQ(v.size(), 40u);
        for (int particle = 0; particle < 2; ++particle) {
            const float* quad = v.data() + particle * 20;
            EXPECT_FLOAT_EQ(quad[3], u0) << u1;   // corner 0: (u0, v1)
            EXPECT_FLOAT_EQ(quad[4], v1) << u1;
            EXPECT_FLOAT_EQ(quad[18], u1) << u1;  // corner 3: (u1, v0)
            EXPECT_FLOAT_EQ(quad[19], 0.0f) << u1;
        }
    }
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
