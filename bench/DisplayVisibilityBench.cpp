// What the display decides to draw each frame.
//
// BM_SceneSorting: 20,000 atomics in 2,000 clumps sorted into the render
// lists (frustum, clump bookkeeping, list choice), against 20,000 plain
// six-plane sphere tests of the same world spheres against the same
// camera's planes.  The counter "ratio" (median over paired rounds of our
// time / the anchor's) should stay at most 3.  The clumps are a world's, so
// the sorting culls over the world's packed spheres.
//
// BM_SceneSortingMoving: the same with 200 of the clumps moved before each
// sort (their spheres refreshed on the way), against the same anchor.
//
// BM_VisibleEntitiesTurnChange / BM_VisibleEntitiesBetweenTurns: the
// visible-entity update over 50,000 entities in 8 x 8 visible cells, on a
// new turn every round (every cell refilled) or within one turn (only
// list 1 updated), against walking the entities display's iterators of the
// same cells with the same masks alone.  The turn-change ratio is reported;
// the between-turns ratio should stay at most 2.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Sorting/SceneSorting.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Services/DisplayServices.h"
#include "PairedRounds.h"
#include "RunBudget.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/World.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace Kit = Platform::Kit;

// ---- Scene sorting -------------------------------------------------------

class CCountingList final : public ED::IRenderList {
public:
    // Clearing a vector keeps its capacity, so later sorts of a similar size add items without
    // allocating.
    void Reset() override { m_Items.clear(); }
    void Add(Kit::Atomic* atomic) override { m_Items.push_back(atomic); }
    size_t Size() const { return m_Items.size(); }

private:
    std::vector<Kit::Atomic*> m_Items;
};

// The scene for the sorting benchmarks: a camera, 2,000 clumps of ten atomics in a world, and a
// copy of each atomic's world sphere for the anchor.
struct SSortWorld {
    SSortWorld() {
        Kit::Engine::Init(nullptr, 0, 64u << 20);
        // Both plugins are registered before the first atomic or clump is created, since
        // GetClumpDisplayData below relies on data attached to each clump.
        TwRw::RegisterAtomDataPlugin();
        ED::RegisterClumpDisplayDataPlugin();
        frame = Kit::Frame::Create();
        Kit::Matrix* m = frame->GetMatrix();
        // With s about 0.707 the camera looks 45 degrees down along +y. The axes are unit length
        // and perpendicular: up and at give s * s - s * s = 0.
        const float s = std::sqrt(0.5f);
        m->at = {0, s, -s};
        m->up = {0, s, s};
        m->right = {-1, 0, 0};
        // Halfway along the edge y = 0 and 5,000 up, so the 45 degree line of sight meets the
        // ground at (5000, 5000), the middle of the clumps' square.
        m->pos = {5000, 0, 5000};
        // The matrix was written in place, so the frame has to be told of the change before the
        // camera uses it.
        frame->UpdateObjects();
        camera = Kit::Camera::Create();
        camera->SetFrame(frame);
        camera->SetNearClipPlane(10)->SetFarClipPlane(20000)->SetViewWindow({0.5f, 0.5f});
        // A fixed seed gives the same clump positions on every run with the same standard library,
        // which keeps results comparable.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> across(0.0f, 10000.0f);
        Kit::Geometry* geometry = Kit::Geometry::Create(3, 1, 0, 0);
        // The geometry's vertices are not filled in, so the sphere that culling needs is set by
        // hand: radius 60, centred 50 above the clump's origin.
        geometry->GetMorphTarget(0)->boundingSphere = {{0, 0, 50}, 60};
        // Four of the five kinds include ATOMIC_RENDER; the last is a bare 0x02.
        static const uint8_t kinds[] = {Kit::ATOMIC_RENDER, Kit::ATOMIC_RENDER | 0x02, Kit::ATOMIC_RENDER | 0x80,
                                        Kit::ATOMIC_RENDER | 0x40, 0x02};
        for (int c = 0; c < 2000; ++c) {
            Kit::Clump* clump = Kit::Clump::Create();
            Kit::Frame* clumpFrame = Kit::Frame::Create();
            clumpFrame->Translate({across(random), across(random), 0}, Kit::Combine::Replace);
            clump->SetFrame(clumpFrame);
            for (int a = 0; a < 10; ++a) {
                Kit::Atomic* atomic = Kit::Atomic::Create();
                // All ten atomics share the clump's frame and one geometry, so their world spheres
                // coincide and the clump is seen or missed as a whole.
                atomic->SetGeometry(geometry, 0)->SetFrame(clumpFrame);
                // Ten atomics over five kinds give every clump each kind twice; c only shifts
                // where the cycle starts, so clump 1 begins with the second kind.
                atomic->SetFlags(kinds[(c + a) % 5]);
                clump->AddAtomic(atomic);
                // Read only after geometry and frame are set, so it is the sphere at its final
                // place. The order, clump by clump and then atomic by atomic, is the one
                // SceneSorting later checks against the world's table.
                spheres.push_back(*atomic->GetWorldBoundingSphere());
            }
            ED::GetClumpDisplayData(clump)->ModelDisplayProps = &props;
            clumps.push_back(clump);
        }
        // Gives up the creator's hold only; the atomics go on using the geometry.
        Kit::Geometry::Destroy(geometry);
        world = Kit::World::Create({{0, 0, 0}, {10000, 10000, 1000}});
        // Added in the order of the clumps vector, to match the order of spheres.
        for (Kit::Clump* clump : clumps) world->AddClump(clump);
    }
    ~SSortWorld() {
        // Clumps go before the world, the camera before the frame it is attached to, and the
        // engine after everything made with it.
        for (Kit::Clump* clump : clumps) Kit::Clump::Destroy(clump);
        Kit::World::Destroy(world);
        Kit::Camera::Destroy(camera);
        Kit::Frame::Destroy(frame);
        Kit::Engine::Term();
    }

