/*
 * Plays out an entity's death from the properties of its type. AttachToEntity registers the
 * handlers; the destroyed event then marks the entity as no longer alive, posts the net event and
 * starts the dying task list. The tasks of that list come back to this behavior as handler calls
 * that create a corpse, other entities or effects, and at last delete the entity. Without a list
 * that starts, the entity is deleted straight away. Each handler looks the entity up again by
 * EntityID, since it may be gone by then.
 */
#include "EGameLogic/Entities/BehaviorDying.h"

#include <algorithm>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Effects/EffectCreator.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CBehaviorPropsDying, EGL::CBehaviorPropsDying::kClassId);
TW_REGISTER_CLASS(EGL::CBehaviorDying, EGL::CBehaviorDying::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kOptional = Tw::SerializationFlagOptional;

// Reads or writes one map entry. Both identifiers are optional, and the table is built once and
// shared by all entries.
void SerializeMapping(Tw::ISerializer* serializer, CBehaviorPropsDying::SMapping& mapping) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using M = CBehaviorPropsDying::SMapping;
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(M, Model), kModelsIDManagerKey, "Model", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(M, CorpseModel), kModelsIDManagerKey, "CorpseModel",
                                   kOptional);
    });
    table.Serialize(serializer, &mapping);
}

}  // namespace

void CBehaviorPropsDying::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CBehaviorPropsDying;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DyingTaskList), kTaskListsIDManagerKey,
                                   "DyingTaskList", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DeadEntity), kEntityTypesIDManagerKey, "DeadEntity",
                                   kOptional);
    });
    table.Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    // When writing, the count is the size passed in; when reading, it is the one the serializer
    // returns.
    const uint32_t count = serializer->BeginOfCollection(
        "ModelToCorpseModelMap", static_cast<uint32_t>(ModelToCorpseModelMap.size()), kOptional);
    if (reading) {
        // The limit is tested before the vector is resized, so a damaged count cannot cause a huge
        // allocation: 4096 entries pass, 4097 throw.
        if (count > kMaxMappings) {
            Tw::ThrowFormattedError("%u corpse model mappings in dying behavior props, at most %u are allowed", count,
                                    kMaxMappings);
        }
        // Replaces whatever the map held with default entries, which the loop below then fills.
        // The same loop writes the existing entries when saving.
        ModelToCorpseModelMap.assign(count, SMapping());
    }
    for (SMapping& mapping : ModelToCorpseModelMap) {
        serializer->BeginOfBlock("Mapping", 1, 1, 0);
        SerializeMapping(serializer, mapping);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

void CBehaviorPropsDying::CollectResourceIDs(SPreloadResourceIDs& lists) {
    // Only DeadEntity is tested for 0; the identifiers of the map are added as they stand, repeats
    // included. DyingTaskList is not reported here.
    if (DeadEntity != 0) lists.EntityTypes.push_back(DeadEntity);
    for (const SMapping& mapping : ModelToCorpseModelMap) {
        lists.Models.push_back(mapping.Model);
        lists.Models.push_back(mapping.CorpseModel);
    }
}

// Linear search in stored order. With the entries 5 to 9 and 5 to 7, model 5 gives 9 and model 6
// gives 0, which the corpse task takes as "leave the corpse's model alone".
uint32_t CBehaviorPropsDying::GetCorpseModel(uint32_t model) const {
    // One entry per model: the first one counts.
    const auto found = std::find_if(ModelToCorpseModelMap.begin(), ModelToCorpseModelMap.end(),
                                    [model](const SMapping& mapping) { return mapping.Model == model; });
    return found != ModelToCorpseModelMap.end() ? found->CorpseModel : 0;
}

// ---- the behavior --------------------------------------------------------

void CBehaviorDying::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CBehaviorDying, CBehavior>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

void CBehaviorDying::AttachToEntity(uint32_t entityId) {
    // Has to be set before GetEntity, which looks the entity up by this field. If there is no such
    // entity, the identifier stays stored but no handler is registered.
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using B = CBehaviorDying;
    entity->AddTaskHandler(TASK_DELETE_SELF, NewHandler<CTaskArgs>(this, &B::HandleTaskDeleteSelf));
    entity->AddTaskHandler(TASK_CREATE_ENTITY, NewHandler<CTaskArgs>(this, &B::HandleTaskCreateEntity));
    entity->AddTaskHandler(TASK_CREATE_DEAD_ENTITY, NewHandler<CTaskArgs>(this, &B::HandleTaskCreateDeadEntity));
    entity->AddTaskHandler(TASK_SPAWN_PLAYER_EFFECT, NewHandler<CTaskArgs>(this, &B::HandleTaskSpawnPlayerEffect));
    entity->AddEventHandler(kEventDestroyed, NewHandler<Tw::CEvent>(this, &B::HandleEventDestroyed));
    entity->AddEventHandler(kQueryKeptWhileDying, NewHandler<Tw::CEvent>(this, &B::HandleEventKeptWhileDying));
    entity->AddEventHandler(kQueryDeadEntityType, NewHandler<Tw::CEvent>(this, &B::HandleEventDeadEntityType));
}

void CBehaviorDying::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    // The cast gives null for null properties or those of another class. The behavior still works
    // then: destruction deletes the entity at once, the corpse type is 0 and no corpse is created.
    m_DyingProps = dynamic_cast<const CBehaviorPropsDying*>(props);
}

