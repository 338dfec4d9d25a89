// The GUI interface's fight queries: whether a unit fights, may attack a
// target and reaches it in its sector, whether an ammunition cart reaches
// its weapon, and whether a leader may board a siege tower.

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Services/GUIInterfaceSupport.h"
#include "EGameLogic/Services/GUIOperationNeighbours.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "TwLib/System/Fpu.h"

namespace EGL {

using namespace GUISupport;

namespace {

// Answers fight questions by ID, each from a fresh lookup and with nothing stored between calls.
// The graded queries share one scale: 0 means the action is not possible at all, 1 that it is but
// the place is out of the unit's sector or walking reach, and 2 that it can be done from where the
// unit stands. Cheap refusals such as dead entities or missing behaviours come first, so the
// sector and walk distance tests run only on entities already known to exist.
CBaseFightBehavior* FightOf(CEntity* entity) {
    return entity != nullptr ? entity->GetBehavior<CBaseFightBehavior>() : nullptr;
}

// Compares the squared length, so vectors up to 1e-5 long count as no position.
bool IsNone(const C2DVector& position) { return position.X * position.X + position.Y * position.Y <= 1e-10f; }

// The cart walks to the position for its player, sector type and size.
bool Reaches(CEntity& cart, const C2DVector& position) {
    // A position that was never filled in must not reach the walk distance query, which would
    // treat it as a real place at the map origin.
    if (IsNone(position)) return false;
    const float distance = GetWalkDistanceService()->GetWalkDistance(
        cart.PlayerID, cart.GetPlayerSectorType(), cart.GetPosition(), position, CDistanceCompare::kUnreachable,
        cart.GetBlockSize());
    return distance < CDistanceCompare::kUnreachable;
}

}  // namespace

// Asks for the mobile interface rather than the base class, so an entity for which FightOf finds a
// behaviour can still answer false here.
bool CGUIInterface::HasFightBehavior(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return FindBehaviorPart<IMobileFightBehavior>(Lookup(id)) != nullptr;
}

int32_t CGUIInterface::IsTargetInAttackSector(uint32_t attackerId, uint32_t targetId, int32_t /*unused*/) {
    Tw::SetFpuSinglePrecision();
    CEntity* attacker = Lookup(attackerId);
    CEntity* target = Lookup(targetId);
    CBaseFightBehavior* fight = FightOf(attacker);
    if (target == nullptr || fight == nullptr || !fight->IsAttackableTarget(*target)) return 0;
    return IsInEntitySector(*attacker, target->GetPosition()) ? 2 : 1;
}

bool CGUIInterface::CanAttackTarget(uint32_t attackerId, uint32_t targetId, int32_t unused, bool mode) {
    Tw::SetFpuSinglePrecision();
    int32_t result = 0;
    CEntity* answered = GetMilitaryTarget(attackerId, targetId, unused, result, mode);
    // The result must be nonzero with its three lowest bits clear: 8 passes, while 4 and 9 are
    // refused.
    if (result == 0 || (result & 0x07) != 0 || answered == nullptr) return false;
    CBaseFightBehavior* fight = FightOf(Lookup(attackerId));
    // The test runs on the entity that GetMilitaryTarget returned, which need not be taken for the
    // one named by targetId.
    return fight != nullptr && fight->IsAttackableTarget(*answered);
}

int32_t CGUIInterface::CanSupplyWithAmmunition(uint32_t cartId, uint32_t weaponId) {
    Tw::SetFpuSinglePrecision();
    CEntity* cart = Lookup(cartId);
    CEntity* weapon = Lookup(weaponId);
    if (cartId == weaponId || !IsAlive(cart) || !IsAlive(weapon) || cart->PlayerID != weapon->PlayerID) return 0;
    if (!QueryBool(cart, GUIQueryEvents::CanSupplyAmmunition) || !IsEntityInCategory15(weaponId)) return 0;
    // A weapon still being put together takes no ammunition yet.
    CBaseFightBehavior* fight = FightOf(weapon);
    if (fight == nullptr || fight->IsConstructionDelayRunning()) return 0;
    C2DVector first = weapon->GetPosition();
    C2DVector second;
    // Without a current target the cart only has to reach the weapon itself. With one, the
    // approach positions are worked out from the target, and a wall segment can supply two of
    // them.
    if (CEntity* target = Lookup(static_cast<uint32_t>(QueryInt(weapon, GUIQueryEvents::WeaponTarget)))) {
        auto* wall = dynamic_cast<CWallBase*>(target);
        if (CWallSegmentBase* segment = wall != nullptr ? wall->AsWallSegmentBase() : nullptr) {
            segment->GetTurretApproachPositions(first, second, cart->GetBlockSize());
        } else {
            first = ApproachPositionFor(*target, *cart);
        }
    }
    if (Reaches(*cart, first)) return 2;
    // Only the wall segment branch hands second over to be filled, so in the other cases the first
    // position alone decides.
    if (IsNone(second)) return 1;
    return Reaches(*cart, second) ? 2 : 1;
}

int32_t CGUIInterface::CanLeaderUseSiegeTower(uint32_t leaderId, uint32_t towerId) {
    Tw::SetFpuSinglePrecision();
    CEntity* tower = Lookup(towerId);
    if (!IsAlive(tower) || !QueryBool(tower, GUIQueryEvents::IsSiegeTower)) return 0;
    // The tower moves only with its crew aboard.
    if (CEntity::GetAttachedEntityOfType(tower->ObserverEntities, ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE) == 0) {
        return 0;
    }
    auto* fight = tower->GetBehavior<CStationaryFightBehavior>();
    auto* battalion = dynamic_cast<ISiegeTowerBattalion*>(fight);
    // A dynamic_cast of null gives null, so the battalion test also covers a tower without a
    // stationary fight behaviour and must stay ahead of the use of fight.
    if (battalion == nullptr || !fight->HasEnoughWarMachineCrew() || !battalion->CanTakeBattalion(leaderId)) return 0;
    CMilitaryLeader* leader = FreeLeader(leaderId);
    if (!IsAlive(leader)) return 0;
    return IsInEntitySector(*leader, ApproachPositionFor(*tower, *leader)) ? 2 : 1;
}

}  // namespace EGL
