// Feeds arbitrary saved upgrade managers (a block "root" in any serialized
// form) to a building upgrade manager: the player, the jobs with the
// managers nested in them, the categories and the scholars.  Bad input must
// end in Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Players/BuildingUpgradeManager.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "FuzzSupport.h"

namespace {

constexpr uint32_t kUpgradeFuzzKeys[] = {EGL::CBuildingUpgradeManager::kUpgradeCategoriesKey,
                                         EGL::kEntityTypesIDManagerKey};

// Seeds: an empty manager and one with two jobs (one holding a manager of
// its own) and two categories.
void UpgradeFuzzWriteSeeds(const char* folder) {
    EGL::CBuildingUpgradeManager empty;
    EGL::CBuildingUpgradeManager busy;
    busy.PlayerID = 2;
    busy.StartJob(1, 2);
    busy.GetJob(1).UpgradeProgress = 0.5f;
    auto nested = std::make_shared<EGL::CBuildingUpgradeManager>();
    nested->SetCategory(2, {1, 1});
    busy.GetJob(2).UpgradeManager = nested;
    busy.SetCategory(1, {1, 2});
    busy.SetCategory(2, {0, 1});
    int number = 0;
    for (EGL::CBuildingUpgradeManager* manager : {&empty, &busy}) {
        for (uint32_t mode : TwFuzz::kSerializationModes) {
            TwFuzz::WriteSeed(folder, "upgrades" + std::to_string(number++), TwFuzz::WriteRootBlock(*manager, mode));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TwFuzz::RegisterTwoNameIDManagers(kUpgradeFuzzKeys, "UpgradeManagerFuzz");
    if (const char* folder = TwFuzz::SeedFolder()) {
        UpgradeFuzzWriteSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    EGL::CBuildingUpgradeManager manager;
    if (!TwFuzz::ReadRootBlock(data, size, manager)) return 0;
    for (const auto& [category, info] : manager.GetCategories()) {
        manager.GetCurrentType(category);
        manager.GetCategoryOfType(info.Level0TypeID);
    }
    return 0;
}
