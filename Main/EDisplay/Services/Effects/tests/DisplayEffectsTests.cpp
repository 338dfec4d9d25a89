// The display effects over a fake logic effect view: creation through the
// class factory from the effect type's props, the particle system and the
// particle slot over a stand-in particle model, the swarm's shares and
// steps, the flying effect's pose and the HAnim effect's start delay.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "EDisplay/Props/ModelEffectProps.h"
#include "EDisplay/Services/Effects/Effect.h"
#include "EDisplay/Services/Attachments/EffectAttachments.h"
#include "EDisplay/Services/Effects/FlyingEffect.h"
#include "EDisplay/Services/Effects/GlobalEffects.h"
#include "EDisplay/Services/Effects/HAnimEffect.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/Effects/ParticleEffectTable.h"
#include "EDisplay/Services/Effects/ParticleSystemEffect.h"
#include "EDisplay/Services/Effects/SwarmEffect.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

class CFlightSlot final : public EGL::CFlyingEffectSlot {
public:
    void CopyArgs(EGL::SSlotArgsFlyingEffect& args) const override { args = Args; }
    EGL::SSlotArgsFlyingEffect Args;
};

class CSwarmSlot final : public EGL::CSwarmEffectDisplaySlot {
public:
    void CopyArgs(EGL::SSlotArgsSwarmEffect& args) const override { args = Args; }
    EGL::SSlotArgsSwarmEffect Args;
};

// The logic effect's view: its type, placement, player and slot.
struct SEffectView final : EGL::IEffectDisplay {
    uint32_t Type = 1;
    int32_t StartTurn = 0;
    float X = 300, Y = 200, Orientation = -1;
    uint32_t Player = 3;
    const EGL::ISlot* Slot = nullptr;
    uint32_t GetEffectType() const override { return Type; }
    void GetTypeAndID(uint32_t& type, uint32_t& id) const override { type = Type, id = 7; }
    void GetPlacement(int32_t& start, int32_t& duration, float& x, float& y, float& orientation) const override {
        start = StartTurn, duration = 0, x = X, y = Y, orientation = Orientation;
    }
    uint32_t GetPlayerID() const override { return Player; }
    const EGL::ISlot* GetFlightData() const override { return Slot; }
};

// A stand-in particle model: one atomic under the root with one emitter of
// `rate` particles a second living `life` seconds.
Kit::Clump* MakeParticleClump(float rate, float life) {
    Kit::Clump* clump = Kit::Clump::Create();
    Kit::Frame* root = Kit::Frame::Create();
    clump->SetFrame(root);
    Kit::Geometry* geometry = Kit::Geometry::Create(3, 1, Kit::GEO_POSITIONS, 1);
    geometry->GetMorphTarget(0)->positions[1] = {1, 0, 0};
    geometry->GetMorphTarget(0)->positions[2] = {0, 1, 0};
    Kit::Atomic* atomic = Kit::Atomic::Create();
    atomic->SetGeometry(geometry, 0)->SetFrame(root);
    Kit::Geometry::Destroy(geometry);
    Kit::EmitterProps props;
    props.flags = Kit::EMITTER_EMIT | Kit::EMITTER_LOOP;
    props.maxParticles = 64;
    props.rate = rate;
    props.life = life;
    props.speed = 10;
    atomic->SetParticleData(new Kit::ParticleData);
    atomic->GetParticleData()->emitters.emplace_back(new Kit::Emitter(props));
    clump->AddAtomic(atomic);
    return clump;
}

// A box model with a node frame (node ID 12) below its root.
Kit::Clump* MakeNodeClump() {
    Kit::Clump* clump = Kit::Clump::Create();
    Kit::Frame* root = Kit::Frame::Create();
    clump->SetFrame(root);
    Kit::Frame* node = Kit::Frame::Create();
    node->SetHAnimNodeID(12);
    node->Translate({0, 0, 40}, Kit::Combine::Replace);
    root->AddChild(node);
    return clump;
}

