/*
 * Keeps a player's upgrade jobs and upgrade categories, follows the chains of types that upgrade
 * into one another, and saves and loads all of it. A category holds just its level-0 type and its
 * level; the types above come from the properties on each call, through the virtual
 * GetUpgradeRecord. The building manager fills its maps from the logic properties and, after a
 * load, takes from them what the save does not hold. Reading must follow the same sequence of
 * serializer calls as writing, so a change on one side needs the same change on the other. The
 * predicate at the end tests entities against one category's chain.
 */
#include "EGameLogic/Players/BuildingUpgradeManager.h"

#include <algorithm>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/UpgradableBuilding.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

Tw::CMemberTable& UpgradeManagerTable() {
    // The function-local static is built at the first call and shared by later ones.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CUpgradeManager, PlayerID), "PlayerID",
                                Tw::SerializationFlagOptional);
    });
    return table;
}

Tw::CMemberTable& BuildingUpgradeManagerTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CBuildingUpgradeManager, CUpgradeManager>(b.Next(), nullptr,
                                                                             Tw::SerializationFlagOptional);
    });
    return table;
}

Tw::CMemberTable& ScholarInfoTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CBuildingUpgradeManager::SScholarInfo, CurrentAmount),
                                "CurrentAmount", Tw::SerializationFlagOptional);
    });
    return table;
}

}  // namespace

// The member table, the jobs and the categories are read in the order they are written; swapping
// two of these calls would change the saved form.
void CUpgradeManager::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    UpgradeManagerTable().Serialize(serializer, this);
    SerializeJobs(serializer);
    SerializeCategories(serializer);
}

namespace {

Tw::CIDManager* UpgradeCategoryIDs() { return Tw::GetIDManagerByKey(CBuildingUpgradeManager::kUpgradeCategoriesKey); }

// The key of a map entry: the attribute "Category".
void SerializeCategoryKey(Tw::ISerializer* serializer, uint32_t& category) {
    serializer->SerializeAttributeID(category, UpgradeCategoryIDs(), "Category", 0);
}

// How deep the managers being read or written are nested in one another.
int32_t g_NestedManagers = 0;

}  // namespace

void CUpgradeManager::SerializeJobs(Tw::ISerializer* serializer) {
    const uint32_t count = serializer->BeginOfCollection("JobCollection", static_cast<uint32_t>(m_Jobs.size()),
                                                         Tw::SerializationFlagOptional);
    // One lambda serves both directions: when writing, the arguments supply the values, and when
    // reading they receive them. Two values are called Category here: the map key, written as an
    // attribute, and the job's own field, which StartCategories fills with a building type.
    const auto serializeJob = [&](uint32_t& category, SJob& job) {
        serializer->BeginOfBlock("JobData", 1, 1, 0);
        SerializeCategoryKey(serializer, category);
        serializer->BeginOfBlock("UpgradeJobData", 1, 1, 0);
        serializer->SerializeFloat(job.UpgradeProgress, "UpgradeProgress", Tw::SerializationFlagOptional);
        serializer->SerializeUInt32(job.Category, "Category", Tw::SerializationFlagOptional);
        // Class 0 stands for no nested manager. When reading, the block call puts the stored class
        // in classId, and the code below decides by it whether to make an object.
        uint32_t classId = job.UpgradeManager != nullptr ? job.UpgradeManager->GetClassIdentifier() : 0;
        const uint32_t version = serializer->BeginOfClassFactoryBlock(
            "UpgradeManager", classId, job.UpgradeManager != nullptr ? job.UpgradeManager->GetSerializationVersion() : 1,
            0);
        if (serializer->IsReading()) {
            job.UpgradeManager.reset();
            if (classId != 0) {
                // The unique_ptr holds the new object until its kind is known, so the throw below
                // frees an object of the wrong class.
                std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(classId));
                auto* nested = dynamic_cast<CUpgradeManager*>(object.get());
                if (nested == nullptr) {
                    Tw::ThrowFormattedError("The upgrade manager of a job is stored as class 0x%08x", classId);
                }
                // Both pointers name the same object, so the holder lets go before the job takes
                // it over; otherwise it would be deleted twice.
                object.release();
                job.UpgradeManager.reset(nested);
            }
        }
        if (job.UpgradeManager != nullptr) {
            // A file may nest managers without end: it is refused past a few.
            if (g_NestedManagers >= kMaxNestedManagers) {
                Tw::ThrowFormattedError("Upgrade managers are nested more than %d deep", kMaxNestedManagers);
            }
            // With the limit of 8, managers at depths 1 to 8 below the outermost one pass with
            // counts 0 to 7, and one at depth 9 finds 8 and is refused, when writing as well as
            // when reading.
            ++g_NestedManagers;
            try {
                job.UpgradeManager->Serialize(serializer, version);
            } catch (...) {
                // The count must go down on a failure too, or a later load would start partway to
                // the limit.
                --g_NestedManagers;
                throw;
            }
            --g_NestedManagers;
        }
        serializer->EndOfClassFactoryBlock();
        serializer->EndOfBlock();
        serializer->EndOfBlock();
    };
    if (serializer->IsReading()) {
        m_Jobs.clear();
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t category = 0;
            SJob job;
            // The whole entry is read before its category is looked up in the map, so the reader
            // stands at the next entry even when this one is dropped.
            serializeJob(category, job);
            m_Jobs.emplace(category, std::move(job));  // a category read again keeps the first
        }
    } else {
        for (auto& [key, job] : m_Jobs) {
            // Map keys are const and the lambda needs a changeable reference, so it gets a copy.
            uint32_t category = key;
            serializeJob(category, job);
        }
    }
    serializer->EndOfCollection();
}

