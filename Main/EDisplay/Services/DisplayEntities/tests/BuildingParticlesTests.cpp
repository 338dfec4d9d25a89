// The building particle service over a real effect attachment set with
// stand-in particle systems: the effect each kind draws from the building
// effects, stopping with and without fade, particles that end on their
// own, and the collapse drift and the construction dust's height limit.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "EDisplay/Config/BuildingEffectsProps.h"
#include "EDisplay/Services/Attachments/EffectAttachments.h"
#include "EDisplay/Services/DisplayEntities/BuildingParticles.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

namespace Kit = Platform::Kit;

struct SBuildingParticleSystem {
    uint32_t EffectType = 0;
    bool Alive = true, Particles = true, Emitting = false, Destroyed = false;
    std::array<float, 3> Position{};
};

class CBuildingParticleSystemStandIn final : public ED::IAttachmentParticleSystem {
public:
    explicit CBuildingParticleSystemStandIn(SBuildingParticleSystem& state) : m_State(state) {}
    // Writes to the state, which therefore has to outlive the system.
    ~CBuildingParticleSystemStandIn() override { m_State.Destroyed = true; }
    bool IsAlive() const override { return m_State.Alive; }
    bool HasLiveParticles() const override { return m_State.Particles; }
    void SetEmitting(bool emitting) override { m_State.Emitting = emitting; }
    void SetPosition(float x, float y, float z) override { m_State.Position = {x, y, z}; }
    void Update(uint32_t, float) override {}

private:
    SBuildingParticleSystem& m_State;
};

class BuildingParticleService : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        // Each call adds one state, so m_Systems[i] belongs to the i-th system made. The states
        // are held by pointer because the systems keep references to them, which a growing vector
        // of plain values would break.
        m_Set.SetParticleFactory([this](uint32_t type) {
            m_Systems.push_back(std::make_unique<SBuildingParticleSystem>());
            m_Systems.back()->EffectType = type;
            return std::make_unique<CBuildingParticleSystemStandIn>(*m_Systems.back());
        });
        // The tens digit differs from kind to kind, so an effect drawn from the wrong list shows
        // at once.
        m_Effects.ConstructionEffects = {11};
        m_Effects.FireEffects = {21, 22};
        m_Effects.DamageEffects = {31, 32, 33};
        m_Effects.SiegeCartEffects = {41, 42};
        m_Service.SetBuildingEffects(&m_Effects);
        m_Node = Kit::Frame::Create();
        m_Node->Translate({100.0f, 200.0f, 300.0f}, Kit::Combine::Replace);
    }
    void TearDown() override {
        // The attachments go first, while the node they were started on and the states their
        // destructors write to still exist.
        m_Set.Clear();
        Kit::Frame::Destroy(m_Node);
        KitDataTest::TearDown();
    }

    std::vector<std::unique_ptr<SBuildingParticleSystem>> m_Systems;
    ED::CEffectAttachmentSet m_Set;
    ED::CBuildingEffectsProps m_Effects;
    // Declared after the set it works on, so it is built later and destroyed earlier.
    ED::CBuildingParticleService m_Service{m_Set};
    Kit::Frame* m_Node = nullptr;
};

TEST_F(BuildingParticleService, EachKindDrawsItsEffectAndStartsAtTheNode) {
    // The draws follow the building effects' own sequence, one a start.
    ED::CBuildingEffectsProps expected = m_Effects;
    // An effect of 0 lets the service draw one from the list of the given kind; any other number
    // is used as it stands, as with 44 below.
    const uint32_t dust = m_Service.Start(m_Node, 0, ED::CBuildingParticleService::kKindConstruction);
    const uint32_t fire = m_Service.Start(m_Node, 0, ED::CBuildingParticleService::kKindFire);
    const uint32_t damage = m_Service.Start(m_Node, 0, ED::CBuildingParticleService::kKindDamage);
    const uint32_t given = m_Service.Start(m_Node, 44, 0);
    const uint32_t assembly = m_Service.Start(m_Node, 0, ED::CBuildingParticleService::kKindSiegeCart);
    ASSERT_EQ(m_Systems.size(), 5u);
    // The copy was taken before the first draw, so it yields the same effects if asked in the
    // order of the starts. The start with effect 44 draws nothing and has no counterpart here.
    EXPECT_EQ(m_Systems[0]->EffectType, expected.GetRandomConstructionEffect());
    EXPECT_EQ(m_Systems[1]->EffectType, expected.GetRandomFireEffect());
    EXPECT_EQ(m_Systems[2]->EffectType, expected.GetRandomDamageEffect());
    EXPECT_EQ(m_Systems[3]->EffectType, 44u);
    EXPECT_EQ(m_Systems[4]->EffectType, expected.GetRandomSiegeCartEffect());
    EXPECT_NE(m_Systems[4]->EffectType, 0u);
    for (const uint32_t handle : {dust, fire, damage, given, assembly}) {
        ASSERT_NE(m_Service.Find(handle), nullptr);
        EXPECT_TRUE(m_Service.Exists(handle));
    }
    // The system is placed and emitting straight from the start, without an update of the set.
    EXPECT_EQ(m_Systems[1]->Position, (std::array<float, 3>{100.0f, 200.0f, 300.0f}));
    EXPECT_TRUE(m_Systems[1]->Emitting);
    EXPECT_EQ(m_Set.GetSize(), 5u);
}

