#pragma once
// The grid predicates of the search for a place from where a unit attacks a
// target.  Each takes the squares its base takes, remembers the first of
// them as a fallback, and then refuses a square where a standing unit of
// the searcher's size or larger is in the way (the occupation test of the
// military unit paths, with the searcher's block radius).  The fallback is
// what a search takes when every square it looked at was taken.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Landscape/PlayerSectorPredicates.h"

namespace EGL {

class CLandscapeBase;

// The fallback square and the occupation step the predicates share.
class CApproachSquareFilter {
public:
    CApproachSquareFilter(int32_t unitSize, float radius) : m_UnitSize(unitSize), m_Radius(radius) {}

    // Notes the square as fallback when it is the first; true when no
    // standing unit is in the way there.
    bool Accept(int32_t column, int32_t row);
    // The occupation test at a world position (its square rounded to the
    // nearest, halves upwards).
    bool IsOccupiedAt(const C2DVector& position) const;
    bool HasFallback() const { return m_HasFallback; }
    // The fallback square as a world position.
    C2DVector GetFallback() const { return m_Fallback; }

private:
    int32_t m_UnitSize;
    float m_Radius;
    bool m_HasFallback = false;
    C2DVector m_Fallback;
};

// Squares of one of the two player sectors the attacker starts from.
class CLaunchPosPredicate : public CUnblockedInOneOfTwoPlayerSectorsWithSizePredicate {
public:
    CLaunchPosPredicate(const CLandscapeBase* landscape, uint32_t player, uint32_t sectorType, uint32_t sector,
                        uint32_t otherSector, int32_t unitSize, float radius);
    bool Test(int32_t column, int32_t row) override;
    const CApproachSquareFilter& GetFilter() const { return m_Filter; }

private:
    CApproachSquareFilter m_Filter;
};

// Squares of any player sector of the kind.
class CAttackApproachPosPredicate : public CUnblockedInPlayerSectorTypeWithSizePredicate {
public:
    CAttackApproachPosPredicate(const CLandscapeBase* landscape, uint32_t player, uint32_t sectorType,
                                int32_t unitSize, float radius);
    bool Test(int32_t column, int32_t row) override;
    virtual bool IsOccupiedAt(const C2DVector& position) const { return m_Filter.IsOccupiedAt(position); }
    const CApproachSquareFilter& GetFilter() const { return m_Filter; }

protected:
    CApproachSquareFilter m_Filter;
};

// As above, and the straight line from the target to the square crosses no
// wall.
class CAttackApproachPosNotShieldedByWallPredicate : public CAttackApproachPosPredicate {
public:
    CAttackApproachPosNotShieldedByWallPredicate(const CLandscapeBase* landscape, uint32_t player,
                                                 uint32_t sectorType, int32_t unitSize, float radius,
                                                 const C2DVector& target);
    bool Test(int32_t column, int32_t row) override;

private:
    C2DVector m_Target;
};

// Squares of a player sector of the kind from where the line to the target
// misses the wall segment itself (the target is part of that wall).
class CWallAttackApproachPosNotShieldedByWallPredicate : public CInPlayerSectorTypeNotShieldedByWall {
public:
    CWallAttackApproachPosNotShieldedByWallPredicate(const CLandscapeBase* landscape, uint32_t player,
                                                     uint32_t sectorType, int32_t unitSize, uint32_t wall,
                                                     const C2DVector& target, float radius);
    bool Test(int32_t column, int32_t row) override;
    const CApproachSquareFilter& GetFilter() const { return m_Filter; }

private:
    CApproachSquareFilter m_Filter;
};

}  // namespace EGL