class DisplayEffects : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        m_World = Kit::World::Create(Kit::BBox{{10000, 10000, 10000}, {-10000, -10000, -10000}});
        AddModel(1, MakeParticleClump(20, 1));
        AddModel(2, MakeParticleClump(20, 1));
        AddModel(3, MakeNodeClump());
        ED::SEffectContext& context = ED::GetEffectContext();
        context = ED::SEffectContext{};
        context.EffectsProps = &m_Table;
        context.World = m_World;
        context.GetModel = [this](uint32_t id) { return m_Models.count(id) != 0 ? m_Models[id].get() : nullptr; };
        context.TerrainHeight = [](float x, float) { return x / 10.0f; };
        context.SurfaceHeight = [](float x, float) { return x / 10.0f + 5.0f; };
        m_Particles.Class = ED::CEffectParticleSystem::kClassId;
        m_Particles.Model = 1;
        m_None.Class = 0;
        // Effect types: 0 none, 1 particles, 2 props without display class.
        m_Table.AppendEffectProps(nullptr);
        m_Table.AppendEffectProps(&m_Particles);
        m_Table.AppendEffectProps(&m_None);
    }
    void TearDown() override {
        ED::GetEffectContext() = ED::SEffectContext{};
        m_Models.clear();
        Kit::World::Destroy(m_World);
        KitDataTest::TearDown();
    }
    void AddModel(uint32_t id, Kit::Clump* clump) {
        auto model = std::make_unique<ED::CLoadedModel>();
        model->Clump = clump;
        m_Models[id] = std::move(model);
    }
    static Kit::Vec3 FramePosition(Kit::Frame* frame) { return frame->GetLTM()->pos; }

    Kit::World* m_World = nullptr;
    std::map<uint32_t, std::unique_ptr<ED::CLoadedModel>> m_Models;
    ED::CEffectParticleSystemProps m_Particles;
    ED::CEffectProps m_None;
    ED::CEffectsProps m_Table;
    SEffectView m_View;
};

TEST_F(DisplayEffects, OnlyATypeWithADisplayClassGetsAnEffectAndNoneIsSerializable) {
    for (uint32_t type : {0u, 2u, 9u}) {
        m_View.Type = type;
        EXPECT_EQ(ED::CreateDisplayEffect(m_View, m_Table), nullptr) << type;
    }
    m_View.Type = 1;
    ED::CDisplayEffectFactory factory;
    std::unique_ptr<ED::IDisplayEffect> made = factory.CreateDisplayEffect(m_View);
    auto* particles = dynamic_cast<ED::CEffectParticleSystem*>(made.get());
    ASSERT_NE(particles, nullptr);
    // Init placed the model on the terrain at the effect and in the world.
    ASSERT_NE(particles->GetClump(), nullptr);
    EXPECT_EQ(particles->GetClump()->GetWorld(), m_World);
    const Kit::Vec3 at = FramePosition(particles->GetFrame());
    EXPECT_FLOAT_EQ(at.x, 300.0f);
    EXPECT_FLOAT_EQ(at.z, 30.0f);
    EXPECT_EQ(particles->GetView(), &m_View);
    EXPECT_THROW(particles->Serialize(nullptr, 0), Tw::CException);
    // The effect leaves the world with its clump.
    made.reset();
    EXPECT_TRUE(m_World->Clumps().empty());
}

TEST_F(DisplayEffects, TheParticleSystemStopsAfterItsLifeTimeUnlessItIsZero) {
    for (const float lifeTime : {0.0f, 2.0f}) {
        m_Particles.EmitterLifeTime = lifeTime;
        std::unique_ptr<ED::IEffect> effect(ED::CreateDisplayEffect(m_View, m_Table));
        auto* particles = static_cast<ED::CEffectParticleSystem*>(effect.get());
        particles->Update(0, 10.0f);  // the start
        particles->Update(1, 11.9f);
        EXPECT_TRUE(particles->IsEmitting());
        particles->Update(2, 12.5f);
        particles->Update(3, 100.0f);
        EXPECT_EQ(particles->IsEmitting(), lifeTime == 0.0f) << lifeTime;
        // The emit flag of the emitter follows.
        Kit::Emitter* emitter = particles->GetClump()->Atomics()[0]->GetParticleData()->emitters[0].get();
        EXPECT_EQ((emitter->Flags() & Kit::EMITTER_EMIT) != 0, lifeTime == 0.0f);
    }
    // Live particles count over the emitters; a stopped system runs empty.
    std::unique_ptr<ED::IEffect> effect(ED::CreateDisplayEffect(m_View, m_Table));
    auto* particles = static_cast<ED::CEffectParticleSystem*>(effect.get());
    Kit::Atomic* atomic = particles->GetClump()->Atomics()[0];
    Kit::ParticleAtomicUpdate(atomic, 0.5f);
    EXPECT_GT(particles->LiveParticleCount(), 0u);
    particles->StopEmitting();
    Kit::ParticleAtomicUpdate(atomic, 1.5f);
    EXPECT_EQ(particles->LiveParticleCount(), 0u);
    EXPECT_TRUE(particles->IsVisibleOrEmpty());
}

