/*
 * Finds the stocks of an entity that implement IProviderStock, by casting its stock behaviors to
 * that interface.
 */
#include "EGameLogic/Settlers/ProviderStock.h"

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Predicates/EntityConditions.h"

namespace EGL {

// Null when there is no such behavior or it does not implement the interface.
IProviderStock* GetProviderStock(const CEntity& entity) {
    return dynamic_cast<IProviderStock*>(FindOutStockBehavior(entity));
}

std::vector<IProviderStock*> GetAllProviderStocks(const CEntity& entity) {
    std::vector<IProviderStock*> stocks;
    // The order of the class ids fixes the order of the result.
    for (uint32_t classId : {kStockOutBehaviorClassId, kStockInBehaviorClassId, kStockInOutBehaviorClassId}) {
        if (auto* stock = dynamic_cast<IProviderStock*>(entity.GetBehaviorByClass(classId))) stocks.push_back(stock);
    }
    return stocks;
}

}  // namespace EGL
