// Flying effects, arrows and splashes on the small test logic: the flight to
// the target, what the impact hurts and sets on fire, the impact effect and
// the stored projectile.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Effects/ArrowEffect.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Effects/ProjectileEffectCreator.h"
#include "EGameLogic/Effects/SplashEffect.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Effects/tests/EffectTestSupport.h"
#include "EGameLogic/Testing/LogicTestWorld.h"

namespace ProjectileTest {

using namespace EGL;
using LogicTest::CLogicWorld;

// The logic's turn, and the hurting it is asked for, one line a call.
class CDamageLog : public LogicTest::CTestTurn {
public:
    void DealDamage(CEntity* attacker, CEntity& victim, int32_t damage) override {
        Lines.push_back("damage " + std::to_string(attacker != nullptr ? attacker->GetID() : 0) + " " +
                        std::to_string(victim.GetID()) + " " + std::to_string(damage));
        if (OnHit) OnHit(victim);
    }
    std::vector<std::string> Lines;
    std::function<void(CEntity&)> OnHit;
};

// Writes the fire events an entity receives into the log.
class CFireLog final : public IHandler<Tw::CEvent> {
public:
    CFireLog(std::vector<std::string>& lines, uint32_t id) : m_Lines(lines), m_ID(id) {}
    void Handle(Tw::CEvent& event) override {
        const auto* fire = dynamic_cast<const CEventSetOnFire*>(&event);
        if (fire == nullptr) return;
        char text[96];
        snprintf(text, sizeof text, "fire %u %g %g", m_ID, fire->FireSize, fire->FireCap);
        m_Lines.push_back(text);
    }

private:
    std::vector<std::string>& m_Lines;
    uint32_t m_ID;
};

class Projectiles : public CLogicWorld {
protected:
    void SetUp() override {
        CLogicWorld::SetUp();
        SEntityServices services = GetEntityServices();
        services.Logic = &m_Log;
        SetEntityServices(services);
        m_Impact = AddEffectType(0, 1.0f);
        auto* arrow = new CArrowEffectProps();
        arrow->Class = CArrowEffect::kClassId;
        arrow->Speed = 100.0f;  // 10 units a turn
        arrow->ImpactEffectID = m_Impact;
        arrow->SoundProjectileType = 6;
        m_Arrow = AddProps(arrow);
        auto* splash = new CSplashEffectProps();
        splash->Class = CSplashEffect::kClassId;
        splash->Speed = 100.0f;
        splash->ImpactEffectID = m_Impact;
        splash->DamageRadiusList = {{100, 100}, {200, 50}, {300, 25}};
        m_Splash = AddProps(splash);
    }

    uint32_t AddProps(CEffectProps* props) {
        return EffectTestSupport::AddEffectProps(m_EffectsProps, props,
                                                 "FX_Projectile" + std::to_string(m_EffectsProps.GetEffects().size()));
    }

    // An entity whose fire events go to the log.
    CEntity* Target(uint32_t type, C2DVector position) {
        CEntity* entity = Create(type, position);
        entity->AddEventHandler(CArrowEffect::kEventSetOnFire, new CFireLog(m_Log.Lines, entity->GetID()));
        return entity;
    }

    CProjectileEffectCreator Shot(uint32_t type, const C2DVector& from, const C2DVector& to, CEntity* shooter,
                                  CEntity* target, int32_t damage) {
        CProjectileEffectCreator shot;
        shot.Type = type;
        shot.Position = from;
        shot.StartPos = from;
        shot.TargetPos = to;
        shot.FiringEntityID = shooter != nullptr ? static_cast<int32_t>(shooter->GetID()) : 0;
        shot.TargetEntityID = target != nullptr ? static_cast<int32_t>(target->GetID()) : 0;
        shot.Damage = damage;
        return shot;
    }

    // Turns until the effect is gone (at most 100); the turns it flew.
    int FlyOut(uint32_t id) {
        for (int turn = 1; turn <= 100; ++turn) {
            m_Turn.Turn = static_cast<uint32_t>(turn);
            m_Effects->ExecuteTurn();
            if (m_Effects->LookupEntityByID(id) == nullptr) return turn;
        }
        return -1;
    }

    // The live effects of the type.
    int Count(uint32_t type) const {
        int count = 0;
        for (int32_t i = 1; i <= m_Effects->GetHighestUsedSlot(); ++i) {
            const CEffect* effect = m_Effects->GetSlot(i).Item;
            if (effect != nullptr && !effect->IsRemovedFromLogic() && effect->EffectType == type) ++count;
        }
        return count;
    }

