// The plain flying effect on the small test logic over a height grid of
// known values: its ground speed per turn, the arc of its flight record,
// the flights that take no time, and a flight saved half-way.

#include <gtest/gtest.h>

#include <cmath>

#include "EGameLogic/Effects/EffectCreator.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Effects/FlyingEffect.h"
#include "EGameLogic/Effects/tests/EffectTestSupport.h"
#include "EGameLogic/Testing/LogicTestWorld.h"

namespace FlyingEffectTest {

using namespace EGL;

// The ground rises 10 a grid vertex eastwards from 100 at x = 0; a vertex
// is the position / 100, rounded half up.
class CSlopeLandscape final : public LogicTest::CLandscapeFake {
public:
    int32_t GetHeightAtPosition(const C2DVector& p) const override {
        return 100 + 10 * static_cast<int32_t>(std::floor(p.X / 100.0f + 0.5f));
    }
};

class FlyingEffects : public LogicTest::CLogicWorld {
protected:
    void SetUp() override {
        CLogicWorld::SetUp();
        SEntityServices services = GetEntityServices();
        services.Landscape = &m_Slope;
        SetEntityServices(services);
    }

    uint32_t Type(float speed, float gravity, float offsetStart = 0.0f, float offsetTarget = 0.0f) {
        auto* props = new CFlyingEffectProps();
        props->Class = CFlyingEffect::kClassId;
        props->Speed = speed;
        props->GravityFactor = gravity;
        props->HeightOffsetStart = offsetStart;
        props->HeightOffsetTarget = offsetTarget;
        return EffectTestSupport::AddEffectProps(m_EffectsProps, props,
                                                 "FX_Flying" + std::to_string(m_EffectsProps.GetEffects().size()));
    }
    CFlyingEffect* Fly(uint32_t type, C2DVector from, C2DVector to) {
        CFlyingEffectCreator creator;
        creator.Type = type;
        creator.Position = from;
        creator.StartPos = from;
        creator.TargetPos = to;
        return dynamic_cast<CFlyingEffect*>(m_Effects->LookupEntityByID(m_Effects->CreateEffect(creator)));
    }
    void Turn() {
        ++m_Turn.Turn;
        m_Effects->ExecuteTurn();
    }
    static SSlotArgsFlyingEffect Record(const CFlyingEffect& effect) {
        SSlotArgsFlyingEffect args;
        static_cast<const CFlyingEffectSlot*>(effect.GetFlightData())->CopyArgs(args);
        return args;
    }
    static float HeightAt(const SSlotArgsFlyingEffect& r, float t) { return r.C + r.B * t - r.A * t * t; }

