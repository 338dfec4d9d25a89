// The trees' hot path.
//
// BM_TreesFrame: 20,000 oaks of the sample data's tree model on a new map
// of 129 x 129 nodes, all in the visible regions, drawn through the tree
// renderer (its update sorting them into the draw lists, then branches,
// fronds and leaves in batches of 30 with the tree effects) on the GL
// device (llvmpipe without a card), against a plain loop that draws the
// same meshes through the kit one tree at a time, with the same effects
// and buffers (goal: at most 1.5).  Both wait for the device by reading
// the back buffer.  Counters: "ratio" (ours / the plain loop), "trees".

#include <benchmark/benchmark.h>

#include <vector>

#include "DeviceReadBack.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Trees/SpeedTreeRenderer.h"
#include "PairedRounds.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Scene/Camera.h"
#include "RunBudget.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "View/MapView.h"

namespace {

namespace Kit = Platform::Kit;

constexpr int32_t kTreesBenchNodes = 129;
constexpr int kTreesBenchCount = 20000;

void BM_TreesFrame(benchmark::State& state) {
    MapView::CMapSession session;
    MapView::SError error;
    if (!session.OpenNew(kTreesBenchNodes, 256, error)) {
        state.SkipWithError((error.File + ": " + error.Reason).c_str());
        return;
    }
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    Kit::Camera* camera = base != nullptr && base->MainCamera != nullptr ? base->MainCamera->GetKitCamera() : nullptr;
    const Tw::CIDManager* models = Tw::GetIDManagerByKey(ED::kTreeModelsIDManagerKey);
    const uint32_t oak = models != nullptr ? models->GetIDByName("Oak_Tree") : 0;
    if (camera == nullptr || logic == nullptr || logic->Trees == nullptr || base->Effects == nullptr || oak == 0) {
        state.SkipWithError("no display with trees");
        return;
    }
    ED::CSpeedTreeRenderer& trees = *logic->Trees;
    ED::CSpeedTreeWrapper* type = trees.GetTreeType(oak, 0);
    if (type == nullptr) {
        state.SkipWithError("the sample data has no oak");
        return;
    }
    // 20,000 oaks 90 apart in rows, each in its region's cell.
    for (int i = 0; i < kTreesBenchCount; ++i) {
        const float x = 60.0f + 90.0f * static_cast<float>(i % 141), y = 60.0f + 90.0f * static_cast<float>(i / 141);
        const int32_t index = static_cast<int32_t>(x / 3200.0f) * ED::kTreeCellColumns + static_cast<int32_t>(y / 3200.0f);
        trees.AddTreeInstance(nullptr, static_cast<uint32_t>(i + 1), oak, 0, {x, y, 0.0f}, index);
    }
    ED::CVisibleCellSet cells;
    cells.BeginFrame();
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) cells.Mark(column, row, {32 * column, 32 * row, 32 * column + 31, 32 * row + 31}, 1);
    }
    base->RenderSettings->SetFarClipPlaneMinAndMax(0.0f, 100000.0f);
    session.PlaceCamera(session.CentreX(), session.CentreY(), 2000.0f + 16000.0f, 0.0f);
    camera->SetFarClipPlane(100000.0f);
    trees.Update(cells, 1.0f, 1.0f, 1);
    const ED::STreeDrawLists* lists = trees.GetLists(oak);
    if (lists == nullptr || lists->Visible.size() != kTreesBenchCount) {
        state.SkipWithError("the trees did not reach the draw lists");
        return;
    }
    // The plain loop: every tree alone, through the same effects and buffers.
    std::vector<ED::CSpeedTreeWrapper*> instances;
    for (int32_t column = 0; column < 4; ++column) {
        for (int32_t row = 0; row < 4; ++row) {
            if (const ED::CTreeCell* cell = trees.GetCell(column, row)) {
                cell->ForEach([&instances](ED::CSpeedTreeWrapper& tree) { instances.push_back(&tree); });
            }
        }
    }
    ED::STreeEffectHandles handles[3];
    const char* effectNames[3] = {"SpeedTreeBranch", "SpeedTreeFrond", "SpeedTreeLeaf"};
    TwRw::CEffect* effects[3] = {};
    for (int part = 0; part < 3; ++part) effects[part] = Tw::ResolveResourceProxy(base->Effects->GetProxyByName(effectNames[part]));
    if (effects[0] == nullptr || effects[2] == nullptr) {
        state.SkipWithError("the tree effects are missing");
        return;
    }
    const ED::STreeDrawContext context;
    float clock = 1.0f;
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        clock += 0.03f;
        const double ours = rounds.Round([&](size_t side) {
            camera->BeginUpdate();
            base->Effects->UpdateCameraMatrices();
            if (side == 0) {
                trees.Update(cells, clock, clock, 1);
                trees.SetCamera(camera);
                trees.RenderFronds(false);
                trees.RenderLeaves(false);
                trees.RenderBranches(false);
            } else {
                for (int part = 0; part < 3; ++part) {
                    TwRw::CEffect* effect = effects[part];
                    if (effect == nullptr) continue;
                    Kit::D3D9::SetFVF(part == 2 ? ED::kTreeLeafFVF : ED::kTreeBranchFVF);
                    if (!effect->BeginFirstPass()) continue;
                    const bool begun = part == 0   ? type->BeginBranches(effect, handles[part])
                                       : part == 1 ? type->BeginFronds(effect, handles[part])
                                                   : type->BeginLeaves(effect, handles[part], context);
                    for (ED::CSpeedTreeWrapper* tree : instances) {
                        if (!begun) break;
                        if (part == 0) tree->DrawBranches(effect, handles[part]);
                        if (part == 1) tree->DrawFronds(effect, handles[part]);
                        if (part == 2) tree->DrawLeaves(effect, handles[part]);
                    }
                    effect->End();
                }
            }
            camera->EndUpdate();
            TwBench::FinishDrawing();
        });
        state.SetIterationTime(ours);
    }
    state.counters["ratio"] = rounds.TimeOver(1);
    state.counters["trees"] = static_cast<double>(instances.size());
    TwBench::NameAnchors(state, "ratio: the same meshes drawn through the kit one tree at a time (goal at most 1.5)");
}
BENCHMARK(BM_TreesFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(10));

}  // namespace