TEST_F(DisplayEffects, UsesPositionMovesTheSystemAndVisibilityAsksTheCamera) {
    std::unique_ptr<ED::IEffect> effect(ED::CreateDisplayEffect(m_View, m_Table));
    auto* particles = static_cast<ED::CEffectParticleSystem*>(effect.get());
    particles->SetPosition(10, 20, 30);
    particles->Update(0, 1.0f);
    EXPECT_FLOAT_EQ(FramePosition(particles->GetFrame()).x, 300.0f);  // not used yet
    particles->SetUsePosition(true);
    particles->Update(0, 1.1f);
    const Kit::Vec3 at = FramePosition(particles->GetFrame());
    EXPECT_FLOAT_EQ(at.x, 10.0f);
    EXPECT_FLOAT_EQ(at.y, 20.0f);
    EXPECT_FLOAT_EQ(at.z, 30.0f);
    // With live particles the answer is the camera's.
    Kit::ParticleAtomicUpdate(particles->GetClump()->Atomics()[0], 0.5f);
    bool inView = false;
    ED::GetEffectContext().InView = [&inView](const Kit::Sphere&) { return inView; };
    EXPECT_FALSE(particles->IsVisibleOrEmpty());
    inView = true;
    EXPECT_TRUE(particles->IsVisibleOrEmpty());
}

TEST_F(DisplayEffects, ParticleSlotAttachRefreshAndRelease) {
    Kit::Clump* owner = InstantiateModel(*m_Models[3]);
    Kit::Frame* node = ED::FindNodeFrame(owner, 12);
    ASSERT_NE(node, nullptr);
    {
        // Without node a slot on a node does nothing.
        ED::ParticleEffectSlot slot;
        EXPECT_EQ(slot.Attach(nullptr, 1, nullptr), nullptr);
        EXPECT_EQ(slot.GetSystem(), nullptr);
        EXPECT_TRUE(slot.IsVisibleOrEmpty());
        EXPECT_EQ(slot.LiveParticleCount(), 0u);

        // On the node: the system follows it and emits.
        Kit::Frame* frame = slot.AttachToNode(owner, 1, 12, &m_Particles);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetParent(), node);
        EXPECT_EQ(slot.NodeID, 12u);
        EXPECT_TRUE(slot.Emitting);
        EXPECT_FLOAT_EQ(slot.Position[2], 40.0f);
        ED::CEffectParticleSystem* first = slot.GetSystem();

        // Refresh with the same model and node keeps the system; a changed
        // model releases the old one (detached) before the new one.
        slot.Refresh(owner, 1, 12, &m_Particles);
        EXPECT_EQ(slot.GetSystem(), first);
        slot.Refresh(owner, 2, 12, &m_Particles);
        EXPECT_EQ(slot.ModelID, 2u);
        ASSERT_NE(slot.GetSystem(), nullptr);
        EXPECT_EQ(node->Children().size(), 1u);  // the old frame is gone from the node
        EXPECT_EQ(m_World->Clumps().size(), 1u);

        slot.StopEmitting();
        EXPECT_FALSE(slot.Emitting);
        slot.StartEmitting();
        EXPECT_TRUE(slot.Emitting);
        slot.Release(true);
        EXPECT_TRUE(node->Children().empty());
        EXPECT_EQ(slot.GetSystem(), nullptr);
        EXPECT_EQ(slot.ModelID, 0u);
        EXPECT_EQ(slot.NodeID, 0u);
        EXPECT_FALSE(slot.Emitting);
        EXPECT_TRUE(m_World->Clumps().empty());
    }
    {
        // A fixed slot stands at its position, on the surface plus the
        // offset when there is one, and places itself again when dirty.
        ED::ParticleEffectSlot slot(true);
        slot.Position[0] = 100, slot.Position[1] = 0, slot.Position[2] = 7;
        Kit::Frame* frame = slot.Attach(nullptr, 1, nullptr);
        ASSERT_NE(frame, nullptr);
        EXPECT_FLOAT_EQ(FramePosition(frame).z, 7.0f);
        slot.HeightOffset = 3.0f;
        slot.Dirty = true;
        slot.Update(0, 1.0f);
        EXPECT_FALSE(slot.Dirty);
        EXPECT_FLOAT_EQ(FramePosition(frame).z, 10.0f + 5.0f + 3.0f);
    }
    Kit::Clump::Destroy(owner);
}

