/*
 * Copies an entity's state into plain fields and lists its goods as rows. Fill drives the work: it
 * stores the identifier and the pointer first, because the virtual GetHealthFraction and FillGoods
 * it calls afterwards read them or GoodsEntity. Health asked for later goes through the identifier
 * again, so a report that outlives its entity answers 0 instead of following the old pointer.
 */
#include "EGameLogic/Reports/EntityReport.h"

#include <algorithm>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Services/GUIInterfaceSupport.h"
#include "EGameLogic/Services/ResourceEntity.h"

namespace EGL {

float CEntityReport::HealthOver(const CEntity& entity) {
    const int32_t maximum = entity.GetMaxHealth();
    // Keeps the division off a zero or negative maximum. With a maximum of 200, health 150 gives
    // 0.75 and health 250 is cut to 1.
    if (maximum <= 0) return 0.0f;
    return std::clamp(static_cast<float>(entity.Health) / static_cast<float>(maximum), 0.0f, 1.0f);
}

void CEntityReport::Fill(CEntity* entity) {
    if (entity == nullptr) return;
    EntityID = entity->GetID();
    Entity = entity;
    ScriptName = entity->Name.c_str();
    HealthFraction = GetHealthFraction();
    MaxHealth = entity->GetMaxHealth();
    EntityType = entity->EntityType;
    InReportedCategory = entity->IsInCategory(kReportedEntityCategory);
    const CEntityProps* props = entity->GetTypeProps();
    OnScreenIcon = props != nullptr ? props->OnScreenIcon : 0;
    if (const IGrowFoodState* food = GUISupport::FindBehaviorPart<const IGrowFoodState>(entity)) {
        HasGrowFood = true;
        GrowFoodFillLevel = food->GetFillLevel();
        GrowFoodGoodType = food->GetGrowGoodType();
    }
    AccessCategoryFlagged = entity->GetAccessCategory() == kFlaggedAccessCategory;
    // A GoodsEntity set before this call is kept. FillGoods appends without clearing, so one
    // report takes one Fill.
    if (GoodsEntity == nullptr) GoodsEntity = entity;
    FillGoods();
}

CEntity* CEntityReport::LiveEntity() const { return Entity != nullptr ? GUISupport::Lookup(EntityID) : nullptr; }

float CEntityReport::GetHealthFraction() const {
    const CEntity* entity = LiveEntity();
    return entity != nullptr ? HealthOver(*entity) : 0.0f;
}

void CEntityReport::FillGoods() {
    if (GoodsEntity == nullptr) return;
    if (const auto* resource = dynamic_cast<const IResourceEntity*>(GoodsEntity)) {
        // A resource entity with good type 0 falls through to its out-stock.
        if (resource->GetResourceGoodType() != 0) {
            Goods.push_back({resource->GetResourceAmount(), 0, resource->GetResourceGoodType()});
            return;
        }
    }
    AddOutStockRows(GoodsEntity, false);
}

void CEntityReport::AddOutStockRows(CEntity* entity, bool withoutGold) {
    const CStockBehavior* stock = entity != nullptr ? GetOutStockBehavior(*entity) : nullptr;
    if (stock == nullptr) return;
    const uint32_t gold = withoutGold ? BuildingSupport::GoldGoodType() : 0;
    for (uint32_t i = 0; i < stock->GetEntryCount(); ++i) {
        const uint32_t good = stock->GetGoodTypeByIndex(i);
        // When the gold type is 0, nothing is left out, so rows of good type 0 stay.
        if (withoutGold && good == gold && gold != 0) continue;
        Goods.push_back({stock->GetAvailableAmountByIndex(i), static_cast<int32_t>(stock->GetMaxAmountOfGood(good)),
                         good});
    }
}

}  // namespace EGL
