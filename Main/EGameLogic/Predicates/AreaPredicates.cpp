/*
 * Accepts or rejects an entity by its identifier or its position. The area, rectangle and distance
 * tests pass the entity's position to their Contains methods, so a bare point can be judged by the
 * same bounds; only the area test also requires the entity to be in the region lists.
 */
#include "EGameLogic/Predicates/AreaPredicates.h"

#include "EGameLogic/Entities/Entity.h"

namespace EGL {

bool CExcludeEntityPredicate::Test(CEntity* entity) const { return entity->GetID() != m_EntityID; }

bool CEntityPredicateArea::Test(CEntity* entity) const {
    return entity->IsInRegionLists() && Contains(entity->GetPosition());
}

// Width 1000 and height 500 give local bounds of -200 to 1200 and -200 to 700.
CEntityPredicateRectangle::CEntityPredicateRectangle(const C2DVector& origin, float width, float height, float angle)
    : m_Origin(origin),
      m_Minimum(-kMargin, -kMargin),
      m_Maximum(width + kMargin, height + kMargin),
      m_Angle(angle) {}

// The corners are offsets in the turned frame, not world positions, and may come in either order:
// (50, -20) and (-50, 20) give (-50, -20) to (50, 20).
CEntityPredicateRectangle::CEntityPredicateRectangle(const C2DVector& centre, float angle, const C2DVector& corner1,
                                                     const C2DVector& corner2)
    : m_Origin(centre),
      m_Minimum(C2DVector::ComponentMin(corner1, corner2)),
      m_Maximum(C2DVector::ComponentMax(corner1, corner2)),
      m_Angle(angle) {}

bool CEntityPredicateRectangle::Contains(const C2DVector& position) const {
    const C2DVector d = (position - m_Origin).GetRotated(-m_Angle);
    return m_Minimum.X <= d.X && d.X <= m_Maximum.X && m_Minimum.Y <= d.Y && d.Y <= m_Maximum.Y;
}

bool CEntityPredicateRectangle::Test(CEntity* entity) const { return Contains(entity->GetPosition()); }

bool CEntityDistancePredicate::Test(CEntity* entity) const { return Contains(entity->GetPosition()); }

}  // namespace EGL