TEST_F(DisplayEffects, SwarmAgentsAreSharedOutAndStandStillWithoutPositions) {
    EXPECT_EQ(ED::SwarmShares(50, 3), (std::vector<uint32_t>{0, 16, 33}));
    EXPECT_EQ(ED::SwarmShares(50, 1), (std::vector<uint32_t>{0}));
    EXPECT_TRUE(ED::SwarmShares(50, 0).empty());

    ED::CSwarmEffectProps props;
    props.Class = ED::CSwarmEffect::kClassId;
    props.TextureName = "swarm";
    props.NumberOfAgents = 50;
    CSwarmSlot slot;
    m_View.Slot = &slot;
    // Without texture: no agents.
    {
        ED::CSwarmEffect swarm;
        swarm.Init(&m_View, &props);
        EXPECT_EQ(swarm.GetAgentCount(), 0u);
    }
    ED::GetEffectContext().ReadTexture = [](const char*) { return Kit::Texture::Create(nullptr); };
    ED::CSwarmEffect swarm;
    swarm.Init(&m_View, &props);
    ASSERT_EQ(swarm.GetAgentCount(), 50u);
    ASSERT_NE(swarm.GetClump(), nullptr);
    EXPECT_EQ(swarm.GetClump()->Atomics()[0]->GetGeometry()->GetNumTriangles(), 100);
    // The agents start around the centre above the surface.
    for (const Gfx::Vec4& state : swarm.GetStates()) {
        EXPECT_LE(std::hypot(state.x - 300.0f, state.y - 200.0f), props.SwarmRadius + 0.01f);
        EXPECT_GT(state.z, 35.0f);
    }
    const std::vector<Gfx::Vec4> start = swarm.GetStates();
    swarm.Update(0, 1.0f);
    swarm.Update(0, 2.0f);
    for (size_t i = 0; i < start.size(); ++i) EXPECT_EQ(swarm.GetStates()[i].x, start[i].x) << i;

    // Three sub-swarms: every agent moves; the second one pursues.
    slot.Args.SubSwarmPositions = {{0, 0}, {5000, 0}, {0, 5000}};
    slot.Args.SubSwarmsInPersuit = 0x2;
    slot.Args.PursuitSpeedFactor = 3.0f;
    swarm.Update(0, 2.5f);
    for (size_t i = 0; i < start.size(); ++i) EXPECT_NE(swarm.GetStates()[i].x, start[i].x) << i;
    EXPECT_THROW(swarm.Serialize(nullptr, 0), Tw::CException);
}

TEST_F(DisplayEffects, ASwarmAgentTurnsTowardItsTargetAndSpeedsUpOutside) {
    // Outside the radius, heading away: it turns by twice the turn rate and
    // doubles its speed up to the top speed.
    ED::SSwarmMotion motion{0.0f, 0.0f, 0.0f, 10.0f};
    Gfx::Vec4 state{0, 0, 0, 0};
    ED::StepSwarmAgent(motion, state, {-1000, 0, 0}, 100.0f * 100.0f, 1.0f, 0.1f, 15.0f, 2.0f);
    EXPECT_FLOAT_EQ(state.x, 1.0f);
    EXPECT_FLOAT_EQ(motion.Heading, 0.4f);
    EXPECT_FLOAT_EQ(motion.Speed, 15.0f);
    // The heading wraps into -pi..pi.
    motion = {3.0f, 0.0f, 0.0f, 10.0f};
    state = {0, 0, 0, 0};
    ED::StepSwarmAgent(motion, state, {1000, 0, 0}, 1.0f, 1.0f, 0.1f, 15.0f, 2.0f);
    EXPECT_NEAR(motion.Heading, 3.4f - 2.0f * 3.14159265f, 1e-5f);
    // Below the target, far away: the pitch rises by the turn, at most pi/2.
    motion = {0.0f, 1.5f, 0.0f, 1.0f};
    state = {0, 0, 0, 0};
    ED::StepSwarmAgent(motion, state, {0, 0, 1000}, 1.0f, 1.0f, 0.1f, 15.0f, 2.0f);
    EXPECT_FLOAT_EQ(motion.Pitch, 3.14159265f / 2.0f);
}

