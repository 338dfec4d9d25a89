/*
 * Registers the creators of wall segments and their rubble with the class factory and serializes
 * the half length after the base creator's part.
 */
#include "EGameLogic/Entities/WallSegmentCreators.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CWallSegmentCreator, CWallSegmentCreator::kClassId);
TW_REGISTER_CLASS(EGL::CWallSegmentRubbleCreator, CWallSegmentRubbleCreator::kClassId);

void CWallSegmentCreator::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The rubble creator has no Serialize of its own and uses this same table, so a field added
    // here enters both formats.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CWallSegmentCreator, CEntityCreator>(b.Next(), nullptr,
                                                                        Tw::SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWallSegmentCreator, HalfLength), "HalfLength",
                                Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

}  // namespace EGL
