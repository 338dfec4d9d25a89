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

bool CBehaviorWalkCommand::SetWalkTarget(const C2DVector& position) {
    const CEntity* entity = GetEntity();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (entity == nullptr || landscape == nullptr || !std::isfinite(position.X) || !std::isfinite(position.Y)) {
        return false;
    }
    const int32_t player = entity->PlayerID;
    const int32_t type = entity->GetPlayerSectorType();
    const int32_t size = entity->GetBlockSize();
    const int32_t own = entity->GetPlayerSector(type, size);
    const int32_t target = landscape->IsInsideMap(position)
                               ? landscape->GetPlayerSectorAt(player, type,
                                                              static_cast<int32_t>(std::floor(position.X / 100.0f)),
                                                              static_cast<int32_t>(std::floor(position.Y / 100.0f)), size)
                               : 0;
    if (own != 0 && target == 0) {
        C2DVector found;
        if (!landscape->FindNearestPositionInPlayerSector(position, player, type, own, size, kTargetSearchRange,
                                                          found)) {
            return false;
        }
        WalkTarget = found;
        return true;
    }
    if (own != 0 && target != own) return false;
    if (own == 0 && target == 0) return false;
    WalkTarget = position;
    return true;
}

void CBehaviorWalkCommand::StartMoveTaskList() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CEventGetValueInt query(kQueryMoveTaskList);
    entity->HandleEvent(query);
    if (query.Result != 0) entity->SetTaskList(static_cast<uint32_t>(query.Result), true, false);
}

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
    CEventGetValueBool ignores(kQueryIgnoresMoveOrders);
    entity->HandleEvent(ignores);
    if (ignores.Result) return;
    if (SetWalkTarget(order->Position)) StartMoveTaskList();
}

void CBehaviorWalkCommand::HandleEventSetWalkTarget(Tw::CEvent& event) {
    if (const auto* target = dynamic_cast<const CEventPosition*>(&event)) SetWalkTarget(target->Position);
}

void CBehaviorWalkCommand::HandleEventStartWalk(Tw::CEvent& /*event*/) {
    if (WalkTarget.X != 0.0f || WalkTarget.Y != 0.0f) StartMoveTaskList();
}

}  // namespace EGL
