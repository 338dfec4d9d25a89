/*
 * Describes Seed in a member table, built on first use, through which a serializer handles the
 * generator's whole state.
 */
#include "TwLib/System/Random16.h"

#include "TwLib/Reflection/MemberTable.h"

namespace Tw {

CMemberTable& CRandom16::MemberTable() {
    static CMemberTable table([](CMemberTable::CBuilder& b) {
        InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CRandom16, Seed), "Seed", 0);
    });
    return table;
}

void CRandom16::Serialize(ISerializer* serializer, uint32_t /*version*/) { MemberTable().Serialize(serializer, this); }

}  // namespace Tw