void CUpgradeManager::SerializeCategories(Tw::ISerializer* serializer) {
    Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    const uint32_t count = serializer->BeginOfCollection(
        "CategoryCollection", static_cast<uint32_t>(m_Categories.size()), Tw::SerializationFlagOptional);
    const auto serializeCategory = [&](uint32_t& category, SCategoryInfo& info) {
        serializer->BeginOfBlock("CategoryData", 1, 1, 0);
        SerializeCategoryKey(serializer, category);
        serializer->BeginOfBlock("Info", 1, 1, 0);
        serializer->SerializeInt32(info.CurrentLevel, "CurrentLevel", Tw::SerializationFlagOptional);
        serializer->SerializeID(info.Level0TypeID, types, "Level0TypeID", Tw::SerializationFlagOptional);
        serializer->EndOfBlock();
        serializer->EndOfBlock();
    };
    if (serializer->IsReading()) {
        m_Categories.clear();
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t category = 0;
            SCategoryInfo info;
            serializeCategory(category, info);
            m_Categories.emplace(category, info);
        }
    } else {
        for (auto& [key, info] : m_Categories) {
            uint32_t category = key;
            serializeCategory(category, info);
        }
    }
    serializer->EndOfCollection();
}

CUpgradeManager::SJob& CUpgradeManager::GetJob(uint32_t category) {
    const auto found = m_Jobs.find(category);
    if (found != m_Jobs.end()) return found->second;
    // The reference stays good when other jobs are added, since a std::map does not move its
    // entries; clearing the map, as a load does, ends it.
    return m_Jobs.emplace(category, SJob{}).first->second;
}

// The map key is category, while value goes into the job's own Category field. A nested manager
// the job already has is left in place.
void CUpgradeManager::StartJob(uint32_t category, uint32_t value) {
    SJob& job = GetJob(category);
    job.UpgradeProgress = 0.0f;
    job.Category = value;
}

void CUpgradeManager::GetTypesOfCategory(uint32_t category, std::vector<uint32_t>& types) const {
    const auto found = m_Categories.find(category);
    if (found == m_Categories.end()) return;
    // Only types added by this call count as a repeat; the caller's vector may already hold
    // others.
    const size_t first = types.size();
    // The chain ends at type 0, at a type without a record or at a repeat. If 10 upgrades to 11,
    // 11 to 12 and 12 back to 10, the types added are 10, 11 and 12.
    for (uint32_t type = found->second.Level0TypeID; type != 0;) {
        // A chain of the props that leads back into itself would never end.
        if (std::find(types.begin() + static_cast<std::ptrdiff_t>(first), types.end(), type) != types.end()) break;
        types.push_back(type);
        const CUpgradeProperties* record = GetUpgradeRecord(type);
        type = record != nullptr ? record->Type : 0;
    }
}

uint32_t CUpgradeManager::GetCurrentType(uint32_t category) const {
    const auto found = m_Categories.find(category);
    if (found == m_Categories.end()) return 0;
    std::vector<uint32_t> chain;
    GetTypesOfCategory(category, chain);
    // A negative level counts as 0. For the chain 10, 11, 12, level 1 gives 11 and level 3 gives
    // 0, since there is no fourth type.
    const int32_t level = std::max(found->second.CurrentLevel, 0);
    return static_cast<size_t>(level) < chain.size() ? chain[static_cast<size_t>(level)] : 0;
}

uint32_t CUpgradeManager::GetCategoryOfType(uint32_t entityType) const {
    if (entityType == 0) return 0;
    // Each chain is built anew from the properties, so a call costs more with more categories and
    // longer chains.
    for (const auto& entry : m_Categories) {
        std::vector<uint32_t> chain;
        GetTypesOfCategory(entry.first, chain);
        if (std::find(chain.begin(), chain.end(), entityType) != chain.end()) return entry.first;
    }
    return 0;
}