    Kit::Frame* frame = nullptr;
    Kit::Camera* camera = nullptr;
    Kit::World* world = nullptr;
    ED::SModelDisplayProps props;
    std::vector<Kit::Clump*> clumps;
    std::vector<Kit::Sphere> spheres;
};

// Counts the spheres at least partly inside all six planes. The normals point outwards: a sphere
// of radius 60 whose centre lies 50 beyond a plane still counts, one 70 beyond does not, and one
// that just touches does.
int PlainSphereTests(const Kit::FrustumPlane* planes, const std::vector<Kit::Sphere>& spheres) {
    int inside = 0;
    for (const Kit::Sphere& s : spheres) {
        bool in = true;
        // Stops at the first plane that rejects the sphere, so a visible sphere costs six tests
        // and a hidden one may cost a single test.
        for (int i = 0; i < 6 && in; ++i) {
            const Kit::FrustumPlane& p = planes[i];
            in = p.normal.x * s.center.x + p.normal.y * s.center.y + p.normal.z * s.center.z - p.distance <= s.radius;
        }
        inside += in ? 1 : 0;
    }
    return inside;
}

// Sorts the world each round after moving `moved` of its clumps (their
// spheres are refreshed by the sort).
void SceneSorting(benchmark::State& state, int moved) {
    SSortWorld world;
    // Declared before the sorter, which works through pointers to these lists, so they outlive it.
    std::array<CCountingList, ED::RenderListCount> lists;
    std::array<ED::IRenderList*, ED::RenderListCount> pointers{};
    for (int i = 0; i < ED::RenderListCount; ++i) pointers[i] = &lists[i];
    ED::CSceneSorter sorter(pointers);
    ED::SSceneSortContext context;
    context.Camera = world.camera;
    context.ShadowLight = {0.3f, 0.3f, -0.9f};
    // No atomic reports effect flags, so the flags set in SSortWorld are what tells atomics apart
    // here.
    context.EffectFlags = [](Kit::Atomic*) { return 0u; };
    std::vector<void*> globalClumps;
    context.GlobalVisibleClumps = &globalClumps;
    sorter.BeginFrame(context);
    // An untimed sort of the plain clump list gives the reference sizes that the world sort below
    // must reproduce.
    sorter.SortClumps(world.clumps);
    std::array<size_t, ED::RenderListCount> sizes{};
    for (int i = 0; i < ED::RenderListCount; ++i) sizes[i] = lists[i].Size();
    const size_t visible = sorter.GetVisibleClumps().size();
    // If nothing or everything were visible, the sort would only ever reject or only ever accept,
    // and the ratio would say little about a usual frame.
    if (visible == 0 || visible == world.clumps.size()) {
        state.SkipWithError("the camera must see part of the world");
        return;
    }
    // The comparison below also shows that BeginFrame starts the lists afresh: had the first
    // sort's atomics remained, the sizes would not match.
    sorter.BeginFrame(context);
    sorter.SortWorld(world.world);
    for (int i = 0; i < ED::RenderListCount; ++i) {
        if (lists[i].Size() != sizes[i] || sorter.GetVisibleClumps().size() != visible) {
            state.SkipWithError("sorting the world and its clumps disagree");
            return;
        }
    }
    // The anchor tests the same spheres, in the same order, as the world's
    // packed table that the sorting culls over.
    const Kit::WorldSpheres& packed = world.world->GetSpheres();
    // Runs to the longer of the two tables, so a missing or extra sphere is caught as well as a
    // differing one. With 20,000 against 19,999, the last index fails the size test. Exact float
    // comparison is intended, as both hold the same computed values.
    for (size_t i = 0; i < world.spheres.size() || i < packed.Size(); ++i) {
        const Kit::Sphere* s = i < world.spheres.size() ? &world.spheres[i] : nullptr;
        if (s == nullptr || i >= packed.Size() || packed.x[i] != s->center.x || packed.y[i] != s->center.y ||
            packed.z[i] != s->center.z || packed.radius[i] != s->radius) {
            state.SkipWithError("the anchor's spheres are not the world's");
            return;
        }
    }
    TwBench::CPairedRounds rounds(2);
    // The sign flips after each sort, so moved clumps go one unit out and then one unit back. They
    // do not wander off, and the visible set stays close to the one the anchor's fixed spheres
    // describe.
    float step = 1.0f;
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            if (side == 0) {
                for (int i = 0; i < moved; ++i) {
                    // Spreads the moved clumps evenly over the world: with 200 of 2,000 the
                    // indices are 0, 10, 20 up to 1990. With none to move the loop body does not
                    // run, so the division by moved is not reached.
                    world.clumps[static_cast<size_t>(i) * world.clumps.size() / static_cast<size_t>(moved)]
                        ->GetFrame()
                        ->Translate({step, 0, 0}, Kit::Combine::PostConcat);
                }
                step = -step;
                sorter.BeginFrame(context);
                sorter.SortWorld(world.world);
                benchmark::DoNotOptimize(sorter.GetUnitCount());
            } else {
                // Uses the spheres as they were at the start; moved clumps are at most about one
                // unit away from them.
                benchmark::DoNotOptimize(PlainSphereTests(world.camera->GetFrustumPlanes(), world.spheres));
            }
        });
        state.SetIterationTime(ours);
    }
    // 2,000 clumps of ten atomics, the same number for both sides.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 20000);
    state.counters["ratio"] = rounds.TimeOver(1);
    // The lists still hold the last sort, so these two counters describe that one sort and not a
    // sum over the rounds.
    size_t listed = 0;
    for (const CCountingList& list : lists) listed += list.Size();
    state.counters["clumps"] = static_cast<double>(sorter.GetVisibleClumps().size());
    state.counters["listed"] = static_cast<double>(listed);
    TwBench::NameAnchors(state, "ratio: 20,000 six-plane sphere tests (goal at most 3)");
}

