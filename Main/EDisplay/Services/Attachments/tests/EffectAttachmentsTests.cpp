/*
 * Checks the effect attachment set against fake particle systems that record what is done to them.
 * The fixture's factory makes one state record for each system, and the tests read or change these
 * records to play a system that dies or runs out of particles. A frame at a fixed position and a
 * simple sloping landscape make the expected placements easy to work out.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EDisplay/Services/Attachments/EffectAttachments.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

namespace Kit = Platform::Kit;

// Kept apart from the fake system so that a test can still read Destroyed after the set has
// deleted the system.
struct SSystemState {
    bool Alive = true;
    bool Particles = true;
    bool Emitting = false;
    std::vector<std::array<float, 3>> Positions;
    int Updates = 0;
    bool Destroyed = false;
};

class CFakeSystem final : public ED::IAttachmentParticleSystem {
public:
    explicit CFakeSystem(SSystemState& state) : m_State(state) {}
    ~CFakeSystem() override { m_State.Destroyed = true; }
    bool IsAlive() const override { return m_State.Alive; }
    bool HasLiveParticles() const override { return m_State.Particles; }
    void SetEmitting(bool emitting) override { m_State.Emitting = emitting; }
    void SetPosition(float x, float y, float z) override { m_State.Positions.push_back({x, y, z}); }
    void Update(uint32_t, float) override { ++m_State.Updates; }

private:
    SSystemState& m_State;
};

class EffectAttachments : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        // Each state has its own heap block, so the reference a fake system holds stays valid when
        // the vector grows. The index in m_States is the order in which the systems were made.
        m_Set.SetParticleFactory([this](uint32_t) {
            m_States.push_back(std::make_unique<SSystemState>());
            return std::make_unique<CFakeSystem>(*m_States.back());
        });
        m_Set.SetLandscapeHeight([](float x, float) { return x / 10.0f; });
        m_Frame = Kit::Frame::Create();
        m_Frame->Translate({100.0f, 200.0f, 30.0f}, Kit::Combine::Replace);
    }
    void TearDown() override {
        m_Set.Clear();
        Kit::Frame::Destroy(m_Frame);
        KitDataTest::TearDown();
    }
    // Declared before m_Set and so destroyed after it, as the fake systems write to their states
    // when they are deleted.
    std::vector<std::unique_ptr<SSystemState>> m_States;
    ED::CEffectAttachmentSet m_Set;
    Kit::Frame* m_Frame = nullptr;
};

TEST_F(EffectAttachments, AddPlacesAtTheFrameAndUpdates) {
    ED::SEffectAttachment* a = m_Set.Add(m_Frame, 7);
    ASSERT_EQ(m_Set.Find(a), a);
    EXPECT_EQ(a->PlacementKind, 2);
    EXPECT_EQ(a->EffectType, 7u);
    EXPECT_FALSE(a->Replace);
    EXPECT_TRUE(a->Emitting);
    SSystemState& s = *m_States[0];
    EXPECT_TRUE(s.Emitting);
    ASSERT_EQ(s.Positions.size(), 2u);  // made at the origin, then placed
    EXPECT_EQ(s.Positions[0], (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(s.Positions[1], (std::array<float, 3>{100, 200, 30}));
    // With a height offset it stands on the landscape.
    a->HeightOffset = 5.0f;
    a->Replace = true;
    m_Set.Update(1, 0.1f);
    // The landscape height at x = 100 is 100 / 10 = 10, and the offset of 5 makes 15, which takes
    // the place of the frame's own z of 30.
    EXPECT_EQ(s.Positions.back(), (std::array<float, 3>{100, 200, 15}));
    EXPECT_EQ(s.Updates, 1);
    m_Set.Remove(a);
    EXPECT_TRUE(s.Destroyed);
    EXPECT_EQ(m_Set.Find(a), nullptr);
}

TEST_F(EffectAttachments, StoppedAttachmentsLeaveAfterTheirLastParticleDeadOnesAtTheTurn) {
    ED::SEffectAttachment* stopped = m_Set.Add(m_Frame, 1);
    ED::SEffectAttachment* dying = m_Set.Add(m_Frame, 2);
    m_Set.Update(1, 0.1f);
    m_Set.StopEmitting(stopped);
    EXPECT_FALSE(m_States[0]->Emitting);
    m_Set.Update(1, 0.2f);  // particles still live
    EXPECT_NE(m_Set.Find(stopped), nullptr);
    m_States[0]->Particles = false;
    m_States[1]->Alive = false;
    m_Set.Update(1, 0.3f);  // same turn: the dead system stays for now
    EXPECT_EQ(m_Set.Find(stopped), nullptr);
    EXPECT_NE(m_Set.Find(dying), nullptr);
    // The turn number goes from 1 to 2 here, and this is what lets the dead system go.
    m_Set.Update(2, 0.4f);
    EXPECT_EQ(m_Set.Find(dying), nullptr);
    EXPECT_EQ(m_Set.GetSize(), 0u);
    // Stopping an attachment that is not in the set does nothing.
    ED::SEffectAttachment stranger;
    m_Set.StopEmitting(&stranger);
    EXPECT_FALSE(stranger.Emitting);
}

TEST_F(EffectAttachments, ClearDeletesEverythingAndTheSetIsProcessWide) {
    m_Set.Add(m_Frame, 1);
    // An attachment without a frame is accepted and counts towards the size.
    m_Set.Add(nullptr, 2);
    EXPECT_EQ(m_Set.GetSize(), 2u);
    m_Set.Clear();
    EXPECT_EQ(m_Set.GetSize(), 0u);
    EXPECT_TRUE(m_States[0]->Destroyed && m_States[1]->Destroyed);
    EXPECT_EQ(&ED::GetEffectAttachments(), &ED::GetEffectAttachments());
}

}  // namespace
