// The atom data, the per-atomic callbacks, model preparation and the
// assignment of effects to atomics.

#include <gtest/gtest.h>

#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/Pipeline.h"
#include "Platform/Kit/Scene/Skin.h"
#include "Platform/Kit/Scene/UVAnim.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/AtomicCallbacks.h"
#include "TwRwExt/Models/AtomicEffects.h"
#include "TwRwExt/Models/UserProperties.h"

namespace Kit = Platform::Kit;

namespace {

// The array is added with no elements and then receives its lines directly. It sits on the
// geometry, the first place FindUserPropertyArray looks.
void AddProperties(Kit::Geometry* geometry, std::initializer_list<std::string> lines) {
    const int index = geometry->UserData().Add(TwRw::kUserPropertiesArrayName, Kit::UserDataFormat::String, 0);
    geometry->UserData().Get(index)->strings = lines;
}

// Supplies small effects and atomics to the tests. Atomics made through the helpers are recorded
// in m_Atomics and destroyed by TearDown, so a test that puts them in a clump must take them out
// before destroying the clump.
class AtomicCallbackTest : public TwRwTest::CEffectsTest {
protected:
    void SetUp() override {
        CEffectsTest::SetUp();
        // The effect files are added before Create runs. They differ only in the properties they
        // declare, which is what the assignment rules look at.
        const char* plain = "// tw-effect 1\ntechnique T { pass P0 { } }\n";
        for (const char* name : {"SimpleObject", "SimpleObjectUVAnim", "SkinnedObject", "Fallback"})
            AddBoth(std::string(name) + ".fx", plain);
        const char* particle = "// tw-effect 1\nbool EffectProperty_ParticleEffect = true;\ntechnique T { pass P0 { } }\n";
        AddBoth("SimpleParticle.fx", particle);
        AddBoth("SimpleParticleAdditive.fx", particle);
        AddBoth("Unit.fx", "// tw-effect 1\nbool EffectProperty_IsUnit = true;\ntechnique T { pass P0 { } }\n");
        AddBoth("Bumpy.fx", "// tw-effect 1\nbool EffectProperty_RequiresTangents = true;\ntechnique T { pass P0 { } }\n");
        ASSERT_NE(Create(), nullptr);
        // The plug-in is registered before a test makes its first atomic, since atomics carry the
        // atom data only when it was registered before their creation.
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
    }
    void TearDown() override {
        for (Kit::Atomic* atomic : m_Atomics) {
            // The frame is fetched first because the atomic cannot be asked for it once destroyed.
            // Each atomic has a frame of its own, so no frame is destroyed twice.
            Kit::Frame* frame = atomic->GetFrame();
            Kit::Atomic::Destroy(atomic);
            Kit::Frame::Destroy(frame);
        }
        m_Atomics.clear();
        CEffectsTest::TearDown();
    }

    // An atomic on its own frame with a textured geometry.
    Kit::Atomic* MakeAtomic(int texSets = 1, std::initializer_list<std::string> properties = {}) {
        Kit::Geometry* geometry = Kit::Geometry::Create(3, 1, texSets > 0 ? Kit::GEO_TEXTURED : 0, texSets);
        if (properties.size() != 0) AddProperties(geometry, properties);
        Kit::Atomic* atomic = Kit::Atomic::Create();
        atomic->SetGeometry(geometry, 0)->SetFrame(Kit::Frame::Create());
        // Gives up the creator's reference; the atomic holds its own, so the geometry lives on
        // with it.
        Kit::Geometry::Destroy(geometry);
        m_Atomics.push_back(atomic);
        return atomic;
    }
    Kit::Atomic* MakeParticleAtomic(std::initializer_list<std::string> properties = {}) {
        Kit::Atomic* atomic = MakeAtomic(1, properties);
        atomic->SetParticleData(new Kit::ParticleData);
        Kit::EmitterProps props;
        // The emitter starts with a seed property, so the seeding test has a value to compare with
        // the generator's output.
        props.hasRandomSeed = true;
        atomic->GetParticleData()->emitters.emplace_back(new Kit::Emitter(props));
        return atomic;
    }
    // Compares proxies by pointer. An empty string means no effect was assigned, and "?" means an
    // effect outside the list, so a failed expectation tells the two apart.
    std::string EffectName(Kit::Atomic* atomic) {
        const TwRw::CAtomData* data = TwRw::GetAtomData(atomic);
        for (const char* name : {"SimpleObject", "SimpleObjectUVAnim", "SkinnedObject", "Fallback", "SimpleParticle",
                                 "SimpleParticleAdditive", "Unit", "Bumpy", "Rock"})
            if (data->Effect.Get() == m_Effects->GetProxyByName(name).Get()) return name;
        return data->Effect.IsEmpty() ? "" : "?";
    }

