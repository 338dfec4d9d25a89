/*
 * Keeps the table of entity type props and runs whole-set work over it: derived values, data
 * checks and cached class tests. The props are only pointed to, so their owner must keep them
 * alive while they are listed. Changes to the table and recomputations take a fresh generation
 * number, which lets values derived from the whole set notice that they are stale.
 */
#include "EGameLogic/Props/EntitiesProps.h"

#include <atomic>

#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

namespace {

// Each class test owns two bits in a type's cache byte: one says the test has run, the other holds
// its answer. A resource doodad type gets 8 + 4 = 12, any other tested type just 8.
constexpr uint8_t kResourceTestDone = 8;
constexpr uint8_t kIsResourceDoodad = 4;
constexpr uint8_t kEntityPropertiesTestDone = 2;
constexpr uint8_t kIsEntityProperties = 1;

}  // namespace

void CEntitiesProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntitiesProps, DefaultWalkSpeed), "DefaultWalkSpeed",
                                Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

uint64_t CEntitiesProps::NextGeneration() {
    static std::atomic<uint64_t> counter{0};
    // The counter is shared by all tables and atomic, so no two calls get the same number. The
    // first is 1, which leaves 0 free to mean "nothing cached yet".
    return ++counter;
}

void CEntitiesProps::ComputeAllDerivedValues() {
    m_Generation = NextGeneration();
    for (uint32_t id = 1; id < m_Props.size(); ++id) {
        if (m_Props[id] != nullptr) m_Props[id]->ComputeDerivedValues();
    }
}

bool CEntitiesProps::CheckData(const char* /*context*/) {
    for (uint32_t id = 1; id < m_Props.size(); ++id) {
        if (m_Props[id] == nullptr) continue;
        const char* name = m_EntityTypes != nullptr ? m_EntityTypes->GetName(id).c_str() : "";
        m_Props[id]->CheckData(name);
    }
    return true;
}

bool CEntitiesProps::CachedClassTest(uint32_t typeId, uint8_t doneBit, uint8_t resultBit, uint32_t classId) {
    if (m_EntityTypes == nullptr || !m_EntityTypes->IsValidID(typeId)) return false;
    // Invalid IDs have already returned, so they never grow the cache. The sum is formed in size_t
    // to keep it from wrapping in 32 bits.
    if (typeId >= m_TypeTestCache.size()) m_TypeTestCache.resize(size_t{typeId} + 1, 0);
    uint8_t& flags = m_TypeTestCache[typeId];
    if ((flags & doneBit) == 0) {
        // Marked before the lookup, so a type without props is remembered as false too, until
        // Reset clears the cache.
        flags |= doneBit;
        const CEntityProps* props = GetProps(typeId);
        if (props != nullptr && props->GetClassIdentifier() == classId) flags |= resultBit;
    }
    return (flags & resultBit) != 0;
}

bool CEntitiesProps::IsResourceDoodadType(uint32_t typeId) {
    return CachedClassTest(typeId, kResourceTestDone, kIsResourceDoodad, kResourceDoodadPropertiesClassId);
}

bool CEntitiesProps::IsEntityPropertiesType(uint32_t typeId) {
    return CachedClassTest(typeId, kEntityPropertiesTestDone, kIsEntityProperties, kEntityPropertiesClassId);
}

void CEntitiesProps::Reset(Tw::CIDManager* entityTypes) {
    for (SCategoryRecord& record : m_CategoryRecords) {
        record.Flag = false;
        record.IDs.clear();
    }
    m_TypeTestCache.clear();
    m_EntityTypes = entityTypes;
    m_Generation = NextGeneration();
}

void CEntitiesProps::SetProps(uint32_t typeId, CEntityProps* props) {
    if (typeId >= m_Props.size()) m_Props.resize(size_t{typeId} + 1, nullptr);
    m_Props[typeId] = props;
    m_Generation = NextGeneration();
}

const CEntitiesProps::SCategoryRecord& CEntitiesProps::GetCategoryRecord(uint32_t index) const {
    static const SCategoryRecord empty;
    return index < kCategoryRecordCount ? m_CategoryRecords[index] : empty;
}

}  // namespace EGL
