// The trees' hot path.
//
// BM_TreesFrame: 20,000 oaks of the sample data's tree model on a new map
// of 129 x 129 nodes, all in the visible regions, drawn through the tree
// renderer (its update sorting them into the draw lists, then branches,
// fronds and leaves in batches of 30 with the tree effects) on the GL
// device (llvmpipe without a card), against a plain loop that draws the
// same meshes through the kit one tree at a time, with the same effects
// and buffers (goal: at most 1.5).  Both clear the targets, draw in the
// same order and wait for the device by reading the back buffer; the run
// fails unless both pictures are the same and mostly trees (a plain loop
// whose trees were drawn shrunk to a point once took no drawing time at
// all).  Counters: "ratio" (ours / the plain loop), "trees".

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

namespace Gfx = Platform::Gfx;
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
    // The plain loop: every tree alone, in the order of the draw list,
    // through the same effects, buffers and batch draw given a list of that
    // one tree (its position and scale), one draw call a tree and part.
    std::vector<std::vector<Gfx::Vec4>> singles;
    singles.reserve(lists->Visible.size());
    for (const Gfx::Vec4& tree : lists->Visible) singles.push_back({tree});
    ED::STreeEffectHandles handles[3];
    const char* effectNames[3] = {"SpeedTreeBranch", "SpeedTreeFrond", "SpeedTreeLeaf"};
    TwRw::CEffect* effects[3] = {};
    for (int part = 0; part < 3; ++part) effects[part] = Tw::ResolveResourceProxy(base->Effects->GetProxyByName(effectNames[part]));
    if (effects[0] == nullptr || effects[2] == nullptr) {
        state.SkipWithError("the tree effects are missing");
        return;
    }
    const ED::STreeDrawContext context;
    const Gfx::Vec4 visible{0, 0, 0, 0};
    const Kit::RGBA sky{90, 140, 200, 255};
    float clock = 1.0f;
    TwBench::CPairedRounds rounds(2);
    Gfx::Image pictures[2];
    for (auto _ : state) {
        clock += 0.03f;
        const double ours = rounds.Round([&](size_t side) {
            camera->BeginUpdate();
            camera->Clear(&sky, Kit::CAMERA_CLEAR_IMAGE | Kit::CAMERA_CLEAR_Z);
            base->Effects->UpdateCameraMatrices();
            if (side == 0) {
                trees.Update(cells, clock, clock, 1);
                trees.SetCamera(camera);
                trees.RenderFronds(false);
                trees.RenderLeaves(false);
                trees.RenderBranches(false);
            } else {
                // The parts in the renderer's order: fronds, leaves, branches.
                for (const int part : {1, 2, 0}) {
                    TwRw::CEffect* effect = effects[part];
                    if (effect == nullptr) continue;
                    Kit::D3D9::SetFVF(part == 2 ? ED::kTreeLeafFVF : ED::kTreeBranchFVF);
                    if (!effect->BeginFirstPass()) continue;
                    const bool begun = part == 0   ? type->BeginBranches(effect, handles[part])
                                       : part == 1 ? type->BeginFronds(effect, handles[part])
                                                   : type->BeginLeaves(effect, handles[part], context);
                    for (const std::vector<Gfx::Vec4>& tree : singles) {
                        if (!begun) break;
                        if (part == 0) type->DrawBranchBatch(effect, handles[part], tree, visible, 0);
                        if (part == 1) type->DrawFrondBatch(effect, handles[part], tree, visible, 0);
                        if (part == 2) type->DrawLeafBatch(effect, handles[part], tree, visible, 0);
                    }
                    effect->End();
                }
            }
            camera->EndUpdate();
            Gfx::Image picture = TwBench::FinishDrawing();
            if (pictures[side].pixels.empty()) pictures[side] = std::move(picture);
        });
        state.SetIterationTime(ours);
    }
    // Both sides drew the same trees: the same picture, mostly trees.
    const std::vector<uint8_t>& a = pictures[0].pixels;
    const std::vector<uint8_t>& b = pictures[1].pixels;
    size_t differing = 0, drawn = 0;
    for (size_t i = 0; i + 3 < a.size() && a.size() == b.size(); i += 4) {
        differing += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] ? 1 : 0;
        drawn += a[i] != sky.red || a[i + 1] != sky.green || a[i + 2] != sky.blue ? 1 : 0;
    }
    const size_t pixels = a.size() / 4;
    if (pixels == 0 || a.size() != b.size() || differing * 1000 > pixels || drawn * 4 < pixels) {
        state.SkipWithError("the two sides did not draw the same trees");
        return;
    }
    state.counters["ratio"] = rounds.TimeOver(1);
    state.counters["trees"] = static_cast<double>(singles.size());
    TwBench::NameAnchors(state, "ratio: the same meshes drawn through the kit one tree at a time (goal at most 1.5)");
}
BENCHMARK(BM_TreesFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(10));

}  // namespace