    std::vector<Kit::Atomic*> m_Atomics;
};

TEST_F(AtomicCallbackTest, AtomDataDefaultsAndCloneSharesTheEffect) {
    Kit::Atomic* atomic = MakeAtomic();
    TwRw::CAtomData* data = TwRw::GetAtomData(atomic);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->Effect.IsEmpty());
    // 5 and 2 are the values of "srcalpha" and "one" in ParseBlendMode, so an atomic without blend
    // properties is additive.
    EXPECT_EQ(data->SourceBlend, 5);
    EXPECT_EQ(data->DestinationBlend, 2);
    auto* proxy = m_Effects->GetProxyByName("SimpleObject").Get();
    // Counts are compared with this starting value because the effect manager and others may hold
    // references too. The atom's assignment adds one, the clone a second, and destroying the clone
    // takes that one back.
    const uint32_t before = proxy->m_RefCount;
    data->Effect = m_Effects->GetProxyByName("SimpleObject");
    data->Color[2] = 7;
    data->FurtherData[5] = 3;
    data->Value = 1.5f;
    EXPECT_EQ(proxy->m_RefCount, before + 1);
    Kit::Atomic* clone = atomic->Clone();
    const TwRw::CAtomData* copied = TwRw::GetAtomData(clone);
    EXPECT_EQ(copied->Effect.Get(), proxy);
    EXPECT_EQ(proxy->m_RefCount, before + 2);
    EXPECT_EQ(copied->Color[2], 7);
    EXPECT_EQ(copied->FurtherData[5], 3);
    EXPECT_EQ(copied->Value, 1.5f);
    // The clone was not made by the helper and is not in m_Atomics, so the test destroys it
    // itself.
    Kit::Atomic::Destroy(clone);
    EXPECT_EQ(proxy->m_RefCount, before + 1);
}

// Prepares one clump with a particle, a plain, a UV-animated and a skinned atomic, then checks
// that each gets its own marks and no others among the bits tested.
TEST_F(AtomicCallbackTest, MarksAndEmitterSetUp) {
    Kit::Atomic* particles = MakeParticleAtomic({"srcblend = zero", "destblend=invsrcalpha", "flat=TRUE"});
    Kit::Atomic* plain = MakeAtomic(1, {"alphablendmode=Building"});
    Kit::Atomic* uv = MakeAtomic();
    Kit::Material* material = Kit::Material::Create();
    // The slot names an animation but holds none; the named slot alone is enough for the UV mark.
    material->UVAnimSlots().push_back({"flow", 0});
    uv->GetGeometry()->AddMaterial(material);
    Kit::Material::Destroy(material);
    Kit::Atomic* skinned = MakeAtomic();
    skinned->GetGeometry()->SetSkin(Kit::Skin::Create(3, 2));
    // The skinned case has both a skin on its geometry and the skin pipeline on the atomic.
    skinned->SetPipeline(Kit::Pipeline::GetSkinPipeline());

    Kit::Clump* clump = Kit::Clump::Create();
    for (Kit::Atomic* a : {particles, plain, uv, skinned}) clump->AddAtomic(a);
    TwRw::PrepareModel(clump, false);
    // Mask 0x18 covers the particle bit 0x08 and the UV bit 0x10, so the check also proves that
    // the other one is clear.
    EXPECT_EQ(particles->GetFlags() & 0x18, 0x08);
    // 0xD8 adds the two alpha-mode bits to that mask. "Building" with a capital must still give
    // two-pass, 0x80, and nothing else.
    EXPECT_EQ(plain->GetFlags() & 0xD8, 0x80);
    EXPECT_EQ(uv->GetFlags() & 0x18, 0x10);
    EXPECT_EQ(TwRw::GetAtomData(skinned)->Flags, TwRw::kAtomFlagSkinned);
    EXPECT_EQ(TwRw::GetAtomData(plain)->Flags, 0);
    // "zero" is 1 and "invsrcalpha" is 6. The first property has blanks around its "=" and the
    // second has none, so both spellings are covered.
    EXPECT_EQ(TwRw::GetAtomData(particles)->SourceBlend, 1);
    EXPECT_EQ(TwRw::GetAtomData(particles)->DestinationBlend, 6);
    EXPECT_EQ(TwRw::GetAtomData(plain)->SourceBlend, 5) << "blends are read for particles only";
    Kit::PTank* tank = particles->GetParticleData()->emitters[0]->GetTank();
    ASSERT_NE(tank, nullptr);
    // With keepEmitterBlends false, the factors go on from the atom data to the tank, where
    // RenderParticleTank reads them.
    EXPECT_NE(tank->Flags() & Kit::PTANK_BLENDSET, 0u);
    uint8_t src = 0, dst = 0;
    tank->GetBlend(&src, &dst);
    EXPECT_EQ(src, 1);
    EXPECT_EQ(dst, 6);

    TwRw::ApplyFlatParticles(particles, nullptr);
    EXPECT_NE(tank->Flags() & Kit::PTANK_MATRIXSET, 0u);
    // The x axis must come out as the y axis, a quarter turn. The tolerance allows for rounding in
    // the matrix.
    Kit::Vec3 x{1, 0, 0}, turned{};
    Kit::V3dTransformVector(&turned, x, tank->GetOrientation());
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);

    TwRw::SetRandom15Seed(77);
    const uint32_t first = TwRw::Random15();
    EXPECT_LE(first, 0x7FFFu);
    // Setting the same seed again rewinds the generator, so the only emitter must receive the very
    // number drawn above.
    TwRw::SetRandom15Seed(77);
    TwRw::SeedEmitters(particles, nullptr);
    EXPECT_EQ(particles->GetParticleData()->emitters[0]->Props().randomSeed, first);

    // Taken out by hand because TearDown destroys these atomics; the clump must not hold them when
    // it goes.
    clump->RemoveAtomic(particles);
    clump->RemoveAtomic(plain);
    clump->RemoveAtomic(uv);
    clump->RemoveAtomic(skinned);
    Kit::Clump::Destroy(clump);
}

