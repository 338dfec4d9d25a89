// The upgrade manager's categories: the type a category has reached along
// its upgrade chain, the types of a chain and the category of a type.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Players/BuildingUpgradeManager.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// A manager whose chains come from a table of upgrades.
class CChainManager final : public EGL::CUpgradeManager {
public:
    // Must stay equal to the number given to TW_REGISTER_CLASS below.
    uint32_t GetClassIdentifier() const override { return 0x7E57A301u; }
    void StartUpgrade(EGL::CEntity*) override {}
    // Null means that the type has no further upgrade, which is how a chain ends.
    const EGL::CUpgradeProperties* GetUpgradeRecord(uint32_t type) const override {
        const auto found = Records.find(type);
        return found != Records.end() ? &found->second : nullptr;
    }
    void Upgrades(uint32_t from, uint32_t to) { Records[from].Type = to; }
    std::map<uint32_t, EGL::CUpgradeProperties> Records;
};

}  // namespace

// Registered outside the unnamed namespace blocks. The read-back test expects a nested manager to
// return as this very class.
TW_REGISTER_CLASS(CChainManager, 0x7E57A301u);

namespace {

// Stored upgrade categories and entity types must be known by name.
void KnowIDs(uint32_t key, const char* prefix, std::initializer_list<uint32_t> ids) {
    // Static, so the managers made here outlive the call and the tests that follow can use them.
    static std::vector<std::unique_ptr<Tw::CIDManager>> made;
    Tw::CIDManager* manager = Tw::GetIDManagerByKey(key);
    // A manager that already exists for the key is used as it is; a second one is not made.
    if (manager == nullptr) manager = made.emplace_back(std::make_unique<Tw::CIDManager>(key, prefix)).get();
    for (uint32_t id : ids) {
        const std::string name = prefix + std::to_string(id);
        // Names already known are skipped, which lets more than one test call this. Id 4 in the
        // categories becomes "UpgradeTestCategory4".
        if (manager->GetIDByName(name.c_str()) == 0) manager->RegisterID(name.c_str(), id);
    }
}

void KnowChainIDs() {
    KnowIDs(EGL::CBuildingUpgradeManager::kUpgradeCategoriesKey, "UpgradeTestCategory", {1, 4, 9, 12});
    KnowIDs(0x68D5322Du, "UpgradeTestType", {10, 20, 30, 40});
}

TEST(UpgradeManagerTest, ACategoryFollowsItsChainForItsLevel) {
    CChainManager manager;
    manager.Upgrades(10, 11);
    manager.Upgrades(11, 12);  // two upgrades; 12 ends the chain
    const struct {
        int32_t level;
        // Level 1 takes one step from 10 to 11. Level 3 asks for a step past 12 and gives 0, while
        // a negative level stays at the first type.
        uint32_t type;
    } cases[] = {{0, 10}, {1, 11}, {2, 12}, {3, 0}, {-1, 10}};
    for (const auto& c : cases) {
        manager.SetCategory(4, {c.level, 10});
        EXPECT_EQ(manager.GetCurrentType(4), c.type) << c.level;
    }
    EXPECT_EQ(manager.GetCurrentType(5), 0u);  // unknown category

    // The 99 put in beforehand must survive, as the types are appended. The level is still -1 from
    // the last case, yet the whole chain is listed.
    std::vector<uint32_t> types = {99};
    manager.GetTypesOfCategory(4, types);
    EXPECT_EQ(types, (std::vector<uint32_t>{99, 10, 11, 12}));

    // Type 20 has no upgrade record, so this chain consists of its first type alone.
    manager.SetCategory(2, {0, 20});
    // Type 11 is not stored in the category; it is found by following the chain from 10.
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
    // Level 5 could be reached by going round between 10 and 11. As the chain stops after its two
    // types, the level lies past its end and gives 0.
    manager.SetCategory(1, {5, 10});
    std::vector<uint32_t> types;
    manager.GetTypesOfCategory(1, types);
    EXPECT_EQ(types, (std::vector<uint32_t>{10, 11}));
    EXPECT_EQ(manager.GetCurrentType(1), 0u);
    EXPECT_EQ(manager.GetCategoryOfType(11), 1u);
}

// GetJob makes a missing job and afterwards returns the same one, while StartJob makes it or sets
// an existing one back to progress 0 with the new category.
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

// Both maps come back with their keys and values, a job's own manager
// with them; a stored form read again replaces what the manager held.
TEST(UpgradeManagerTest, JobsCategoriesAndNestedManagersReadBack) {
    KnowChainIDs();
    CChainManager manager;
    manager.PlayerID = 3;
    manager.StartJob(4, 10);
    manager.GetJob(4).UpgradeProgress = 0.25f;
    manager.StartJob(9, 20);
    // The nested manager gets another player, category and level than the outer one, so values
    // that ended up in the wrong manager would show.
    auto nested = std::make_shared<CChainManager>();
    nested->PlayerID = 5;
    nested->SetCategory(1, {2, 30});
    nested->StartJob(1, 30);
    manager.GetJob(9).UpgradeManager = nested;
    manager.SetCategory(4, {1, 10});
    manager.SetCategory(9, {0, 20});
    manager.SetCategory(12, {3, 40});

    Tw::CMemoryStream stream;
    {
        // The inner scope destroys the writer before the stream is read.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        manager.Serialize(writer.get(), 1);
        writer->EndOfBlock();
    }
    CChainManager read;
    // Job 77 and category 78 are not in the stored form, so the counts checked below fail if
    // reading merely adds to what is there.
    read.StartJob(77, 1);
    read.SetCategory(78, {1, 1});
    // Writing left the position at the end of the data, so reading has to start over.
    stream.SetPosition(0);
    {
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(&stream, false, false));
        // Opens the same block, with the same name and numbers, as the writer did.
        reader->BeginOfBlock("root", 1, 1, 0);
        read.Serialize(reader.get(), 1);
        reader->EndOfBlock();
    }
    EXPECT_EQ(read.PlayerID, 3);
    // ASSERT stops the test here on a wrong count, ahead of the lookups with at(), which throw for
    // a missing key.
    ASSERT_EQ(read.GetJobs().size(), 2u);
    EXPECT_EQ(read.GetJobs().at(4).UpgradeProgress, 0.25f);
    EXPECT_EQ(read.GetJobs().at(4).Category, 10u);
    EXPECT_EQ(read.GetJobs().at(4).UpgradeManager, nullptr);
    EXPECT_EQ(read.GetJobs().at(9).Category, 20u);
    // The job holds a base class pointer; the cast proves that the stored class came back, not
    // just some manager.
    const auto* inner = dynamic_cast<const CChainManager*>(read.GetJobs().at(9).UpgradeManager.get());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->PlayerID, 5);
    EXPECT_EQ(inner->GetCategories().at(1).CurrentLevel, 2);
    EXPECT_EQ(inner->GetJobs().at(1).Category, 30u);
    ASSERT_EQ(read.GetCategories().size(), 3u);
    for (const auto& [category, info] : manager.GetCategories()) {
        ASSERT_EQ(read.GetCategories().count(category), 1u) << category;
        EXPECT_EQ(read.GetCategories().at(category).CurrentLevel, info.CurrentLevel) << category;
        EXPECT_EQ(read.GetCategories().at(category).Level0TypeID, info.Level0TypeID) << category;
    }
}

