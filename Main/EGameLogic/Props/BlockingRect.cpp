/*
 * Serializes the two corner points as nested objects through a table built on the first call.
 * Nothing here sorts the corners, so Blocked1 need not be the lower one.
 */
#include "EGameLogic/Props/BlockingRect.h"

#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

void CBlockingRect::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CBlockingRect, Blocked1), "Blocked1",
                                                  Tw::SerializationFlagOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CBlockingRect, Blocked2), "Blocked2",
                                                  Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

}  // namespace EGL
