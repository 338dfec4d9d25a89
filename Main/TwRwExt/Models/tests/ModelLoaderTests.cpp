// Reading models through the virtual file system.

#include <gtest/gtest.h>

#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Testing/SampleModels.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/AtomicCallbacks.h"
#include "TwRwExt/Models/ModelLoader.h"

namespace Kit = Platform::Kit;

namespace {

// Puts three files into the test folder: the sample model under the fallback path, a text that is
// no model, and the first half of the sample, which starts correctly and then breaks off.
class ModelLoaderTest : public TwRwTest::CEffectsTest {
protected:
    void SetUp() override {
        CEffectsTest::SetUp();
        ASSERT_NE(Create(), nullptr);
        // A negative result means that the plugin was not registered. Without it the atomics carry
        // no atom data, which the first test reads.
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        const std::vector<uint8_t> bytes = Kit::Testing::SampleModelBytes();
        m_Folder->files[TwRw::kMissingModelPath] = std::string(bytes.begin(), bytes.end());
        m_Folder->files["Graphics\\Models\\Broken.dff"] = "not a model at all";
        m_Folder->files["Graphics\\Models\\Cut.dff"] = std::string(bytes.begin(), bytes.begin() + bytes.size() / 2);
    }
};

// Nowhere.dff is not in the folder, so the loader has to fall back to the model at
// kMissingModelPath and prepare that one instead.
TEST_F(ModelLoaderTest, MissingModelLoadsTheBoxAndIsPrepared) {
    Kit::Clump* clump = TwRw::LoadModel("Graphics\\Models\\Nowhere.dff", false);
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(m_Folder->reads[TwRw::kMissingModelPath], 1);
    EXPECT_EQ(m_Folder->lastFlags & 0xFFFFu, 275u);  // the manager adds its own high bits
    EXPECT_GT(clump->GetNumAtomics(), 0);
    // The sample's particle atomic and its skinned atomic are marked.
    bool particles = false, skinned = false;
    for (Kit::Atomic* atomic : clump->Atomics()) {
        particles |= (atomic->GetFlags() & TwRw::kAtomicParticles) != 0;
        skinned |= (TwRw::GetAtomData(atomic)->Flags & TwRw::kAtomFlagSkinned) != 0;
    }
    EXPECT_TRUE(particles);
    EXPECT_TRUE(skinned);
    Kit::Clump::Destroy(clump);
}

// A file that exists but cannot be read gives null and not the fallback box.
TEST_F(ModelLoaderTest, BadFilesGiveNull) {
    EXPECT_EQ(TwRw::LoadModel("Graphics\\Models\\Broken.dff", false), nullptr);
    EXPECT_EQ(TwRw::LoadModel("Graphics\\Models\\Cut.dff", false), nullptr);
    // With the fallback erased too, a missing model has nothing left to load.
    m_Folder->files.erase(TwRw::kMissingModelPath);
    EXPECT_EQ(TwRw::LoadModel("Graphics\\Models\\Nowhere.dff", false), nullptr);
    EXPECT_EQ(TwRw::LoadModel(nullptr, false), nullptr);
}

}  // namespace
