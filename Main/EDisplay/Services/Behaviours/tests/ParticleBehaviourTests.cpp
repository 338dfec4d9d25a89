// The behaviours that run a model's particles and texture animations:
// emitters switched per node, timed particle effects at nodes, the siege
// cart's assembly effects and the UV-animated layers.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <vector>

#include "EDisplay/Props/ModelEffectProps.h"
#include "EDisplay/Services/Behaviours/ParticleEffectAttachmentBehavior.h"
#include "EDisplay/Services/Behaviours/ParticleEffectSwitchBehavior.h"
#include "EDisplay/Services/Behaviours/SiegeCartBehavior.h"
#include "EDisplay/Services/Behaviours/UVAnimBehaviors.h"
#include "EDisplay/Services/Behaviours/tests/BehaviourTestWorld.h"
#include "EDisplay/Services/DisplayEntities/BuildingDisplayRules.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticEntity.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticWithHierarchy.h"
#include "EDisplay/Services/Effects/Effect.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/Effects/ParticleSystemEffect.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/UVAnim.h"
#include "TwRwExt/Models/AtomicCallbacks.h"

namespace {

using EDBehaviourTest::CStandInSlot;
namespace Kit = Platform::Kit;

class ParticleBehaviours : public EDBehaviourTest::BehaviourWorld {
protected:
    // The emit flag of the first emitter on the node of the entity's model.
    static bool Emits(ED::CEntity& entity, int32_t node) {
        for (Kit::Atomic* atomic : entity.GetMainClump()->Atomics()) {
            if (atomic->GetFrame()->GetHAnimNodeID() == node && atomic->GetParticleData() != nullptr) {
                return (atomic->GetParticleData()->emitters[0]->Flags() & Kit::EMITTER_EMIT) != 0;
            }
        }
        ADD_FAILURE() << "no emitter on node " << node;
        return false;
    }
};

TEST_F(ParticleBehaviours, TheSwitchTurnsTheEmittersOfChangedBitsOnly) {
    AddModel(1, "Forge", {100, 101, 105, 131}, {100, 101, 105, 131});
    CStandInSlot<EGL::CParticleEffectSwitchSlot, EGL::SSlotArgsParticleEffectSwitch> slot;
    m_Logic.Slots[0] = &slot;
    ED::CBehaviorProps props;
    props.Class = ED::CParticleEffectSwitchBehavior::kClassId;
    auto forge = Make(ED::CDisplayStaticEntity::kClassId, {&props});
    ASSERT_NE(forge, nullptr);
    for (const int32_t node : {100, 101, 105, 131}) EXPECT_FALSE(Emits(*forge, node)) << node;

    slot.Value.Mask = (1u << 0) | (1u << 5) | (1u << 31);
    forge->Update(1, 0.1f);
    EXPECT_TRUE(Emits(*forge, 100));
    EXPECT_FALSE(Emits(*forge, 101));
    EXPECT_TRUE(Emits(*forge, 105));
    EXPECT_TRUE(Emits(*forge, 131));

    // An emitter switched by someone else stays as it is while its bit
    // does not change.
    ED::SwitchNodeEmitters(forge->GetMainClump(), 101, true);
    slot.Value.Mask = 1u << 5;
    forge->Update(2, 0.2f);
    EXPECT_FALSE(Emits(*forge, 100));
    EXPECT_TRUE(Emits(*forge, 101));
    EXPECT_TRUE(Emits(*forge, 105));
    EXPECT_FALSE(Emits(*forge, 131));
}

// A stand-in particle model: one atomic with an emitter of 20 particles a
// second that live half a second.
std::unique_ptr<ED::CLoadedModel> MakeParticleModel() {
    auto model = EDEntityTest::MakeNodeModel("Smoke", 10.0f, {1}, {1});
    for (Kit::Atomic* atomic : model->Clump->Atomics()) {
        if (atomic->GetParticleData() == nullptr) continue;
        Kit::EmitterProps props;
        props.flags = Kit::EMITTER_EMIT | Kit::EMITTER_LOOP;
        props.maxParticles = 64;
        props.rate = 20.0f;
        props.life = 0.5f;
        props.speed = 10.0f;
        atomic->GetParticleData()->emitters[0] = std::make_unique<Kit::Emitter>(props);
    }
    return model;
}

TEST_F(ParticleBehaviours, TimedEffectsRunAtTheirNodesAndGoWhenTheirTimeIsOver) {
    AddModel(1, "Kiln", {500, 501, 800});
    m_Models[40] = MakeParticleModel();
    m_Models[41] = MakeParticleModel();
    ED::CEffectParticleSystemProps smoke, sparks;
    smoke.Class = 1, smoke.Model = 40;
    sparks.Class = 1, sparks.Model = 41;
    ED::CEffectProps notParticles;
    ED::CEffectsProps effects;
    effects.AppendEffectProps(nullptr);
    effects.AppendEffectProps(&smoke);
    effects.AppendEffectProps(&sparks);
    effects.AppendEffectProps(&notParticles);
    m_Context.EffectsProps = &effects;
    ED::SEffectContext& effectContext = ED::GetEffectContext();
    effectContext = ED::SEffectContext{};
    effectContext.World = m_World;
    effectContext.GetModel = m_Context.GetModel;

    CStandInSlot<EGL::CParticleEffectAttachmentSlot, EGL::SSlotArgsParticleEffectAttachment> slot;
    m_Logic.Slots[0] = &slot;
    ED::CBehaviorProps props;
    props.Class = ED::CParticleEffectAttachmentBehavior::kClassId;
    auto kiln = Make(ED::CDisplayStaticEntity::kClassId, {&props});
    auto* behaviour = Behaviour<ED::CParticleEffectAttachmentBehavior>(*kiln);
    ASSERT_NE(behaviour, nullptr);

    // Entry 0 (node 500) smoke for 20 turns from turn 10; entry 2 (node 502,
    // missing) and entry 4 (node 801, missing) show nothing; entry 3 (node
    // 800) has props that are not particles.
    slot.Value.Entries[0] = {10, 1, 20};
    slot.Value.Entries[2] = {10, 1, 20};
    slot.Value.Entries[3] = {10, 3, 20};
    slot.Value.Entries[4] = {10, 2, 20};
    kiln->Update(11, 1.1f);
    ASSERT_EQ(behaviour->GetRunning(0).size(), 1u);
    const ED::ParticleEffectSlot& effect = *behaviour->GetRunning(0)[0].Effect;
    EXPECT_EQ(effect.ModelID, 40u);
    EXPECT_EQ(effect.NodeID, 500u);
    EXPECT_FLOAT_EQ(behaviour->GetRunning(0)[0].Duration, 2.0f);
    EXPECT_TRUE(behaviour->GetRunning(2).empty());
    EXPECT_TRUE(behaviour->GetRunning(3).empty());
    EXPECT_TRUE(behaviour->GetRunning(4).empty());

    // The same system is kept, not made again.
    kiln->Update(12, 1.2f);
    ASSERT_EQ(behaviour->GetRunning(0).size(), 1u);
    EXPECT_EQ(behaviour->GetRunning(0)[0].Effect.get(), &effect);
    // After its 2 s it goes; a start already past its duration makes none.
    kiln->Update(40, 3.2f);
    EXPECT_TRUE(behaviour->GetRunning(0).empty());

    // Cleared by the logic: the effect stops emitting, lives on while it
    // has particles and goes once it has none.
    slot.Value.Entries[0] = {40, 2, 100};
    kiln->Update(41, 4.1f);
    ASSERT_EQ(behaviour->GetRunning(0).size(), 1u);
    // The display's particle pass, then the frame's update.
    const auto step = [&](uint32_t turn) {
        for (const auto& running : behaviour->GetRunning(0)) {
            for (Kit::Atomic* atomic : running.Effect->GetSystem()->GetClump()->Atomics()) {
                Kit::ParticleAtomicUpdate(atomic, 0.1f);
            }
        }
        kiln->Update(turn, 0.1f * static_cast<float>(turn));
    };
    step(42);
    step(43);
    ASSERT_GT(behaviour->GetRunning(0)[0].Effect->LiveParticleCount(), 0u);
    slot.Value.Entries[0] = {0, 0, 0};
    step(44);
    step(45);
    ASSERT_EQ(behaviour->GetRunning(0).size(), 1u);  // its particles still fly
    EXPECT_FALSE(behaviour->GetRunning(0)[0].Effect->Emitting);
    uint32_t turn = 46;
    for (; turn < 70 && !behaviour->GetRunning(0).empty(); ++turn) step(turn);
    EXPECT_TRUE(behaviour->GetRunning(0).empty());
    EXPECT_LT(turn, 60u);  // gone with its particles, long before its 10 s
    ED::GetEffectContext() = ED::SEffectContext{};
}

class CBuildingParticlesSpy final : public ED::IBuildingParticles {
public:
    uint32_t Start(Kit::Frame* frame, uint32_t effect, int32_t kind) override {
        Started.push_back({frame->GetMatrix()->pos, effect, kind});
        Live.insert(++m_Next);
        return m_Next;
    }
    void Stop(uint32_t handle, bool /*fade*/) override { Live.erase(handle); }
    bool Exists(uint32_t handle) const override { return Live.count(handle) != 0; }
    void Move(uint32_t handle, const Kit::Vec3& position) override { Moved[handle] = position; }
    void SetHeightLimit(uint32_t /*handle*/, float /*height*/) override {}

