/*
 * Helpers for commands that bring a leader to an entity it guards. They keep no state of their
 * own: entities are found from their IDs, and speeds through the entity's behaviors. A missing
 * entity, behavior or service makes a helper do nothing, or return null or 0.
 */
#include "EGameLogic/Military/Commands/GuardCommandSupport.h"

#include <cmath>
#include <vector>

#include "EGameLogic/Attachments/AttachmentSupport.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Fight/MilCommand.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/Movement/MovementBehaviorProps.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "TwLib/Events/Event.h"

namespace EGL::GuardSupport {

CEntity* FindGuardTarget(const CMilCommand& command, uint32_t targetId) {
    CMovingEntity* leader = command.GetEntity();
    CEntity* target = CBehavior::GetEntityIfValid(targetId);
    if (leader == nullptr || target == nullptr || target == leader || target->Health <= 0) return nullptr;
    // Both entities are looked up with the leader's player, sector type and block size, so the two
    // sector numbers can be compared. A 0 for the leader means no sector and rejects every target.
    const int32_t type = leader->GetPlayerSectorType();
    const int32_t size = leader->GetBlockSize();
    const int32_t own = leader->GetPlayerSectorFor(leader->PlayerID, type, size);
    if (own == 0 || target->GetPlayerSectorFor(leader->PlayerID, type, size) != own) return nullptr;
    return target;
}

void DetachObserversOfType(CEntity& observed, int32_t type) {
    const SAttachmentEntry* entry = observed.ObserverEntities.FindEntry(type);
    if (entry == nullptr) return;
    // The loop walks a copy, so it stays valid even if detaching changes the observed entity's
    // list.
    const std::vector<SAttachmentPair> pairs = entry->Pairs;
    const uint32_t observedId = observed.GetID();
    for (const SAttachmentPair& pair : pairs) {
        CEntity* observer = CBehavior::GetEntityIfValid(static_cast<uint32_t>(pair.ID));
        // An event sent earlier in the loop may have removed this observer or its link, so both
        // are checked again.
        if (observer == nullptr || !observer->ObservesEntity(type, observedId)) continue;
        observer->DetachEntity(type, observedId, false);
        // The event goes out after the link is gone; a pair with event ID 0 is detached silently.
        if (pair.EventID != 0) {
            SendDetachEvent(EAttachableKind::Entity, static_cast<uint32_t>(pair.ID), EAttachableKind::Entity,
                            observedId, pair.EventID);
        }
    }
}

void SetMovementSpeed(CEntity& entity, float speed) {
    if (auto* movement = entity.GetBehavior<CMovementBehaviorBase>()) movement->SetSpeed(speed);
}

void RestoreMovementSpeed(CEntity& entity) {
    if (auto* fight = entity.GetBehavior<CBaseFightBehavior>()) {
        fight->UpdateSpeed();
        return;
    }
    auto* movement = entity.GetBehavior<CMovementBehaviorBase>();
    const auto* props = movement != nullptr ? dynamic_cast<const CMovementBehaviorBaseProps*>(movement->GetProps()) : nullptr;
    // The sign of the props' speed is dropped, so -2 is set as 2. Props can only have come from a
    // movement behavior, so movement is not null here.
    if (props != nullptr) movement->SetSpeed(std::fabs(props->Speed));
}

uint32_t Capture(CEntity& leader, uint32_t targetId) {
    CEntity* target = CBehavior::GetEntityIfValid(targetId);
    ILogicForEntities* logic = GetEntityServices().Logic;
    return target != nullptr && logic != nullptr ? logic->CaptureEntity(leader, *target) : 0;
}

void PostFeedback(uint32_t eventId, int32_t player, uint32_t entityId) {
    if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
        CNetEventEntityID feedback(eventId, player, static_cast<int32_t>(entityId));
        queue->PostEvent(feedback);
    }
}

}  // namespace EGL::GuardSupport