    CDamageLog m_Log;
    uint32_t m_Impact = 0;
    uint32_t m_Arrow = 0;
    uint32_t m_Splash = 0;
};

// 95 units at 10 a turn: the tenth step reaches the target; the impact in
// that turn leaves the effect in the logic until the next tick deletes it.
TEST_F(Projectiles, AnArrowFliesToItsTargetAndHurtsItOnArrival) {
    CEntity* shooter = Create(LogicTest::TypeSoldier, C2DVector(1000, 1000));
    CEntity* target = Target(LogicTest::TypeSoldier, C2DVector(1095, 1000));
    const uint32_t id = m_Effects->CreateEffect(Shot(m_Arrow, shooter->GetPosition(), target->GetPosition(), shooter,
                                                     target, 12));
    auto* arrow = dynamic_cast<CArrowEffect*>(m_Effects->LookupEntityByID(id));
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->Damage, 12);
    EXPECT_EQ(arrow->Orientation, 0.0f);
    EXPECT_NE(arrow->GetFlightData(), nullptr);
    for (uint32_t turn = 1; turn <= 9; ++turn) {
        m_Turn.Turn = turn;
        m_Effects->ExecuteTurn();
    }
    EXPECT_NEAR(arrow->Position.X, 1090.0f, 1e-3f);
    EXPECT_TRUE(m_Log.Lines.empty());
    m_Turn.Turn = 10;
    m_Effects->ExecuteTurn();
    EXPECT_EQ(arrow->Position, target->GetPosition());
    EXPECT_TRUE(arrow->IsRemovedFromLogic());
    const std::vector<std::string> hurt = {"damage " + std::to_string(shooter->GetID()) + " " +
                                           std::to_string(target->GetID()) + " 12"};
    EXPECT_EQ(m_Log.Lines, hurt);
    EXPECT_EQ(Count(m_Impact), 1);
    m_Turn.Turn = 11;
    m_Effects->ExecuteTurn();
    EXPECT_EQ(m_Effects->LookupEntityByID(id), nullptr);
}

TEST_F(Projectiles, AnArrowThatMissesOrFindsNoTargetDoesNothing) {
    CEntity* target = Target(LogicTest::TypeSoldier, C2DVector(1020, 1000));
    CProjectileEffectCreator missed = Shot(m_Arrow, C2DVector(1000, 1000), target->GetPosition(), nullptr, target, 5);
    missed.Misses = true;
    missed.BuildingFireSize = 3.0f;
    EXPECT_EQ(FlyOut(m_Effects->CreateEffect(missed)), 3);
    const uint32_t gone = m_Effects->CreateEffect(
        Shot(m_Arrow, C2DVector(1000, 1000), target->GetPosition(), nullptr, target, 5));
    delete target;
    EXPECT_GT(FlyOut(gone), 0);
    EXPECT_TRUE(m_Log.Lines.empty());
    EXPECT_EQ(Count(m_Impact), 0);
    // A type without a speed arrives in the first turn instead of never.
    static_cast<CArrowEffectProps*>(m_EffectsProps.GetEffects()[m_Arrow])->Speed = -5.0f;
    EXPECT_EQ(FlyOut(m_Effects->CreateEffect(Shot(m_Arrow, C2DVector(1000, 1000), C2DVector(1900, 1000), nullptr,
                                                  nullptr, 5))),
              2);
}

// Fire with no damage still deals damage 0; a shooter that has gone is
// passed as none; the impact effect is turned to the target.
TEST_F(Projectiles, FireWithoutDamageStillDealsDamageZero) {
    CEntity* shooter = Create(LogicTest::TypeSoldier, C2DVector(1000, 1000));
    CEntity* target = Target(LogicTest::TypeBuilding, C2DVector(1000, 1030));
    target->Orientation = 1.0f;
    static_cast<CArrowEffectProps*>(m_EffectsProps.GetEffects()[m_Arrow])->AlignImpactWithTarget = true;
    CProjectileEffectCreator shot = Shot(m_Arrow, shooter->GetPosition(), target->GetPosition(), shooter, target, 0);
    shot.BuildingFireSize = 2.5f;
    const uint32_t id = m_Effects->CreateEffect(shot);
    delete shooter;
    FlyOut(id);
    const std::vector<std::string> expected = {"fire " + std::to_string(target->GetID()) + " 2.5 -1",
                                               "damage 0 " + std::to_string(target->GetID()) + " 0"};
    EXPECT_EQ(m_Log.Lines, expected);
    ASSERT_EQ(Count(m_Impact), 1);
    const CEffect* impact = m_Effects->GetSlot(m_Effects->GetHighestUsedSlot()).Item;
    // The arrow flew along +y (pi/2): the cosine of pi/2 - (1 + pi/2) is
    // positive, so the impact takes the target's orientation as it is.
    EXPECT_FLOAT_EQ(impact->Orientation, 1.0f);
    EXPECT_EQ(impact->ImpactSoundSourceClass, 6);
}