void BM_SceneSorting(benchmark::State& state) { SceneSorting(state, 0); }
// Moves one clump in ten before each sort.
void BM_SceneSortingMoving(benchmark::State& state) { SceneSorting(state, 200); }

BENCHMARK(BM_SceneSorting)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(TwBench::MinTime(0.5));
BENCHMARK(BM_SceneSortingMoving)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(TwBench::MinTime(0.5));

// ---- Visible entities ------------------------------------------------------

constexpr float kCell = 3200.0f;
// Cells along each side: 64 in all, covering a square of 25,600 units.
constexpr int kCells = 8;

// An entity with fixed answers; only its ID, category and position vary, so fetching its data
// costs next to nothing on either side.
class CBenchEntity final : public EGL::IEntityDisplay {
public:
    EGL::ISlot* GetTypeSlotValue(uint32_t) const override { return nullptr; }
    void GetIDs(uint32_t& id, uint32_t& type, uint32_t& model, float& x, float& y) const override {
        id = ID, type = 1, model = 100, x = X, y = Y;
    }
    void GetIdentity(uint32_t& type, uint32_t& id, int32_t& player, uint32_t& model) const override {
        type = 1, id = ID, player = 2, model = 100;
    }
    void GetPlacement(float& x, float& y, float& h, float& o, float& s, uint8_t& f) override {
        x = X, y = Y, h = 0, o = 0, s = 1, f = 0;
    }
    bool IsDoNotExecute() const override { return false; }
    uint32_t GetAccessCategoryMask() const override { return Category; }
    bool IsVisible() const override { return true; }
    uint32_t ID = 0, Category = 2;
    float X = 0, Y = 0;
};

