// Walking the effects: all of them in place order, those a predicate takes,
// and those of an area, where the global ones at the origin are everywhere.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EGameLogic/Effects/EffectIterator.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Effects/tests/EffectTestSupport.h"
#include "EGameLogic/Services/DisplayServices.h"
#include "EGameLogic/Testing/LogicTestWorld.h"

namespace EffectIteratorTest {

using namespace EGL;

// The area walks go through the display's iterator, the walks over everything use CEffectIterator
// directly.
class EffectIterators : public LogicTest::CLogicWorld {
protected:
    uint32_t Type(bool global) {
        auto* props = new CEffectProps();
        props->Global = global;
        // The name ends in the size of the props table before the add, so types added one after
        // another get different names.
        return EffectTestSupport::AddEffectProps(m_EffectsProps, props,
                                                 "FX_Walked" + std::to_string(m_EffectsProps.GetEffects().size()));
    }
    // The walk goes on from where the iterator stands and does not reset it first, so a half-used
    // iterator yields only the effects still ahead.
    static std::vector<uint32_t> Walk(IEffectIDIterator& it) {
        std::vector<uint32_t> ids;
        while (it.Next()) ids.push_back(it.GetCurrentID());
        // A finished walk must report identifier 0, not the last effect found.
        EXPECT_EQ(it.GetCurrentID(), 0u);
        return ids;
    }
    std::vector<uint32_t> Area(float x1, float y1, float x2, float y2) {
        CEffectsDisplay display;
        IEffectIDIterator* it = display.CreateEffectAreaIterator(x1, y1, x2, y2);
        std::vector<uint32_t> ids = Walk(*it);
        // The display hands out the iterator as an interface pointer, and the caller gives it back
        // with Release once the identifiers are copied.
        it->Release();
        return ids;
    }
};

TEST_F(EffectIterators, AnEmptyManagerHasNothingToWalk) {
    CEffectIterator all;
    EXPECT_FALSE(all.Next());
    EXPECT_TRUE(Area(0, 0, 1e6f, 1e6f).empty());
}

TEST_F(EffectIterators, AreasTakeTheirEdgesAndTheGlobalEffectsAtTheOrigin) {
    const uint32_t local = Type(false);
    const uint32_t global = Type(true);
    const uint32_t onEdge = m_Effects->CreateEffect(local, C2DVector(1000, 2000), 0);
    const uint32_t corner = m_Effects->CreateEffect(local, C2DVector(3000, 3000), 0);
    // Only X is out of bounds, by half a unit: 3000.5 against 3000, while Y 2500 lies inside.
    const uint32_t outside = m_Effects->CreateEffect(local, C2DVector(3000.5f, 2500), 0);
    const uint32_t rain = m_Effects->CreateEffect(global, C2DVector(0, 0), 0);
    // Same position as the rain but not global, so areas away from the origin must leave it out.
    const uint32_t atOrigin = m_Effects->CreateEffect(local, C2DVector(0, 0), 0);
    // Global but away from the origin: found only where the area covers (5000, 5000).
    const uint32_t globalElsewhere = m_Effects->CreateEffect(global, C2DVector(5000, 5000), 0);

    // Corners in either order; both bounds included.
    EXPECT_EQ(Area(1000, 2000, 3000, 3000), (std::vector<uint32_t>{onEdge, corner, rain}));
    EXPECT_EQ(Area(3000, 3000, 1000, 2000), (std::vector<uint32_t>{onEdge, corner, rain}));
    EXPECT_EQ(Area(-10, -10, 10, 10), (std::vector<uint32_t>{rain, atOrigin}));
    EXPECT_EQ(Area(4000, 4000, 6000, 6000), (std::vector<uint32_t>{rain, globalElsewhere}));

    CEffectIterator all;
    EXPECT_EQ(Walk(all), (std::vector<uint32_t>{onEdge, corner, outside, rain, atOrigin, globalElsewhere}));
    // Reset makes an exhausted iterator start again at the first effect.
    all.Reset();
    EXPECT_TRUE(all.Next());
    EXPECT_EQ(all.GetCurrentID(), onEdge);
}

// An effect deleted while a walk runs is passed over.
TEST_F(EffectIterators, EmptiedPlacesArePassedOver) {
    const uint32_t type = Type(false);
    const uint32_t first = m_Effects->CreateEffect(type, C2DVector(100, 100), 0);
    const uint32_t second = m_Effects->CreateEffect(type, C2DVector(200, 100), 0);
    const uint32_t third = m_Effects->CreateEffect(type, C2DVector(300, 100), 0);
    CEffectAreaIterator it(C2DVector(0, 0), C2DVector(1000, 1000));
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.GetCurrentID(), first);
    // Deleting the object directly empties its place at once, whereas RemoveEffect would keep it
    // until the next tick. The iterator stands on the first effect, so the emptied place is the
    // very next one.
    delete m_Effects->LookupEntityByID(second);
    EXPECT_EQ(Walk(it), std::vector<uint32_t>{third});
}

}  // namespace EffectIteratorTest
