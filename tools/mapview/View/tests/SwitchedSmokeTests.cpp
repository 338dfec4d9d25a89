// The sample blacksmith's chimney smoke on the running logic and display:
// the workshop's model carries a smoke emitter on node 100 that stays off
// until the logic's effect switch turns effect 0 on (what a worker's task
// and the scripts' "Logic.ActivateParticleEffect" send), then smokes, and
// stops emitting again when the logic switches it off.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/DisplayBuilding.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/VisualSlots/ParticleEffectSwitchBehavior.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/MapView.h"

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

TEST(MapViewSwitchedSmoke, TheBlacksmithsChimneySmokesWhileTheLogicSwitchesItOn) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(33, 128, error)) << error.File << ": " << error.Reason;
    EGL::CGameLogic& logic = *session.GetLogic();
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::CLogicProperties::kEntityTypesKey);
    ASSERT_NE(types, nullptr);
    EGL::CEntityCreator creator;
    creator.EntityType = types->GetIDByName("B_Blacksmith");
    creator.Position = EGL::C2DVector(1600.0f, 1600.0f);
    creator.PlayerID = 1;
    const uint32_t smithy = logic.CreateEntity(creator, true);
    ASSERT_NE(smithy, 0u);
    EGL::CEntity* building = EGL::GetEntityManager()->LookupEntityByID(smithy);
    ASSERT_NE(building, nullptr);
    ASSERT_NE(building->GetBehavior<EGL::CParticleEffectSwitchBehavior>(), nullptr);

    MapView::SStrategyView view;
    view.LookAtX = 1600.0f;
    view.LookAtY = 1600.0f;
    view.Zoom = 0.0f;
    session.PlaceStrategyCamera(view);
    MapView::SPicture picture;
    const auto frames = [&](int turns) {
        for (int i = 0; i < turns; ++i) {
            logic.ExecuteTurn();
            session.NextTurn();
            session.Advance(0.1f);
            ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
        }
    };
    frames(2);
    auto* display =
        dynamic_cast<ED::CDisplayBuilding*>(ED::GetGlobalsLogic()->VisibleEntities->GetDisplayEntity(smithy));
    ASSERT_NE(display, nullptr);
    const std::vector<Platform::Kit::Emitter*> smoke = NodeEmitters(display->GetMainClump(), 100);
    ASSERT_EQ(smoke.size(), 1u) << "the chimney's smoke on node 100";
    const auto emitting = [&] { return (smoke[0]->Flags() & Platform::Kit::EMITTER_EMIT) != 0; };
    EXPECT_FALSE(emitting());
    EXPECT_EQ(smoke[0]->GetLiveCount(), 0u);

    // Switched on (effect 0): the chimney smokes.
    EGL::CEventValueInt on(EGL::CParticleEffectSwitchBehavior::kEventSwitchOn, 0);
    building->HandleEvent(on);
    frames(20);
    EXPECT_TRUE(emitting());
    EXPECT_GT(smoke[0]->GetLiveCount(), 0u);

    // Another effect's switch leaves it alone; switched off it stops
    // emitting.
    EGL::CEventValueInt other(EGL::CParticleEffectSwitchBehavior::kEventSwitchOff, 1);
    building->HandleEvent(other);
    frames(1);
    EXPECT_TRUE(emitting());
    EGL::CEventValueInt off(EGL::CParticleEffectSwitchBehavior::kEventSwitchOff, 0);
    building->HandleEvent(off);
    frames(1);
    EXPECT_FALSE(emitting());
}

}  // namespace
