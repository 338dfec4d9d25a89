/*
 * Effects are walked by slot number and not by pointer, so the walk holds nothing that dies with
 * an effect between two steps. Next looks up the manager afresh, moves m_NextPlace forward and
 * leaves the accepted effect's ID in m_CurrentID, where 0 means none.
 */
#include "EGameLogic/Effects/EffectIterator.h"

#include <algorithm>

#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Props/EffectProps.h"

namespace EGL {

bool CEffectPredicateArea::Test(const CEffect& effect) const {
    const C2DVector& p = effect.Position;
    if (p.X >= m_Min.X && p.X <= m_Max.X && p.Y >= m_Min.Y && p.Y <= m_Max.Y) return true;
    const CEffectProps* props = effect.GetTypeProps();
    return p.IsNearlyZero(1e-10f) && props != nullptr && props->Global;
}

bool CEffectIterator::Next() {
    const CEffectManager* effects = GetEffectManager();
    m_CurrentID = 0;
    if (effects == nullptr) return false;
    // The highest place is read at every step: effects made meanwhile are
    // reached, emptied places are passed over.
    while (m_NextPlace <= effects->GetHighestUsedSlot()) {
        // The place is advanced before the tests, so the following call resumes behind this effect
        // whether it was accepted or not.
        const CEffect* effect = effects->GetSlot(m_NextPlace++).Item;
        if (effect == nullptr) continue;
        if (m_Predicate == nullptr || m_Predicate->Test(*effect)) {
            m_CurrentID = effect->GetID();
            return true;
        }
    }
    return false;
}

void CEffectIterator::Reset() {
    // Places count from 1, as in the manager's own loops.
    m_NextPlace = 1;
    m_CurrentID = 0;
}

// The base receives the address of m_Area before m_Area is constructed; this works because its
// constructor only stores the pointer.
CEffectAreaIterator::CEffectAreaIterator(const C2DVector& corner1, const C2DVector& corner2)
    : CEffectIterator(&m_Area),
      m_Area(C2DVector(std::min(corner1.X, corner2.X), std::min(corner1.Y, corner2.Y)),
             C2DVector(std::max(corner1.X, corner2.X), std::max(corner1.Y, corner2.Y))) {}

}  // namespace EGL
