#pragma once
// Entity predicates over the entity's attachments and its stocks.

#include <cstdint>

#include "EGameLogic/Entities/EntityPredicate.h"

namespace EGL {

// With an identifier: the entity observes that entity under the type; with
// identifier 0: it observes some entity under the type.
class CIsObservingEntity : public IEntityPredicate {
public:
    CIsObservingEntity(int32_t attachmentType, uint32_t entityId) : m_Type(attachmentType), m_EntityID(entityId) {}
    bool Test(CEntity* entity) const override;

private:
    int32_t m_Type;
    uint32_t m_EntityID;
};

// n = the number of attachments of the type among the entity's observers
// (selector non-zero) or among the entities it observes (selector 0);
// comparison 0 accepts n < count, 1 accepts n > count, others nothing.
class CEntityAttachmentCondition : public IEntityPredicate {
public:
    CEntityAttachmentCondition(int32_t attachmentType, int32_t listSelector, int32_t comparison, uint32_t count)
        : m_Type(attachmentType), m_Selector(listSelector), m_Comparison(comparison), m_Count(count) {}
    bool Test(CEntity* entity) const override;

private:
    int32_t m_Type;
    int32_t m_Selector;
    int32_t m_Comparison;
    uint32_t m_Count;
};

// The entity's out-stock (selector 1) or in-stock (selector 0) holds a good
// of the goods category for the stock parameter, at least the minimum of
// it; other selectors accept nothing.
class CHasGoodOfCategoryOnStock : public IEntityPredicate {
public:
    CHasGoodOfCategoryOnStock(uint32_t goodCategory, int32_t minimumAmount, int32_t stockParameter,
                              int32_t stockSelector)
        : m_GoodCategory(goodCategory),
          m_MinimumAmount(minimumAmount),
          m_StockParameter(stockParameter),
          m_StockSelector(stockSelector) {}
    bool Test(CEntity* entity) const override;

private:
    uint32_t m_GoodCategory;
    int32_t m_MinimumAmount;
    int32_t m_StockParameter;
    int32_t m_StockSelector;
};

}  // namespace EGL
