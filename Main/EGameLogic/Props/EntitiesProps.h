#pragma once
// EGL::CEntitiesProps: the logic's container of all entity type props, kept
// by the entities props manager.  It holds the logic-wide default walking
// speed (the `Logic` block of "Config\Entities.xml") and answers per-type
// questions for the whole set.  Index accessors never fail: an ID outside
// the table answers null or false.

#include <cstdint>
#include <vector>

#include "EGameLogic/Diagnostics/CheckData.h"

namespace Tw {
class CIDManager;
class ISerializer;
}  // namespace Tw

namespace EGL {

class CEntityProps;

class CEntitiesProps : public ECore::ICheckData {
public:
    static constexpr uint32_t kResourceDoodadPropertiesClassId = 0x9B03A097u;  // EGL::CResourceDoodadProperties
    static constexpr uint32_t kEntityPropertiesClassId = 0xC58BF747u;          // EGL::CEntityProperties
    static constexpr uint32_t kCategoryRecordCount = 33;

    struct SCategoryRecord {
        bool Flag = false;
        std::vector<uint32_t> IDs;
    };

    CEntitiesProps() : m_Generation(NextGeneration()) {}
    CEntitiesProps(const CEntitiesProps&) = delete;
    CEntitiesProps& operator=(const CEntitiesProps&) = delete;
    ~CEntitiesProps() override = default;

    // `DefaultWalkSpeed`, optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    // ComputeDerivedValues of every type's props (IDs 1 to the highest).
    void ComputeAllDerivedValues();
    // CheckData of every type's props with the type's name (the empty text
    // for a nameless ID); answers true.
    bool CheckData(const char* context) override;

    // The cached exact-class tests; false for an invalid ID or without an ID
    // manager.
    bool IsResourceDoodadType(uint32_t typeId);
    bool IsEntityPropertiesType(uint32_t typeId);

    // Clears the category records and the type-test cache and takes the
    // entity-type ID manager.
    void Reset(Tw::CIDManager* entityTypes);
    void SetEntityCategoryIDManager(Tw::CIDManager* manager) { m_EntityCategories = manager; }
    void SetUpgradeCategoryIDManager(Tw::CIDManager* manager) { m_UpgradeCategories = manager; }
    void SetFurtherIDManager(Tw::CIDManager* manager) { m_Further = manager; }
    Tw::CIDManager* GetEntityTypeIDManager() const { return m_EntityTypes; }
    Tw::CIDManager* GetEntityCategoryIDManager() const { return m_EntityCategories; }
    Tw::CIDManager* GetUpgradeCategoryIDManager() const { return m_UpgradeCategories; }
    Tw::CIDManager* GetFurtherIDManager() const { return m_Further; }

    // The props of a type, or null outside the table.
    CEntityProps* GetProps(uint32_t typeId) const { return typeId < m_Props.size() ? m_Props[typeId] : nullptr; }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Props.size()); }
    void Resize(uint32_t count) {
        m_Props.resize(count, nullptr);
        m_Generation = NextGeneration();
    }
    // Grows the table when needed.
    void SetProps(uint32_t typeId, CEntityProps* props);
    void Clear() {
        m_Props.clear();
        m_Generation = NextGeneration();
    }
    // Changes (to a value no table had before) whenever the table's entries
    // change, are reset or recompute their derived values: values derived
    // from the whole set may be cached with it.
    uint64_t GetGeneration() const { return m_Generation; }

    const SCategoryRecord& GetCategoryRecord(uint32_t index) const;
    SCategoryRecord* GetCategoryRecordForWriting(uint32_t index) {
        return index < kCategoryRecordCount ? &m_CategoryRecords[index] : nullptr;
    }
    uint32_t GetTypeTestCacheSize() const { return static_cast<uint32_t>(m_TypeTestCache.size()); }

    float DefaultWalkSpeed = 240.0f;

private:
    static uint64_t NextGeneration();
    bool CachedClassTest(uint32_t typeId, uint8_t doneBit, uint8_t resultBit, uint32_t classId);

    Tw::CIDManager* m_EntityTypes = nullptr;
    Tw::CIDManager* m_EntityCategories = nullptr;
    Tw::CIDManager* m_UpgradeCategories = nullptr;
    Tw::CIDManager* m_Further = nullptr;
    std::vector<CEntityProps*> m_Props;  // by type ID, not owned; entry 0 stays empty
    std::vector<uint8_t> m_TypeTestCache;
    SCategoryRecord m_CategoryRecords[kCategoryRecordCount];
    uint64_t m_Generation;
};

}  // namespace EGL
