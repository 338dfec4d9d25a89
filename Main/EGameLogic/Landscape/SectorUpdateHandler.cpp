/*
 * Registers the handler with the class factory and serializes it through a member table that
 * covers its base bit array and its divider.
 */
#include "EGameLogic/Landscape/SectorUpdateHandler.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

TW_REGISTER_CLASS(CSectorUpdateHandler, CSectorUpdateHandler::kClassId);

}  // namespace

void CSectorUpdateHandler::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and shared by all handlers, as it holds member offsets, not values.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CSectorUpdateHandler, C2DBitArray<32>>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CSectorUpdateHandler, TerrainHiResToSectorDivider),
                                "TerrainHiResToSectorDivider", 0);
    });
    table.Serialize(serializer, this);
}

}  // namespace EGL
