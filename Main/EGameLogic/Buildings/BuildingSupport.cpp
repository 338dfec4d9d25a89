#include "EGameLogic/Buildings/BuildingSupport.h"

#include "EGameLogic/Buildings/StoreHouseSettlers.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"

namespace EGL {

uint32_t BuildingSupport::CreateEntity(const CEntityCreator& creator) {
    if (CGameLogic* logic = CGameLogic::Get()) return logic->CreateEntity(creator, true);
    if (!creator.HasFinitePlacement()) return 0;
    const CEntitiesProps* all = GetEntityServices().EntitiesProps;
    const CEntityProps* props = all != nullptr && creator.EntityType != 0 ? all->GetProps(creator.EntityType) : nullptr;
    CEntity* entity = props != nullptr ? NewEntityOfClass(props->Class) : nullptr;
    if (entity == nullptr) return 0;
    const uint32_t id = entity->GetID();
    entity->InitFromCreator(creator);
    entity->InitEntityFromProperties();
    return id;
}

IStoreHouseSettlers* IStoreHouseSettlers::OfPlayer(int32_t player) {
    const CEntityManager* manager = GetEntityManager();
    CEntity* storehouse = manager != nullptr ? BuildingSupport::LookupEntity(manager->GetStoreHouseID(player)) : nullptr;
    return dynamic_cast<IStoreHouseSettlers*>(storehouse);
}

}  // namespace EGL