// m_DyingProps is not part of the saved data, so it has to be derived from the properties again
// after loading.
void CBehaviorDying::InitAfterLoad(CBehaviorProps* props) { InitFromProperties(props); }

// Tells the command queue which entity of which player died; without a queue nothing is posted.
void CBehaviorDying::PostDied(const CEntity& entity) const {
    if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
        CNetEventEntityID died(kNetEventDied, entity.PlayerID, static_cast<int32_t>(entity.GetID()));
        queue->PostEvent(died);
    }
}

void CBehaviorDying::HandleEventDestroyed(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    // An entity that has already left the world must not be put back into a dying state or deleted
    // a second time.
    if (entity == nullptr || entity->IsRemoved()) return;
    // Health and state are set before the event is posted and the list starts, so whatever runs
    // from there on already sees the entity as dead.
    entity->SetHealth(0);
    entity->SetCurrentEntityState(CEntity::kEntityStateBusyNotAlive);
    PostDied(*entity);
    // Missing properties count as list 0, which leads to the deletion below.
    const uint32_t list = m_DyingProps != nullptr ? m_DyingProps->DyingTaskList : 0;
    // A list that does not start (unknown, or refused) would leave the
    // entity dying for ever: it goes at once, as without a list.
    if (list != 0 && entity->SetTaskList(list, false, false)) return;
    entity->Delete(false);
}

void CBehaviorDying::HandleEventKeptWhileDying(Tw::CEvent& event) {
    // Events of another class are left unanswered.
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
}

void CBehaviorDying::HandleEventDeadEntityType(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) {
        // 0 tells the asker that this entity leaves no corpse.
        query->Result = m_DyingProps != nullptr ? static_cast<int32_t>(m_DyingProps->DeadEntity) : 0;
    }
}

void CBehaviorDying::HandleTaskDeleteSelf(CTaskArgs& /*task*/) {
    // Leaving the world posts the entity's net event (0x23010) once more.
    CEntity* entity = GetEntity();
    // An earlier task or other code may already have removed the entity, so Delete is called only
    // while it is still in the world.
    if (entity != nullptr && !entity->IsRemoved()) entity->Delete(false);
}

void CBehaviorDying::HandleTaskCreateEntity(CTaskArgsEntityTypeAndPos& task) {
    const CEntity* entity = GetEntity();
    if (entity == nullptr || task.EntityType == 0) return;
    CEntityCreator creator;
    creator.EntityType = task.EntityType;
    // The task's position is an offset that is added unrotated: with the entity at (10, 20) and an
    // offset of (1, 0), the new entity stands at (11, 20) whatever the orientation.
    creator.Position = entity->Position + task.Position;
    creator.Orientation = entity->Orientation;
    creator.Scale = entity->Scale;
    // Unlike the corpse, which keeps the dying entity's player, this entity is created for player
    // 0.
    creator.PlayerID = 0;
    BuildingSupport::CreateEntity(creator);
}

void CBehaviorDying::HandleTaskCreateDeadEntity(CTaskArgs& /*task*/) {
    const CEntity* entity = GetEntity();
    if (entity == nullptr || entity->IsRemoved() || m_DyingProps == nullptr || m_DyingProps->DeadEntity == 0) return;
    CEntityCreator creator;
    creator.EntityType = m_DyingProps->DeadEntity;
    creator.Position = entity->Position;
    creator.Orientation = entity->Orientation;
    creator.Scale = entity->Scale;
    creator.PlayerID = entity->PlayerID;
    const bool climateModel = (entity->EntityFlags & CEntity::kFlagClimateZoneModel) != 0;
    // Flag and corpse model are read now because the entity must not be used once the corpse has
    // been created.
    const uint32_t model = m_DyingProps->GetCorpseModel(entity->DefaultModelID);
    // The creation may run other code: the dying entity is not touched after it.
    CEntity* corpse = GetEntityManager()->LookupEntityByID(BuildingSupport::CreateEntity(creator));
    // The corpse keeps the model it was created with unless the dying entity had the climate zone
    // flag and the map names a corpse model for its default model.
    if (corpse == nullptr || corpse->IsRemoved() || !climateModel || model == 0) return;
    corpse->SetModel(model);
}

// Creates the effect at the entity's place and for its player. Effect type 0 or missing entity
// logic means that nothing is created.
void CBehaviorDying::HandleTaskSpawnPlayerEffect(CTaskArgsEffectType& task) {
    const CEntity* entity = GetEntity();
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (entity == nullptr || task.EffectType == 0 || logic == nullptr) return;
    CEffectCreator creator;
    creator.Type = task.EffectType;
    creator.PlayerID = static_cast<uint32_t>(entity->PlayerID);
    creator.Position = entity->Position;
    creator.Orientation = entity->Orientation;
    logic->CreateEffectFromCreator(creator);
}

}  // namespace EGL