// The property is still read into the atom data, where "one" is 2, but the tank's blend flag stays
// clear, so the emitter keeps its own blending.
TEST_F(AtomicCallbackTest, KeepEmitterBlendsLeavesTanksAlone) {
    Kit::Atomic* particles = MakeParticleAtomic({"srcblend=one"});
    Kit::Clump* clump = Kit::Clump::Create();
    clump->AddAtomic(particles);
    TwRw::PrepareModel(clump, true);
    EXPECT_EQ(TwRw::GetAtomData(particles)->SourceBlend, 2);
    EXPECT_EQ(particles->GetParticleData()->emitters[0]->GetTank()->Flags() & Kit::PTANK_BLENDSET, 0u);
    clump->RemoveAtomic(particles);
    Kit::Clump::Destroy(clump);
}

// Nodes 100, 120, 131 and 502 keep emitting, while 0, 132 and 499 stop. The pair 131 and 132 pins
// one edge of the protected numbers. Node 120 appears twice to show that force overrides the
// protection.
TEST_F(AtomicCallbackTest, StopEmittingSparesProtectedNodesUnlessForced) {
    const struct {
        int32_t node;
        bool force;
        bool emitting;
    } cases[] = {{120, false, true}, {100, false, true}, {131, false, true}, {502, false, true},
                 {132, false, false}, {499, false, false}, {120, true, false}, {0, false, false}};
    for (const auto& c : cases) {
        Kit::Atomic* atomic = MakeParticleAtomic();
        // The atomic is marked as a particle atomic first, as PrepareModel would do for a loaded
        // model.
        TwRw::MarkParticleAtomic(atomic, nullptr);
        atomic->GetFrame()->SetHAnimNodeID(c.node);
        bool force = c.force;
        TwRw::StopEmitting(atomic, &force);
        const uint32_t flags = atomic->GetParticleData()->emitters[0]->Flags();
        EXPECT_EQ((flags & Kit::EMITTER_EMIT) != 0, c.emitting) << c.node << " " << c.force;
        // A forced start must leave the emitter on whether the stop before it took effect or not.
        force = true;
        TwRw::StartEmitting(atomic, &force);
        EXPECT_NE(atomic->GetParticleData()->emitters[0]->Flags() & Kit::EMITTER_EMIT, 0u);
    }
}

