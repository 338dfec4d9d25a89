/*
 * Gathers an army at a point by ordering its units to move as one meta formation, and completes
 * once a large enough share of the members is near their places. DoActivate clears the units' own
 * goals; after that each DoProcess either measures the arrival or sends the order out through
 * IssueMove. MetaFormationID ties the order to the later measuring, and the two stored turns time
 * the repeats and the time-out.
 */
#include "AI/Goals/ArmyGather.h"

#include "AI/Goals/ArmyGoalBase.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Reflection/MemberTableHelpers.inl"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EAI::CGoalArmyGather, EAI::CGoalArmyGather::kClassId);

namespace EAI {

namespace {

constexpr uint32_t kCommandMetaFormationMove = 0x2105E;
constexpr uint32_t kQueryMetaFormation = 0x20104;

}  // namespace

// The entity answers by filling in the event's Result. A dead entity and a result of 0 or less
// both give 0, which DoProcess takes as no formation.
int32_t MetaFormationOfEntity(uint32_t id) {
    EGL::CEntity* entity = LiveEntity(id);
    if (entity == nullptr) return 0;
    EGL::CEventGetValueInt query(kQueryMetaFormation);
    entity->HandleEvent(query);
    return query.Result > 0 ? query.Result : 0;
}

int32_t MoveAsMetaFormation(int32_t owner, const CMilitaryUnitManager::CUnitList& units,
                            const EGL::C2DVector& position, float orientation) {
    // An empty list has to leave here, since the first unit is asked for the formation at the end.
    if (units.empty()) return 0;
    EGL::CNetEventQueuibleMetaFormationMove command(kCommandMetaFormationMove, owner, false);
    command.TargetPosition = position;
    command.Orientation = orientation;
    command.UseOrientation = true;
    for (CMilitaryUnitInfo* unit : units) command.AddMember(unit->GetUnitID());
    // The logic's handlers carry the command out inside this call.
    if (EGL::CGameLogic* logic = EGL::GetGameLogic()) logic->PostEvent(command);
    return MetaFormationOfEntity(static_cast<uint32_t>(units.front()->GetUnitID()));
}

int32_t CGoalArmyGather::DoActivate() {
    for (CMilitaryUnitInfo* unit : GetArmyUnits(OwnerID, ArmyID, kArmyAllKinds, false)) unit->SetGoal(nullptr);
    return GOAL_STATUS_ACTIVE;
}

int32_t CGoalArmyGather::IssueMove() {
    // Cleared first, so that an army without units doesn't keep the ID of an earlier formation.
    MetaFormationID = 0;
    const CMilitaryUnitManager::CUnitList units = GetArmyUnits(OwnerID, ArmyID, kArmyAllKinds, false);
    if (units.empty()) return GOAL_STATUS_COMPLETED;
    MetaFormationID = MoveAsMetaFormation(OwnerID, units, GatherPosition, Orientation);
    return GOAL_STATUS_ACTIVE;
}

float CGoalArmyGather::ArrivedShare() const {
    auto* formations = dynamic_cast<EGL::CMilMetaFormationManager*>(EGL::GetLogicPointers().MetaFormationManager);
    const EGL::CMilMetaFormation* formation =
        formations != nullptr ? formations->GetMilMetaFormationByID(static_cast<uint32_t>(MetaFormationID)) : nullptr;
    // A real share lies between 0 and 1, so -1 can mark a missing formation; DoProcess turns it
    // into a failure.
    if (formation == nullptr) return -1.0f;
    // Also keeps the division below from dividing by zero.
    if (formation->Members.empty()) return 0.0f;
    uint32_t arrived = 0;
    for (const EGL::CMilMetaFormation::SMember& member : formation->Members) {
        // A member whose entity is gone does not count as arrived.
        const EGL::CEntity* entity = LiveEntity(static_cast<uint32_t>(member.EntityID));
        if (entity != nullptr && entity->Position.GetDistance(member.TargetPos) < kPlaceDistance) ++arrived;
    }
    return static_cast<float>(arrived) / static_cast<float>(formation->Members.size());
}

int32_t CGoalArmyGather::DoProcess(int32_t turn) {
    // A start turn of 0 means not started yet, so a loaded goal keeps its first turn and its
    // time-out runs on.
    if (GoalStartTurn == 0) GoalStartTurn = static_cast<uint32_t>(turn);
    // Stored counters are outside input: compare without overflow.
    const int64_t now = turn;
    // Running out of time counts as completed, not failed. On turn GoalStartTurn + kTimeOut itself
    // the goal still runs.
    if (!DisableTimeOut && static_cast<int64_t>(GoalStartTurn) + kTimeOut < now) return GOAL_STATUS_COMPLETED;
    // Without a known formation (none was made, or the first unit's entity
    // was gone when it was asked) the move goes out again at once.
    const EGL::IMetaFormationManager* formations = EGL::GetLogicPointers().MetaFormationManager;
    // Arrival is measured only while the last order is younger than kReissueInterval; once it
    // reaches that age the units are ordered again, without a look at who has arrived.
    if (static_cast<int64_t>(LastUpdate) + kReissueInterval > now && MetaFormationID > 0 && formations != nullptr &&
        formations->HasMetaFormation(static_cast<uint32_t>(MetaFormationID))) {
        const float share = ArrivedShare();
        if (share < 0.0f) return GOAL_STATUS_FAILED;
        return share > kArrivedShare ? GOAL_STATUS_COMPLETED : GOAL_STATUS_ACTIVE;
    }
    LastUpdate = static_cast<uint32_t>(turn);
    return IssueMove();
}

void CGoalArmyGather::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and shared by all goals of this class, which works because it holds
    // member offsets and not addresses.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalArmyGather;
        Tw::InitMemberDescBaseClass<G, CGoal>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, ArmyID), "ArmyID", 1);
        Tw::InitMemberDescMemberObject<EGL::C2DVector>(b.Next(), TW_MEMBER_OFFSET(G, GatherPosition), "GatherPosition",
                                                       1);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(G, Orientation), "Orientation", 1);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, LastUpdate), "LastUpdate", 1);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, GoalStartTurn), "GoalStartTurn", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, MetaFormationID), "MetaFormationID", 1);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(G, DisableTimeOut), "DisableTimeOut", 1);
    });
    table.Serialize(serializer, this);
}

}  // namespace EAI
