/*
 * Reads and writes the logic record of a terrain type and finds records by type ID. Flags and the
 * walk modifier go through a member table, while fertility is kept as a number in memory and as a
 * word in the file, so it is converted by hand after the table has run. The container serializes
 * no members of its own; its list is filled through the accessor.
 */
#include "EGameLogic/Props/TerrainTypeProps.h"

#include <cstring>

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Strings/Str.h"

namespace EGL {
namespace {

// Indexed by the fertility value, so the order must match ETerrainFertility.
const char* const kFertilityWords[] = {"Barren", "SemiFertile", "Fertile"};

Tw::CMemberTable& TerrainTypeTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using Tw::SerializationFlagOptional;
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CTerrainTypeProps, Blocked), "Blocked",
                               SerializationFlagOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CTerrainTypeProps, BuildBlocked), "BuildBlocked",
                               SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CTerrainTypeProps, WalkModifier), "WalkModifier",
                                SerializationFlagOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CTerrainTypeProps, LandBlocked), "LandBlocked",
                               SerializationFlagOptional);
    });
    return table;
}

Tw::CMemberTable& TerrainPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder&) {});
    return table;
}

}  // namespace

const char* GetFertilityWord(int32_t fertility) {
    return fertility >= 0 && fertility <= 2 ? kFertilityWords[fertility] : "";
}

void CTerrainTypeProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    TerrainTypeTable().Serialize(serializer, this);
    if (serializer->IsReading()) {
        Tw::CStr word;
        serializer->SerializeStr(word, "Fertility", Tw::SerializationFlagOptional);
        for (int32_t value = 0; value <= 2; ++value) {
            // The comparison is case-sensitive and there is no error for an unmatched word:
            // "SemiFertile" sets 1, while "fertile" matches nothing and leaves a fresh record at
            // its default of 2.
            if (std::strcmp(word.c_str(), kFertilityWords[value]) == 0) {
                Fertility = value;
                break;
            }
        }
    } else {
        // Going through GetFertilityWord keeps a value outside 0 to 2 from indexing past the word
        // list.
        Tw::CStr word(GetFertilityWord(Fertility));
        serializer->SerializeStr(word, "Fertility", Tw::SerializationFlagOptional);
    }
}

void CTerrainProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    TerrainPropsTable().Serialize(serializer, this);
}

const CTerrainTypeProps& CTerrainProps::GetTerrainTypeProps(uint32_t type) const {
    static const CTerrainTypeProps s_Default;
    // With five types, IDs 0 to 4 return their own record and 5 returns the default, which is
    // walkable, buildable and fertile.
    return type < m_TerrainTypes.size() ? m_TerrainTypes[type] : s_Default;
}

}  // namespace EGL