TEST_F(Projectiles, TheFirstRadiusThatReachesTheDistanceGivesTheShare) {
    auto* splash = dynamic_cast<CSplashEffect*>(
        m_Effects->LookupEntityByID(m_Effects->CreateEffect(Shot(m_Splash, C2DVector(), C2DVector(), nullptr,
                                                                 nullptr, 30))));
    ASSERT_NE(splash, nullptr);
    const std::pair<int32_t, int32_t> cases[] = {{0, 100},  {100, 100}, {101, 50}, {200, 50},
                                                 {201, 25}, {300, 25},  {301, 0},  {-5, 100}};
    for (const auto& [distance, share] : cases) EXPECT_EQ(splash->GetDamagePercentage(distance), share) << distance;
    splash->DamageRadiusList.clear();
    EXPECT_EQ(splash->GetDamagePercentage(0), 0);
}

// Who a splash hurts: by truncated distance, rounded shares, the spared
// entities, and entities killed by an earlier hit in the same impact.
TEST_F(Projectiles, ASplashHurtsTheAreaByDistance) {
    const C2DVector at(2000, 2000);
    CEntity* shooter = Create(LogicTest::TypeSoldier, C2DVector(1000, 2000));
    CEntity* centre = Target(LogicTest::TypeSoldier, at);
    CEntity* edge = Target(LogicTest::TypeSoldier, C2DVector(2100.5f, 2000));  // 100.5: counts as 100
    CEntity* half = Target(LogicTest::TypeBuilding, C2DVector(2000, 2150));
    CEntity* spared = Target(LogicTest::TypeSoldier, C2DVector(2000, 1990));
    CEntity* far = Target(LogicTest::TypeSoldier, C2DVector(2000, 2301));
    const std::vector<int32_t> dontHurt = {static_cast<int32_t>(spared->GetID())};
    CProjectileEffectCreator shot = Shot(m_Splash, shooter->GetPosition(), at, shooter, centre, 1);
    shot.DoNotDamageIDs = &dontHurt;
    shot.BuildingFireSize = 4.0f;
    std::vector<SDamageRadius> radii = {{100, 100}, {200, 50}};
    shot.DamageRadiusList = &radii;
    const uint32_t id = m_Effects->CreateEffect(shot);
    // The effect keeps copies of the launch's lists.
    radii.clear();
    auto* splash = dynamic_cast<CSplashEffect*>(m_Effects->LookupEntityByID(id));
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->DamageRadiusList.size(), 2u);
    EXPECT_EQ(splash->DoNotDamageIDs, dontHurt);
    FlyOut(id);
    // Damage 1: the full share hurts 1, half a share 0 (no call); fire goes
    // out by share.
    const auto line = [](const char* what, CEntity* e, const char* rest) {
        return std::string(what) + " " + std::to_string(e->GetID()) + " " + rest;
    };
    std::vector<std::string> expected = {line("fire", centre, "4 -1"), "damage " + std::to_string(shooter->GetID()) +
                                                                           " " + std::to_string(centre->GetID()) + " 1",
                                         line("fire", edge, "4 -1"), "damage " + std::to_string(shooter->GetID()) +
                                                                         " " + std::to_string(edge->GetID()) + " 1",
                                         line("fire", half, "2 -1")};
    std::vector<std::string> got = m_Log.Lines;
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    EXPECT_NE(far->GetID(), 0u);
    EXPECT_EQ(Count(m_Impact), 1);
}