CBuildingUpgradeManager::CBuildingUpgradeManager(int32_t player, const CLogicProperties& properties)
    : CUpgradeManager(player) {
    StartCategories(properties);
    for (const CLogicProperties::SBuildingUpgradeCategory& category : properties.GetBuildingUpgradeCategories()) {
        // StartCategories leaves the scholars alone, so they are filled here, with the number from
        // the rules and a current amount of 0.
        m_Scholars[category.m_Category] = SScholarInfo{category.m_NumScholars, 0};
    }
}

void CBuildingUpgradeManager::StartCategories(const CLogicProperties& properties) {
    m_Jobs.clear();
    m_Categories.clear();
    for (const CLogicProperties::SBuildingUpgradeCategory& category : properties.GetBuildingUpgradeCategories()) {
        // The first building goes into the job as its Category and into the category as its
        // level-0 type. A category listed twice in the rules keeps its last entry.
        m_Jobs[category.m_Category] = SJob{0.0f, category.m_FirstBuilding};
        m_Categories[category.m_Category] = SCategoryInfo{0, category.m_FirstBuilding};
    }
}

void CBuildingUpgradeManager::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The base-class entry of this table covers the player, the jobs and the categories, so they
    // stand ahead of the scholars and are loaded by the time the maps are tested below.
    BuildingUpgradeManagerTable().Serialize(serializer, this);
    Tw::CIDManager* categories = Tw::GetIDManagerByKey(kUpgradeCategoriesKey);
    const uint32_t count =
        serializer->BeginOfCollection("ScholarInfoCollection", static_cast<uint32_t>(m_Scholars.size()), 0);
    if (serializer->IsReading()) {
        m_Scholars.clear();
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t category = 0;
            SScholarInfo info;
            serializer->BeginOfBlock("ScholarInfoElement", 1, 1, 0);
            serializer->SerializeID(category, categories, "Category", Tw::SerializationFlagIDMustExist);
            serializer->BeginOfBlock("ScholarInfo", 1, 1, 0);
            ScholarInfoTable().Serialize(serializer, &info);
            serializer->EndOfBlock();
            serializer->EndOfBlock();
            // Assignment lets the last entry of a category win, unlike the jobs and categories of
            // the base, where the first one stays.
            m_Scholars[category] = info;
        }
        // The numbers of scholars are not saved: they come from the rules,
        // as do the jobs and categories of a manager stored without them.
        const CLogicProperties& rules = GetPlayerServices().GetLogicProperties();
        for (const auto& rule : rules.GetBuildingUpgradeCategories()) {
            // Only categories found in the save get their number: one the rules do not know keeps
            // 0, and one the save lacks is not added.
            const auto found = m_Scholars.find(rule.m_Category);
            if (found != m_Scholars.end()) found->second.NumberOfScholars = rule.m_NumScholars;
        }
        // Both maps must be empty, because StartCategories clears them and would wipe whatever was
        // loaded.
        if (m_Jobs.empty() && m_Categories.empty()) StartCategories(rules);
    } else {
        for (auto& [category, info] : m_Scholars) {
            uint32_t id = category;
            serializer->BeginOfBlock("ScholarInfoElement", 1, 1, 0);
            serializer->SerializeID(id, categories, "Category", Tw::SerializationFlagIDMustExist);
            serializer->BeginOfBlock("ScholarInfo", 1, 1, 0);
            ScholarInfoTable().Serialize(serializer, &info);
            serializer->EndOfBlock();
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

const CUpgradeProperties* CBuildingUpgradeManager::GetUpgradeCategory(uint32_t entityType) {
    const CEntitiesProps* types = GetPlayerServices().GetEntitiesProps();
    const auto* building = types != nullptr ? dynamic_cast<const CBuildingProps*>(types->GetProps(entityType)) : nullptr;
    // The result points into the properties object; it is not a copy and not the caller's to
    // delete.
    return building != nullptr ? &building->Upgrade : nullptr;
}

void CBuildingUpgradeManager::StartUpgrade(CEntity* entity) {
    // A null entity gives a null cast, as does one that is not an upgradable building, so one test
    // covers both.
    auto* building = dynamic_cast<IUpgradableBuilding*>(entity);
    if (building != nullptr && building->CanStartUpgrade(0, false)) building->StartUpgrade(0);
}

// Ties the class to kClassId, the number SerializeJobs writes for a nested manager and hands to
// the class factory when reading it back.
TW_REGISTER_CLASS(CBuildingUpgradeManager, CBuildingUpgradeManager::kClassId);

CUpgradeCategoryPredicate::CUpgradeCategoryPredicate(const CUpgradeManager& manager, uint32_t category) {
    // The chain is copied now, so a category set on the manager later does not change an existing
    // predicate. For category 0 the list stays empty and Test accepts nothing.
    if (category != 0) manager.GetTypesOfCategory(category, m_Types);
}

bool CUpgradeCategoryPredicate::Test(CEntity* entity) const {
    return entity != nullptr && entity->CastToBuilding() != nullptr &&
           std::find(m_Types.begin(), m_Types.end(), entity->EntityType) != m_Types.end();
}

}  // namespace EGL
