// The upgrade manager's categories: the type a category has reached along
// its upgrade chain, the types of a chain and the category of a type.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Players/BuildingUpgradeManager.h"

namespace {

// A manager whose chains come from a table of upgrades.
class CChainManager final : public EGL::CUpgradeManager {
public:
    uint32_t GetClassIdentifier() const override { return 0x7E57A301u; }
    void StartUpgrade(EGL::CEntity*) override {}
    const EGL::CUpgradeProperties* GetUpgradeRecord(uint32_t type) const override {
        const auto found = Records.find(type);
        return found != Records.end() ? &found->second : nullptr;
    }
    void Upgrades(uint32_t from, uint32_t to) { Records[from].Type = to; }
    std::map<uint32_t, EGL::CUpgradeProperties> Records;
};

TEST(UpgradeManagerTest, ACategoryFollowsItsChainForItsLevel) {
    CChainManager manager;
    manager.Upgrades(10, 11);
    manager.Upgrades(11, 12);  // two upgrades; 12 ends the chain
    const struct {
        int32_t level;
        uint32_t type;
    } cases[] = {{0, 10}, {1, 11}, {2, 12}, {3, 0}, {-1, 10}};
    for (const auto& c : cases) {
        manager.SetCategory(4, {c.level, 10});
        EXPECT_EQ(manager.GetCurrentType(4), c.type) << c.level;
    }
    EXPECT_EQ(manager.GetCurrentType(5), 0u);  // unknown category

    std::vector<uint32_t> types = {99};
    manager.GetTypesOfCategory(4, types);
    EXPECT_EQ(types, (std::vector<uint32_t>{99, 10, 11, 12}));

    manager.SetCategory(2, {0, 20});
    EXPECT_EQ(manager.GetCategoryOfType(11), 4u);
    EXPECT_EQ(manager.GetCategoryOfType(20), 2u);
    EXPECT_EQ(manager.GetCategoryOfType(30), 0u);
    EXPECT_EQ(manager.GetCategoryOfType(0), 0u);
}

// Props whose upgrades lead back into the chain end it instead of looping.
TEST(UpgradeManagerTest, AChainThatComesBackEnds) {
    CChainManager manager;
    manager.Upgrades(10, 11);
    manager.Upgrades(11, 10);
    manager.SetCategory(1, {5, 10});
    std::vector<uint32_t> types;
    manager.GetTypesOfCategory(1, types);
    EXPECT_EQ(types, (std::vector<uint32_t>{10, 11}));
    EXPECT_EQ(manager.GetCurrentType(1), 0u);
    EXPECT_EQ(manager.GetCategoryOfType(11), 1u);
}

TEST(UpgradeManagerTest, JobsAreMadeAndResetOnDemand) {
    CChainManager manager;
    EXPECT_TRUE(manager.GetJobs().empty());
    manager.GetJob(3).UpgradeProgress = 0.5f;
    EXPECT_EQ(manager.GetJobs().size(), 1u);
    EXPECT_EQ(manager.GetJob(3).UpgradeProgress, 0.5f);
    manager.StartJob(3, 42);
    EXPECT_EQ(manager.GetJob(3).UpgradeProgress, 0.0f);
    EXPECT_EQ(manager.GetJob(3).Category, 42u);
    manager.StartJob(6, 7);
    EXPECT_EQ(manager.GetJobs().size(), 2u);
}

}  // namespace
