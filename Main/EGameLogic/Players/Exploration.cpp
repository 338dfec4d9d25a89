#include "EGameLogic/Players/Exploration.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

Tw::CMemberTable& ExplorationHandlerTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CPlayerExplorationHandler, PlayerID), "PlayerID", 0);
        Tw::InitMemberDescInt32(b.Next(),
                                TW_MEMBER_OFFSET(CPlayerExplorationHandler, ShareExplorationWithPlayersMask),
                                "ShareExplorationWithPlayersMask", 0);
    });
    return table;
}

Tw::CMemberTable& ExplorationUpdateTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CPlayerExplorationUpdate, State), "State", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CPlayerExplorationUpdate, FirstPlayerToUpdate),
                                "FirstPlayerToUpdate", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CPlayerExplorationUpdate, LastPlayerToUpdate),
                                "LastPlayerToUpdate", 0);
    });
    return table;
}

}  // namespace

CPlayerExplorationHandler::CPlayerExplorationHandler(int32_t player)
    : PlayerID(player), ShareExplorationWithPlayersMask(player >= 0 && player <= 8 ? 1 << player : 0) {}

void CPlayerExplorationHandler::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    ExplorationHandlerTable().Serialize(serializer, this);
}

void CPlayerExplorationHandler::SetShareExplorationWithPlayer(int32_t other, bool share) {
    if (other < 1 || other > 8 || other == PlayerID) return;
    if (share) {
        ShareExplorationWithPlayersMask |= 1 << other;
    } else {
        ShareExplorationWithPlayersMask &= ~(1 << other);
    }
}

bool CPlayerExplorationHandler::SharesExplorationWithPlayer(int32_t other) const {
    return other >= 0 && other <= 8 && (ShareExplorationWithPlayersMask & (1 << other)) != 0;
}

void CPlayerExplorationUpdate::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    ExplorationUpdateTable().Serialize(serializer, this);
    // A stored step outside the cycle starts it again.
    if (serializer->IsReading() && (State < 0 || State >= kStepCount)) State = 0;
}

void CPlayerExplorationUpdate::Step(const TExplorationHandlerTable& /*handlers*/) {
    State = State + 1 < kStepCount ? State + 1 : 0;
}

void CPlayerExplorationUpdate::SetPlayerRange(int32_t first, int32_t last) {
    FirstPlayerToUpdate = first;
    LastPlayerToUpdate = last;
    State = 0;
}

TW_REGISTER_CLASS(CPlayerExplorationHandler, CPlayerExplorationHandler::kClassId);
TW_REGISTER_CLASS(CPlayerExplorationUpdate, CPlayerExplorationUpdate::kClassId);

}  // namespace EGL
