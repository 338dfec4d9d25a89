// The ornamental items' batches against drawing the same models one by one.
//
// BM_OrnamentalBatches: 10,000 flowers of the sample data (an ornamental
// item) on a new map of 129 x 129 nodes, in one region, gathered and drawn
// by the ornamental items (20 copies a draw call, each copy's transform and
// colour in the instance array) on the GL device (llvmpipe without a
// card).  The anchor, in the same paired rounds, draws the same instances
// with the same effect and buffers one draw call each.  Both draw the same
// triangles and wait for the device by reading the back buffer.  The
// counter "speedup" (the anchor's time / ours, median over the rounds)
// should be at least 5.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "DeviceReadBack.h"
#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Ornamental/OrnamentalItems.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Search/EntityDisplayIterator.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "PairedRounds.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Scene/Camera.h"
#include "RunBudget.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Effects/Effects.h"
#include "View/MapView.h"

namespace {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

// The rows are 100 wide, so this count makes 100 rows of 100. The same number is what the gathered
// list and the planned batches are checked against before anything is timed.
constexpr int kOrnamentalBenchCount = 10000;

// The least an entity must answer to be gathered as an ornamental item: a type and a position that
// differ by instance, with everything else constant. All instances report id 1, so they can be
// told apart only by where they stand.
class COrnamentalBenchEntity final : public EGL::IEntityDisplay {
public:
    COrnamentalBenchEntity(uint32_t type, float x, float y) : m_Type(type), m_X(x), m_Y(y) {}
    EGL::ISlot* GetTypeSlotValue(uint32_t) const override { return nullptr; }
    void GetIDs(uint32_t& id, uint32_t& type, uint32_t& model, float& x, float& y) const override {
        id = 1, type = m_Type, model = 0, x = m_X, y = m_Y;
    }
    void GetIdentity(uint32_t& type, uint32_t& id, int32_t& player, uint32_t& model) const override {
        type = m_Type, id = 1, player = 0, model = 0;
    }
    void GetPlacement(float& x, float& y, float& height, float& orientation, float& scale, uint8_t& flags) override {
        // The orientation follows x, from 0.2 in the first column to 29.9 in the last, so the
        // copies of a batch do not all share one transform.
        x = m_X, y = m_Y, height = 0, orientation = m_X * 0.01f, scale = 1, flags = 0;
    }
    bool IsDoNotExecute() const override { return false; }
    uint32_t GetAccessCategoryMask() const override { return 1u << 10; }
    bool IsVisible() const override { return true; }

private:
    uint32_t m_Type;
    float m_X, m_Y;
};

// Walks a vector it only refers to, so the vector must outlive it and must not grow meanwhile:
// Current hands out pointers to its elements.
class COrnamentalBenchIterator final : public EGL::IEntityDisplayIterator {
public:
    explicit COrnamentalBenchIterator(std::vector<COrnamentalBenchEntity>& entities) : m_Entities(entities) {}
    EGL::IEntityDisplay* Current() override {
        // Null both before the first Next (index -1) and after the last element.
        return m_At >= 0 && static_cast<size_t>(m_At) < m_Entities.size() ? &m_Entities[m_At] : nullptr;
    }
    // Steps first and tests afterwards, so the first call after construction or Reset lands on
    // element 0.
    bool Next() override { return static_cast<size_t>(++m_At) < m_Entities.size(); }
    void Reset() override { m_At = -1; }
    // Nothing to free, since the iterator is a local of the benchmark.
    void Release() override {}

private:
    std::vector<COrnamentalBenchEntity>& m_Entities;
    int m_At = -1;
};

void BM_OrnamentalBatches(benchmark::State& state) {
    MapView::CMapSession session;
    MapView::SError error;
    if (!session.OpenNew(129, 256, error)) {
        state.SkipWithError((error.File + ": " + error.Reason).c_str());
        return;
    }
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    // Null when either the globals or their main camera is missing, so the one test of camera
    // below also covers base.
    Kit::Camera* camera = base != nullptr && base->MainCamera != nullptr ? base->MainCamera->GetKitCamera() : nullptr;
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    // 0 stands for both a missing manager and an unknown name, and is refused below.
    const uint32_t flowers = types != nullptr ? types->GetIDByName("D_Flowers") : 0;
    if (camera == nullptr || logic == nullptr || logic->OrnamentalItems == nullptr || flowers == 0) {
        state.SkipWithError("no display with ornamental items");
        return;
    }
    ED::COrnamentalItems& items = *logic->OrnamentalItems;
    // 10,000 flowers 30 apart in rows, all in region (0, 0).
    std::vector<COrnamentalBenchEntity> entities;
    // The remainder gives the column and the quotient the row: i = 250 stands at x = 20 + 30 * 50
    // = 1520, y = 20 + 30 * 2 = 80. The last flower is at 2990, 2990.
    for (int i = 0; i < kOrnamentalBenchCount; ++i)
        entities.emplace_back(flowers, 20.0f + 30.0f * static_cast<float>(i % 100), 20.0f + 30.0f * static_cast<float>(i / 100));
    COrnamentalBenchIterator iterator(entities);
    items.RefreshRegion(0, 0, &iterator, 1);
    ED::CVisibleCellSet cells;
    cells.BeginFrame();
    cells.Mark(0, 0, {0, 0, 31, 31}, 1);
    items.HandRegions(cells);
    const auto& groups = items.GetGroups();
    const ED::SOrnamentalRecord* record = nullptr;
    size_t group = 0;
    // Starts at 1, which leaves group 0 free to mean that nothing was found.
    for (size_t g = 1; g < groups.size() && record == nullptr; ++g) {
        for (size_t t = 0; t < groups[g]->Types.size(); ++t) {
            // The types, records and lists of a group share the index t. Asking for the full count
            // also refuses a list that gathered only part of the flowers.
            if (groups[g]->Types[t] == flowers && items.GetLists()[g][t].size() == kOrnamentalBenchCount)
                record = groups[g]->Records[t].get(), group = g;
        }
    }
    TwRw::CEffect* effect = group != 0 ? Tw::ResolveResourceProxy(groups[group]->Effect) : nullptr;
    if (record == nullptr || effect == nullptr || record->Geometry.Copies == 0) {
        state.SkipWithError("the flowers are not an ornamental item of the sample data");
        return;
    }
    // Both the plan check and the anchor read this list, so they work on the same instances.
    const std::vector<ED::SOrnamentalInstance*>& list = items.GetLists()[group][record->Index];
    session.PlaceCamera(1500.0f, -2500.0f, 2500.0f, 0.0f);
    ED::SOrnamentalCamera view;  // everything in view and unfaded
    // This switch outlives the benchmark, so each way out from here on has to turn it on again.
    ED::SetOrnamentalFading(false);

    size_t planned = 0;
    // Adds up the copies over all batches. If some were left out, our side would draw less than
    // the anchor and the ratio would flatter it.
    for (const auto& batch : ED::COrnamentalItems::PlanDraw(list, view, true, items.Params())) planned += batch.size();
    if (planned != kOrnamentalBenchCount) {
        ED::SetOrnamentalFading(true);
        state.SkipWithError(("the batches draw " + std::to_string(planned) + " flowers").c_str());
        return;
    }

    // The anchor: one draw call an instance, its rows at copy 0.
    const ED::SInstancedGeometry& geometry = record->Geometry;
    // Has to describe the layout of SInstanceVertex, whose size is the stride below: position, one
    // blend value holding packed indices, normal and one set of texture coordinates.
    const uint32_t format = Gfx::FVF_XYZB1 | Gfx::FVF_LASTBETA_D3DCOLOR | Gfx::FVF_NORMAL | Gfx::FVF_TEX1;
    // Kept outside the lambda so that one handle serves every instance and every round.
    TwRw::CEffectParameterHandle rows;
    const auto oneByOne = [&] {
        Gfx::IDevice* device = Kit::Engine::GetDevice();
        if (!effect->BeginFirstPass()) return;
        Kit::D3D9::SetFVF(format);
        Kit::D3D9::SetStreamSource(0, groups[group]->Vertices.Get(), 0, sizeof(ED::SInstanceVertex));
        Kit::D3D9::SetIndices(groups[group]->Indices.Get());
        for (const ED::SOrnamentalInstance* instance : list) {
            const Gfx::Vec4* data = reinterpret_cast<const Gfx::Vec4*>(instance->Data);
            // An instance is four vectors. Written to the start of the array, they are the ones
            // that the vertices of copy 0 pick up.
            TwRw::SetEffectVectorArrayByName(rows, effect, "g_Instances", data, 4);
            // Parameters set inside a begun pass reach the device only through this call; without
            // it the draw would use the earlier values.
            effect->CommitChanges();
            device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, geometry.FirstVertex, geometry.VerticesPerCopy,
                                         geometry.StartIndex, geometry.IndicesPerCopy / 3);
        }
        effect->End();
    };
    // One frame of either side: 0 is ours, as CPairedRounds expects, and 1 the anchor. The camera
    // update and the wait are the same for both, so they weigh equally on the two times.
    const auto side = [&](size_t which) {
        camera->BeginUpdate();
        base->Effects->UpdateCameraMatrices();
        if (which == 0) {
            items.Render(ED::kOrnamentalAlphaTestPass, view);
        } else {
            oneByOne();
        }
        camera->EndUpdate();
        // Without the wait, drawing still queued by one side would be charged to the side timed
        // after it.
        TwBench::FinishDrawing();
    };
    TwBench::CPairedRounds rounds(2);
    // Round runs both sides but answers only our time. With ours at 2 ms and the anchor at 12 ms,
    // the iteration counts as 2 ms and the round's ratio is 6.
    for (auto _ : state) state.SetIterationTime(rounds.Round(side));
    ED::SetOrnamentalFading(true);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kOrnamentalBenchCount);
    state.counters["speedup"] = rounds.SpeedOver(1);
    state.counters["copies"] = static_cast<double>(geometry.Copies);
    TwBench::NameAnchors(state, "speedup: the same flowers drawn one draw call each (goal at least 5)");
}
// Manual time makes the library report what SetIterationTime was given, leaving the anchor's share
// out. The fixed iteration count is also the number of rounds the median is taken over.
BENCHMARK(BM_OrnamentalBatches)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(10));

}  // namespace