// The logic's entities, bucketed by cell as its region grid keeps them.
class CBenchEntities final : public EGL::IEntitiesDisplay {
public:
    // Walks one cell's entities and passes over those that share no category bit with the mask. It
    // refers to the cell's vector without copying it, so the vector must outlive it.
    class CIterator final : public EGL::IEntityDisplayIterator {
    public:
        CIterator(const std::vector<CBenchEntity*>& items, uint32_t mask) : m_Items(items), m_Mask(mask) {}
        EGL::IEntityDisplay* Current() override { return m_At > 0 ? m_Items[m_At - 1] : nullptr; }
        bool Next() override {
            while (m_At < m_Items.size()) {
                // The position advances before the test and so ends one past the match: a hit at
                // index 3 leaves m_At at 4, and Current reads index 3.
                if ((m_Items[m_At++]->Category & m_Mask) != 0) return true;
            }
            m_At = m_Items.size() + 1;
            return false;
        }
        void Reset() override { m_At = 0; }
        // The iterator deletes itself, so it must come from new and must not be used after
        // Release.
        void Release() override { delete this; }

    private:
        const std::vector<CBenchEntity*>& m_Items;
        uint32_t m_Mask;
        size_t m_At = 0;
    };

    // The vector gets its full size here and does not grow afterwards, so the pointers kept in
    // m_Cells stay valid.
    explicit CBenchEntities(int count) : m_Entities(count) {
        std::mt19937 random(11);
        // The upper bound lies one unit short of the grid's edge: 25,599 / 3,200 truncates to 7,
        // the last cell.
        std::uniform_real_distribution<float> across(0.0f, kCell * kCells - 1.0f);
        for (int i = 0; i < count; ++i) {
            CBenchEntity& e = m_Entities[i];
            // IDs start at 1, which lets WalkIterators treat 0 as no entity and GetEntityDisplay
            // find an entity at index id - 1.
            e.ID = static_cast<uint32_t>(i + 1);
            e.X = across(random);
            e.Y = across(random);
            // Two in five entities get 0x2 and three in five get 0x800: 20,000 and 30,000 of the
            // 50,000.
            e.Category = i % 5 < 2 ? 0x2u : 0x800u;
            // Cells are stored row by row: X = 7000 and Y = 3500 give column 2 and row 1, so index
            // 1 * 8 + 2 = 10.
            m_Cells[static_cast<int>(e.Y / kCell) * kCells + static_cast<int>(e.X / kCell)].push_back(&e);
        }
    }
    EGL::IEntityDisplayIterator* CreateEntityRegionIterator(int32_t column, int32_t row, uint32_t mask,
                                                            uint32_t) override {
        // Cells outside the grid get an iterator over nothing instead of null, so callers can loop
        // and release as usual. It is static because the iterator keeps a reference to it.
        static const std::vector<CBenchEntity*> none;
        if (column < 0 || row < 0 || column >= kCells || row >= kCells) return new CIterator(none, mask);
        return new CIterator(m_Cells[row * kCells + column], mask);
    }
    EGL::CEntityIterator* CreateEntityAreaIterator(float, float, float, float, uint32_t) override { return nullptr; }
    EGL::IEntityDisplay* GetEntityDisplay(uint32_t id) override {
        return id >= 1 && id <= m_Entities.size() ? &m_Entities[id - 1] : nullptr;
    }

private:
    std::vector<CBenchEntity> m_Entities;
    std::array<std::vector<CBenchEntity*>, kCells * kCells> m_Cells;
};

// Records what it is told and draws nothing, so the measured time is the manager's bookkeeping and
// not the objects' work.
class CBenchObject final : public ED::IVisibleDisplayEntity {
public:
    explicit CBenchObject(uint32_t id) : m_ID(id) {}
    uint32_t GetEntityID() const override { return m_ID; }
    // The same model that CBenchEntity reports, so object and entity agree.
    uint32_t GetModelID() const override { return 100; }
    bool IsMarkedForRecreation() const override { return false; }
    int32_t GetRebuildRequests() const override { return 0; }
    void SetOpacity(uint8_t opacity) override { m_Opacity = opacity; }
    void Update(uint32_t turn, float) override { m_Turn = turn; }
    void UpdateBounds() override {}
    void RefreshColor() override {}

private:
    uint32_t m_ID;
    uint8_t m_Opacity = 0;
    uint32_t m_Turn = 0;
};

class CBenchFactory final : public ED::IDisplayEntityFactory {
public:
    std::unique_ptr<ED::IVisibleDisplayEntity> CreateDisplayEntity(uint32_t, EGL::IEntityDisplay& entity) override {
        uint32_t id = 0, type = 0, model = 0;
        float x = 0, y = 0;
        entity.GetIDs(id, type, model, x, y);
        return std::make_unique<CBenchObject>(id);
    }
};

