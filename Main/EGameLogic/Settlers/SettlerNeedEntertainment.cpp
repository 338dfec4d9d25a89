// The entertainment need's own tasks: a bard's listener walks near him,
// turns to him and listens while he stays where he stood; a theatre's
// spectator takes its seat's worth at the theatre's entertainment entity,
// goes in as a spectator and sits down.

#include <cstdint>
#include <utility>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerNeedBehavior.h"
#include "EGameLogic/Settlers/TheatreBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

// The theatre an entertainment entity plays for (null when it plays for no
// building).
CBuilding* TheatreOfProvider(CEntity* provider) {
    // Each step can end in null: no provider, no theatre attached to it, an attached ID that no
    // longer names a valid entity, or an entity that is no building. Callers therefore need a
    // single null test.
    if (provider == nullptr) return nullptr;
    const uint32_t theatre = provider->GetAttachedEntityOfType(ATTACHMENT_THEATRE_ENTERTAINMENT_PROVIDER);
    CEntity* building = theatre != 0 ? CBehavior::GetEntityIfValid(theatre) : nullptr;
    return building != nullptr ? building->CastToBuilding() : nullptr;
}

}  // namespace

// The table is built once, on the first call, and serves every instance. The remembered position
// is optional in it. The bard himself is not listed, since the link to him is an attachment of the
// settler's entity.
void CSettlerNeedEntertainment::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using E = CSettlerNeedEntertainment;
        Tw::InitMemberDescBaseClass<E, CSettlerNeedBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(E, EntertainerPosition),
                                                  "EntertainerPosition", Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
    (void)version;
}

void CSettlerNeedEntertainment::AttachToEntity(uint32_t entityId) {
    // The base comes first: it registers the shared events and the need's common tasks, and it
    // deletes an entity that is no settler. That is why the entity is fetched and tested only
    // afterwards.
    TSettlerNeed::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using E = CSettlerNeedEntertainment;
    const std::pair<uint32_t, void (E::*)(CTaskArgs&)> tasks[] = {
        {TASK_GO_TO_ENTERTAINER, &E::HandleTaskGoToEntertainer},
        {TASK_TURN_TO_ENTERTAINER, &E::HandleTaskTurnToEntertainer},
        {TASK_WAIT_TILL_BARD_IS_DONE_SINGING, &E::HandleTaskWaitForBard},
        {TASK_REMEMBER_BARD, &E::HandleTaskRememberBard},
        {TASK_ENTER_THEATRE, &E::HandleTaskEnterTheatre},
        {TASK_ASSUME_SEAT, &E::HandleTaskAssumeSeat},
    };
    for (const auto& [task, handler] : tasks) entity->AddTaskHandler(task, NewHandler<CTaskArgs>(this, handler));
    // Registered apart from the table above because this handler takes CTaskArgsTaskListID, which
    // does not fit the table's member pointer type.
    entity->AddTaskHandler(TASK_TRY_TO_FULFILL_ENTERTAINMENT_NEED_AND_SET_TASK_LIST_ON_SUCCESS,
                           NewHandler<CTaskArgs>(this, &E::HandleTaskTryToFulfilAndSetTaskList));
    entity->SetStateHandler(kListenToBardTaskState, new TStateHandler<E>(this, &E::HandleStateListenToBard));
}

// Without a provider there is nobody to walk to: nothing happens.
void CSettlerNeedEntertainment::HandleTaskGoToEntertainer(CTaskArgs& /*task*/) {
    WalkNearProvider(kEntertainerRadiusQuery, kEntertainerRadius);
}

void CSettlerNeedEntertainment::HandleTaskTurnToEntertainer(CTaskArgs& /*task*/) {
    CEntity* provider = GetProvider();
    auto* moving = dynamic_cast<CMovingEntity*>(GetEntity());
    // Unlike the walk, which does nothing without a provider, turning resets the settler when
    // there is nobody to face.
    if (provider == nullptr || moving == nullptr) {
        ResetSettler();
        return;
    }
    moving->SetTargetOrientation(moving->GetPosition().GetAngleTo(provider->GetPosition()));
}

void CSettlerNeedEntertainment::HandleTaskRememberBard(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // An earlier bard is unlinked first, so that the listening state, which asks for one entity of
    // this type, finds the new one. The old link goes even when the provider turns out to be
    // missing.
    if (const uint32_t bard = entity->GetAttachedEntityOfType(ATTACHMENT_SETTLER_BARD)) {
        entity->DetachEntity(ATTACHMENT_SETTLER_BARD, bard, false);
    }
    CEntity* provider = GetProvider();
    if (provider == nullptr) {
        ResetSettler();
        return;
    }
    // Position and link belong together: the listening state compares the linked bard's current
    // place with this copy. This task must therefore run before the waiting task.
    EntertainerPosition = provider->GetPosition();
    entity->AttachEntity(ATTACHMENT_SETTLER_BARD, provider->GetID(), 0, 0);
}

