/*
 * Works out anew at each Execute where the leader can stand by his soldier, and moves him there.
 * GetFollowPosition reports failure as the zero vector, IsValid turns that into false, and Start
 * and Execute then set StateFinished. Reaching the spot does not finish the command, so the leader
 * keeps following as the soldier moves on.
 */
#include "EGameLogic/Military/Commands/MilCommandLeaderFollowSoldier.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandLeaderFollowSoldier, EGL::CMilCommandLeaderFollowSoldier::kClassId);

namespace EGL {

CMilCommandLeaderFollowSoldier::CMilCommandLeaderFollowSoldier(CBaseFightBehavior* owner, uint32_t soldierId)
    : SoldierID(static_cast<int32_t>(soldierId)) {
    SetOwner(owner);
}

void CMilCommandLeaderFollowSoldier::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandLeaderFollowSoldier;
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, SoldierID), "SoldierID", 0);
    });
    table.Serialize(serializer, this);
}

C2DVector CMilCommandLeaderFollowSoldier::GetFollowPosition() const {
    const CMovingEntity* leader = GetEntity();
    CEntity* soldier = SoldierID != 0 ? CBehavior::GetEntityIfValid(static_cast<uint32_t>(SoldierID)) : nullptr;
    if (leader == nullptr || soldier == nullptr) return C2DVector();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return soldier->Position;
    const int32_t type = leader->GetPlayerSectorType();
    const int32_t size = leader->GetBlockSize();
    const CGridPosition cell = CCoordConverter::WorldToGridPos(soldier->Position);
    // A result of 0 means that the leader's block size does not fit a sector of his player at the
    // soldier's cell; only then is the search for another place needed.
    if (landscape->GetPlayerSectorAt(leader->PlayerID, type, cell.X, cell.Y, size) != 0) return soldier->Position;
    C2DVector found;
    if (!landscape->FindNearestFreePosition(soldier->Position, leader->PlayerID, type, size, kFollowSearchDistance,
                                            found)) {
        return C2DVector();
    }
    return found;
}

// Writes position only if the soldier lives. Since the zero vector stands for "no place", a real
// place at the map's origin would count as none too.
bool CMilCommandLeaderFollowSoldier::IsValid(C2DVector& position) const {
    CEntity* soldier = SoldierID != 0 ? CBehavior::GetEntityIfValid(static_cast<uint32_t>(SoldierID)) : nullptr;
    if (soldier == nullptr || soldier->Health <= 0) return false;
    position = GetFollowPosition();
    return !position.IsNearlyEqual(C2DVector(), 1e-10f);
}

void CMilCommandLeaderFollowSoldier::Start() {
    C2DVector position;
    if (!IsValid(position)) State = StateFinished;
}

int32_t CMilCommandLeaderFollowSoldier::Execute(int32_t budget) {
    C2DVector position;
    if (!IsValid(position)) {
        State = StateFinished;
        return 0;
    }
    CMovingEntity* leader = GetEntity();
    CMovementBehaviorBase* movement = m_Owner != nullptr ? m_Owner->GetMovementBehavior() : nullptr;
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (leader == nullptr || movement == nullptr) return budget;
    const CGridPosition cell = CCoordConverter::WorldToGridPos(position);
    // On a blocked square the leader gets neither a new order nor a Move this turn, but the
    // command stays and tries again at the next Execute.
    if (landscape != nullptr && landscape->IsSquareBlocked(cell.X, cell.Y)) return budget;
    // The order is given only when the spot has changed, so a soldier standing still does not make
    // the leader start his path over each turn. It must come before Move, which then works on the
    // new target.
    if (!leader->TargetPos.IsNearlyEqual(position, 1e-10f)) movement->CommandMoveToPosition(position);
    movement->Move(budget);
    return budget;
}

}  // namespace EGL
