// The group orders: a move, an attack-move or an attack of several units
// that walk as one meta formation.

#include <cmath>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/CommandHelpers.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicCommands.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/GameLogic/LogicPointers.h"

namespace EGL {

namespace {

// Turns a group order into one order for each unit. The two command handlers copy a network
// command into an SGroupOrder and pass it to CarryOutGroupOrder, which drops repeated or unusable
// orders, moves the player's units out of their old meta formations into a new one, and sends each
// unit an attack or move event. Units and formations are linked only by ids, which are looked up
// when needed, and id 0 stands for no formation.
constexpr uint32_t kQueryMetaFormation = 0x20104;
constexpr uint32_t kOrderAttack = 0x30003;
constexpr uint32_t kOrderAttackMove = 0x30008;
// Measured on each axis separately, so a new target 90 away in X and 90 in Y still counts as the
// same one.
constexpr float kSameTargetDistance = 100.0f;
constexpr float kSameOrientation = 0.034906585f;  // 2 degrees
constexpr float kZeroPlace = 1e-10f;

// Asks the unit itself through an event; a negative or zero answer becomes 0, so the cast cannot
// turn -1 into a huge id.
uint32_t MetaFormationOf(CEntity& member) {
    CEventGetValueInt query(kQueryMetaFormation);
    member.HandleEvent(query);
    return query.Result > 0 ? static_cast<uint32_t>(query.Result) : 0;
}

IMetaFormationManager* MetaFormations() { return GetLogicPointers().MetaFormationManager; }

bool Contains(const std::vector<uint32_t>& list, uint32_t id) {
    for (uint32_t entry : list) {
        if (entry == id) return true;
    }
    return false;
}

}  // namespace

// The command repeats what the first member's formation does already: the
// same members, target, readiness and (when used) orientation.
bool CGameLogicCommands::IsRepeatedFormationOrder(const SGroupOrder& order) const {
    // An empty order counts as repeated, which makes CarryOutGroupOrder drop it before anything is
    // created.
    if (order.Members.empty()) return true;
    const IMetaFormationManager* formations = MetaFormations();
    CEntity* first = LookupLiveEntity(order.Members.front().Member);
    if (formations == nullptr || first == nullptr) return false;
    SMetaFormationInfo formation;
    const uint32_t formationId = MetaFormationOf(*first);
    if (formationId == 0 || !formations->GetMetaFormationInfo(formationId, formation)) return false;
    for (const SGroupMember& member : order.Members) {
        // The test runs one way: each ordered member must be in the formation's list, while the
        // formation may hold others as well.
        if (!Contains(formation.Members, member.Member)) return false;
    }
    if (std::fabs(formation.Target.X - order.Target.X) > kSameTargetDistance ||
        std::fabs(formation.Target.Y - order.Target.Y) > kSameTargetDistance || !formation.Ready) {
        return false;
    }
    if (!order.UseOrientation) return true;
    float turn = 0.0f;
    // Compares by the shortest turn, so two headings on either side of the full circle still count
    // as close.
    ShortestRotation(formation.Orientation, order.Orientation, &turn);
    return turn < kSameOrientation;
}

// The player's units of the order leave their formations and form a new
// one; each member with a place in it is sent there (or attacks its
// target).
void CGameLogicCommands::CarryOutGroupOrder(const SGroupOrder& order) {
    IMetaFormationManager* formations = MetaFormations();
    // Non-finite numbers are refused before the repeat test, because comparisons with NaN are
    // false and would let a bad target pass as an unchanged one.
    if (formations == nullptr || !std::isfinite(order.Target.X) || !std::isfinite(order.Target.Y) ||
        !std::isfinite(order.Orientation) || IsRepeatedFormationOrder(order)) {
        return;
    }
    std::vector<SGroupMember> collected;
    std::vector<uint32_t> members;
    for (const SGroupMember& member : order.Members) {
        CEntity* unit = GetOwned(static_cast<int32_t>(member.Member), order.PlayerID);
        // A member named twice is taken once, so it gets one place and one event.
        if (unit == nullptr || Contains(members, member.Member)) continue;
        if (const uint32_t formation = MetaFormationOf(*unit)) formations->LeaveMetaFormation(formation, member.Member);
        // The two lists grow together: index i means the same unit in collected, in members and,
        // after the set-up, in places.
        collected.push_back(member);
        members.push_back(member.Member);
    }
    if (collected.empty()) return;
    const uint32_t formation = m_Logic.CreateMetaFormation();
    if (formation == 0) return;
    std::vector<SMetaFormationPlace> places;
    formations->SetUpMetaFormation(formation, order.Target, order.Orientation, members, places);
    const int32_t queued = order.IsQueued ? 1 : 0;
    for (size_t i = 0; i < collected.size(); ++i) {
        // Looked up again by id, since a unit may have gone after the first loop; skipping it
        // leaves the indices of the others in step.
        CEntity* unit = LookupLiveEntity(collected[i].Member);
        if (unit == nullptr) continue;
        // A member with its own target needs no place; members of an attack order with target 0
        // fall through and attack-move to their place.
        if (order.Attack && collected[i].Target != 0) {
            CQueuedEventAttack attack(kOrderAttack, queued, collected[i].Target, false);
            unit->HandleEvent(attack);
            continue;
        }
        if (i >= places.size() || !places[i].HasPlace) continue;
        C2DVector place = places[i].Place;
        // A place at the origin is taken as unset and replaced by the order's target. Both axes
        // must be near zero, so (0, 500) stays as it is.
        if (std::fabs(place.X) < kZeroPlace && std::fabs(place.Y) < kZeroPlace) place = order.Target;
        CQueuedEventMove move(order.Attack ? kOrderAttackMove : order.OrderId, queued, place, order.Orientation,
                              order.UseOrientation, false);
        unit->HandleEvent(move);
    }
}

template <uint32_t OrderId>
void CGameLogicCommands::HandleEventMetaFormationMove(CNetEventQueuibleMetaFormationMove& command) {
    SGroupOrder order{command.PlayerID, OrderId, false, command.IsQueued, command.TargetPosition,
                      command.Orientation, command.UseOrientation, {}};
    for (uint32_t i = 0; i < command.GetMemberCount() && i < kMetaFormationMaxMembers; ++i) {
        const int32_t member = command.GetMember(i);
        // Tested while still signed: -1 cast to unsigned would become 4294967295.
        if (member > 0) order.Members.push_back({static_cast<uint32_t>(member), 0});
    }
    CarryOutGroupOrder(order);
}

// The template's body is only in this source file, so each order id in use needs its own
// instantiation here or its callers will not link.
template void CGameLogicCommands::HandleEventMetaFormationMove<0x30007>(CNetEventQueuibleMetaFormationMove&);
template void CGameLogicCommands::HandleEventMetaFormationMove<0x30008>(CNetEventQueuibleMetaFormationMove&);

void CGameLogicCommands::HandleEventMetaFormationAttack(CNetEventQueuibleMetaFormationAttack& command) {
    // The attack flag is set here, and each member carries its own target next to its id.
    SGroupOrder order{command.PlayerID, kOrderAttackMove, true, command.IsQueued, command.TargetPosition,
                      command.Orientation, command.UseOrientation, {}};
    for (uint32_t i = 0; i < command.GetMemberCount() && i < kMetaFormationMaxMembers; ++i) {
        const SMetaFormationAttackMember pair = command.GetMember(i);
        if (pair.MemberID > 0) order.Members.push_back({static_cast<uint32_t>(pair.MemberID), pair.TargetID});
    }
    CarryOutGroupOrder(order);
}

}  // namespace EGL