// Visits each of the 64 cells once per mask, 128 iterators in all, and reads every entity's data.
// An entity matching both masks would be counted twice.
size_t WalkIterators(CBenchEntities& entities, uint32_t mainMask) {
    size_t found = 0;
    for (int row = 0; row < kCells; ++row) {
        for (int column = 0; column < kCells; ++column) {
            for (uint32_t mask : {ED::kEntityMaskList1, mainMask}) {
                EGL::IEntityDisplayIterator* iterator = entities.CreateEntityRegionIterator(column, row, mask, 0);
                while (iterator->Next()) {
                    uint32_t id = 0, type = 0, model = 0;
                    float x = 0, y = 0;
                    iterator->Current()->GetIDs(id, type, model, x, y);
                    // The sum depends on every ID read, and the caller keeps the result, so the
                    // walk cannot be optimised away.
                    found += id != 0 ? 1 : 0;
                }
                iterator->Release();
            }
        }
    }
    return found;
}

void RunVisibleEntities(benchmark::State& state, bool newTurns) {
    CBenchEntities entities(50000);
    CBenchFactory factory;
    ED::CRenderSettingsEx settings;
    for (uint32_t bit : {ED::RenderFlagFogOfWar, ED::RenderFlagInvisibleObjects, ED::RenderFlagScreenshotView}) {
        settings.SetFlag(bit, false);
    }
    // The sources point at the locals above, which are declared before the manager and so outlive
    // it.
    ED::SVisibleEntitySources sources;
    sources.Entities = &entities;
    sources.Factory = &factory;
    sources.Settings = &settings;
    sources.RegionCountX = sources.RegionCountY = kCells;
    // CBenchEntity reports player 2, so none of the entities belongs to the viewer.
    sources.ViewingPlayer = 1;
    // Every place answers with the same exploration state, so exploration does not set one entity
    // apart from another.
    sources.Exploration = [](int32_t, int32_t) { return 2; };
    sources.TypeDisplay = [](uint32_t, ED::SEntityTypeDisplay& out) {
        out.DisplayClass = 0x100;
        out.DisplayFlags = ED::kTypeDisplayKind;
        return true;
    };
    ED::CVisibleEntityManager manager(sources);
    ED::CVisibleCellSet cells;
    cells.BeginFrame();
    for (int row = 0; row < kCells; ++row) {
        // All 64 cells are marked once and the set is reused unchanged each round. Each cell
        // covers 32 by 32 units of the marked area: column 2, row 1 gives {64, 32, 96, 64}.
        for (int column = 0; column < kCells; ++column) cells.Mark(column, row, {column * 32, row * 32, column * 32 + 32, row * 32 + 32}, 0);
    }
    uint32_t turn = 1;
    // An untimed first update creates the display objects, so the rounds measure updating them and
    // not the first creation.
    manager.Update(turn, 0.0f, cells);
    // A smaller count would mean that entities were left out, and the rounds would then time less
    // work than the 50,000 items reported.
    if (manager.GetObjectCount() != 50000) {
        state.SkipWithError("every entity must have its display object");
        return;
    }
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            if (side == 0) {
                // Without new turns the number stays at 1, so each round repeats an update within
                // the turn already handled above.
                if (newTurns) ++turn;
                manager.Update(turn, 0.0f, cells);
                benchmark::DoNotOptimize(manager.GetObjectCount());
            } else {
                // Takes the main mask from the manager, so the walk follows the manager's own
                // choice of categories.
                benchmark::DoNotOptimize(WalkIterators(entities, manager.GetMainMask()));
            }
        });
        state.SetIterationTime(ours);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 50000);
    state.counters["ratio"] = rounds.TimeOver(1);
}

void BM_VisibleEntitiesTurnChange(benchmark::State& state) {
    RunVisibleEntities(state, true);
    TwBench::NameAnchors(state, "ratio: walking the iterators of the 64 cells (reported)");
}
// Ten turn changes a run.
BENCHMARK(BM_VisibleEntitiesTurnChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(10));

void BM_VisibleEntitiesBetweenTurns(benchmark::State& state) {
    RunVisibleEntities(state, false);
    TwBench::NameAnchors(state, "ratio: walking the iterators of the 64 cells (goal at most 2)");
}
BENCHMARK(BM_VisibleEntitiesBetweenTurns)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(0.5));

}  // namespace
