// The sample blacksmith's effects on the running logic and display: the
// workshop's model carries a smoke emitter on node 100 that stays off
// until the logic's effect switch turns effect 0 on (what a worker's task
// and the scripts' "Logic.ActivateParticleEffect" send), then smokes, and
// stops emitting again when the logic switches it off; and an effect the
// logic attaches for some turns (what the scripts' "SpawnParticleEffect"
// sends) shows over its ridge at node 500, stops emitting when its time is
// over and goes once its particles have died.  Its forge's glow in the
// front wall (the UV-animated layer on node 700) rises while the logic
// switches the layer on (what a worker's work sends) and stands still
// while it is off.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "EDisplay/Config/BuildingEffectsProps.h"
#include "EDisplay/Services/Behaviours/ParticleEffectAttachmentBehavior.h"
#include "EDisplay/Services/Behaviours/UVAnimBehaviors.h"
#include "EDisplay/Services/Models/ModelSway.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/Effects/ParticleSystemEffect.h"
#include "EDisplay/Services/DisplayEntities/DisplayBuilding.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/VisualSlots/ParticleEffectAttachmentBehavior.h"
#include "EGameLogic/VisualSlots/ParticleEffectSwitchBehavior.h"
#include "EGameLogic/VisualSlots/UVAnimBehavior.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/AtomicCallbacks.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

// The emitters of the particle atomics on the node of the clump.
std::vector<Platform::Kit::Emitter*> NodeEmitters(Platform::Kit::Clump* clump, int32_t node) {
    std::vector<Platform::Kit::Emitter*> found;
    if (clump == nullptr) return found;
    for (Platform::Kit::Atomic* atomic : clump->Atomics()) {
        Platform::Kit::ParticleData* particles = atomic->GetParticleData();
        if (particles == nullptr || atomic->GetFrame()->GetHAnimNodeID() != node) continue;
        for (const auto& emitter : particles->emitters) found.push_back(emitter.get());
    }
    return found;
}

// A blacksmith of the sample data, finished, on a flat map, the logic and
// the display going on a turn at a time.
class MapViewWorkshopEffects : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Profile profile;
        if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
            GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
        MapView::SError error;
        ASSERT_TRUE(m_Session.OpenNew(33, 128, error)) << error.File << ": " << error.Reason;
        const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::CLogicProperties::kEntityTypesKey);
        ASSERT_NE(types, nullptr);
        EGL::CEntityCreator creator;
        creator.EntityType = types->GetIDByName("B_Blacksmith");
        creator.Position = EGL::C2DVector(1600.0f, 1600.0f);
        creator.PlayerID = 1;
        m_Smithy = m_Session.GetLogic()->CreateEntity(creator, true);
        ASSERT_NE(m_Smithy, 0u);
        m_Building = EGL::GetEntityManager()->LookupEntityByID(m_Smithy);
        ASSERT_NE(m_Building, nullptr);
        MapView::SStrategyView view;
        view.LookAtX = 1600.0f;
        view.LookAtY = 1600.0f;
        view.Zoom = 0.0f;
        m_Session.PlaceStrategyCamera(view);
        Turns(2);
        m_Display = dynamic_cast<ED::CDisplayBuilding*>(ED::GetGlobalsLogic()->VisibleEntities->GetDisplayEntity(m_Smithy));
        ASSERT_NE(m_Display, nullptr);
    }
    float Time() const { return m_Time; }
    void Turns(int count) {
        for (int i = 0; i < count; ++i) {
            m_Session.GetLogic()->ExecuteTurn();
            m_Session.NextTurn();
            m_Session.Advance(0.1f);
            m_Time += 0.1f;
            MapView::SError error;
            ASSERT_TRUE(m_Session.Frame(m_Picture, error)) << error.Reason;
        }
    }

    MapView::CMapSession m_Session;
    MapView::SPicture m_Picture;
    float m_Time = 0.0f;
    uint32_t m_Smithy = 0;
    EGL::CEntity* m_Building = nullptr;
    ED::CDisplayBuilding* m_Display = nullptr;
};

TEST_F(MapViewWorkshopEffects, TheChimneySmokesWhileTheLogicSwitchesItOn) {
    ASSERT_NE(m_Building->GetBehavior<EGL::CParticleEffectSwitchBehavior>(), nullptr);
    const std::vector<Platform::Kit::Emitter*> smoke = NodeEmitters(m_Display->GetMainClump(), 100);
    ASSERT_EQ(smoke.size(), 1u) << "the chimney's smoke on node 100";
    const auto emitting = [&] { return (smoke[0]->Flags() & Platform::Kit::EMITTER_EMIT) != 0; };
    EXPECT_FALSE(emitting());
    EXPECT_EQ(smoke[0]->GetLiveCount(), 0u);

    // Switched on (effect 0): the chimney smokes.
    EGL::CEventValueInt on(EGL::CParticleEffectSwitchBehavior::kEventSwitchOn, 0);
    m_Building->HandleEvent(on);
    Turns(20);
    EXPECT_TRUE(emitting());
    EXPECT_GT(smoke[0]->GetLiveCount(), 0u);

    // Another effect's switch leaves it alone; switched off it stops
    // emitting.
    EGL::CEventValueInt other(EGL::CParticleEffectSwitchBehavior::kEventSwitchOff, 1);
    m_Building->HandleEvent(other);
    Turns(1);
    EXPECT_TRUE(emitting());
    EGL::CEventValueInt off(EGL::CParticleEffectSwitchBehavior::kEventSwitchOff, 0);
    m_Building->HandleEvent(off);
    Turns(1);
    EXPECT_FALSE(emitting());
}