void CSettlerNeedEntertainment::HandleTaskWaitForBard(CTaskArgs& /*task*/) {
    // Only switches the state; the waiting itself happens in HandleStateListenToBard. With no bard
    // linked, that handler leaves the state at its first call.
    if (CEntity* entity = GetEntity()) entity->SetCurrentTaskState(kListenToBardTaskState);
}

int32_t CSettlerNeedEntertainment::HandleStateListenToBard(int32_t /*budget*/) {
    CEntity* entity = GetEntity();
    const uint32_t bard = entity != nullptr ? entity->GetAttachedEntityOfType(ATTACHMENT_SETTLER_BARD) : 0;
    const CEntity* singer = bard != 0 ? GetEntityIfValid(bard) : nullptr;
    // Exact comparison works because the position was copied, not calculated. With (1200, 800)
    // remembered, a bard at (1200, 801) already ends the listening, and so does one who no longer
    // exists.
    const bool stays = singer != nullptr && singer->GetPosition().X == EntertainerPosition.X &&
                       singer->GetPosition().Y == EntertainerPosition.Y;
    return stays ? kStayInState : kLeaveState;
}

void CSettlerNeedEntertainment::ConsumeProvidedGood(CEntity* provider, uint32_t good, uint32_t amount) {
    // The test for type 0 keeps an entity without a type from matching should the theatre type
    // itself be 0. Other providers, and null, go to the base unchanged.
    if (provider != nullptr && provider->EntityType != 0 &&
        provider->EntityType == CTheatreBehavior::GetTheatreEntertainmentType()) {
        CBuilding* theatre = TheatreOfProvider(provider);
        // An entertainment entity without a theatre ends here, before the base consumes anything.
        if (theatre == nullptr) return;
        provider = theatre;
        // Only provider and good are exchanged; the amount stays as it was taken.
        good = theatre->GetProducedGood().GoodType;
    }
    CSettlerNeedBehavior::ConsumeProvidedGood(provider, good, amount);
}

void CSettlerNeedEntertainment::SetNeedState(float value) {
    // Sets the level outright instead of adding to it, in the data shared by the building's
    // inhabitants. Without inhabitants the value is dropped.
    if (CBuildingInhabitantAspect* inhabitants = GetInhabitants()) inhabitants->SetNeedState(GetNeedID(), value);
}

void CSettlerNeedEntertainment::HandleTaskEnterTheatre(CTaskArgs& /*task*/) {
    CBuilding* theatre = TheatreOfProvider(GetProvider());
    if (theatre == nullptr) {
        ResetSettler();
        return;
    }
    // Theatre and ID are taken before TryToFulfil, so the steps after it do not depend on the
    // provider link still being there.
    const uint32_t theatreId = theatre->GetID();
    // On failure TryToFulfil has already reset the settler, so no second reset is needed.
    if (!TryToFulfil()) return;
    auto* behavior = theatre->GetBehavior<CTheatreBehavior>();
    auto* settler = dynamic_cast<CSettler*>(GetEntity());
    if (behavior == nullptr || settler == nullptr) return;
    behavior->AddSpectator(*settler);
    settler->EnterBuilding(theatreId);
}

void CSettlerNeedEntertainment::HandleTaskAssumeSeat(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    uint32_t inside = entity->GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING);
    // The seat is found through the building the settler is in, not through the provider; the
    // building he is about to leave counts when no entered one is attached.
    if (inside == 0) inside = entity->GetAttachedEntityOfType(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE);
    CEntity* building = inside != 0 ? GetEntityIfValid(inside) : nullptr;
    auto* theatre = building != nullptr ? building->GetBehavior<CTheatreBehavior>() : nullptr;
    // Covers both being in no building and being in one that has no theatre behavior.
    if (theatre == nullptr) {
        ResetSettler();
        return;
    }
    theatre->AssignSeat(*entity);
}

void CSettlerNeedEntertainment::HandleTaskTryToFulfilAndSetTaskList(CTaskArgsTaskListID& task) {
    TryToFulfil();
    CEntity* entity = GetEntity();
    if (entity != nullptr && task.TaskList != 0) entity->SetTaskList(task.TaskList, true, false);
}

}  // namespace EGL