TEST_F(DisplayEffects, AFlightPeaksLevelAndAFlightWithoutDirectionStaysPut) {
    EGL::SSlotArgsFlyingEffect flight;
    flight.StartX = 0, flight.StartY = 0, flight.TargetX = 300, flight.TargetY = 400;
    flight.A = 2, flight.B = 8, flight.C = 10, flight.Speed = 50;
    const ED::SFlightPose top = ED::ComputeFlightPose(flight, 8.0f / (2.0f * 2.0f));
    EXPECT_FLOAT_EQ(top.Pitch, 0.0f);
    EXPECT_FLOAT_EQ(top.Z, 10.0f + 8.0f * 2.0f - 2.0f * 4.0f);
    EXPECT_FLOAT_EQ(top.X, 0.6f * 50.0f * 2.0f);
    EXPECT_FLOAT_EQ(top.Y, 0.8f * 50.0f * 2.0f);
    EXPECT_LT(ED::ComputeFlightPose(flight, 0.0f).Pitch, 0.0f);  // nose up on the way up
    EXPECT_GT(ED::ComputeFlightPose(flight, 3.0f).Pitch, 0.0f);
    // Target at the start, or no speed: no direction and no pitch.
    for (const auto& [tx, speed] : {std::pair{0.0f, 50.0f}, std::pair{300.0f, 0.0f}}) {
        flight.TargetX = tx, flight.TargetY = 0, flight.Speed = speed;
        const ED::SFlightPose pose = ED::ComputeFlightPose(flight, 1.0f);
        EXPECT_TRUE(std::isfinite(pose.X) && std::isfinite(pose.Pitch));
        EXPECT_FLOAT_EQ(pose.Pitch, 0.0f);
        if (speed == 0.0f) EXPECT_FLOAT_EQ(pose.X, 0.0f);
    }

    // The effect flies its model along and keeps its ground height.
    ED::CFlyingEffectProps props;
    props.Class = ED::CFlyingEffect::kClassId;
    props.Model = 3;
    CFlightSlot slot;
    slot.Args.StartTurn = 10, slot.Args.TargetX = 1000, slot.Args.Speed = 100, slot.Args.C = 50;
    m_View.Slot = &slot;
    ED::CFlyingEffect effect;
    effect.Init(&m_View, &props);
    ASSERT_NE(effect.GetClump(), nullptr);
    EXPECT_EQ(effect.GetClump()->GetWorld(), m_World);
    effect.Update(12, 3.0f);  // two seconds after turn 10
    const Kit::Vec3 at = FramePosition(effect.GetClump()->GetFrame());
    EXPECT_NEAR(at.x, 200.0f, 1e-3f);
    EXPECT_NEAR(at.z, 50.0f, 1e-3f);
    const ED::SClumpDisplayData* data = ED::GetClumpDisplayData(effect.GetClump());
    ASSERT_NE(data, nullptr);
    EXPECT_FLOAT_EQ(data->GroundHeight, 20.0f);
    EXPECT_TRUE(data->GroundHeightValid);
    // Props of another class leave it without a model.
    ED::CFlyingEffect inert;
    inert.Init(&m_View, &m_Particles);
    EXPECT_EQ(inert.GetClump(), nullptr);
    inert.Update(12, 3.0f);
}

TEST_F(DisplayEffects, AFactoryMadeHAnimEffectJoinsTheWorldOnItsSecondUpdate) {
    ED::CHAnimEffectProps props;
    props.Class = ED::CHAnimEffect::kClassId;
    props.Model = 3;
    props.UsePlayerID = true;
    m_Table.AppendEffectProps(&props);
    m_View.Type = 3;
    m_View.Orientation = 0.5f;
    std::unique_ptr<ED::IEffect> effect(ED::CreateDisplayEffect(m_View, m_Table));
    auto* hanim = dynamic_cast<ED::CHAnimEffect*>(effect.get());
    ASSERT_NE(hanim, nullptr);
    ASSERT_NE(hanim->GetClump(), nullptr);
    EXPECT_FALSE(hanim->UsesPosition());  // Init placed it at its placement
    EXPECT_FLOAT_EQ(hanim->GetOrientation(), 0.5f);
    EXPECT_FLOAT_EQ(FramePosition(hanim->GetClump()->GetFrame()).z, 35.0f);  // on the surface
    EXPECT_EQ(hanim->GetClump()->GetWorld(), nullptr);
    hanim->Update(0, 1.0f);
    EXPECT_EQ(hanim->GetClump()->GetWorld(), nullptr);
    hanim->Update(0, 1.1f);
    EXPECT_EQ(hanim->GetClump()->GetWorld(), m_World);
    // Made directly, it is in the world at once.
    ED::CHAnimEffect direct(0);
    direct.Init(&m_View, &props);
    EXPECT_EQ(direct.GetClump()->GetWorld(), m_World);
    // With its outside position it stands there, turned as before.
    direct.SetUsePosition(true);
    direct.SetPosition(5, 6, 7);
    direct.Update(0, 2.0f);
    const Kit::Vec3 at = FramePosition(direct.GetClump()->GetFrame());
    EXPECT_FLOAT_EQ(at.x, 5.0f);
    EXPECT_FLOAT_EQ(at.z, 7.0f);
}