TEST_F(AtomicCallbackTest, FlagHelpers) {
    Kit::Atomic* atomic = MakeAtomic();
    // Both values have the top three bits set, so what changes is the low five, from 0x04 to 0x1B.
    atomic->SetFlags(0xE4);
    uint8_t low = 0xFB;
    TwRw::CopyLowObjectFlags(atomic, &low);
    EXPECT_EQ(atomic->GetFlags(), 0xFB);

    // Bit 0x02 comes on only for flags 0x04 with argument 1. Adding 0x08, 0x40 or 0x80 keeps it
    // off, as does the absence of 0x04. The last case starts with the bit set and shows that
    // argument 0 clears it.
    const struct {
        uint8_t flags;
        uint8_t argument;
        bool alpha;
    } cases[] = {{0x04, 1, true}, {0x00, 1, false}, {0x04, 0, false}, {0x0C, 1, false}, {0x44, 1, false},
                 {0x84, 1, false}, {0x06, 0, false}};
    for (const auto& c : cases) {
        atomic->SetFlags(c.flags);
        uint8_t argument = c.argument;
        TwRw::UpdateAlphaFlag(atomic, &argument);
        EXPECT_EQ((atomic->GetFlags() & 0x02) != 0, c.alpha) << int(c.flags) << " " << int(c.argument);
    }
    uint8_t index = 0xFF;
    // The top bit is set beforehand. Index 0xFF fills the byte, and index 3 then gives 0x83, not
    // 0x03: the low seven bits are replaced and the top bit stays.
    TwRw::GetAtomData(atomic)->PlayerColor = 0x80;
    TwRw::SetAtomPlayerColor(atomic, &index);
    EXPECT_EQ(TwRw::GetAtomData(atomic)->PlayerColor, 0xFF);
    index = 3;
    TwRw::SetAtomPlayerColor(atomic, &index);
    EXPECT_EQ(TwRw::GetAtomData(atomic)->PlayerColor, 0x83);
    // The second call must keep the first one's bit, so 0x02 and 0x04 add up to 0x06.
    TwRw::SetAtomFlag2(atomic, nullptr);
    TwRw::SetAtomFlag4(atomic, nullptr);
    EXPECT_EQ(TwRw::GetAtomData(atomic)->Flags, 0x06);
}

TEST_F(AtomicCallbackTest, DefaultEffects) {
    Kit::Atomic* plain = MakeAtomic();
    Kit::Atomic* uv = MakeAtomic();
    uv->SetFlags(uv->GetFlags() | TwRw::kAtomicUVAnimated);
    Kit::Atomic* additive = MakeParticleAtomic();
    TwRw::MarkParticleAtomic(additive, nullptr);
    Kit::Atomic* blended = MakeParticleAtomic();
    TwRw::MarkParticleAtomic(blended, nullptr);
    // Destination factor 6 in place of the default 2 makes this atomic blended, which selects
    // SimpleParticle over the additive effect.
    TwRw::GetAtomData(blended)->DestinationBlend = 6;
    Kit::Atomic* skinned = MakeAtomic();
    skinned->GetGeometry()->SetSkin(Kit::Skin::Create(3, 2));
    skinned->SetPipeline(Kit::Pipeline::GetSkinPipeline());
    // Flagged UV-animated as well, to show that the skin decides the effect when both apply.
    skinned->SetFlags(skinned->GetFlags() | TwRw::kAtomicUVAnimated);
    const std::pair<Kit::Atomic*, const char*> cases[] = {{plain, "SimpleObject"},
                                                          {uv, "SimpleObjectUVAnim"},
                                                          {additive, "SimpleParticleAdditive"},
                                                          {blended, "SimpleParticle"},
                                                          {skinned, "SkinnedObject"}};
    for (const auto& [atomic, name] : cases) {
        EXPECT_STREQ(TwRw::GetDefaultEffectNameForAtomic(atomic), name);
        // The default proxy is left empty, so the assignment has to fall back on the name checked
        // just above.
        TwRw::SAssignEffectArgs args{m_Effects, {}};
        TwRw::AssignAtomicEffectFromUserData(atomic, &args);
        EXPECT_EQ(EffectName(atomic), name);
    }
}

