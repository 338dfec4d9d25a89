#pragma once
// Walking the logic's effects: EGL::CEffectIterator visits every effect of
// the effect manager in place order (the low 16 bits of an effect ID are its
// place), optionally only those a predicate accepts; EGL::CEffectAreaIterator
// visits those inside a rectangle, where global effects (weather at the
// origin) count as inside every area.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Services/DisplayServices.h"

namespace EGL {

class CEffect;

class IEffectPredicate {
public:
    virtual ~IEffectPredicate() = default;
    virtual bool Test(const CEffect& effect) const = 0;
};

// Inside the rectangle of the two corners, edges included; or placed at the
// origin with a type that is global.
class CEffectPredicateArea final : public IEffectPredicate {
public:
    CEffectPredicateArea(const C2DVector& minimum, const C2DVector& maximum) : m_Min(minimum), m_Max(maximum) {}
    bool Test(const CEffect& effect) const override;

private:
    C2DVector m_Min;
    C2DVector m_Max;
};

class CEffectIterator : public IEffectIDIterator {
public:
    // The predicate (when given) is not owned.
    explicit CEffectIterator(const IEffectPredicate* predicate = nullptr) : m_Predicate(predicate) {}
    // On to the next occupied place whose effect the predicate accepts;
    // false (and no current effect) past the highest place in use.
    bool Next() override;
    void Reset() override;
    uint32_t GetCurrentID() const override { return m_CurrentID; }

private:
    const IEffectPredicate* m_Predicate;
    int32_t m_NextPlace = 1;
    uint32_t m_CurrentID = 0;
};

// The effects inside the rectangle of the corners (in any order given).
class CEffectAreaIterator final : public CEffectIterator {
public:
    CEffectAreaIterator(const C2DVector& corner1, const C2DVector& corner2);

private:
    CEffectPredicateArea m_Area;
};

}  // namespace EGL
