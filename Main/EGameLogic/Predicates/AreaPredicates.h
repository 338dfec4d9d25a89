#pragma once
// Entity predicates over the entity's place and identity: one entity left
// out, an axis-parallel area, a turned rectangle and a distance.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/EntityPredicate.h"

namespace EGL {

class CExcludeEntityPredicate : public IEntityPredicate {
public:
    explicit CExcludeEntityPredicate(uint32_t entityId) : m_EntityID(entityId) {}
    bool Test(CEntity* entity) const override;

private:
    uint32_t m_EntityID;
};

// An entity in the region lists whose position lies within the corners
// (edges included).
class CEntityPredicateArea : public IEntityPredicate {
public:
    CEntityPredicateArea(const C2DVector& lower, const C2DVector& upper) : m_Lower(lower), m_Upper(upper) {}
    bool Test(CEntity* entity) const override;
    bool Contains(const C2DVector& position) const {
        return m_Lower.X <= position.X && position.X <= m_Upper.X && m_Lower.Y <= position.Y &&
               position.Y <= m_Upper.Y;
    }
    const C2DVector& GetLower() const { return m_Lower; }
    const C2DVector& GetUpper() const { return m_Upper; }

private:
    C2DVector m_Lower;
    C2DVector m_Upper;
};

// A rectangle turned by an angle, tested in its own frame: the entity's
// offset from the origin turned by minus the angle lies within the bounds
// (edges included).
class CEntityPredicateRectangle : public IEntityPredicate {
public:
    static constexpr float kMargin = 200.0f;

    // The rectangle of the width and height from the origin along the turned
    // axes, with a margin of 200 world units on every side.
    CEntityPredicateRectangle(const C2DVector& origin, float width, float height, float angle);
    // The box of two corners around the centre, without a margin.
    CEntityPredicateRectangle(const C2DVector& centre, float angle, const C2DVector& corner1, const C2DVector& corner2);
    bool Test(CEntity* entity) const override;
    bool Contains(const C2DVector& position) const;

private:
    C2DVector m_Origin;
    C2DVector m_Minimum;
    C2DVector m_Maximum;
    float m_Angle;
};

// Squared distance d of the entity from the centre: d < 1 or d within the
// distance squared.
class CEntityDistancePredicate : public IEntityPredicate {
public:
    CEntityDistancePredicate(const C2DVector& centre, float distance)
        : m_Centre(centre), m_SquaredDistance(distance * distance) {}
    bool Test(CEntity* entity) const override;
    bool Contains(const C2DVector& position) const {
        const float d = m_Centre.GetSquaredDistance(position);
        return d < 1.0f || d <= m_SquaredDistance;
    }

private:
    C2DVector m_Centre;
    float m_SquaredDistance;
};

}  // namespace EGL