// An entity on its way out of the world is passed over; one whose type
// resists splash damage is set on fire but not hurt; the share of the
// damage is truncated (30 at half is 15, 30 at a quarter 7).
TEST_F(Projectiles, ASplashSparesTheRemovedAndOnlyBurnsWhatResists) {
    const C2DVector at(6000, 6000);
    CEntity* removed = Target(LogicTest::TypeSoldier, C2DVector(6000, 6010));
    CEntity* resists = Target(LogicTest::TypeBuilding, C2DVector(6020, 6000));
    CEntity* half = Target(LogicTest::TypeSoldier, C2DVector(6150, 6000));
    CEntity* quarter = Target(LogicTest::TypeSoldier, C2DVector(6000, 6250));
    removed->EntityFlags |= CEntity::kFlagRemoved;
    m_Props[LogicTest::TypeBuilding]->ResistsSplashDamage = true;
    CProjectileEffectCreator shot = Shot(m_Splash, C2DVector(5990, 6000), at, nullptr, nullptr, 30);
    shot.BuildingFireSize = 2.0f;
    FlyOut(m_Effects->CreateEffect(shot));
    m_Props[LogicTest::TypeBuilding]->ResistsSplashDamage = false;
    removed->EntityFlags &= ~CEntity::kFlagRemoved;
    const auto id = [](CEntity* e) { return std::to_string(e->GetID()); };
    std::vector<std::string> expected = {"fire " + id(resists) + " 2 -1",  "fire " + id(half) + " 1 -1",
                                         "damage 0 " + id(half) + " 15",   "fire " + id(quarter) + " 0.5 -1",
                                         "damage 0 " + id(quarter) + " 7"};
    std::vector<std::string> got = m_Log.Lines;
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

TEST_F(Projectiles, ASplashWithoutRadiiHurtsNobodyButLeavesItsImpact) {
    CEntity* centre = Target(LogicTest::TypeSoldier, C2DVector(3000, 3000));
    const std::vector<SDamageRadius> none;
    CProjectileEffectCreator shot = Shot(m_Splash, C2DVector(3000, 2990), centre->GetPosition(), nullptr, centre, 50);
    shot.DamageRadiusList = &none;
    FlyOut(m_Effects->CreateEffect(shot));
    EXPECT_TRUE(m_Log.Lines.empty());
    EXPECT_EQ(Count(m_Impact), 1);
}

// A hit may end other entities at once (a leader's soldiers): the entities
// collected after it are looked up again before they are hurt.
TEST_F(Projectiles, ASplashLooksEachEntityUpBeforeHurtingIt) {
    CEntity* a = Target(LogicTest::TypeSoldier, C2DVector(4000, 4000));
    CEntity* b = Target(LogicTest::TypeSoldier, C2DVector(4010, 4000));
    m_Log.OnHit = [&](CEntity& victim) {
        CEntity*& other = &victim == a ? b : a;
        delete other;
        other = nullptr;
        m_Log.OnHit = nullptr;
    };
    FlyOut(m_Effects->CreateEffect(Shot(m_Splash, C2DVector(3990, 4000), C2DVector(4000, 4000), nullptr, nullptr, 10)));
    EXPECT_EQ(m_Log.Lines.size(), 1u);
    EXPECT_TRUE(a == nullptr || b == nullptr);
}

// A projectile saved in flight goes on after a load from where it was.
TEST_F(Projectiles, AProjectileInFlightIsStoredWithItsShotAndLists) {
    CEntity* target = Target(LogicTest::TypeSoldier, C2DVector(5100, 5000));
    const std::vector<int32_t> dontHurt = {7, 9};
    CProjectileEffectCreator shot = Shot(m_Splash, C2DVector(5000, 5000), target->GetPosition(), nullptr, target, 20);
    shot.DoNotDamageIDs = &dontHurt;
    shot.BuildingFireCap = 3.0f;
    const uint32_t id = m_Effects->CreateEffect(shot);
    m_Turn.Turn = 1;
    m_Effects->ExecuteTurn();
    EffectTestSupport::SaveAndLoadEffects(*m_Effects);
    auto* splash = dynamic_cast<CSplashEffect*>(m_Effects->LookupEntityByID(id));
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->DoNotDamageIDs, dontHurt);
    EXPECT_EQ(splash->DamageRadiusList.size(), 3u);
    EXPECT_EQ(splash->TargetEntityID, static_cast<int32_t>(target->GetID()));
    EXPECT_EQ(splash->BuildingFireCap, 3.0f);
    EXPECT_EQ(splash->GetArrowProps(), m_EffectsProps.GetEffects()[m_Splash]);
    EXPECT_NEAR(splash->Position.X, 5010.0f, 1e-3f);
    EXPECT_EQ(FlyOut(id), 10);
    EXPECT_EQ(m_Log.Lines.size(), 1u);
}

}  // namespace ProjectileTest
