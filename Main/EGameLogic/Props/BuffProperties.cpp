/*
 * Keeps buff properties in a list indexed by buff type ID, next to the two ID managers for
 * categories and types. The constructor goes through Reset, so a new table and an emptied one are
 * in the same state. Lookups beyond the list fall back to one shared default object.
 */
#include "EGameLogic/Props/BuffProperties.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

TW_REGISTER_CLASS(CBuffProperties, CBuffProperties::kClassId);

Tw::CMemberTable& BuffTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CBuffProperties, BuffCategory),
                                   kBuffCategoryIDManagerKey, "BuffCategory", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CBuffProperties, DurationInSeconds), "DurationInSeconds",
                                0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CBuffProperties, CityReputationModifier),
                                "CityReputationModifier", 0);
    });
    return table;
}

}  // namespace

void CBuffProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    BuffTable().Serialize(serializer, this);
}

CBuffTable::CBuffTable() { Reset(); }

CBuffTable::~CBuffTable() = default;

void CBuffTable::Reset() {
    m_Buffs.clear();
    // The old managers leave the global table before the new ones enter it.
    m_Types.reset();
    m_Categories.reset();
    // Assigning without the resets above would construct the new manager while the old one still
    // held the same key.
    m_Categories = std::make_unique<Tw::CIDManager>(kBuffCategoryIDManagerKey, "BuffCategory");
    m_Types = std::make_unique<Tw::CIDManager>(kBuffTypeIDManagerKey, "BuffType");
}

const CBuffProperties& CBuffTable::GetBuffProperties(uint32_t buffType) const {
    static const CBuffProperties s_Default;
    return buffType < m_Buffs.size() ? m_Buffs[buffType] : s_Default;
}

void CBuffTable::SetBuffProperties(uint32_t buffType, const CBuffProperties& props) {
    // Type 4 on a list of two grows it to five entries, with 2 and 3 left at defaults. Growth may
    // move the entries, so references from GetBuffProperties do not outlast it.
    if (buffType >= m_Buffs.size()) m_Buffs.resize(size_t{buffType} + 1);
    CBuffProperties& entry = m_Buffs[buffType];
    entry.BuffCategory = props.BuffCategory;
    entry.DurationInSeconds = props.DurationInSeconds;
    entry.CityReputationModifier = props.CityReputationModifier;
}

CBuffTable& GetBuffTable() {
    static CBuffTable s_Table;
    return s_Table;
}

}  // namespace EGL
