#include "EGameLogic/Core/TurnClock.h"

#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

Tw::CMemberTable& CTurnClock::MemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CTurnClock, CurrentTurn), "CurrentTurn", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CTurnClock, GlobalMoveSpeedModifier),
                                "GlobalMoveSpeedModifier", 0);
    });
    return table;
}

void CTurnClock::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    MemberTable().Serialize(serializer, this);
}

}  // namespace EGL