// Both ways of stopping take the handle from the service at once; they differ in how long the set
// keeps the system.
TEST_F(BuildingParticleService, AFadedParticleLivesOnUntilItsLastParticleDiesAStoppedOneGoesAtOnce) {
    const uint32_t faded = m_Service.Start(m_Node, 0, 2);
    const uint32_t stopped = m_Service.Start(m_Node, 0, 2);
    m_Service.Stop(faded, true);
    m_Service.Stop(stopped, false);
    EXPECT_FALSE(m_Systems[0]->Emitting);
    EXPECT_FALSE(m_Systems[0]->Destroyed);
    EXPECT_TRUE(m_Systems[1]->Destroyed);
    // Neither belongs to the building any more.
    EXPECT_FALSE(m_Service.Exists(faded));
    EXPECT_FALSE(m_Service.Exists(stopped));
    // The service counts no handle although the set still holds the fading system.
    EXPECT_EQ(m_Service.GetHandleCount(), 0u);
    // The fading system has live particles left, so this update must not remove it; the one after
    // they are gone does.
    m_Set.Update(1, 0.1f);
    EXPECT_FALSE(m_Systems[0]->Destroyed);
    m_Systems[0]->Particles = false;
    m_Set.Update(1, 0.2f);
    EXPECT_TRUE(m_Systems[0]->Destroyed);
    // Stopping again or an unknown handle does nothing.
    m_Service.Stop(faded, false);
    m_Service.Stop(999, true);
}

TEST_F(BuildingParticleService, AParticleThatEndedOnItsOwnOrWasClearedNoLongerExists) {
    const uint32_t unseen = m_Service.Start(m_Node, 0, 2);
    const uint32_t kept = m_Service.Start(m_Node, 0, 3);
    m_Set.Update(1, 0.1f);
    m_Systems[0]->Alive = false;  // out of view at the next turn
    // The system ended without a call to Stop, so the service can only learn of it from the set.
    m_Set.Update(2, 0.2f);
    EXPECT_FALSE(m_Service.Exists(unseen));
    EXPECT_TRUE(m_Service.Exists(kept));
    // The display logic went: the set was cleared.
    m_Set.Clear();
    // Clearing the set does not go through the service either, and its old handle must still
    // answer no.
    EXPECT_FALSE(m_Service.Exists(kept));
    // Moving or limiting a particle that is gone does nothing.
    m_Service.Move(kept, {1.0f, 2.0f, 3.0f});
    m_Service.SetHeightLimit(kept, 0.0f);
}

// Both calls only note the wish, and the system's place changes with the set's next update. A move
// replaces the whole position, while a limit lowers just the height: the node's 300 becomes 240.
TEST_F(BuildingParticleService, MovesAndHeightLimitsPlaceTheSystemAtTheNextUpdate) {
    const uint32_t smoke = m_Service.Start(m_Node, 0, 2);
    const uint32_t dust = m_Service.Start(m_Node, 0, 1);
    m_Service.Move(smoke, {150.0f, 260.0f, 120.0f});
    m_Service.SetHeightLimit(dust, 240.0f);
    EXPECT_EQ(m_Systems[0]->Position, (std::array<float, 3>{100.0f, 200.0f, 300.0f}));
    m_Set.Update(1, 0.1f);
    EXPECT_EQ(m_Systems[0]->Position, (std::array<float, 3>{150.0f, 260.0f, 120.0f}));
    EXPECT_EQ(m_Systems[1]->Position, (std::array<float, 3>{100.0f, 200.0f, 240.0f}));
    // A limit above the node, or none, leaves the dust at its node.
    m_Service.SetHeightLimit(dust, 400.0f);
    // The lower of the node's height and the limit counts, so 400 leaves the dust at 300.
    m_Set.Update(1, 0.2f);
    EXPECT_FLOAT_EQ(m_Systems[1]->Position[2], 300.0f);
    m_Service.SetHeightLimit(dust, 240.0f);
    // Infinity lifts the limit. No update comes between the two calls, so the 240 set just before
    // never shows.
    m_Service.SetHeightLimit(dust, std::numeric_limits<float>::infinity());
    m_Set.Update(1, 0.3f);
    EXPECT_FLOAT_EQ(m_Systems[1]->Position[2], 300.0f);
}

}  // namespace
