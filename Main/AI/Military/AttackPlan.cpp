/*
 * Reads and writes an attack plan in one fixed field order and brings old target masks to the
 * current layout on reading.
 */
#include "AI/Military/AttackPlan.h"

#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Xml/XmlSerializationReader.h"

namespace EAI {

// 0x2001 becomes 0x4001: bit 0 stays, bit 13 moves to bit 14. The shift is done unsigned and drops
// the top bit.
int32_t SAttackPlan::ConvertOldPreferedTargets(int32_t old) {
    const uint32_t bits = static_cast<uint32_t>(old);
    return static_cast<int32_t>((bits & 0x1FFFu) | ((bits & ~0x1FFFu) << 1));
}

void SAttackPlan::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    serializer->SerializeInt32(ArmyID, "ArmyID", 1);
    serializer->SerializeInt32(PrimaryTarget, "PrimaryTarget", 1);
    const uint32_t areaVersion = serializer->BeginOfBlock("AD", 1, 1, 1);
    AD.Serialize(serializer, areaVersion);
    serializer->EndOfBlock();
    serializer->SerializeInt32(AttackTimer, "AttackTimer", 1);
    serializer->SerializeUInt32(Flags, "Flags", 1);
    serializer->SerializeInt32(BlockedTargetTypes, "BlockedTargetTypes", 1);
    serializer->SerializeInt32(PreferedTargets, "PreferedTargets", 1);
    bool noShifting = true;
    if (!serializer->IsReading()) {
        serializer->SerializeBool(noShifting, "PreferedTargetsNeedNoShifting", 1);
        return;
    }
    // False stands for the old layout, so a non-XML block of version 1, which is not asked for the
    // flag, gets converted.
    noShifting = false;
    const bool xml = dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr;
    if (xml || version > 1) serializer->SerializeBool(noShifting, "PreferedTargetsNeedNoShifting", 1);
    // Converting twice would shift the bits again; the true stored when writing prevents that
    // after a reload.
    if (!noShifting) PreferedTargets = ConvertOldPreferedTargets(PreferedTargets);
}

}  // namespace EAI
