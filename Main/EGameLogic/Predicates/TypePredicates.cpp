/*
 * Tests an entity's type, categories or access category against values fixed in the predicate. The
 * predicates for a type, a type list and a single category can also state which types they accept:
 * GetEntityTypes appends to the caller's list and its return value tells whether that statement
 * holds.
 */
#include "EGameLogic/Predicates/TypePredicates.h"

#include <algorithm>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Props/EntityProps.h"

namespace EGL {

bool CEntityTypePredicate::Test(CEntity* entity) const { return entity->EntityType == m_EntityType; }

int32_t CEntityTypePredicate::GetEntityTypes(std::vector<uint32_t>& types) const {
    // The type is unsigned, so only 0 is below 1.
    if (m_EntityType < 1) return PredicateStatesNothing;
    types.push_back(m_EntityType);
    return PredicateStatesOnly;
}

bool CEntityTypesPredicate::Test(CEntity* entity) const {
    return m_EntityTypes != nullptr &&
           std::find(m_EntityTypes->begin(), m_EntityTypes->end(), entity->EntityType) != m_EntityTypes->end();
}

int32_t CEntityTypesPredicate::GetEntityTypes(std::vector<uint32_t>& types) const {
    // A null list appends nothing but still answers "only", which fits Test rejecting every entity
    // then.
    if (m_EntityTypes != nullptr) types.insert(types.end(), m_EntityTypes->begin(), m_EntityTypes->end());
    return PredicateStatesOnly;
}

bool CEntityCategoryPredicate::Test(CEntity* entity) const { return entity->IsInCategory(m_Category); }

int32_t CEntityCategoryPredicate::GetEntityTypes(std::vector<uint32_t>& types) const {
    const CEntityManager* manager = GetEntityManager();
    if (m_Category < 1 || manager == nullptr || !manager->HasEntityTypesOfCategory(m_Category)) {
        return PredicateStatesNothing;
    }
    const std::vector<uint32_t>& ofCategory = manager->GetEntityTypesOfCategory(m_Category);
    if (ofCategory.empty()) return PredicateStatesNothing;
    types.insert(types.end(), ofCategory.begin(), ofCategory.end());
    return PredicateStatesOnly;
}

bool CEntityCategoriesPredicate::Test(CEntity* entity) const {
    const CEntityProps* props = entity->GetTypeProps();
    return props != nullptr && (props->CategoryMask & m_Mask) != 0;
}

bool CEntityAccessCategoryPredicate::Test(CEntity* entity) const {
    // Masking with 31 keeps the shift within 32 bits, so category 33 shares bit 1 with category 1.
    return (m_Mask & (1u << (entity->GetAccessCategory() & 31u))) != 0;
}

// Null is accepted as input here and is no building.
bool CIsBuilding::Test(CEntity* entity) const { return entity != nullptr && entity->CastToBuilding() != nullptr; }

}  // namespace EGL
