// The preload hints of a real game logic with a loaded map reach the
// resource manager through the logic's CollectPreloadHints.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EDisplay/Services/Resources/ResourceManager.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// Has no clump because the test checks only which names were loaded.
class CCountingModel final : public ED::IDisplayModel {
public:
    Platform::Kit::Clump* GetClump() const override { return nullptr; }
};

class CNamingLoader final : public ED::IDisplayModelLoader {
public:
    ED::IDisplayModel* LoadDisplayModel(const char* name) override {
        // The order of the entries is the order in which the manager asked for the models.
        Loads.emplace_back(name);
        return new CCountingModel();
    }
    std::vector<std::string> Loads;
};

class CLogicPreloadTest : public MapTest::CMapTest {};

TEST_F(CLogicPreloadTest, TheHintsOfALoadedMapChooseTheModels) {
    const std::string root = TestFolder();
    WriteMapFolder(root + "/fixture",
                   "<E T=\"D_Rock\" O=\"0\"><P X=\"700\" Y=\"700\"/></E><E T=\"D_Rock\" O=\"0\"><P X=\"900\" Y=\"700\"/></E>");
    MountFolder(root);
    // Unsorted with a repeated 7, so the expected hints {3, 7} show that the list comes out
    // ordered and free of duplicates.
    m_Props[kRockType]->ModelSet.Models = {7, 3, 7};
    Create();
    ASSERT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));

    ED::CGameLogicPreloadHints source;
    ED::SDisplayPreloadHints hints;
    source.CollectPreloadHints(hints);
    EXPECT_NE(std::find(hints.EntityTypes.begin(), hints.EntityTypes.end(), kRockType), hints.EntityTypes.end());
    EXPECT_EQ(hints.Models, (std::vector<uint32_t>{3, 7}));

    Tw::CIDManager models;
    // Registers M1 to M8 in order so that each number matches its ID; hints 3 and 7 must therefore
    // load M3 and M7.
    for (int i = 1; i <= 8; ++i) models.RegisterID(("M" + std::to_string(i)).c_str());
    CNamingLoader loader;
    ED::SResourceManagerInit init;
    init.ModelIDs = &models;
    init.ModelLoader = &loader;
    init.Hints = &source;
    // The manager reads its selection texture while it is constructed, so a reader is needed even
    // in a test about models; null counts as a texture that is not there.
    init.ReadTexture = [](const char*, const char*) -> Platform::Kit::Texture* { return nullptr; };
    ED::CResourceManager manager(init);
    manager.PreloadResources();
    EXPECT_EQ(loader.Loads, (std::vector<std::string>{"M3", "M7"}));
}

}  // namespace