    CSlopeLandscape m_Slope;
};

// Speed 300 is 30 units a turn: a target 45 units away is reached in the
// second turn, exactly.
TEST_F(FlyingEffects, TheGroundSpeedIsPerSecondAndTheLastStepLandsOnTheTarget) {
    CFlyingEffect* effect = Fly(Type(300.0f, 0.0f), C2DVector(1000, 1000), C2DVector(1000, 1045));
    ASSERT_NE(effect, nullptr);
    EXPECT_FLOAT_EQ(effect->Orientation, 1.5707964f);
    Turn();
    EXPECT_FALSE(effect->IsRemovedFromLogic());
    EXPECT_FLOAT_EQ(effect->Position.Y, 1030.0f);
    EXPECT_EQ(effect->FlyingEffectSlot.Position.Y, effect->Position.Y);
    EXPECT_EQ(effect->FlyingEffectSlot.PreviousPosition.Y, 1000.0f);
    Turn();
    EXPECT_TRUE(effect->IsRemovedFromLogic());
    EXPECT_EQ(effect->Position.X, 1000.0f);
    EXPECT_EQ(effect->Position.Y, 1045.0f);
}

TEST_F(FlyingEffects, TheRecordsArcPassesBothHeights) {
    // Level ground (x constant), 200 units at 100 a second: T = 2.  With
    // g = 10 the arc starts up at 20 and tops out 10 higher at t = 1.
    CFlyingEffect* level = Fly(Type(100.0f, 10.0f), C2DVector(1000, 1000), C2DVector(1000, 1200));
    ASSERT_NE(level, nullptr);
    SSlotArgsFlyingEffect r = Record(*level);
    EXPECT_EQ(r.A, 10.0f);
    EXPECT_FLOAT_EQ(r.B, 20.0f);
    EXPECT_EQ(r.C, 200.0f);
    EXPECT_FLOAT_EQ(HeightAt(r, 1.0f), 210.0f);
    EXPECT_FLOAT_EQ(HeightAt(r, 2.0f), 200.0f);
    EXPECT_EQ(r.TargetX, 1000.0f);
    EXPECT_EQ(r.TargetY, 1200.0f);
    EXPECT_EQ(r.StartTurn, 0);

    // Uphill from 100 (+5) to 300 (+7) without gravity: a straight line.
    CFlyingEffect* up = Fly(Type(100.0f, 0.0f, 5.0f, 7.0f), C2DVector(0, 500), C2DVector(2000, 500));
    ASSERT_NE(up, nullptr);
    r = Record(*up);
    EXPECT_EQ(r.C, 105.0f);
    EXPECT_FLOAT_EQ(HeightAt(r, 20.0f), 307.0f);
    EXPECT_FLOAT_EQ(HeightAt(r, 10.0f), 206.0f);
}

// A flight of no length or no speed arrives in its first turn with a
// record of finite numbers; an effect told of no flight does nothing.
TEST_F(FlyingEffects, FlightsThatTakeNoTimeArriveAtOnce) {
    for (CFlyingEffect* effect : {Fly(Type(300.0f, 10.0f), C2DVector(700, 700), C2DVector(700, 700)),
                                  Fly(Type(0.0f, 10.0f), C2DVector(700, 700), C2DVector(900, 700)),
                                  Fly(Type(-5.0f, 10.0f), C2DVector(700, 700), C2DVector(900, 700))}) {
        ASSERT_NE(effect, nullptr);
        const SSlotArgsFlyingEffect r = Record(*effect);
        EXPECT_TRUE(std::isfinite(r.B));
        EXPECT_EQ(r.B, 0.0f);
        EXPECT_FALSE(effect->IsRemovedFromLogic());
    }
    Turn();
    for (int32_t slot = 1; slot <= m_Effects->GetHighestUsedSlot(); ++slot) {
        if (const CEffect* effect = m_Effects->GetSlot(slot).Item) EXPECT_TRUE(effect->IsRemovedFromLogic());
    }

    const uint32_t type = Type(300.0f, 10.0f);
    CEffectCreator plain;
    plain.Type = type;
    plain.Position = C2DVector(400, 400);
    auto* effect = dynamic_cast<CFlyingEffect*>(m_Effects->LookupEntityByID(m_Effects->CreateEffect(plain)));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->EffectType, 0u);
    EXPECT_EQ(effect->Position.X, 0.0f);
    EXPECT_EQ(effect->FlyingEffectSlot.Speed, 0.0f);
    EXPECT_EQ(Record(*effect).TargetX, 0.0f);
}

// Saved half-way, the flight goes on from where it was to its target, and
// the record names the target again (it is not saved with the record).
TEST_F(FlyingEffects, ALoadedFlightKeepsItsTarget) {
    const uint32_t type = Type(100.0f, 10.0f);
    const uint32_t id = Fly(type, C2DVector(1000, 1000), C2DVector(1000, 1200))->GetID();
    for (int i = 0; i < 5; ++i) Turn();
    EffectTestSupport::SaveAndLoadEffects(*m_Effects);
    auto* effect = dynamic_cast<CFlyingEffect*>(m_Effects->LookupEntityByID(id));
    ASSERT_NE(effect, nullptr);
    EXPECT_FLOAT_EQ(effect->Position.Y, 1050.0f);
    EXPECT_FLOAT_EQ(effect->FlyingEffectSlot.Position.Y, 1050.0f);
    EXPECT_EQ(effect->FlyingEffectSlot.Speed, 100.0f);
    const SSlotArgsFlyingEffect r = Record(*effect);
    EXPECT_EQ(r.TargetX, 1000.0f);
    EXPECT_EQ(r.TargetY, 1200.0f);
    EXPECT_EQ(r.StartY, 1000.0f);
    EXPECT_FLOAT_EQ(r.B, 20.0f);
    int turns = 0;
    while (!effect->IsRemovedFromLogic() && turns < 100) {
        Turn();
        ++turns;
    }
    EXPECT_EQ(turns, 15);
    EXPECT_EQ(effect->Position.Y, 1200.0f);
}

}  // namespace FlyingEffectTest
