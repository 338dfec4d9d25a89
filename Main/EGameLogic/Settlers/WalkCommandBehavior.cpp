/*
 * Turns move orders into walks. A wished position is first checked against the player sectors, and
 * only a reachable result is stored as the walk target. Then the entity is asked for its move task
 * list, and when that list comes to its walk task, the stored target is sent on as a walk event. A
 * target can also be set by one event and the walk started by another, so the target has to be in
 * place before the start.
 */
#include "EGameLogic/Settlers/WalkCommandBehavior.h"

#include <cmath>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CBehaviorWalkCommand, EGL::CBehaviorWalkCommand::kClassId);

namespace EGL {

void CBehaviorWalkCommand::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CBehaviorWalkCommand, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CBehaviorWalkCommand, WalkTarget),
                                                  "WalkTarget", o);
    });
    table.Serialize(serializer, this);
}

void CBehaviorWalkCommand::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CBehaviorWalkCommand;
    entity->AddTaskHandler(TASK_WALK, NewHandler<CTaskArgs>(this, &C::HandleTaskWalk));
    entity->AddEventHandler(kOrderMove, NewHandler<Tw::CEvent>(this, &C::HandleOrderMove));
    entity->AddEventHandler(kEventSetWalkTarget, NewHandler<Tw::CEvent>(this, &C::HandleEventSetWalkTarget));
    entity->AddEventHandler(kEventStartWalk, NewHandler<Tw::CEvent>(this, &C::HandleEventStartWalk));
}

// Sector 0 stands for no sector and also for a point off the map. For a unit in sector 7, a wish
// in 7 is taken as it is, one in 0 is moved to the nearest place of sector 7 within the search
// range, and one in 4 is refused. A unit that is itself in sector 0 may go to any real sector, but
// not to another point in 0.
bool CBehaviorWalkCommand::FindWalkTarget(const CEntity& unit, const C2DVector& wished, C2DVector& target) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    // Infinite or NaN coordinates must stop here, because converting them to integers below would
    // be undefined.
    if (landscape == nullptr || !std::isfinite(wished.X) || !std::isfinite(wished.Y)) return false;
    const int32_t player = unit.PlayerID;
    const int32_t type = unit.GetPlayerSectorType();
    const int32_t size = unit.GetBlockSize();
    const int32_t own = unit.GetPlayerSector(type, size);
    const int32_t sector = landscape->IsInsideMap(wished)
                               ? landscape->GetPlayerSectorAt(player, type,
                                                              static_cast<int32_t>(std::floor(wished.X / 100.0f)),
                                                              static_cast<int32_t>(std::floor(wished.Y / 100.0f)), size)
                               : 0;
    if (own != 0 && sector == 0) {
        return landscape->FindNearestPositionInPlayerSector(wished, player, type, own, size, kTargetSearchRange,
                                                            target);
    }
    if (own != 0 && sector != own) return false;
    if (own == 0 && sector == 0) return false;
    target = wished;
    return true;
}

// A refused position leaves the former target untouched, since the result is built in a local
// first.
bool CBehaviorWalkCommand::SetWalkTarget(const C2DVector& position) {
    const CEntity* entity = GetEntity();
    C2DVector found;
    if (entity == nullptr || !FindWalkTarget(*entity, position, found)) return false;
    WalkTarget = found;
    return true;
}

void CBehaviorWalkCommand::StartMoveTaskList() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CEventGetValueInt query(kQueryMoveTaskList);
    entity->HandleEvent(query);
    // A result of 0 means no move task list was offered, and the unit goes on with what it was
    // doing.
    if (query.Result != 0) entity->SetTaskList(static_cast<uint32_t>(query.Result), true, false);
}

// The target is read when the task runs, not when the order came, so a target set in between is
// the one used.
void CBehaviorWalkCommand::HandleTaskWalk(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CEventPosition walk(kEventWalkTo, WalkTarget);
    entity->HandleEvent(walk);
}

void CBehaviorWalkCommand::HandleOrderMove(Tw::CEvent& event) {
    CEntity* entity = GetEntity();
    const auto* order = dynamic_cast<const CQueuedEventPosition*>(&event);
    if (entity == nullptr || order == nullptr) return;
    // Asked before the target is touched, so a unit that ignores orders also keeps its old target.
    CEventGetValueBool ignores(kQueryIgnoresMoveOrders);
    entity->HandleEvent(ignores);
    if (ignores.Result) return;
    if (SetWalkTarget(order->Position)) StartMoveTaskList();
}

// Only stores the target; no walk starts, and unlike a move order it does not ask whether the unit
// ignores orders.
void CBehaviorWalkCommand::HandleEventSetWalkTarget(Tw::CEvent& event) {
    if (const auto* target = dynamic_cast<const CEventPosition*>(&event)) SetWalkTarget(target->Position);
}

void CBehaviorWalkCommand::HandleEventStartWalk(Tw::CEvent& /*event*/) {
    // A target of exactly 0, 0 counts as none; one coordinate other than zero is enough to start.
    if (WalkTarget.X != 0.0f || WalkTarget.Y != 0.0f) StartMoveTaskList();
}

}  // namespace EGL
