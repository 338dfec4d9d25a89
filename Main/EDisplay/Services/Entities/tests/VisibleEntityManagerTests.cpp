/*
 * Drives the visible-entity manager through fakes and checks which display objects exist, how
 * often they are updated and at what opacity. A test puts fake entities on the map, marks cells as
 * in view and calls Update with a turn number; the manager then asks the fake logic for iterators
 * and the recording factory for objects. The iterator requests and the per-entity logs kept by the
 * fakes are what the tests read back. Sources that a test changes are set before its first call of
 * Manager() or Update(), since that call builds the manager. The last test exercises the
 * single-entity iterator by itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Display/SmallServices.h"
#include "EDisplay/Services/Entities/SingleEntityIterator.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Regions/RegionInfo.h"
#include "EGameLogic/Services/DisplayServices.h"

namespace {

// The side of a region cell: 32 squares of 100 units, matching the 32 in View and the 100 in
// SetSquare.
constexpr float kCell = 3200.0f;

// A logic entity as the display sees it.
class CFakeEntity final : public EGL::IEntityDisplay {
public:
    EGL::ISlot* GetTypeSlotValue(uint32_t) const override { return nullptr; }
    void GetIDs(uint32_t& id, uint32_t& type, uint32_t& model, float& x, float& y) const override {
        id = ID, type = Type, model = Model, x = X, y = Y;
    }
    void GetIdentity(uint32_t& type, uint32_t& id, int32_t& player, uint32_t& model) const override {
        type = Type, id = ID, player = Owner, model = Model;
    }
    void GetPlacement(float& x, float& y, float& h, float& o, float& s, uint8_t& f) override {
        x = X, y = Y, h = 0, o = 0, s = 1, f = 0;
    }
    bool IsDoNotExecute() const override { return false; }
    uint32_t GetAccessCategoryMask() const override { return Category; }
    // An index past the end yields 0, the value that stands for no soldier here.
    uint32_t GetLeaderSoldierID(uint32_t index) const override { return index < Soldiers.size() ? Soldiers[index] : 0; }
    uint32_t GetLeaderSoldierCount() const override { return static_cast<uint32_t>(Soldiers.size()); }
    bool IsVisible() const override { return true; }

    // The defaults describe an enemy of viewing player 1: type 1 with that type's model 100, and
    // category 2, which list 1's mask takes in. A test then changes just the field it is about.
    uint32_t ID = 0, Type = 1, Model = 100, Category = 2;
    int32_t Owner = 2;
    float X = 0, Y = 0;
    std::vector<uint32_t> Soldiers;
};

class CFakeEntities final : public EGL::IEntitiesDisplay {
public:
    // m_At counts from 1, with 0 meaning before the first item. Next must therefore be called
    // before Current: with two items it returns true, true, false, and Current is null both before
    // the first Next and after the last.
    class CIterator final : public EGL::IEntityDisplayIterator {
    public:
        explicit CIterator(std::vector<EGL::IEntityDisplay*> items) : m_Items(std::move(items)) {}
        EGL::IEntityDisplay* Current() override { return m_At >= 1 && m_At <= m_Items.size() ? m_Items[m_At - 1] : nullptr; }
        bool Next() override { return ++m_At <= m_Items.size(); }
        void Reset() override { m_At = 0; }
        // The iterator deletes itself, so it has to be made with new, and whoever receives it must
        // call Release once and not touch it afterwards.
        void Release() override { delete this; }

    private:
        std::vector<EGL::IEntityDisplay*> m_Items;
        size_t m_At = 0;
    };

    EGL::IEntityDisplayIterator* CreateEntityRegionIterator(int32_t column, int32_t row, uint32_t mask,
                                                            uint32_t flags) override {
        // The request is noted before any filtering, so a cell without entities shows up in Calls
        // as well. The flags are recorded but have no influence on the items returned.
        Calls.emplace_back(column, row, mask, flags);
        std::vector<EGL::IEntityDisplay*> items;
        for (auto& [id, entity] : Entities) {
            // Converting a NaN to an integer is undefined, so an entity without a valid X is
            // reported in cell (0, 0). That way it does reach the manager, which has to turn it
            // away itself. For the others floor keeps negative positions out of cell 0: -50 falls
            // in cell -1, where a plain cast would give 0.
            const bool here = std::isnan(entity->X)
                                  ? column == 0 && row == 0
                                  : static_cast<int32_t>(std::floor(entity->X / kCell)) == column &&
                                        static_cast<int32_t>(std::floor(entity->Y / kCell)) == row;
            if (here) {
                if ((entity->Category & mask) != 0) items.push_back(entity.get());
            }
        }
        return new CIterator(std::move(items));
    }
    EGL::CEntityIterator* CreateEntityAreaIterator(float, float, float, float, uint32_t) override { return nullptr; }
    // Finds an entity by identifier whatever its cell or category, so it also reaches those that
    // no region iterator returns. After a test erases an entity the answer is null, which is how
    // it appears to have left the logic.
    EGL::IEntityDisplay* GetEntityDisplay(uint32_t id) override {
        auto it = Entities.find(id);
        return it != Entities.end() ? it->second.get() : nullptr;
    }
    // The entity is allocated on its own, so the returned reference stays good while others are
    // added. Adding an identifier a second time destroys the earlier entity and its reference with
    // it.
    CFakeEntity& Add(uint32_t id, float x, float y) {
        auto entity = std::make_unique<CFakeEntity>();
        entity->ID = id, entity->X = x, entity->Y = y;
        CFakeEntity& ref = *entity;
        Entities[id] = std::move(entity);
        return ref;
    }
    // Counts over every cell and flag value since Calls was last cleared; the comparison adds 1
    // for a match and 0 otherwise.
    size_t CallsWithMask(uint32_t mask) const {
        size_t n = 0;
        for (const auto& call : Calls) n += std::get<2>(call) == mask;
        return n;
    }

    std::map<uint32_t, std::unique_ptr<CFakeEntity>> Entities;
    std::vector<std::tuple<int32_t, int32_t, uint32_t, uint32_t>> Calls;
};

// What the recording display objects did, by entity ID.
struct SLog {
    // The log belongs to the factory and outlives the object, so Released can be read after the
    // object is gone, and Created adds up over successive objects of one entity.
    int Created = 0, Released = 0, Updates = 0, Recoloured = 0, Bounds = 0;
    // -1 lies outside the range of an opacity and means that SetOpacity has not been called.
    int Opacity = -1;
};

class CRecordingObject final : public ED::IVisibleDisplayEntity {
public:
    // The identifier and model are copied at creation. A later change of the entity's model
    // therefore leaves GetModelID at the old value, and the difference between the two can be
    // noticed.
    CRecordingObject(uint32_t id, uint32_t model, SLog& log) : ID(id), Model(model), Log(log) { ++Log.Created; }
    ~CRecordingObject() override { ++Log.Released; }
    uint32_t GetEntityID() const override { return ID; }
    uint32_t GetModelID() const override { return Model; }
    bool IsMarkedForRecreation() const override { return false; }
    int32_t GetRebuildRequests() const override { return Rebuild; }
    void SetOpacity(uint8_t opacity) override { Log.Opacity = opacity; }
    void Update(uint32_t, float) override { ++Log.Updates; }
    void UpdateBounds() override { ++Log.Bounds; }
    void RefreshColor() override { ++Log.Recoloured; }
    uint32_t ID, Model;
    int32_t Rebuild = 0;
    SLog& Log;
};

class CRecordingFactory final : public ED::IDisplayEntityFactory {
public:
    std::unique_ptr<ED::IVisibleDisplayEntity> CreateDisplayEntity(uint32_t displayClass,
                                                                   EGL::IEntityDisplay& entity) override {
        uint32_t id = 0, type = 0, model = 0;
        float x = 0, y = 0;
        entity.GetIDs(id, type, model, x, y);
        Classes[id] = displayClass;
        // operator[] makes the log on first use and finds the same one again when the object is
        // recreated. A std::map does not move its entries, so the reference held by the object
        // survives later insertions.
        return std::make_unique<CRecordingObject>(id, model, Logs[id]);
    }
    std::map<uint32_t, SLog> Logs;
    std::map<uint32_t, uint32_t> Classes;
};

// Filling a cell stores the counter it was filled for as its stamp, so the cell then matches until
// either number changes. A cell with no stamp reads as 0 and so agrees with a region counter of 0.
class CFakeTrees final : public ED::ITreeCells {
public:
    void AgeCells(uint32_t) override { ++Aged; }
    uint32_t GetRegionStamp(int32_t x, int32_t y) const override {
        auto it = Stamps.find({x, y});
        return it != Stamps.end() ? it->second : 0;
    }
    void FillRegionCell(int32_t x, int32_t y, EGL::IEntityDisplayIterator*, uint32_t counter) override {
        Stamps[{x, y}] = counter;
        ++Fills;
    }
    int Aged = 0, Fills = 0;
    std::map<std::pair<int32_t, int32_t>, uint32_t> Stamps;
};

// Entity types: 1 plain (kind bit), 2 shown on explored squares, 3
// embedded, 4 detail only, 5 not drawn.
bool TypeDisplay(uint32_t type, ED::SEntityTypeDisplay& out) {
    // The three values are the display class, the flags and the models. An unlisted type returns
    // false and leaves the output untouched.
    switch (type) {
    case 1: out = {0x100, ED::kTypeDisplayKind, {100}}; return true;
    case 2: out = {0x100, ED::kTypeDisplayKind | ED::kTypeDisplayExploredVisible, {101}}; return true;
    case 3: out = {ED::kEmbeddedEntityClassID, ED::kTypeDisplayKind, {102}}; return true;
    case 4: out = {0x100, ED::kTypeDisplayDetailKind, {103}}; return true;
    case 5: out = {0x100, 0, {}}; return true;
    default: return false;
    }
}

// A 2 x 2 region map (64 x 64 squares), player 1 viewing; the fog of war
// is two bit planes (explored, visible) over the squares.
class VisibleEntities : public ::testing::Test {
protected:
    // Only the sources are filled in here; the manager is not built yet, so a test can still
    // replace region counts and hooks.
    void SetUp() override {
        m_Sources.Entities = &m_Entities;
        m_Sources.Factory = &m_Factory;
        m_Sources.Settings = &m_Settings;
        m_Sources.Selection = &m_Selection;
        m_Sources.RegionCountX = m_Sources.RegionCountY = 2;
        m_Sources.ViewingPlayer = 1;
        m_Sources.TypeDisplay = TypeDisplay;
        // Squares off the map read as hidden. The planes are read at the moment of the call, so a
        // test can change them between updates.
        m_Sources.Exploration = [this](int32_t x, int32_t y) {
            const int32_t i = y * 64 + x;
            if (x < 0 || y < 0 || x >= 64 || y >= 64) return 0;
            return m_Visible[i] ? 2 : m_Explored[i] ? 1 : 0;
        };
        m_Sources.ObjectQuality = [this] { return m_Quality; };
        // For the fog of war, batching and the ornamental items a set flag means switched off, so
        // clearing them starts the tests with those features on.
        for (uint32_t bit : {ED::RenderFlagFogOfWar, ED::RenderFlagInvisibleObjects, ED::RenderFlagEntityIteratorKind2,
                             ED::RenderFlagScreenshotView, ED::RenderFlagUseBatching,
                             ED::RenderFlagUseOrnamentalItemsSystem}) {
            m_Settings.SetFlag(bit, false);
        }
        // The explored plane stays false, which does no harm because a visible square answers 2
        // before that plane is looked at.
        SeeAll(true);
    }
    void SeeAll(bool visible) {
        for (int i = 0; i < 64 * 64; ++i) m_Visible[i] = visible;
    }
    void SetSquare(float x, float y, bool explored, bool visible) {
        // Position (250, 150) gives 1 * 64 + 2 = 66. Both coordinates must be from 0 to below
        // 6400, as nothing checks the index here.
        const int i = static_cast<int>(y / 100) * 64 + static_cast<int>(x / 100);
        m_Explored[i] = explored;
        m_Visible[i] = visible;
    }
    ED::CVisibleEntityManager& Manager() {
        // Built on first use, so that changes a test makes to m_Sources beforehand are in place
        // when the manager is constructed.
        if (m_Manager == nullptr) m_Manager = std::make_unique<ED::CVisibleEntityManager>(m_Sources);
        return *m_Manager;
    }
    // The cells in view this frame.
    void View(std::initializer_list<std::pair<int, int>> cells) {
        // Starting a new frame drops the cells of the previous one, so a call replaces the view
        // instead of adding to it. Cell (1, 1) is marked with squares 32 to 64 both ways.
        m_Cells.BeginFrame();
        for (auto [x, y] : cells) m_Cells.Mark(x, y, {x * 32, y * 32, x * 32 + 32, y * 32 + 32}, 0);
    }
    void Update(uint32_t turn) { Manager().Update(turn, 0.0f, m_Cells); }

    CFakeEntities m_Entities;
    CRecordingFactory m_Factory;
    ED::CRenderSettingsEx m_Settings;
    ED::CSelectionList m_Selection;
    ED::SVisibleEntitySources m_Sources;
    ED::CVisibleCellSet m_Cells;
    std::vector<bool> m_Explored = std::vector<bool>(64 * 64, false);
    std::vector<bool> m_Visible = std::vector<bool>(64 * 64, false);
    int32_t m_Quality = 0;
    // Declared last and so destroyed first: the display objects it owns write to logs in m_Factory
    // when they die, and the sources point to members above.
    std::unique_ptr<ED::CVisibleEntityManager> m_Manager;
};

// Entities 1 to 6 and 8 stand in cell (0, 0), one square apart, each a different case of the fog;
// 7 stands in cell (1, 1), out of view.
TEST_F(VisibleEntities, TheFogOfWarDecidesWhoIsShownAndHow) {
    SeeAll(false);
    m_Entities.Add(1, 150, 150).Owner = 1;                 // own, on a hidden square
    m_Entities.Add(2, 250, 150).Type = 2;                  // enemy, explored, type allows
    m_Entities.Add(3, 350, 150);                           // enemy, explored, type does not
    m_Entities.Add(4, 450, 150).Type = 3;                  // embedded on a hidden square
    // Visibility has to pass along two links: 7 stands on a visible square, which shows 6, and 6
    // in turn shows 5, although 5 and 6 are themselves on hidden squares.
    CFakeEntity& leader = m_Entities.Add(5, 550, 150);     // leads 6, which leads 7 on a visible square
    leader.Soldiers = {6};
    m_Entities.Add(6, 650, 150).Soldiers = {7};
    // Since no mask matches category 1, entity 7 can be found only by identifier, as a soldier of
    // 6. It lends its visibility but gets no object of its own.
    m_Entities.Add(7, 6000, 6000).Category = 0x1;          // in no iterator's mask
    m_Entities.Add(8, 750, 150);                           // enemy on a hidden square
    for (float x : {250.0f, 350.0f}) SetSquare(x, 150, true, false);
    SetSquare(6000, 6000, true, true);
    View({{0, 0}});
    Update(1);
    ED::CVisibleEntityManager& m = Manager();
    EXPECT_EQ(m_Factory.Logs[1].Opacity, 255);
    EXPECT_EQ(m_Factory.Logs[2].Opacity, 127);
    EXPECT_EQ(m.GetDisplayEntity(3), nullptr);
    EXPECT_EQ(m_Factory.Logs[4].Opacity, 255);
    EXPECT_EQ(m_Factory.Logs[5].Opacity, 255);
    EXPECT_EQ(m.GetDisplayEntity(8), nullptr);
    // Absent are 3, whose type is not shown on explored squares, 8, which is hidden, and 7, which
    // no iterator returns.
    EXPECT_EQ(m.GetObjectCount(), 5u);  // 1, 2, 4, 5, 6
    // Between turns the explored one keeps its opacity.
    Update(1);
    EXPECT_EQ(m_Factory.Logs[2].Opacity, 127);
    // The square comes into view at the next turn.
    SetSquare(250, 150, true, true);
    SetSquare(350, 150, true, true);
    Update(2);
    EXPECT_EQ(m_Factory.Logs[2].Opacity, 255);
    EXPECT_NE(m.GetDisplayEntity(3), nullptr);
    // With render flag 6 the fog of war is off: everyone is shown.
    m_Settings.SetFlag(ED::RenderFlagFogOfWar, true);
    // The turn has not moved on, so the flag change alone causes the refill. Entity 8 appears
    // although its square is still hidden.
    Update(2);
    EXPECT_NE(m.GetDisplayEntity(8), nullptr);
}

// The update counts tell a refill from an ordinary update: a refill updates the objects it takes
// in, and list 1 is updated once more on every call.
TEST_F(VisibleEntities, CellsAreRefilledOnceATurnOrWhenFlagsOrQualityChange) {
    m_Entities.Add(1, 150, 150);
    m_Entities.Add(2, 250, 150).Category = 0x800;  // a list-2 entity (main mask)
    m_Entities.Add(3, 350, 150).Type = 4;          // drawn only at object quality 1
    View({{0, 0}});
    Update(1);
    EXPECT_EQ(m_Factory.Logs[1].Updates, 2);  // filled, then list 1's update
    EXPECT_EQ(m_Factory.Logs[2].Updates, 1);
    EXPECT_EQ(Manager().GetDisplayEntity(3), nullptr);
    EXPECT_EQ(Manager().GetListSize(0, 0, 1), 1u);
    EXPECT_EQ(Manager().GetListSize(0, 0, 2), 1u);
    // The number of requests is kept so that the next update can be shown to make none.
    const size_t calls = m_Entities.Calls.size();
    // Between turns only list 1 is updated; no iterator is asked.
    Update(1);
    EXPECT_EQ(m_Entities.Calls.size(), calls);
    EXPECT_EQ(m_Factory.Logs[1].Updates, 3);
    EXPECT_EQ(m_Factory.Logs[2].Updates, 1);
    // Switching the fog of war refills every visible cell.
    m_Settings.SetFlag(ED::RenderFlagFogOfWar, true);
    Update(1);
    // One cell is in view, so each refill asks once with this mask: once in the first update and
    // once now.
    EXPECT_EQ(m_Entities.CallsWithMask(ED::kEntityMaskList1), 2u);
    EXPECT_EQ(m_Factory.Logs[2].Updates, 2);
    EXPECT_EQ(m_Factory.Logs[1].Created, 1);  // kept, not recreated
    // So does the object quality; quality 1 draws the detail type.
    m_Quality = 1;
    Update(1);
    EXPECT_EQ(m_Entities.CallsWithMask(ED::kEntityMaskList1), 3u);
    EXPECT_NE(Manager().GetDisplayEntity(3), nullptr);
}

TEST_F(VisibleEntities, ChangedModelsAndRebuildRequestsMakeTheObjectAnew) {
    CFakeEntity& entity = m_Entities.Add(1, 150, 150);
    m_Entities.Add(2, 250, 150);
    View({{0, 0}});
    Update(1);
    ED::IVisibleDisplayEntity* first = Manager().GetDisplayEntity(1);
    ASSERT_NE(first, nullptr);
    // The object was made with model 100. The refill of turn 2 finds 200 on the entity, releases
    // the object and makes another.
    entity.Model = 200;
    Update(2);
    EXPECT_EQ(m_Factory.Logs[1].Released, 1);
    EXPECT_EQ(m_Factory.Logs[1].Created, 2);
    // Looked up again because the object behind the first pointer was destroyed in the update.
    ASSERT_NE(Manager().GetDisplayEntity(1), nullptr);
    EXPECT_EQ(Manager().GetDisplayEntity(1)->GetModelID(), 200u);
    // The cast holds because the factory makes no other class. One rebuild request is put up with,
    // so Created stays at 1; the second request, set below, brings the new object.
    static_cast<CRecordingObject*>(Manager().GetDisplayEntity(2))->Rebuild = 1;
    Update(3);
    EXPECT_EQ(m_Factory.Logs[2].Created, 1);
    static_cast<CRecordingObject*>(Manager().GetDisplayEntity(2))->Rebuild = 2;
    Update(4);
    EXPECT_EQ(m_Factory.Logs[2].Created, 2);
    EXPECT_EQ(m_Factory.Logs[2].Released, 1);
}

// Three entities share a cell that leaves the view, and they part ways when it is swept: the plain
// one goes, while the selected one and the embedded one stay.
TEST_F(VisibleEntities, SelectedEntitiesOutsideTheViewKeepBeingUpdated) {
    m_Entities.Add(1, 150, 150);
    m_Entities.Add(2, 250, 150);
    m_Entities.Add(3, 350, 150).Type = 3;  // embedded
    View({{0, 0}});
    Update(1);
    m_Selection.Add(1);
    // Cell (0, 0) leaves the view; the sweep finds it at counter 66.
    View({{1, 1}});
    // The cell was stamped at counter 2. The sweep meets its row at counter 34, when it is 32 old
    // and kept, and at counter 66, reached at turn 65, when it is 64 old. Running to turn 70
    // leaves room past that.
    for (uint32_t turn = 2; turn <= 70; ++turn) Update(turn);
    EXPECT_EQ(Manager().GetDisplayEntity(2), nullptr);  // swept
    EXPECT_NE(Manager().GetDisplayEntity(1), nullptr);  // selected: kept
    EXPECT_NE(Manager().GetDisplayEntity(3), nullptr);  // embedded: kept
    // The first update accounts for two, its cell being in view. The rest come from the 69 updates
    // after that, so the selection keeps the object going while its cell is out of view.
    EXPECT_GE(m_Factory.Logs[1].Updates, 70);
    EXPECT_EQ(m_Factory.Logs[1].Created, 1);
    // An entity that left the logic is released and leaves the selection.
    m_Selection.Add(3);
    // This destroys the fake entity while its display object still exists. The recording object
    // copied its numbers at creation, so it does not depend on the entity any more.
    m_Entities.Entities.erase(1);
    Update(71);
    EXPECT_EQ(Manager().GetDisplayEntity(1), nullptr);
    EXPECT_EQ(m_Factory.Logs[1].Released, 1);
    EXPECT_EQ(m_Selection.GetIDs(), std::vector<uint32_t>{3});
}

TEST_F(VisibleEntities, CellsOutOfViewAreSweptAfterFortyUpdates) {
    // Six cells with one entity each: (0, 0) .. (1, 1) on a 2 x 2 map would
    // be too few, so the map is 8 x 8 regions here.
    m_Sources.RegionCountX = m_Sources.RegionCountY = 8;
    // The fog planes cover just 64 x 64 squares, while 8 x 8 regions have 256 x 256. Without the
    // hook the enemy entities are shown all the same, as the count of 6 below confirms.
    m_Sources.Exploration = nullptr;
    for (uint32_t i = 0; i < 6; ++i) m_Entities.Add(i + 1, kCell * i + 50, 50);
    m_Cells.BeginFrame();
    for (int x = 0; x < 6; ++x) m_Cells.Mark(x, 0, {x * 32, 0, x * 32 + 32, 32}, 0);
    Update(1);  // counter 2: cells stamped 2
    EXPECT_EQ(Manager().GetObjectCount(), 6u);
    // The row moves on by 7 after it has been examined to its end. As 7 and 32 have no common
    // factor, 32 such steps visit each row once.
    EXPECT_EQ(Manager().GetSweepRow(), 7);  // row 0 examined to its end
    View({{7, 7}});
    std::vector<size_t> counts;
    for (uint32_t turn = 2; turn <= 60; ++turn) {
        Update(turn);
        // Entry n is the count after turn n + 2, which is counter n + 3; hence entry 31 belongs to
        // counter 34.
        counts.push_back(Manager().GetObjectCount());
    }
    // Row 0 comes round again every 32 updates (the row steps by 7): at
    // counter 34 the cells are 32 updates old (kept), at counter 66 they
    // are 64 old: four are emptied at once, the rest at the next pass.
    EXPECT_EQ(counts[31], 6u);  // counter 34
    EXPECT_EQ(counts[58], 6u);  // counter 61
    for (uint32_t turn = 61; turn <= 64; ++turn) Update(turn);  // counter 65
    EXPECT_EQ(Manager().GetObjectCount(), 6u);
    Update(65);  // counter 66: row 0 again
    // A single update empties at most four cells, so two of the six remain and the sweep row has
    // to stay at 0 to finish them.
    EXPECT_EQ(Manager().GetObjectCount(), 2u);
    EXPECT_EQ(Manager().GetSweepRow(), 0);  // not examined to its end: it stays
    Update(66);
    EXPECT_EQ(Manager().GetObjectCount(), 0u);
    EXPECT_EQ(Manager().GetSweepRow(), 7);
    // -1 marks a cell that holds no fill, the state to which emptying returns it.
    EXPECT_EQ(Manager().GetCellLastTurn(0, 0), -1);
}

// The sweep keeps a cell out of view for 39 updates and empties it when it
// finds it 40 old.  The sweep row examined at counter k (from 2) is
// 7 (k - 2) mod 32: row 17 comes at counter 41, row 24 at counter 42.
TEST_F(VisibleEntities, TheSweepEmptiesACellAtFortyUpdatesNotThirtyNine) {
    // All 32 rows are needed on the map so that rows 17 and 24 exist. They come up in consecutive
    // updates, one on each side of the limit.
    m_Sources.RegionCountX = m_Sources.RegionCountY = 32;
    m_Sources.Exploration = nullptr;
    m_Entities.Add(1, 50, kCell * 17 + 50);
    m_Entities.Add(2, 50, kCell * 24 + 50);
    View({{0, 17}, {0, 24}});
    Update(1);  // counter 2: both cells stamped 2
    ASSERT_EQ(Manager().GetObjectCount(), 2u);
    // This cell is far from both others, so they are not drawn in again as neighbours of a visible
    // cell.
    View({{31, 31}});
    for (uint32_t turn = 2; turn <= 40; ++turn) Update(turn);  // counter 41: row 17, 39 old
    EXPECT_NE(Manager().GetDisplayEntity(1), nullptr);
    EXPECT_NE(Manager().GetDisplayEntity(2), nullptr);
    // Both cells carry the same stamp, so the difference in outcome comes from the age at which
    // the sweep meets them: 42 - 2 = 40 here against 41 - 2 = 39 for row 17.
    Update(41);  // counter 42: row 24, 40 old
    EXPECT_NE(Manager().GetDisplayEntity(1), nullptr);
    EXPECT_EQ(Manager().GetDisplayEntity(2), nullptr);
}

// No entities are needed, since the checks read the main mask and the recorded requests.
TEST_F(VisibleEntities, MasksAndIteratorFlagsFollowTheRenderFlags) {
    bool instancing = true;
    // Captured by reference, so that each case can change the answer. The hook is set before the
    // first Update, which builds the manager.
    m_Sources.BatchInstancing = [&] { return instancing; };
    View({{0, 0}});
    struct Case {
        // The first two are render flag values, where true switches the feature off. The iterator
        // flags add up from the last two: 1 for invisible and 2 for kind2, so both together give
        // 3. The plain mask is expected when either batching or instancing is missing, as the last
        // two rows show.
        bool batchingOff, ornamentalOff, instancing, invisible, kind2;
        uint32_t mask, flags;
    } cases[] = {
        {false, false, true, false, false, ED::kEntityMaskBatchedOrnamental, 0},
        {false, true, true, true, false, ED::kEntityMaskBatched, 1},
        {true, false, true, false, true, ED::kEntityMaskPlain, 2},
        {false, false, false, true, true, ED::kEntityMaskPlain, 3},
    };
    uint32_t turn = 1;
    for (const Case& c : cases) {
        m_Settings.SetFlag(ED::RenderFlagUseBatching, c.batchingOff);
        m_Settings.SetFlag(ED::RenderFlagUseOrnamentalItemsSystem, c.ornamentalOff);
        m_Settings.SetFlag(ED::RenderFlagInvisibleObjects, c.invisible);
        m_Settings.SetFlag(ED::RenderFlagEntityIteratorKind2, c.kind2);
        instancing = c.instancing;
        m_Entities.Calls.clear();
        // Every case gets a turn of its own, so the cell is refilled and the iterators are asked
        // again.
        Update(turn++);
        EXPECT_EQ(Manager().GetMainMask(), c.mask);
        ASSERT_GE(m_Entities.Calls.size(), 2u);  // then the neighbours'
        // For a visible cell the order is list 1's mask first and the main mask second, both with
        // the same flags.
        EXPECT_EQ(m_Entities.Calls[0], std::make_tuple(0, 0, ED::kEntityMaskList1, c.flags));
        EXPECT_EQ(m_Entities.Calls[1], std::make_tuple(0, 0, c.mask, c.flags));
    }
}

TEST_F(VisibleEntities, NeighboursOutOfViewFillTheFirstVisibleNeighbour) {
    m_Sources.RegionCountX = m_Sources.RegionCountY = 4;
    m_Sources.Exploration = nullptr;
    // 2176 is 0x880, that is 0x800 + 0x80, so category 0x80 is taken from a neighbour out of view,
    // while category 2 of the next entity is not.
    m_Entities.Add(1, kCell * 0 + 50, kCell * 1 + 50).Category = 0x80;  // cell (0, 1): big, mask 2176
    m_Entities.Add(2, kCell * 0 + 60, kCell * 1 + 60).Category = 0x2;   // cell (0, 1): small
    // Cells (1, 1) and (1, 2) in view: (0, 1)'s first visible neighbour
    // in the order is (+1, 0) = (1, 1).
    View({{1, 1}, {1, 2}});
    Update(1);
    EXPECT_EQ(Manager().GetListSize(1, 1, 3), 1u);
    // Cell (1, 2) touches (0, 1) as well, but the entity goes to one visible cell alone and so is
    // not drawn twice.
    EXPECT_EQ(Manager().GetListSize(1, 2, 3), 0u);
    EXPECT_EQ(Manager().GetDisplayEntity(2), nullptr);
    // Between turns list 3 stays as it is.
    Update(1);
    EXPECT_EQ(Manager().GetListSize(1, 1, 3), 1u);
    EXPECT_EQ(m_Factory.Logs[1].Created, 1);
    // A cell in view itself takes nothing from the neighbours.
    View({{0, 1}, {1, 1}});
    Update(2);
    EXPECT_EQ(Manager().GetListSize(1, 1, 3), 0u);
    // Once its own cell is in view the big entity is found through list 1, whose mask 510 contains
    // 0x80, so list 2 stays empty. The small one appears in the same way.
    EXPECT_EQ(Manager().GetListSize(0, 1, 2), 0u);
    EXPECT_NE(Manager().GetDisplayEntity(2), nullptr);
}

TEST_F(VisibleEntities, TreesFollowTheRegionCounterAndLightingRecolours) {
    EGL::CRegionInfo info;  // no grid: every region's counter is 0
    CFakeTrees trees;
    // The stamp 5 differs from the region counter 0, so this cell is due for filling. Cell (1, 0)
    // has no stamp, reads as 0 and is left alone.
    trees.Stamps[{0, 0}] = 5;
    uint32_t lighting = 0;
    bool screenshot = false;
    m_Sources.RegionInfo = &info;
    m_Sources.Trees = &trees;
    m_Sources.LightingVersion = [&] { return lighting; };
    m_Sources.ScreenshotMode = [&] { return screenshot; };
    m_Entities.Add(1, 150, 150);
    View({{0, 0}, {1, 0}});
    Update(1);
    EXPECT_EQ(trees.Aged, 1);
    EXPECT_EQ(trees.Fills, 1);  // (0, 0): stamp 5 against counter 0
    EXPECT_EQ(trees.Stamps[std::make_pair(0, 0)], 0u);
    Update(1);
    EXPECT_EQ(trees.Fills, 1);
    // Makes the second cell out of date in the middle of a turn, to show that stamps are compared
    // when the turn changes.
    trees.Stamps[{1, 0}] = 3;
    Update(1);
    EXPECT_EQ(trees.Fills, 1);  // same turn: not looked at
    // In screenshot mode the stamps are compared on every update, so the waiting cell is filled
    // although the turn is still 1.
    screenshot = true;
    Update(1);
    EXPECT_EQ(trees.Fills, 2);
    EXPECT_EQ(m_Factory.Logs[1].Recoloured, 0);
    // The version differs from the 0 seen so far, and that difference alone has the objects
    // recoloured once.
    lighting = 4;
    Update(1);
    EXPECT_EQ(m_Factory.Logs[1].Recoloured, 1);
    // The predicate chooses by cell, and entity 1 stands in cell (0, 0). The second call chooses
    // none, so the count stays at 2.
    Manager().RefreshChangedCells([](int32_t x, int32_t y) { return x == 0 && y == 0; });
    EXPECT_EQ(m_Factory.Logs[1].Recoloured, 2);
    Manager().RefreshChangedCells([](int32_t, int32_t) { return false; });
    EXPECT_EQ(m_Factory.Logs[1].Recoloured, 2);
}

TEST_F(VisibleEntities, IdentifiersPositionsAndPreload) {
    // The low half is 5 and the high half is 1. The lookups below vary one half at a time to show
    // that the whole identifier must match.
    m_Entities.Add(0x00010005, 150, 150);
    m_Entities.Add(9, std::numeric_limits<float>::quiet_NaN(), 100);  // not a number
    m_Entities.Add(10, 7000, 100);                                     // beyond the 2 x 2 map
    // Cells (2, 0) and (40, 40) lie outside the 2 x 2 map. Marking them must neither create entity
    // 10 nor disturb the update.
    View({{0, 0}, {2, 0}, {40, 40}});
    Update(1);
    EXPECT_NE(Manager().GetDisplayEntity(0x00010005), nullptr);
    EXPECT_EQ(Manager().GetDisplayEntity(0x00020005), nullptr);  // same slot, another identifier
    EXPECT_EQ(Manager().GetDisplayEntity(5), nullptr);
    EXPECT_EQ(Manager().GetDisplayEntity(9), nullptr);
    EXPECT_EQ(Manager().GetDisplayEntity(10), nullptr);
    EXPECT_FALSE(Manager().IsAliveEntity(nullptr));
    EXPECT_TRUE(Manager().IsAliveEntity(Manager().GetDisplayEntity(0x00010005)));
    float x = -1, y = -1;
    // An unknown identifier writes zero over the -1 set before, whereas GetDisplayPosition reports
    // the failure in its return value.
    Manager().GetEntityPosition(77, x, y);
    EXPECT_EQ(x, 0.0f);
    Manager().GetEntityPosition(0x00010005, x, y);
    EXPECT_EQ(x, 150.0f);
    EXPECT_TRUE(Manager().GetDisplayPosition(0x00010005, x, y));
    EXPECT_FALSE(Manager().GetDisplayPosition(77, x, y));

    // Preload: 30 types with one model each, two entities of one type.
    std::vector<uint32_t> loaded;
    std::vector<int> checkpoints;
    m_Sources.TypeDisplay = [](uint32_t type, ED::SEntityTypeDisplay& out) {
        // A model number of its own for every type means that the number of loads equals the
        // number of types met.
        out = {0x100, ED::kTypeDisplayKind, {1000 + type}};
        return true;
    };
    m_Sources.LoadModel = [&](uint32_t model) { loaded.push_back(model); };
    m_Sources.Checkpoint = [&](const char* source, int line) {
        EXPECT_STREQ(source, "Main/EDisplay/Src/ED_VisibleEntityManagerImpl");
        checkpoints.push_back(line);
    };
    m_Entities.Entities.clear();
    // Identifiers 100 and 130 both get type 0, so 31 entities have 30 types. X runs from 50 to
    // 3050, which keeps them all in cell (0, 1).
    for (uint32_t i = 0; i < 31; ++i) m_Entities.Add(100 + i, 100.0f * (i % 60) + 50, kCell + 50).Type = i % 30;
    m_Entities.Calls.clear();
    // A second manager, constructed once the new hooks are in place; preloading needs neither a
    // view nor an update.
    ED::CVisibleEntityManager preload(m_Sources);
    preload.PreloadAllModels();
    EXPECT_EQ(loaded.size(), 30u);
    // Thirty loads and thirty different numbers together prove that the shared type's model was
    // loaded once.
    EXPECT_EQ(std::set<uint32_t>(loaded.begin(), loaded.end()).size(), 30u);
    EXPECT_EQ(checkpoints, std::vector<int>{168});
    // One request for each of the 2 x 2 cells, all with the preload mask.
    EXPECT_EQ(m_Entities.Calls.size(), 4u);
    EXPECT_EQ(m_Entities.CallsWithMask(ED::kEntityMaskPreload), 4u);
}

TEST_F(VisibleEntities, RegionCountsAreHeldAtTheGrid) {
    // Far more than the 32 cells a side that the manager works with, so the counts must be cut
    // down before cells are addressed.
    m_Sources.RegionCountX = m_Sources.RegionCountY = 5000;
    m_Sources.Exploration = nullptr;
    // The last cell of the grid: some of its neighbours would have column or row 32, which the
    // loop below shows are not asked for.
    m_Entities.Add(1, kCell * 31 + 50, kCell * 31 + 50);
    View({{31, 31}, {30, 31}});
    Update(1);
    EXPECT_NE(Manager().GetDisplayEntity(1), nullptr);
    // The neighbour walk stays on the grid.
    for (const auto& call : m_Entities.Calls) {
        EXPECT_LT(std::get<0>(call), 32);
        EXPECT_LT(std::get<1>(call), 32);
    }
}

TEST(SingleEntityIterator, YieldsTheEntityOnceUntilReset) {
    CFakeEntity entity;
    // Made with new because it is given up through Release, which must be the last call on it.
    auto* iterator = new ED::CSingleEntityIterator(&entity);
    EXPECT_TRUE(iterator->Next());
    EXPECT_EQ(iterator->Current(), &entity);
    EXPECT_FALSE(iterator->Next());
    // Reset puts the iterator back before its entity, so Next succeeds once more.
    iterator->Reset();
    EXPECT_TRUE(iterator->Next());
    iterator->Release();
}

}  // namespace