    struct SStart {
        Kit::Vec3 At;
        uint32_t Effect;
        int32_t Kind;
    };
    std::vector<SStart> Started;
    std::set<uint32_t> Live;
    std::map<uint32_t, Kit::Vec3> Moved;

private:
    uint32_t m_Next = 0;
};

TEST_F(ParticleBehaviours, ASiegeCartGrowsOutOfTheGroundWithEffectsAroundIt) {
    AddModel(1, "Catapult", {});  // 200 high
    CBuildingParticlesSpy particles;
    m_Context.BuildingParticles = &particles;
    CStandInSlot<EGL::CSiegeCartSlot, EGL::SSlotArgsSiegeCart> slot;
    slot.Value = {0.5f, true};
    m_Logic.Slots[0] = &slot;
    ED::CBehaviorProps props;
    props.Class = ED::CSiegeCartBehavior::kClassId;
    auto cart = Make(ED::CDisplayStaticEntity::kClassId, {&props});
    auto* behaviour = Behaviour<ED::CSiegeCartBehavior>(*cart);
    ASSERT_NE(behaviour, nullptr);
    // Eight effects on a circle of 250 around the cart and one at it.
    ASSERT_EQ(particles.Started.size(), 9u);
    EXPECT_NEAR(particles.Started[0].At.x, 1250.0f, 1e-3f);
    EXPECT_NEAR(particles.Started[0].At.y, 2000.0f, 1e-3f);
    EXPECT_NEAR(particles.Started[2].At.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(particles.Started[2].At.y, 2250.0f, 1e-3f);
    EXPECT_NEAR(particles.Started[1].At.x, 1000.0f + 250.0f * 0.70710678f, 1e-3f);
    EXPECT_NEAR(particles.Started[8].At.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(particles.Started[8].At.y, 2000.0f, 1e-3f);
    EXPECT_EQ(particles.Started[0].Kind, ED::kSiegeCartParticleKind);

    // Progress 0.5 -> 0.6 over turn 10: clipped at the share of 200.
    slot.Value.Progress = 0.5f;
    cart->Update(9, 0.9f);
    slot.Value.Progress = 0.6f;
    cart->Update(10, 1.05f);
    EXPECT_NEAR(cart->GetClipHeight(cart->GetMainClump()), 200.0f * 0.55f, 1e-3f);
    ASSERT_FALSE(particles.Moved.empty());
    EXPECT_NEAR(particles.Moved.begin()->second.z, 110.0f, 1e-3f);

    // More than half of the effects gone: all start anew.
    for (uint32_t handle = 1; handle <= 5; ++handle) particles.Live.erase(handle);
    cart->Update(10, 1.06f);
    EXPECT_EQ(particles.Started.size(), 18u);
    EXPECT_EQ(particles.Live.size(), 9u);

    // Assembled: the effects go and the model is whole.
    slot.Value = {1.0f, false};
    cart->Update(11, 1.1f);
    EXPECT_TRUE(particles.Live.empty());
    EXPECT_FLOAT_EQ(cart->GetClipHeight(cart->GetMainClump()), -1.0f);
}

TEST_F(ParticleBehaviours, UVLayersRunWhileTheLogicSwitchesThemOn) {
    AddModel(1, "Mill", {700, 701, 702, 703, 710}, {700, 701, 702, 703, 710});
    auto anim = std::make_shared<Kit::UVAnim>();
    anim->duration = 100.0f;
    // Marks the atomic at each node UV-animated (but node 703's) with a
    // material of its own.
    std::map<int32_t, Kit::Material*> materials;
    for (Kit::Atomic* atomic : m_Models[1]->Clump->Atomics()) {
        const int32_t node = atomic->GetFrame()->GetHAnimNodeID();
        if (node < 700) continue;
        Kit::Material* material = Kit::Material::Create();
        material->UVAnimSlots().push_back({"flow", 0, anim, 0.0f});
        atomic->GetGeometry()->AddMaterial(material);
        materials[node] = material;
        Kit::Material::Destroy(material);
        if (node != 703) atomic->SetFlags(atomic->GetFlags() | TwRw::kAtomicUVAnimated);
    }
    const auto time = [&](int32_t node) { return materials[node]->UVAnimSlots()[0].time; };

    CStandInSlot<EGL::CUVAnimsSlot, EGL::SSlotArgsUVAnims> slot;
    slot.Value.Layers[0] = 1;
    slot.Value.Layers[2] = 1;
    slot.Value.Layers[3] = 1;
    m_Logic.Slots[0] = &slot;
    ED::CBehaviorProps props;
    props.Class = ED::CUVAnimBehavior::kClassId;
    auto mill = Make(ED::CDisplayStaticWithHierarchy::kClassId, {&props});
    auto* behaviour = Behaviour<ED::CUVAnimBehavior>(*mill);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_NE(behaviour->GetLayerAtomic(0), nullptr);
    EXPECT_EQ(behaviour->GetLayerAtomic(3), nullptr);  // not UV-animated

    mill->Update(1, 0.1f);
    mill->Update(1, 0.15f);
    EXPECT_FLOAT_EQ(time(700), 0.15f);
    EXPECT_FLOAT_EQ(time(701), 0.0f);
    EXPECT_FLOAT_EQ(time(702), 0.15f);
    EXPECT_FLOAT_EQ(time(703), 0.0f);
    // Switched off, a layer keeps its last time.
    slot.Value.Layers[0] = 0;
    mill->Update(2, 0.2f);
    mill->Update(2, 0.25f);
    EXPECT_FLOAT_EQ(time(700), 0.15f);
    EXPECT_FLOAT_EQ(time(702), 0.25f);
    EXPECT_FLOAT_EQ(time(710), 0.0f);

    // The permanent animation runs every UV-animated atomic.
    ED::CBehaviorProps permanent;
    permanent.Class = ED::CPermanentUVAnimBehavior::kClassId;
    auto fountain = Make(ED::CDisplayStaticEntity::kClassId, {&permanent});
    fountain->Update(3, 0.3f);
    for (const int32_t node : {700, 701, 702, 710}) EXPECT_FLOAT_EQ(time(node), 0.3f) << node;
    EXPECT_FLOAT_EQ(time(703), 0.0f);
}

}  // namespace
