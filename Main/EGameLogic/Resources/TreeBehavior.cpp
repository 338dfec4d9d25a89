/*
 * Gives a resource doodad the looks and the blocked ground of the tree it stands for, driven by
 * events on its entity. The original-type event comes first: it stores the type, place and
 * orientation that the other steps rely on, blocks the squares and sets the standing model.
 * Felling swaps the model and plays an effect, and running empty plays the effect alone. Removal
 * unblocks the squares and sets a flag that stops later blocking.
 */
#include "EGameLogic/Resources/TreeBehavior.h"

#include <vector>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntityPropertiesEx.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/Seasons/WeatherHandler.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CTreeBehavior, EGL::CTreeBehavior::kClassId);

namespace EGL {

namespace {

int32_t WeatherStateNow() {
    const CGameLogic* logic = CGameLogic::Get();
    const auto* weather = logic != nullptr ? dynamic_cast<const IWeatherSystem*>(logic->GetWeatherHandler()) : nullptr;
    // Without a game logic or weather system the state is 0, which is not the winter state, so the
    // summer effect is chosen.
    return weather != nullptr ? weather->GetWeatherState() : 0;
}

}  // namespace

const CEntityProps* LookupEntityTypeProps(uint32_t entityType) {
    const CEntitiesProps* all = GetEntityServices().EntitiesProps;
    return all != nullptr && entityType != 0 ? all->GetProps(entityType) : nullptr;
}

uint32_t GetTypeModelForState(const CEntity& entity, uint32_t entityType, uint32_t state) {
    const CEntityProps* props = LookupEntityTypeProps(entityType);
    if (props == nullptr) return 0;
    // Entities of this category have one model for all states, so felling leaves their model ID as
    // it was.
    if (entity.GetAccessCategory() == AccessCategorySpeedTree) return props->ModelSet.SpeedTree;
    const std::vector<uint32_t>& models = props->ModelSet.Models;
    // A type that lists a single model gives 0 for state 1.
    return state < models.size() ? models[state] : 0;
}

void CTreeBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is built on the first call and shared by all instances. m_FootprintFreed is not in
    // it, so a loaded behavior starts with the footprint counted as not freed.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CTreeBehavior;
        constexpr uint32_t optional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(B, OriginalEntityType), kEntityTypesIDManagerKey,
                                   "OriginalEntityType", optional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(B, Position), "Position", optional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, Orientation), "Orientation", optional);
    });
    table.Serialize(serializer, this);
}

void CTreeBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    // The ID is kept even when the entity is not found, but then no handlers are registered.
    if (entity == nullptr) return;
    using B = CTreeBehavior;
    entity->AddEventHandler(kEventOriginalType, NewHandler<Tw::CEvent>(this, &B::HandleOriginalType));
    entity->AddEventHandler(kEventFelled, NewHandler<Tw::CEvent>(this, &B::HandleFelled));
    entity->AddEventHandler(kQueryBlocking, NewHandler<Tw::CEvent>(this, &B::HandleBlockingQuery));
    entity->AddEventHandler(kEventResourceEmpty, NewHandler<Tw::CEvent>(this, &B::HandleResourceEmpty));
}

void CTreeBehavior::BlockFootprint() {
    // Nothing is blocked before the type is known or once the footprint has been given back.
    if (OriginalEntityType == 0 || m_FootprintFreed) return;
    if (ILandscapeForEntities* landscape = GetEntityServices().Landscape) {
        landscape->BlockEntityTypeArea(OriginalEntityType, Position, Orientation);
    }
}

void CTreeBehavior::OnEntityRemoved(bool /*keepEffect*/) {
    if (m_FootprintFreed) return;
    // Freed once: the removal asks the blocking question again afterwards,
    // and squares unblocked twice could belong to a neighbour.
    m_FootprintFreed = true;
    // The flag is already set here, so a type that arrives after the removal cannot block ground
    // either.
    if (OriginalEntityType == 0) return;
    if (ILandscapeForEntities* landscape = GetEntityServices().Landscape) {
        landscape->UnblockEntityTypeArea(OriginalEntityType, Position, Orientation);
    }
}

void CTreeBehavior::HandleOriginalType(CEventValueInt& event) {
    // Negative values count as no type; the cast alone would turn them into huge IDs.
    OriginalEntityType = event.Value > 0 ? static_cast<uint32_t>(event.Value) : 0;
    if (OriginalEntityType == 0) return;
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Place and orientation are stored before blocking because BlockFootprint reads them. Removal
    // uses the same stored values, so it frees the squares that were blocked even if the entity
    // has moved since.
    Position = entity->GetPosition();
    Orientation = entity->Orientation;
    BlockFootprint();
    entity->SetModel(GetTypeModelForState(*entity, OriginalEntityType, 0));
}

void CTreeBehavior::HandleFelled(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    // The cast also yields null for a missing entity, so this one test covers both cases.
    if (dynamic_cast<CResourceDoodad*>(entity) == nullptr) return;
    // The ID is taken before SetModel, because the pointer may no longer be valid afterwards.
    const uint32_t id = entity->GetID();
    entity->SetModel(GetTypeModelForState(*entity, OriginalEntityType, 1));
    // The model's animation task may have sent the doodad away.
    if ((entity = GetEntityIfValid(id)) != nullptr) CreateFellingEffect(entity->GetPosition());
}

// Asking has a side effect: the footprint is blocked again unless it was freed. The answer is true
// in either case.
void CTreeBehavior::HandleBlockingQuery(CEventGetValueBool& event) {
    BlockFootprint();
    event.Result = true;
}

// The stored place is used, so the effect does not depend on the entity still being there.
void CTreeBehavior::HandleResourceEmpty(Tw::CEvent& /*event*/) { CreateFellingEffect(Position); }

void CTreeBehavior::CreateFellingEffect(const C2DVector& position) {
    // An unknown type gives null, which the cast passes on, so no effect is played.
    const auto* props = dynamic_cast<const CEntityProperties*>(LookupEntityTypeProps(OriginalEntityType));
    if (props == nullptr) return;
    const uint32_t effect = WeatherStateNow() == kWinterWeatherState ? props->WinterEffect : props->SummerEffect;
    ILogicForEntities* logic = GetEntityServices().Logic;
    const CEntity* entity = GetEntity();
    // The effect belongs to the entity's player, or to player 0 when the entity is gone.
    if (effect != 0 && logic != nullptr) logic->CreateEffect(effect, position, entity != nullptr ? entity->PlayerID : 0);
}

}  // namespace EGL