TEST_F(AtomicCallbackTest, AssignmentRules) {
    // Unit is the shared default for the first cases. It declares no particle property, which
    // matters for the particle atomic below.
    TwRw::SAssignEffectArgs withDefault{m_Effects, m_Effects->GetProxyByName("Unit")};
    // The property wins over the default.
    Kit::Atomic* rock = MakeAtomic(1, {"effect = Rock"});
    TwRw::AssignAtomicEffectFromUserData(rock, &withDefault);
    EXPECT_EQ(EffectName(rock), "Rock");
    // The default is used; a unit effect sets the unit flag.
    Kit::Atomic* unit = MakeAtomic();
    TwRw::AssignAtomicEffectFromUserData(unit, &withDefault);
    EXPECT_EQ(EffectName(unit), "Unit");
    EXPECT_NE(TwRw::GetAtomData(unit)->Flags & TwRw::kAtomFlagUnit, 0);
    // Unit does not ask for tangents, so the geometry's usage must stay zero.
    EXPECT_EQ(unit->GetGeometry()->D3D9Usage(), 0u);
    // A particle atomic with a non-particle default gets its own.
    Kit::Atomic* particles = MakeParticleAtomic();
    TwRw::MarkParticleAtomic(particles, nullptr);
    TwRw::AssignAtomicEffectFromUserData(particles, &withDefault);
    EXPECT_EQ(EffectName(particles), "SimpleParticleAdditive");
    // SimpleParticle declares the particle property, so it is accepted as the default although the
    // atomic's blend is additive. It also replaces the effect assigned just before.
    TwRw::SAssignEffectArgs particleDefault{m_Effects, m_Effects->GetProxyByName("SimpleParticle")};
    TwRw::AssignAtomicEffectFromUserData(particles, &particleDefault);
    EXPECT_EQ(EffectName(particles), "SimpleParticle");
    // No texture coordinates: "Fallback".
    Kit::Atomic* bare = MakeAtomic(0);
    // The missing texture coordinates outrank the default, which would otherwise have been Unit.
    TwRw::AssignAtomicEffectFromUserData(bare, &withDefault);
    EXPECT_EQ(EffectName(bare), "Fallback");
    // Tangents.
    TwRw::SAssignEffectArgs bumpy{m_Effects, m_Effects->GetProxyByName("Bumpy")};
    Kit::Atomic* textured = MakeAtomic(2);
    TwRw::AssignAtomicEffectFromUserData(textured, &bumpy);
    EXPECT_EQ(EffectName(textured), "Bumpy");
    // The tangent requirement shows up as a usage bit on the geometry, next to the zero expected
    // for Unit above.
    EXPECT_EQ(textured->GetGeometry()->D3D9Usage(), 0x10000u);
}

}  // namespace

namespace {

TEST_F(AtomicCallbackTest, ResetUVAnimationsAppliesTheSlots) {
    // Both keys carry the same 0.25 offset, so the expected position does not depend on how keys
    // are blended.
    auto anim = std::make_shared<const Kit::UVAnim>(
        Kit::UVAnim{"flow", 1.0f, {{0, 1, 1, 0, 0.25f, 0}, {1.0f, 1, 1, 0, 0.25f, 0}}});
    Kit::Atomic* atomic = MakeAtomic();
    Kit::Material* material = Kit::Material::Create();
    material->UVAnimSlots().push_back({"flow", 0, anim, 0.0f});
    atomic->GetGeometry()->AddMaterial(material);
    Kit::Material::Destroy(material);
    // The creator's reference is gone, so the material is fetched again from the geometry that now
    // keeps it.
    material = atomic->GetGeometry()->GetMaterial(0);
    const Kit::Matrix* base = nullptr;
    const Kit::Matrix* dual = nullptr;
    // First run without the mark: the slot has an animation, yet no transform may appear.
    TwRw::ResetUVAnimations(atomic, nullptr);
    material->GetUVTransformMatrices(&base, &dual);
    EXPECT_EQ(base, nullptr) << "not flagged UV-animated: untouched";
    // The mark is the only thing that changes between the two runs, so it alone accounts for the
    // different result.
    TwRw::MarkUVAnimatedAtomic(atomic, nullptr);
    TwRw::ResetUVAnimations(atomic, nullptr);
    material->GetUVTransformMatrices(&base, &dual);
    ASSERT_NE(base, nullptr);
    EXPECT_FLOAT_EQ(base->pos.x, 0.25f);
    // The offset is applied at the start of the animation, and the slot's clock still stands at
    // zero.
    EXPECT_EQ(material->UVAnimSlots()[0].time, 0.0f);
    EXPECT_EQ(TwRw::ReadUVAnimDictionary(nullptr), nullptr);
}

}  // namespace
