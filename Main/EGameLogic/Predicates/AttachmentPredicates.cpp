/*
 * Judges an entity by its attachment lists and by the goods in its stocks. The stock finders
 * prefer the one-way behavior and fall back to the combined one; the query getters cast the result
 * to the stock interface, through which the goods predicate looks up a good and its amount.
 */
#include "EGameLogic/Predicates/AttachmentPredicates.h"

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Predicates/EntityConditions.h"

namespace EGL {
CBehavior* FindOutStockBehavior(const CEntity& entity) {
    CBehavior* stock = entity.GetBehaviorByClass(kStockOutBehaviorClassId);
    return stock != nullptr ? stock : entity.GetBehaviorByClass(kStockInOutBehaviorClassId);
}

CBehavior* FindInStockBehavior(const CEntity& entity) {
    CBehavior* stock = entity.GetBehaviorByClass(kStockInBehaviorClassId);
    return stock != nullptr ? stock : entity.GetBehaviorByClass(kStockInOutBehaviorClassId);
}

const IGoodStockQueries* GetOutStockQueries(const CEntity& entity) {
    // The cast yields null both when no behavior was found and when the behavior does not offer
    // the interface, so callers need only one null check.
    return dynamic_cast<const IGoodStockQueries*>(FindOutStockBehavior(entity));
}

const IGoodStockQueries* GetInStockQueries(const CEntity& entity) {
    return dynamic_cast<const IGoodStockQueries*>(FindInStockBehavior(entity));
}

bool CIsObservingEntity::Test(CEntity* entity) const {
    if (m_EntityID != 0) return entity->ObservesEntity(m_Type, m_EntityID);
    return entity->ObservedEntities.Count(m_Type) != 0;
}

bool CEntityAttachmentCondition::Test(CEntity* entity) const {
    CAttachmentList& list = m_Selector != 0 ? entity->ObserverEntities : entity->ObservedEntities;
    // The count is unsigned: with m_Count 0, comparison 0 accepts nothing and comparison 1 means
    // at least one attachment.
    const uint32_t n = CAttachablePart::CountAttachments(list, m_Type);
    switch (m_Comparison) {
        case 0:
            return n < m_Count;
        case 1:
            return n > m_Count;
        default:
            return false;
    }
}

bool CHasGoodOfCategoryOnStock::Test(CEntity* entity) const {
    const IGoodStockQueries* stock = nullptr;
    if (m_StockSelector == 1) {
        stock = GetOutStockQueries(*entity);
    } else if (m_StockSelector == 0) {
        stock = GetInStockQueries(*entity);
    }
    if (stock == nullptr) return false;
    const uint32_t good = stock->FindGoodOfCategory(m_GoodCategory, m_StockParameter);
    // Only the one good found is measured, not the category's total: with a minimum of 5, a found
    // good with amount 3 is rejected whatever else is in stock.
    return good != 0 && stock->GetAmount(good) >= m_MinimumAmount;
}

}  // namespace EGL
