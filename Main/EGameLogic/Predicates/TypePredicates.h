#pragma once
// Entity predicates over the entity's type: the type itself, a list of
// types, entity categories and access categories.

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/EntityPredicate.h"

namespace EGL {

class CEntityTypePredicate : public IEntityPredicate {
public:
    explicit CEntityTypePredicate(uint32_t entityType) : m_EntityType(entityType) {}
    bool Test(CEntity* entity) const override;
    // The type; nothing for a type below 1.
    int32_t GetEntityTypes(std::vector<uint32_t>& types) const override;

private:
    uint32_t m_EntityType;
};

// The list is not owned.
class CEntityTypesPredicate : public IEntityPredicate {
public:
    explicit CEntityTypesPredicate(const std::vector<uint32_t>* entityTypes) : m_EntityTypes(entityTypes) {}
    bool Test(CEntity* entity) const override;
    int32_t GetEntityTypes(std::vector<uint32_t>& types) const override;

private:
    const std::vector<uint32_t>* m_EntityTypes;
};

class CEntityCategoryPredicate : public IEntityPredicate {
public:
    explicit CEntityCategoryPredicate(uint32_t category) : m_Category(category) {}
    bool Test(CEntity* entity) const override;
    // Every type of the category (the entity manager's table); nothing for a
    // category below 1 or one without types.
    int32_t GetEntityTypes(std::vector<uint32_t>& types) const override;

private:
    uint32_t m_Category;
};

// Accepts an entity whose type carries any of the categories added.
class CEntityCategoriesPredicate : public IEntityPredicate {
public:
    CEntityCategoriesPredicate() = default;
    // Categories from 64 on are never carried and are not added.
    void AddCategory(uint32_t category) {
        if (category < 64) m_Mask |= uint64_t{1} << category;
    }
    uint64_t GetMask() const { return m_Mask; }
    bool Test(CEntity* entity) const override;

private:
    uint64_t m_Mask = 0;
};

// Accepts an entity whose access category's bit (category & 31) is set.
class CEntityAccessCategoryPredicate : public IEntityPredicate {
public:
    explicit CEntityAccessCategoryPredicate(uint32_t mask) : m_Mask(mask) {}
    bool Test(CEntity* entity) const override;

private:
    uint32_t m_Mask;
};

// Accepts the buildings.
class CIsBuilding final : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override;
};

}  // namespace EGL
