#pragma once
// Grid-position predicates: the questions the square searches ask of one
// square of the blocking grid.  Users build them on the stack, combine them
// with EGL::CGridPredicateConjunction and hand them to the ring and spiral
// searches; a predicate never owns another it refers to.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Landscape/GridPosition.h"
#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Props/BlockingRect.h"
#include "Pathfinding/Search/GridPositionSearch.h"

namespace EGL {

class CEntity;

// Every member in the order added; true when all accept (also when none).
// SetGrid passes the grid on to every member.
class CGridPredicateConjunction : public EPath::IGridPositionPredicate {
public:
    void Add(EPath::IGridPositionPredicate* predicate) { m_Members.push_back(predicate); }
    void Clear() { m_Members.clear(); }
    bool Test(int32_t column, int32_t row) override;
    void SetGrid(const EPath::CGrid* grid) override;

private:
    std::vector<EPath::IGridPositionPredicate*> m_Members;
};

// inner <= distance of the square's position from the centre <= outer, and
// the inner predicate (when given) accepts.
class CInTorus : public EPath::IGridPositionPredicate {
public:
    CInTorus(const C2DVector& centre, float inner, float outer, EPath::IGridPositionPredicate* predicate)
        : m_Centre(centre), m_Inner2(inner * inner), m_Outer2(outer * outer), m_Predicate(predicate) {}
    bool Test(int32_t column, int32_t row) override;
    void SetGrid(const EPath::CGrid* grid) override;

private:
    C2DVector m_Centre;
    float m_Inner2;
    float m_Outer2;
    EPath::IGridPositionPredicate* m_Predicate;
};

// The square's largest unit size is at least the unit size (the landscape's
// grid of largest sizes, the logic landscape's when none is given).
class CUnblockedWithSize : public EPath::IGridPositionPredicate {
public:
    explicit CUnblockedWithSize(int32_t unitSize);
    CUnblockedWithSize(const CLandscapeBase& landscape, int32_t unitSize)
        : m_Landscape(&landscape), m_UnitSize(unitSize) {}
    bool Test(int32_t column, int32_t row) override;

private:
    const CLandscapeBase* m_Landscape;
    int32_t m_UnitSize;
};

// The square lacks the repelling mark.  Without a grid given, the logic
// landscape's; squares outside refuse.
class CNonRepelling : public EPath::IGridPositionPredicate {
public:
    bool Test(int32_t column, int32_t row) override;
};

// A bridge, or neither shallow nor deep water.
class CNonWater : public EPath::IGridPositionPredicate {
public:
    bool Test(int32_t column, int32_t row) override;
};

// Every square of the areas (turned rectangles) placed at the square lies
// inside the grid and is not blocking.
class CUnblockedAreasPredicate : public EPath::IGridPositionPredicate {
public:
    struct SRun {
        int32_t RowOffset;
        int32_t ColumnOffset;
        int32_t Count;
    };
    CUnblockedAreasPredicate(CAreaList areas, float orientation, bool allowRemovable);
    bool Test(int32_t column, int32_t row) override;

protected:
    // Calls visit(x, y) for each square of the runs placed at the square
    // until it answers false; false then.
    template <class Visit>
    bool ForEachSquare(int32_t column, int32_t row, Visit&& visit) const;

    std::vector<SRun> m_Runs;
    bool m_AllowRemovable;
};

// The areas' squares inside the grid are free for a building: squares under
// another building (blocked and build-blocked) pass, build-blocked squares
// pass only with the repelling mark, and blocking refuses.
class CPredicateBuildingAreaFree : public CUnblockedAreasPredicate {
public:
    using CUnblockedAreasPredicate::CUnblockedAreasPredicate;
    bool Test(int32_t column, int32_t row) override;
};

// No square marked by a moving entity (or an added circle) lies within the
// mark radius of the square.  The marks are collected once, at the first
// Test after a change, into a 128 x 128 window around the centre; squares
// outside the window refuse.  Radii and margin in squares.
class CFreePosition : public EPath::IGridPositionPredicate {
public:
    static constexpr int32_t kWindow = 128;

    CFreePosition(const C2DVector& centre, int32_t searchRadius, int32_t markRadius, int32_t margin)
        : CFreePosition(centre, searchRadius, markRadius, nullptr, margin) {}
    CFreePosition(const C2DVector& centre, int32_t searchRadius, int32_t markRadius, const CEntity* skip,
                  int32_t margin);
    void AddOccupiedCircle(const C2DVector& position, int32_t radius);
    bool Test(int32_t column, int32_t row) override;

    // Marks the disk of the radius around the position's square.
    void MarkPosition(const C2DVector& position, int32_t radius);

private:
    struct SCircle {
        C2DVector Position;
        int32_t Radius;
    };
    void Rebuild();
    bool IsMarked(int32_t i, int32_t j) const { return (m_Bits[static_cast<size_t>(j * kWindow + i) / 64] >> ((j * kWindow + i) % 64)) & 1u; }

    uint64_t m_Bits[kWindow * kWindow / 64] = {};
    CGridPosition m_Origin;
    std::vector<SCircle> m_Circles;
    C2DVector m_Centre;
    int32_t m_CollectRadius;
    const CEntity* m_Skip;
    int32_t m_MarkRadius;
    bool m_Dirty = true;
};

// The square lies within the proximity radius (squares) of a square of the
// registered areas placed at the centre; counted once, at the first Test
// after a change, in a 64 x 64 window.  Without an area nothing passes.
class CWithinProximity : public EPath::IGridPositionPredicate {
public:
    static constexpr int32_t kWindow = 64;

    CWithinProximity(const C2DVector& centre, float orientation, int32_t proximityRadius);
    // Ignores an empty area and one already registered.
    void AddArea(const C2DVector& a, const C2DVector& b);
    bool Test(int32_t column, int32_t row) override;

private:
    void Rebuild();

    uint32_t m_Counts[kWindow * kWindow] = {};
    CGridPosition m_Origin;
    int32_t m_Radius;
    std::vector<std::pair<C2DVector, C2DVector>> m_Areas;
    C2DVector m_Centre;
    float m_Orientation;
    bool m_Dirty = false;
};

}  // namespace EGL
