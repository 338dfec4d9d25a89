#pragma once
// Iterators over all entities in slot order: EGL::CEntityIterator (with an
// optional predicate) and EGL::CEntityAreaIterator (entities of the region
// lists within two corners).  Each keeps the identifier of its current
// entity.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Predicates/AreaPredicates.h"

namespace EGL {

class CEntity;
class IEntityPredicate;

class IEntityIDIterator {
public:
    virtual ~IEntityIDIterator() = default;
    virtual bool Next() = 0;
    virtual void Reset() = 0;
    // Deletes the iterator.
    virtual void Release() { delete this; }
};

// Every live entity in ascending slot order (entities of DoNotExecute types
// included), those the predicate (not owned) accepts when one is given.
class CEntityIterator : public IEntityIDIterator {
public:
    explicit CEntityIterator(const IEntityPredicate* predicate = nullptr) : m_Predicate(predicate) {}
    bool Next() override;
    void Reset() override { m_CurrentID = 0; }

    uint32_t GetCurrentID() const { return m_CurrentID; }
    // Null before the first entity and once the current one has gone.
    CEntity* GetCurrentEntity() const;

protected:
    uint32_t m_CurrentID = 0;
    const IEntityPredicate* m_Predicate;
};

// The entities of the region lists whose position lies within the corners
// (edges included), in slot order, that the predicate accepts.  With the
// region grids installed it visits only the regions the corners cover;
// entities made while it walks are not visited.
class CEntityAreaIterator : public CEntityIterator {
public:
    CEntityAreaIterator(const C2DVector& lower, const C2DVector& upper, const IEntityPredicate* predicate = nullptr);
    bool Next() override;
    void Reset() override;

private:
    void Collect();

    CEntityPredicateArea m_Area;
    std::vector<uint32_t> m_Candidates;  // in slot order
    size_t m_NextCandidate = 0;
    bool m_Collected = false;
    bool m_UseGrid = false;
};

// The entities of the region lists in the regions of the grid that a
// rectangle (lower and upper corner) covers, and those kept outside the
// world, for which accept answers true; in no particular order.
template <class F>
void ForEachEntityInGridArea(const C2DVector& lower, const C2DVector& upper, F&& accept);

}  // namespace EGL

#include "EGameLogic/Search/EntityIterator.inl"