TEST_F(DisplayEffects, AttachmentSlotsDropWhatNoOneSeesOnANewTurnAndWhatHasBurntOut) {
    ED::CEffectAttachmentSet set;
    set.SetParticleFactory(ED::MakeParticleSlotFactory(&m_Table));
    set.SetLandscapeHeight([](float, float) { return 0.0f; });
    // Only particle-system props make a system.
    EXPECT_EQ(ED::MakeParticleSlotFactory(&m_Table)(2), nullptr);
    EXPECT_EQ(ED::MakeParticleSlotFactory(nullptr)(1), nullptr);
    // Two fires: one where the camera looks (x below 1000), one beyond.
    Kit::Frame* near = Kit::Frame::Create();
    near->Translate({400, 0, 0}, Kit::Combine::Replace);
    Kit::Frame* far = Kit::Frame::Create();
    far->Translate({5000, 0, 0}, Kit::Combine::Replace);
    ED::SEffectAttachment* seen = set.Add(near, 1);
    ED::SEffectAttachment* unseen = set.Add(far, 1);
    ASSERT_NE(seen->System, nullptr);
    ASSERT_NE(unseen->System, nullptr);
    EXPECT_EQ(m_World->Clumps().size(), 2u);
    ED::GetEffectContext().InView = [](const Kit::Sphere& sphere) { return sphere.center.x < 1000.0f; };
    set.Update(1, 1.0f);
    const auto advance = [this](float seconds) {
        for (Kit::Clump* clump : m_World->Clumps()) Kit::ParticleAtomicUpdate(clump->Atomics()[0], seconds);
    };
    advance(0.5f);
    // Within the turn both stay; on the first update of a new turn the one
    // no one sees goes.
    set.Update(1, 1.1f);
    EXPECT_EQ(set.GetSize(), 2u);
    set.Update(2, 1.2f);
    EXPECT_EQ(set.GetSize(), 1u);
    EXPECT_NE(set.Find(seen), nullptr);
    EXPECT_EQ(m_World->Clumps().size(), 1u);
    // Stopped, it stays while its particles live, then goes.
    set.StopEmitting(seen);
    set.Update(2, 1.3f);
    EXPECT_EQ(set.GetSize(), 1u);
    advance(2.0f);
    set.Update(2, 1.4f);
    EXPECT_EQ(set.GetSize(), 0u);
    EXPECT_TRUE(m_World->Clumps().empty());
    Kit::Frame::Destroy(near);
    Kit::Frame::Destroy(far);
}

TEST_F(DisplayEffects, GlobalWeatherEffectsMakeTheirEffectOnTheFirstUpdate) {
    Tw::CIDManager types;
    m_Table.SetEffectTypeIDManager(&types);
    // "FXRain" has particle props here; "FXSnow" no display props.
    ED::CEffectParticleSystemProps rain;
    rain.Class = ED::CEffectParticleSystem::kClassId;
    rain.Model = 2;
    m_Table.ClearEffectProps();
    m_Table.AppendEffectProps(nullptr);
    m_Table.AppendEffectProps(&rain);
    ASSERT_EQ(types.RegisterID("FXRain"), 1u);
    ED::CRenderSettingsEx settings;
    ED::CGlobalEffects effects(&settings, nullptr);
    EXPECT_EQ(effects.Rain().GetEffect(), nullptr);
    effects.Update(0, 1.0f);
    auto* made = dynamic_cast<ED::CEffectParticleSystem*>(effects.Rain().GetEffect());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(effects.Snow().GetEffect(), nullptr);
    // Updated on every call, the same effect.
    made->SetUsePosition(true);
    made->SetPosition(1, 2, 3);
    effects.Update(0, 2.0f);
    EXPECT_EQ(effects.Rain().GetEffect(), made);
    EXPECT_FLOAT_EQ(FramePosition(made->GetFrame()).z, 3.0f);
    effects.Render();
}

}  // namespace