// Managers nested in jobs without end are refused instead of running the
// stack out.
TEST(UpgradeManagerTest, ManagersNestedTooDeepAreRefused) {
    KnowChainIDs();
    // Builds a top manager with the given number of managers below it, each held by job 1 of the
    // one above. A depth of 0 gives the top alone.
    const auto chain = [](int32_t depth) {
        auto top = std::make_shared<CChainManager>();
        CChainManager* at = top.get();
        for (int32_t i = 0; i < depth; ++i) {
            auto next = std::make_shared<CChainManager>();
            at->GetJob(1).UpgradeManager = next;
            // The plain pointer stays valid because the job above now shares ownership.
            at = next.get();
        }
        return top;
    };
    // The stream is thrown away; what counts is whether Serialize throws.
    const auto write = [](CChainManager& manager) {
        Tw::CMemoryStream stream;
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        manager.Serialize(writer.get(), 1);
        writer->EndOfBlock();
    };
    // The top manager does not count towards the limit: exactly kMaxNestedManagers below it pass,
    // and one more is refused.
    EXPECT_NO_THROW(write(*chain(EGL::CUpgradeManager::kMaxNestedManagers)));
    EXPECT_THROW(write(*chain(EGL::CUpgradeManager::kMaxNestedManagers + 1)), Tw::CException);
    // The count starts afresh after a refusal.
    EXPECT_NO_THROW(write(*chain(EGL::CUpgradeManager::kMaxNestedManagers)));
}

}  // namespace
