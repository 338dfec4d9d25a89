#include "EGameLogic/Settlers/ProviderStock.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Predicates/EntityConditions.h"

namespace EGL {

IProviderStock* GetProviderStock(const CEntity& entity) {
    auto* stock = dynamic_cast<IProviderStock*>(entity.GetBehaviorByClass(kStockOutBehaviorClassId));
    return stock != nullptr ? stock : dynamic_cast<IProviderStock*>(entity.GetBehaviorByClass(kStockInOutBehaviorClassId));
}

std::vector<IProviderStock*> GetAllProviderStocks(const CEntity& entity) {
    std::vector<IProviderStock*> stocks;
    for (uint32_t classId : {kStockOutBehaviorClassId, kStockInBehaviorClassId, kStockInOutBehaviorClassId}) {
        if (auto* stock = dynamic_cast<IProviderStock*>(entity.GetBehaviorByClass(classId))) stocks.push_back(stock);
    }
    return stocks;
}

}  // namespace EGL