TEST_F(MapViewWorkshopEffects, TheForgeGlowRisesWhileTheLogicSwitchesItsLayerOn) {
    ASSERT_NE(m_Building->GetBehavior<EGL::CUVAnimBehavior>(), nullptr);
    auto* layers = MapViewTest::FindBehaviour<ED::CUVAnimBehavior>(m_Display);
    ASSERT_NE(layers, nullptr);
    Platform::Kit::Atomic* glow = layers->GetLayerAtomic(0);
    ASSERT_NE(glow, nullptr) << "the forge's glow on node 700";
    EXPECT_EQ(glow->GetFrame()->GetHAnimNodeID(), 700);
    for (int layer = 1; layer < ED::CUVAnimBehavior::kLayers; ++layer) EXPECT_EQ(layers->GetLayerAtomic(layer), nullptr);
    Platform::Kit::Material* material = glow->GetGeometry()->GetMaterial(0);
    ASSERT_TRUE(material != nullptr && material->UVAnimExists()) << "the model's dictionary gave the glow its animation";
    const TwRw::CAtomData* data = TwRw::GetAtomData(glow);
    ASSERT_NE(data, nullptr);
    // The glow's animation time, and where its texture stands (the v
    // offset its animation gives it) as last drawn.
    const auto glowTime = [&] { return (data->Flags & ED::kAtomFlagOwnAnimationTime) != 0 ? data->Value : -1.0f; };
    const auto rise = [&] {
        const Platform::Kit::Matrix* base = nullptr;
        const Platform::Kit::Matrix* dual = nullptr;
        material->GetUVTransformMatrices(&base, &dual);
        return base != nullptr ? base->pos.y : -1.0f;
    };
    Turns(3);
    EXPECT_EQ(glowTime(), -1.0f) << "no glow before the logic switches it on";

    // Switched on: each frame the glow takes the display time and rises.
    EGL::CEventUVAnim on(EGL::CUVAnimBehavior::kEventSetUVAnim, 0, true);
    m_Building->HandleEvent(on);
    Turns(2);
    EXPECT_NEAR(glowTime(), Time(), 0.01f);
    const float before = rise();
    Turns(3);
    EXPECT_NEAR(glowTime(), Time(), 0.01f);
    // (A texture height a second, wrapping at each height.)
    EXPECT_NEAR(std::fmod(rise() - before + 1.0f, 1.0f), 0.3f, 0.02f);

    // Switched off: it stands where it was.
    EGL::CEventUVAnim off(EGL::CUVAnimBehavior::kEventSetUVAnim, 0, false);
    m_Building->HandleEvent(off);
    Turns(1);
    const float stopped = glowTime();
    const float stood = rise();
    Turns(3);
    EXPECT_EQ(glowTime(), stopped);
    EXPECT_EQ(rise(), stood);
}

TEST_F(MapViewWorkshopEffects, AnEffectTheLogicAttachesShowsOverTheRidgeForItsTurns) {
    ASSERT_NE(m_Building->GetBehavior<EGL::CParticleEffectAttachmentBehavior>(), nullptr);
    auto* attachment = MapViewTest::FindBehaviour<ED::CParticleEffectAttachmentBehavior>(m_Display);
    ASSERT_NE(attachment, nullptr);
    const Tw::CIDManager* effects = Tw::GetIDManagerByKey(ED::kEffectTypesIDManagerKey);
    ASSERT_NE(effects, nullptr);
    const uint32_t smoke = effects->GetIDByName("FX_ChimneySmoke");
    ASSERT_NE(smoke, 0u);
    EXPECT_TRUE(attachment->GetRunning(0).empty());

    // Place 0 for ten turns: smoke rises over the ridge (node 500).
    EGL::CEventIndexAndEffectType attach(EGL::CParticleEffectAttachmentBehavior::kEventAttach, 0, smoke, 10);
    m_Building->HandleEvent(attach);
    Turns(5);
    ASSERT_EQ(attachment->GetRunning(0).size(), 1u);
    const ED::ParticleEffectSlot& effect = *attachment->GetRunning(0).front().Effect;
    EXPECT_TRUE(effect.Emitting);
    EXPECT_EQ(effect.NodeID, 500u);
    ASSERT_TRUE(effect.GetSystem() != nullptr && effect.GetSystem()->GetFrame() != nullptr);
    const Platform::Kit::Frame* ridge = effect.GetSystem()->GetFrame()->GetParent();
    ASSERT_NE(ridge, nullptr);
    EXPECT_EQ(ridge->GetHAnimNodeID(), 500);
    EXPECT_GT(effect.LiveParticleCount(), 0u);

    // Its time over, the effect goes (once its last particles are gone).
    Turns(100);
    EXPECT_TRUE(attachment->GetRunning(0).empty());
}

}  // namespace
