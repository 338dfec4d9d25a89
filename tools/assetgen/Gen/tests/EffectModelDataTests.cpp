// The effect pipeline's sample models read back: the 60-bone chain with its
// protected node, the wall with two texture sets and its tangent effect,
// the UV-animated quad and its dictionary, the morphing flag, the particle
// atomic's emitter and property lines.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Gen/Output.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/Pipeline.h"
#include "Platform/Kit/Scene/Skin.h"
#include "Platform/Kit/Scene/UVAnim.h"

namespace {

namespace fs = std::filesystem;
using namespace Platform::Kit;

// Like the effect tests, this falls back to a path relative to the working directory when
// TW_DATA_ROOT is not set.
fs::path EmDataPath(const std::string& relative) {
    const char* root = std::getenv("TW_DATA_ROOT");
    return fs::path(root != nullptr ? root : "") / relative;
}

// GoogleTest builds a new fixture for each test, so each one starts the engine, reads its own
// model and shuts the engine down again; nothing carries over between tests.
class EffectModelData : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Engine::Init(nullptr, 0, 0));
        // The models are read without their pictures: the callback returns null for any name. The
        // tests look at texture names and not at pixels.
        Texture::SetReadCallBack([](const char*, const char*) -> Texture* { return nullptr; });
    }
    // Runs after a failed ASSERT too, so it has to cope with a clump that was not read. The clump
    // goes before the dictionary, whose animations its materials may point to; the dictionary
    // stops being the current one before it is destroyed, and the engine ends last.
    void TearDown() override {
        if (m_Clump != nullptr) Clump::Destroy(m_Clump);
        UVAnimDictionary::SetCurrent(nullptr);
        UVAnimDictionary::Destroy(m_Dictionary);
        Engine::Term();
    }
    // Meant to be called once per test: a second call would overwrite m_Clump, and TearDown
    // destroys just the clump it finds there. The result is null when reading fails, so callers
    // assert on it first.
    Clump* Read(const char* file) {
        // Kept in a member, so the bytes outlive the memory stream that reads from them.
        m_Bytes = AssetGen::ReadWholeFile(EmDataPath(std::string("base/shr/graphics/models/") + file));
        Stream* stream = Stream::OpenMemory(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
        m_Clump = Clump::StreamRead(stream);
        stream->Close();
        return m_Clump;
    }
    // A frame without the property array gives an empty list, so a comparison fails with a
    // readable message instead of following a null pointer.
    static std::vector<std::string> Lines(Frame* frame) {
        UserDataArray* a = frame->UserData().Find("3dsmax User Properties");
        return a != nullptr ? a->strings : std::vector<std::string>{};
    }

    Clump* m_Clump = nullptr;
    UVAnimDictionary* m_Dictionary = nullptr;
    std::vector<uint8_t> m_Bytes;
};

TEST_F(EffectModelData, SkinnedChainOf60BonesWithAProtectedNode) {
    ASSERT_NE(Read("xd_skinnedchain.dff"), nullptr) << GetLastErrorMessage();
    ASSERT_EQ(m_Clump->GetNumAtomics(), 1);
    Atomic* atomic = m_Clump->Atomics()[0];
    EXPECT_EQ(atomic->GetPipeline()->PluginID(), Pipeline::GetSkinPipeline()->PluginID());
    Skin* skin = atomic->GetSkin();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetNumBones(), 60);
    HAnimHierarchy* h = m_Clump->GetFrame()->GetHAnimHierarchy();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->NumNodes(), 60);
    // Node ids are separate from positions in the hierarchy: the node with id 501 sits at index
    // 40.
    EXPECT_EQ(h->IDGetIndex(501), 40);
    // A chain: only the last node pops, none pushes.
    for (int n = 0; n < 60; ++n) EXPECT_EQ(h->Nodes()[n].flags, n == 59 ? HANIMNODE_POP : 0u) << n;
    // The top vertex belongs to the last bone, whose bind pose is 590 up.
    Geometry* g = atomic->GetGeometry();
    // Finds the highest vertex of the bind shape; on a tie the first one stays, as the comparison
    // is strict.
    int top = 0;
    for (int v = 0; v < g->GetNumVertices(); ++v)
        if (g->GetMorphTarget(0)->positions[v].z > g->GetMorphTarget(0)->positions[top].z) top = v;
    // Each vertex has four bone indices in a row, so those of vertex 10 start at 40; the first of
    // the four is checked.
    EXPECT_EQ(skin->GetVertexBoneIndices()[top * 4], 59);
    // The matrix leads from model space into the bone's space, so it undoes the bind pose: a bone
    // 590 up has -590 in its translation row, and a point at that height lands on 0.
    EXPECT_FLOAT_EQ(skin->GetSkinToBoneMatrices()[59].m[3][2], -590.0f);
}

