/*
 * Registers CAIEntity with the class factory under its class identifier and saves or loads it
 * through a member table, built on first use, whose one entry is the CEntity base part.
 */
#include "EGameLogic/Entities/AIEntity.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

Tw::CMemberTable& AIEntityMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CAIEntity, CEntity>(b.Next(), nullptr, 0);
    });
    return table;
}

}  // namespace

TW_REGISTER_CLASS(EGL::CAIEntity, CAIEntity::kClassId);

void CAIEntity::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    AIEntityMemberTable().Serialize(serializer, this);
}

}  // namespace EGL
