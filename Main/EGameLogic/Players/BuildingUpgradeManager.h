#pragma once
// EGL::CBuildingUpgradeManager: one player's building-upgrade manager: per
// building-upgrade category of the logic properties a job record (which
// building type is being upgraded) and the category's scholars.  Made with
// the player status and saved with it as the object
// "BuildingUpgradeManager".  Running an upgrade belongs to the economy's
// upgradable buildings (EGL::IUpgradableBuilding).

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "EGameLogic/Entities/EntityPredicate.h"
#include "TwLib/Core/Object.h"

namespace EGL {

class CEntity;
class CLogicProperties;
class CUpgradeProperties;

class CUpgradeManager : public Tw::IObject {
public:
    // A running upgrade job; a building manager's job of a category starts
    // with the category's first building type as its Category.
    struct SJob {
        float UpgradeProgress = 0.0f;
        uint32_t Category = 0;
        // A manager of the job's own (none mostly), stored with it.
        std::shared_ptr<CUpgradeManager> UpgradeManager;
    };
    // The level a category has reached and the entity type of its level 0.
    struct SCategoryInfo {
        int32_t CurrentLevel = 0;
        uint32_t Level0TypeID = 0;
    };

    // Managers stored inside the jobs of a manager nest no deeper than this.
    static constexpr int32_t kMaxNestedManagers = 8;

    explicit CUpgradeManager(int32_t player = 0) : PlayerID(player) {}
    // The member table (PlayerID); the collection "JobCollection" of
    // "JobData" blocks (the attribute "Category" and the block
    // "UpgradeJobData": "UpgradeProgress", "Category", the nested manager
    // "UpgradeManager"); the collection "CategoryCollection" of
    // "CategoryData" blocks (the attribute "Category" and the block "Info":
    // "CurrentLevel", "Level0TypeID").  Reading empties both maps first and
    // keeps the first entry of a category read twice.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    const std::map<uint32_t, SJob>& GetJobs() const { return m_Jobs; }
    // The job of a category, made with progress 0 when there is none.
    SJob& GetJob(uint32_t category);
    // Makes or resets the job of a category: progress 0, the value as its
    // category.
    void StartJob(uint32_t category, uint32_t value);

    const std::map<uint32_t, SCategoryInfo>& GetCategories() const { return m_Categories; }
    void SetCategory(uint32_t category, const SCategoryInfo& info) { m_Categories[category] = info; }
    // The upgrade data of a type: its Type names the type it upgrades to;
    // null for a type that does not upgrade.
    virtual const CUpgradeProperties* GetUpgradeRecord(uint32_t entityType) const = 0;
    // The type a category has reached: its level-0 type followed up its
    // chain for CurrentLevel steps; 0 for an unknown category or a chain
    // that ends before.
    uint32_t GetCurrentType(uint32_t category) const;
    // Appends the level-0 type and every type of its chain.  A chain that
    // comes back to a type it holds ends there.
    void GetTypesOfCategory(uint32_t category, std::vector<uint32_t>& types) const;
    // The first category (in key order) whose chain holds the type; 0 when
    // none does.
    uint32_t GetCategoryOfType(uint32_t entityType) const;

    // Starts the upgrade of an entity of this manager's kind when it may
    // start; other entities are ignored.
    virtual void StartUpgrade(CEntity* entity) = 0;

    int32_t PlayerID = 0;

protected:
    void SerializeJobs(Tw::ISerializer* serializer);
    void SerializeCategories(Tw::ISerializer* serializer);

    std::map<uint32_t, SJob> m_Jobs;  // by upgrade category
    std::map<uint32_t, SCategoryInfo> m_Categories;
};

class CBuildingUpgradeManager : public CUpgradeManager {
public:
    static constexpr uint32_t kClassId = 0x6987C1B3u;
    static constexpr uint32_t kUpgradeCategoriesKey = 0x644B28E4u;

    struct SScholarInfo {
        int32_t NumberOfScholars = 0;  // not saved
        int32_t CurrentAmount = 0;
    };

    // The class factory's: player 0, no categories.
    CBuildingUpgradeManager() = default;
    CBuildingUpgradeManager(int32_t player, const CLogicProperties& properties);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base part as a nameless base-class block, then the collection
    // "ScholarInfoCollection" of "ScholarInfoElement" blocks ("Category" by
    // name, which must be known, and the block "ScholarInfo").  A loaded
    // category takes its number of scholars from the logic properties, and
    // the jobs and categories are the stored ones (those of the logic
    // properties again when none are stored).
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    const std::map<uint32_t, SScholarInfo>& GetScholarInfo() const { return m_Scholars; }

    // The upgrade data of a building type's properties (its Category is the
    // type's upgrade category); null for a type without building
    // properties.
    static const CUpgradeProperties* GetUpgradeCategory(uint32_t entityType);
    const CUpgradeProperties* GetUpgradeRecord(uint32_t entityType) const override {
        return GetUpgradeCategory(entityType);
    }

    // An upgradable building whose own test passes without forcing begins
    // its upgrade; every other entity (and none) is ignored.
    void StartUpgrade(CEntity* entity) override;

private:
    // A job and a category at level 0 with its first building for each
    // category of the rules.
    void StartCategories(const CLogicProperties& properties);

    std::map<uint32_t, SScholarInfo> m_Scholars;
};

// Accepts the buildings whose type lies in the chain of one upgrade
// category of a manager (none without a manager or for category 0).
class CUpgradeCategoryPredicate final : public IEntityPredicate {
public:
    CUpgradeCategoryPredicate() = default;
    CUpgradeCategoryPredicate(const CUpgradeManager& manager, uint32_t category);
    bool Test(CEntity* entity) const override;

private:
    std::vector<uint32_t> m_Types;
};

}  // namespace EGL