TEST_F(EffectModelData, TangentWallHasTwoTextureSetsAndItsEffect) {
    ASSERT_NE(Read("xd_tangentwall.dff"), nullptr) << GetLastErrorMessage();
    Geometry* g = m_Clump->Atomics()[0]->GetGeometry();
    EXPECT_EQ(g->GetNumTexCoordSets(), 2);
    // The second set repeats the relief four times as often across the wall: where the first set
    // has 1, the second has 4.
    EXPECT_FLOAT_EQ(g->GetTexCoords(1)[1].x, g->GetTexCoords(0)[1].x * 4.0f);
    ASSERT_NE(g->GetMaterial(0)->GetTexture(1), nullptr);
    EXPECT_STREQ(g->GetMaterial(0)->GetTexture(1)->GetName(), "XD_TangentWall_Relief");
    // The whole list is compared, so an additional property line would fail as well.
    EXPECT_EQ(Lines(m_Clump->GetFrame()), (std::vector<std::string>{"effect=SimpleObjectBump"}));
    // The effect name in the model is mixed case while the files are lower-case, and both folders
    // need their own copy.
    EXPECT_TRUE(fs::exists(EmDataPath("base/shr/graphics/effects/simpleobjectbump.fx")));
    EXPECT_TRUE(fs::exists(EmDataPath("base/shr/graphics/effects/ps13/simpleobjectbump.fx")));
}

TEST_F(EffectModelData, UVAnimatedQuadResolvesItsSlotFromTheDictionary) {
    m_Dictionary = UVAnimDictionary::Read(EmDataPath("base/shr/graphics/models/xd_uvanimquad.uva").c_str());
    ASSERT_NE(m_Dictionary, nullptr) << GetLastErrorMessage();
    const UVAnim* scroll = m_Dictionary->Find("XD_Scroll");
    ASSERT_NE(scroll, nullptr);
    // Half way through the first unit of time the texture has moved by half its width.
    EXPECT_FLOAT_EQ(scroll->Evaluate(0.5f).pos.x, 0.5f);
    // The dictionary has to be current before the model is read, because the material's slot finds
    // its animation by name during the read.
    UVAnimDictionary::SetCurrent(m_Dictionary);
    ASSERT_NE(Read("xd_uvanimquad.dff"), nullptr) << GetLastErrorMessage();
    Material* material = m_Clump->Atomics()[0]->GetGeometry()->GetMaterial(0);
    ASSERT_EQ(material->UVAnimSlots().size(), 1u);
    // A null here would mean that the slot's name was not found in the dictionary.
    EXPECT_NE(material->UVAnimSlots()[0].anim, nullptr);
    EXPECT_EQ(material->GetEffectType(), MatFXType::UVTransform);
}

TEST_F(EffectModelData, TheFlagBillowsOutAndBackThroughItsMorphTargets) {
    ASSERT_NE(Read("xd_morphflag.dff"), nullptr) << GetLastErrorMessage();
    ASSERT_EQ(m_Clump->GetNumAtomics(), 2);  // the cloth, then the pole
    EXPECT_EQ(m_Clump->Atomics()[1]->GetGeometry()->GetNumMorphTargets(), 1);
    Geometry* g = m_Clump->Atomics()[0]->GetGeometry();
    ASSERT_EQ(g->GetNumMorphTargets(), 2);
    ASSERT_EQ(g->MorphInterpolators().size(), 2u);
    // The two interpolators chain into a loop: the first ends on target 1, where the second
    // starts, and the second leads back to target 0.
    EXPECT_EQ(g->MorphInterpolators()[0].endTarget, 1);
    EXPECT_EQ(g->MorphInterpolators()[1].startTarget, 1);
    EXPECT_EQ(g->MorphInterpolators()[1].endTarget, 0);
    // The pole side stays put; the free end billows out of the flat flag.
    float freeEnd = 0.0f;
    for (int v = 0; v < g->GetNumVertices(); ++v) {
        const Vec3& flat = g->GetMorphTarget(0)->positions[v];
        const Vec3& billowed = g->GetMorphTarget(1)->positions[v];
        EXPECT_EQ(flat.y, 0.0f);
        // Exact comparison works here, since 0 and 200 are stored exactly in a float.
        if (flat.x == 0.0f) EXPECT_EQ(billowed.y, 0.0f);
        if (flat.x == 200.0f) freeEnd = billowed.y;
    }
    // freeEnd starts at 0, so this also fails when no vertex lies at x = 200. The flag billows
    // towards negative y, by more than 20 units.
    EXPECT_LT(freeEnd, -20.0f);
}

TEST_F(EffectModelData, ParticleAtomicWithBlendAndFlatLines) {
    ASSERT_NE(Read("xd_particles.dff"), nullptr) << GetLastErrorMessage();
    Atomic* atomic = m_Clump->Atomics()[0];
    ASSERT_NE(atomic->GetParticleData(), nullptr);
    ASSERT_EQ(atomic->GetParticleData()->emitters.size(), 1u);
    EXPECT_NE(atomic->GetParticleData()->emitters[0]->GetTank(), nullptr);
    // The lines are compared character by character and in order; the first has spaces around its
    // equals sign and the other two have none.
    EXPECT_EQ(Lines(atomic->GetFrame()),
              (std::vector<std::string>{"srcblend = srcalpha", "destblend=one", "flat=true"}));
}

}  // namespace
