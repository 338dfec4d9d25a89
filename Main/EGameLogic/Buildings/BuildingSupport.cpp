/*
 * Resolves the gold good, reads knight parameters, calls scripts and creates entities for the
 * building classes. The helpers keep no state beyond one static good ID and reach the logic, the
 * entity manager and the props through global accessors, so a missing service mostly ends in 0,
 * null or no action. Making a settler runs through CreateEntity, which hands back only an
 * identifier, and then looks that identifier up again before using the entity.
 */
#include "EGameLogic/Buildings/BuildingSupport.h"

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Buildings/StoreHouseSettlers.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {

namespace {

// The gold good, on the static list of the goods for the classes here.
CStaticGoodTypeID s_BuildingGold("G_Gold");

}  // namespace

// ---- helpers shared by the building kinds ----------------------------------------------

uint32_t BuildingSupport::GoldGoodType() {
    // The props win only with a gold type other than 0; otherwise the name is looked up, and 0
    // means that no gold good is known.
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    if (goods != nullptr && goods->GetGoldGoodType() != 0) return goods->GetGoldGoodType();
    Tw::CIDManager* manager = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    return manager != nullptr ? manager->GetIDByName("G_Gold") : 0;
}

float BuildingSupport::KnightParameter(int32_t player, int32_t kind) {
    CPlayerAbility ability;
    ability.PlayerID = player;
    return ability.GetKnightParameter(kind);
}

void BuildingSupport::CallScript(const char* name, int32_t count, int32_t a, int32_t b, int32_t c, bool queued) {
    if (ILogicForEntities* logic = GetEntityServices().Logic) logic->CallScriptCallback(name, count, a, b, c, queued);
}

void BuildingSupport::SendEntityEvent(CEntity* entity, uint32_t eventId, uint32_t entityId) {
    if (entity == nullptr) return;
    CEvent1Entity event(eventId, static_cast<int32_t>(entityId));
    entity->HandleEvent(event);
}

uint32_t BuildingSupport::CreateEntity(const CEntityCreator& creator) {
    if (CGameLogic* logic = CGameLogic::Get()) return logic->CreateEntity(creator, true);
    // Without a game logic the entity is built here. The placement is checked first, then the
    // type's props choose the class, so an unknown type ends in 0 with nothing made.
    if (!creator.HasFinitePlacement()) return 0;
    const CEntitiesProps* all = GetEntityServices().EntitiesProps;
    const CEntityProps* props = all != nullptr && creator.EntityType != 0 ? all->GetProps(creator.EntityType) : nullptr;
    CEntity* entity = props != nullptr ? NewEntityOfClass(props->Class) : nullptr;
    if (entity == nullptr) return 0;
    const uint32_t id = entity->GetID();
    // The creator's data goes in before the properties are applied, so the second step finds type,
    // player and position already set.
    entity->InitFromCreator(creator);
    entity->InitEntityFromProperties();
    return id;
}

IStoreHouseSettlers* IStoreHouseSettlers::OfPlayer(int32_t player) {
    const CEntityManager* manager = GetEntityManager();
    CEntity* storehouse = manager != nullptr ? BuildingSupport::LookupEntity(manager->GetStoreHouseID(player)) : nullptr;
    return dynamic_cast<IStoreHouseSettlers*>(storehouse);
}

IBuildingOutStock* GetBuildingOutStock(const CEntity& entity) {
    // A dynamic_cast of null is null, so no behavior and a behavior without the interface give the
    // same answer.
    return dynamic_cast<IBuildingOutStock*>(FindOutStockBehavior(entity));
}

const IFightBusyState* FindFightBusyState(const CEntity& entity) {
    for (uint32_t i = 0; i < entity.GetBehaviorCount(); ++i) {
        // The first match in behavior order wins.
        if (const auto* state = dynamic_cast<const IFightBusyState*>(entity.GetBehavior(i))) return state;
    }
    return nullptr;
}

CSettler* BuildingSupport::CreateSettlerInside(uint32_t type, int32_t player, const C2DVector& position,
                                               float orientation, CBuilding& building) {
    if (type == 0) return nullptr;
    CEntityCreator creator;
    creator.EntityType = type;
    creator.PlayerID = player;
    creator.Position = position;
    creator.Orientation = orientation;
    CEntity* entity = LookupEntity(CreateEntity(creator));
    // Initialization may already have removed the entity, so the identifier alone does not prove
    // that it can be used.
    if (entity == nullptr || entity->IsRemoved()) return nullptr;
    auto* settler = dynamic_cast<CSettler*>(entity);
    if (settler == nullptr) {
        // The entity exists by now and the caller gets no handle to it, so it is deleted rather
        // than left in the world.
        entity->Delete(false);
        return nullptr;
    }
    // A settler already inside a building keeps that link, which need not lead to the building
    // passed in.
    if (!settler->IsInBuilding()) settler->AttachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, building.GetID(), 0, 0);
    return settler;
}

}  // namespace EGL
