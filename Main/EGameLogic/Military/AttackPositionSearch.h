#pragma once
// EGL::CAttackPositionSearch: where a unit that walks goes to attack a
// target with one attack mode.  Around each attack point of the target it
// looks for a free square within the mode's reach (close by first, else in
// the ring between the mode's least and greatest distance, past walls where
// they shield the target), keeps the squares the unit can walk to from where
// it starts, and answers the first of them or the one nearest on foot.  A
// mode that shoots over walls falls back to a launch position in the unit's
// own sectors.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CAttackMode;
class CBaseFightBehavior;
class CEntity;
class CLandscape;

class CAttackPositionSearch {
public:
    enum EForm : int32_t { FormFirstFound = 0, FormBest = 1 };

    // Sector mode 2 searches the sectors of the kind fair to non-hostiles,
    // any other the military kind.
    CAttackPositionSearch(const CBaseFightBehavior& fight, CEntity& unit, CEntity& target, const CAttackMode& mode,
                          int32_t sectorMode);

    // False (out unchanged) when no position was found.
    bool Find(EForm form, C2DVector& out);
    // Only for modes that shoot over walls.
    bool FindLaunchPosition(EForm form, C2DVector& out);

private:
    bool FindStartPositions();
    void GetTargetPoints(std::vector<C2DVector>& points) const;
    // The nearest acceptable square of the ring around the point; the point
    // itself when there is none.
    template <class TPredicate>
    C2DVector SearchRing(const C2DVector& point, TPredicate& predicate, float minimum, float maximum) const;
    C2DVector FindApproachInRing(const C2DVector& point, float minimum, float maximum) const;
    uint32_t PlayerSectorAt(const C2DVector& position) const;
    bool IsInSector(const C2DVector& position) const;
    float WalkDistance(const C2DVector& from, const C2DVector& to) const;
    bool AreBothBlockingNothing() const;

    const CBaseFightBehavior& m_Fight;
    CEntity& m_Unit;
    CEntity& m_Target;
    const CAttackMode& m_Mode;
    const CLandscape* m_Landscape;
    uint32_t m_SectorType;
    int32_t m_Player;
    int32_t m_Size;
    float m_OwnRadius;
    float m_Reach;  // both block radii
    C2DVector m_Start[2];
    uint32_t m_StartSector[2] = {0, 0};
};

}  // namespace EGL
