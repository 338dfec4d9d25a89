/*
 * Serializes whether a water type freezes and looks up water types by ID.
 */
#include "EGameLogic/Props/WaterTypeProps.h"

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

Tw::CMemberTable& WaterTypeTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // The element is optional, so a type that leaves it out keeps the value it had, which is
        // true for a fresh record.
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, Freezes), "Freezes",
                               Tw::SerializationFlagOptional);
    });
    return table;
}

Tw::CMemberTable& WaterPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder&) {});
    return table;
}

}  // namespace

void CWaterTypeProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    WaterTypeTable().Serialize(serializer, this);
}

void CWaterProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    WaterPropsTable().Serialize(serializer, this);
}

// An ID past the end gives a default record that freezes. References into the list become invalid
// when the vector reallocates.
const CWaterTypeProps& CWaterProps::GetWaterTypeProps(uint32_t type) const {
    static const CWaterTypeProps s_Default;
    return type < m_WaterTypes.size() ? m_WaterTypes[type] : s_Default;
}

}  // namespace EGL
