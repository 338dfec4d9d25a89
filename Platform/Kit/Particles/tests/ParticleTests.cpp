// Particle tanks and emitters keep what the model and the program give them.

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
