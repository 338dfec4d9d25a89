// The entity display's hot path.
//
// BM_StaticEntitiesFrame: a frame of a map of 129 x 129 nodes holding 5,000
// static entities of the sample's types (rocks, fences, mines, herbs, rock
// rubble), all in view from above, drawn through the display (the
// display's update with the visible entities and their display entities,
// the scene sorting into the render lists, and the objects pass; the
// terrain passes are switched off) on the GL device (llvmpipe without a
// card), against a plain loop that renders clones of the same models at
// the same places through the kit (goal: at most 1.3).  Both wait for the
// device by reading the back buffer.  Counters: "ratio" (ours / the plain
// loop), "entities" (display entities in the frame), "atomics" (atomics
// the plain loop renders).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/Entity.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "DeviceReadBack.h"
#include "PairedRounds.h"
#include "RunBudget.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/Engine.h"
#include "View/MapView.h"

namespace {

namespace Kit = Platform::Kit;

constexpr int32_t kEntityBenchNodes = 129;
constexpr int kEntityBenchCount = 5000;

void BM_StaticEntitiesFrame(benchmark::State& state) {
    MapView::CMapSession session;
    MapView::SError error;
    if (!session.OpenNew(kEntityBenchNodes, 256, error)) {
        state.SkipWithError((error.File + ": " + error.Reason).c_str());
        return;
    }
    // 5,000 entities 170 apart in rows, the types taking turns.
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    std::vector<uint32_t> kinds;
    for (const char* name : {"D_Rock", "D_Fence", "R_StoneMine", "R_Herbs", "R_IronMine", "D_AS_RockBarrier_Final"}) {
        if (types != nullptr && types->GetIDByName(name) != 0) kinds.push_back(types->GetIDByName(name));
    }
    if (kinds.empty()) {
        state.SkipWithError("the sample data has no static entity types");
        return;
    }
    EGL::CGameLogic* logic = session.GetLogic();
    std::vector<uint32_t> placed;
    for (int i = 0; i < kEntityBenchCount; ++i) {
        EGL::CEntityCreator creator;
        creator.EntityType = kinds[static_cast<size_t>(i) % kinds.size()];
        creator.Position = EGL::C2DVector(300.0f + 170.0f * static_cast<float>(i % 72), 300.0f + 170.0f * static_cast<float>(i / 72));
        creator.Orientation = 0.37f * static_cast<float>(i % 17);
        if (const uint32_t id = logic->CreateEntity(creator, true)) placed.push_back(id);
    }

    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    Kit::Camera* camera = base->MainCamera != nullptr ? base->MainCamera->GetKitCamera() : nullptr;
    if (camera == nullptr || base->RenderSettings == nullptr || base->Effects == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    // Only the objects: the terrain passes off.
    base->RenderSettings->SetFlag(ED::RenderFlagLandscape, true);
    base->RenderSettings->SetFlag(ED::RenderFlagTerrain, true);
    base->RenderSettings->SetFarClipPlaneMinAndMax(0.0f, 100000.0f);
    session.PlaceCamera(session.CentreX(), session.CentreY(), 2000.0f + 16000.0f, 0.0f);
    camera->SetFarClipPlane(100000.0f);
    MapView::SPicture picture;
    for (int frame = 0; frame < 3; ++frame) session.Frame(picture, error);  // finds the cells, makes the entities

    // The plain loop's clones: each display entity's model at its clump's
    // place.
    ED::CGlobalsLogicEx* globals = ED::GetGlobalsLogic();
    std::vector<Kit::Clump*> clones;
    size_t atomics = 0;
    for (uint32_t id : placed) {
        auto* entity = dynamic_cast<ED::CEntity*>(globals->VisibleEntities->GetDisplayEntity(id));
        const ED::CLoadedModel* model = entity != nullptr ? entity->GetMainModel() : nullptr;
        if (model == nullptr) continue;
        Kit::Clump* clone = ED::InstantiateModel(*model);
        *clone->GetFrame()->GetMatrix() = *entity->GetMainClump()->GetFrame()->GetLTM();
        clone->GetFrame()->UpdateObjects();
        clones.push_back(clone);
        atomics += clone->Atomics().size();
    }
    if (clones.size() < placed.size() * 9 / 10) {
        state.SkipWithError("the display made too few display entities");
        for (Kit::Clump* clone : clones) Kit::Clump::Destroy(clone);
        return;
    }

    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            if (side == 0) {
                session.Frame(picture, error);
                return;
            }
            camera->BeginUpdate();
            base->Effects->UpdateCameraMatrices();
            for (Kit::Clump* clone : clones) clone->Render();
            camera->EndUpdate();
            TwBench::FinishDrawing();
        });
        state.SetIterationTime(ours);
    }
    for (Kit::Clump* clone : clones) Kit::Clump::Destroy(clone);
    state.counters["ratio"] = rounds.TimeOver(1);
    state.counters["entities"] = static_cast<double>(clones.size());
    state.counters["atomics"] = static_cast<double>(atomics);
    TwBench::NameAnchors(state, "ratio: clones of the same models rendered through the kit in a plain loop (goal at most 1.3)");
}
BENCHMARK(BM_StaticEntitiesFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(20));

}  // namespace
