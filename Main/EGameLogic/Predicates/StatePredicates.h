#pragma once
// Entity predicates over the entity's state: in the logic, alive, visible,
// display flags, the states of buildings, moving entities and settlers, and
// the side of the walls.

#include <cstdint>

#include "EGameLogic/Entities/EntityPredicate.h"

namespace EGL {

// Flag 0x100 (removed from the logic) is clear.
class CNotRemovedFromLogic : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override;
};

// Not removed, not in the busy-not-alive state, health above 0.
class CAlivePredicate : public CNotRemovedFromLogic {
public:
    bool Test(CEntity* entity) const override;
};

class CVisiblePredicate : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override;
};

// The entity can be attacked (flag 0x40000, from its type's IsAttackable).
class CAttackablePredicate : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override;
};

// Visible entities when bit 1 of the flags is clear, invisible ones when
// bit 0 is set.
class CDisplayInterfaceFlagsPredicate : public IEntityPredicate {
public:
    static constexpr uint32_t kShowInvisible = 0x1;
    static constexpr uint32_t kHideVisible = 0x2;

    explicit CDisplayInterfaceFlagsPredicate(uint32_t flags) : m_Flags(flags) {}
    bool Test(CEntity* entity) const override;

private:
    uint32_t m_Flags;
};

// A building whose fire size is above 0.
class CIsBurning : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override;
};

class CIsCollapsing : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override;
};

class CIsBeingKnockedDown : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override;
};

class CIsMoving : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override;
};

class CHasSpouse : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override;
};

class CHasHusband : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override;
};

class CIsUnfit : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override;
};

// Not on a wall segment and on the same side of the walls as the reference
// (not owned).
class CSameSideOfWallPredicate : public IEntityPredicate {
public:
    explicit CSameSideOfWallPredicate(const CEntity* reference) : m_Reference(reference) {}
    bool Test(CEntity* entity) const override;

private:
    const CEntity* m_Reference;
};

}  // namespace EGL
