// The visible-entity manager over a real game logic with a new 129 x 129
// map (4 x 4 region cells): its entities display's iterators choose what
// each list holds, and the fog of war is a fake of two bit planes.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Services/DisplayServices.h"

namespace {

using EGL::C2DVector;

constexpr uint32_t kSmallType = 6;  // category 7: list 1 (mask 510)
constexpr uint32_t kLargeType = 7;  // category 11: list 2 and the neighbours' list 3

// SetOpacity writes the entry in the factory's map and the destructor erases it, so an entry
// stands for a live object whose opacity has been set. The map must outlive the objects: here it
// sits in the fixture, while the manager that owns them is local to the test.
class CObject final : public ED::IVisibleDisplayEntity {
public:
    CObject(uint32_t id, std::map<uint32_t, int>& opacity) : m_ID(id), m_Opacity(opacity) {}
    ~CObject() override { m_Opacity.erase(m_ID); }
    uint32_t GetEntityID() const override { return m_ID; }
    uint32_t GetModelID() const override { return 0; }
    bool IsMarkedForRecreation() const override { return false; }
    int32_t GetRebuildRequests() const override { return 0; }
    void SetOpacity(uint8_t opacity) override { m_Opacity[m_ID] = opacity; }
    void Update(uint32_t, float) override {}
    void UpdateBounds() override {}
    void RefreshColor() override {}

private:
    uint32_t m_ID;
    std::map<uint32_t, int>& m_Opacity;
};

class CFactory final : public ED::IDisplayEntityFactory {
public:
    std::unique_ptr<ED::IVisibleDisplayEntity> CreateDisplayEntity(uint32_t, EGL::IEntityDisplay& entity) override {
        uint32_t id = 0, type = 0, model = 0;
        float x = 0, y = 0;
        entity.GetIDs(id, type, model, x, y);
        return std::make_unique<CObject>(id, Opacity);
    }
    std::map<uint32_t, int> Opacity;  // of the objects that exist
};

// The set-up steps lean on each other: type numbers first, then the props stored under those
// numbers, then the logic that is given both props tables, then the map, and last the display
// sources, which take their entities from that logic.
class VisibleEntitiesOverTheLogic : public MapTest::CMapTest {
protected:
    void SetUp() override {
        CMapTest::SetUp();
        Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
        ASSERT_EQ(types->RegisterID("B_Small", kSmallType), kSmallType);
        ASSERT_EQ(types->RegisterID("B_Large", kLargeType), kLargeType);
        // The access category is the entities display's category bit.
        for (uint32_t category : {7u, 11u}) {
            // The props live behind unique_ptr, so the raw pointers given to SetProps below stay
            // good when the vector grows. The reference itself may not survive the next
            // emplace_back and is used only within its own pass.
            auto& props = m_Buildings.emplace_back(std::make_unique<EGL::CBuildingProps>());
            props->Class = EGL::CBuilding::kClassId;
            props->AccessCategory = category;
            props->ForceNoPlayer = false;
            props->EntityCategories = {category};
            // Category 7 gives 0x80, which lies inside 510 (0x1FE), list 1's mask. Category 11
            // gives 0x800, which lies outside it, so the large building has to come through
            // another list.
            props->CategoryMask = uint64_t{1} << category;
        }
        m_EntitiesProps.Reset(types);
        for (uint32_t type = 1; type < 5; ++type) m_EntitiesProps.SetProps(type, m_Props[type].get());
        m_EntitiesProps.SetProps(kSmallType, m_Buildings[0].get());
        m_EntitiesProps.SetProps(kLargeType, m_Buildings[1].get());
        m_Goods.SetGoodTypeIDManager(Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey));
        m_Goods.IndexGoods();
        EGL::SGameLogicInit init{};
        init.EntitiesProps = &m_EntitiesProps;
        init.GoodsProps = &m_Goods;
        init.GlobalScriptState = m_Lua;
        init.LocalScriptState = m_Lua;
        m_Logic = EGL::CreateGameLogic(init);
        ASSERT_NE(m_Logic, nullptr);
        m_Logic->CreateNewMap(EGL::SNewMapSize{129, 129});

        // The flag works the other way round: set, it switches the fog of war off. False therefore
        // keeps the fog on.
        m_Settings.SetFlag(ED::RenderFlagFogOfWar, false);
        m_Sources.Entities = m_Logic->GetEntitiesDisplay();
        m_Sources.Factory = &m_Factory;
        m_Sources.Settings = &m_Settings;
        // 128 squares a side at 32 squares a region cell make 4 cells.
        m_Sources.RegionCountX = m_Sources.RegionCountY = 4;
        m_Sources.ViewingPlayer = 1;
        m_Sources.TypeDisplay = [](uint32_t type, ED::SEntityTypeDisplay& out) {
            // Only the large type may be shown on a square that is explored but not visible. Types
            // other than these two return false.
            out.DisplayClass = 0x100;
            out.DisplayFlags = ED::kTypeDisplayKind | (type == kLargeType ? ED::kTypeDisplayExploredVisible : 0u);
            return type == kSmallType || type == kLargeType;
        };
        // Two bit planes over the 128 x 128 squares: explored, visible.
        m_Sources.Exploration = [this](int32_t x, int32_t y) {
            // The index is computed before the bounds check but used only after it. A square off
            // the map counts as hidden, and the visible plane is asked first, so it wins over the
            // explored one.
            const int32_t i = y * 128 + x;
            if (x < 0 || y < 0 || x >= 128 || y >= 128) return 0;
            return m_Visible[i] ? 2 : m_Explored[i] ? 1 : 0;
        };
    }
    void TearDown() override {
        Destroy();
        CMapTest::TearDown();
    }
    uint32_t Make(uint32_t type, float x, float y, int32_t player) {
        EGL::CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = C2DVector(x, y);
        creator.PlayerID = player;
        return m_Logic->CreateEntity(creator, true);
    }
    void Explore(float x, float y, bool visible) {
        // A square is 100 units wide: (2000, 1000) gives 10 * 128 + 20 = 1300. Passing false
        // clears the visible bit but still leaves the square explored.
        const int32_t i = static_cast<int32_t>(y / 100) * 128 + static_cast<int32_t>(x / 100);
        m_Explored[i] = true;
        m_Visible[i] = visible;
    }

    std::vector<std::unique_ptr<EGL::CBuildingProps>> m_Buildings;
    EGL::CGoodsProps m_Goods;
    CFactory m_Factory;
    ED::CRenderSettingsEx m_Settings;
    ED::SVisibleEntitySources m_Sources;
    std::vector<bool> m_Explored = std::vector<bool>(128 * 128, false);
    std::vector<bool> m_Visible = std::vector<bool>(128 * 128, false);
};

// Four buildings cover the outcomes: the viewer's own on a hidden square, an enemy's on a hidden
// square, a large one on an explored square, and a large one that reaches the view from the
// neighbouring cell.
TEST_F(VisibleEntitiesOverTheLogic, TheLogicsIteratorsFillTheListsUnderTheFogOfWar) {
    const uint32_t own = Make(kSmallType, 1000, 1000, 1);      // cell (0, 0), a hidden square
    const uint32_t enemy = Make(kSmallType, 1500, 1000, 2);    // cell (0, 0), hidden
    const uint32_t large = Make(kLargeType, 2000, 1000, 2);    // cell (0, 0), explored
    const uint32_t beside = Make(kLargeType, 5000, 1000, 2);   // cell (1, 0), out of view, visible
    ASSERT_TRUE(own != 0 && enemy != 0 && large != 0 && beside != 0);
    Explore(2000, 1000, false);
    Explore(5000, 1000, true);
    ED::CVisibleEntityManager manager(m_Sources);
    ED::CVisibleCellSet cells;
    cells.BeginFrame();
    // The rectangle is in squares, so 0 to 32 spans the whole of cell (0, 0), or 3200 units.
    cells.Mark(0, 0, {0, 0, 32, 32}, 0);
    manager.Update(1, 0.1f, cells);

    EXPECT_EQ(m_Factory.Opacity[own], 255);
    EXPECT_EQ(manager.GetDisplayEntity(enemy), nullptr);
    // Asked with count, because operator[] would insert the entry whose absence is being checked.
    EXPECT_EQ(m_Factory.Opacity.count(enemy), 0u);
    EXPECT_EQ(m_Factory.Opacity[large], 127);
    EXPECT_EQ(m_Factory.Opacity[beside], 255);
    EXPECT_EQ(manager.GetListSize(0, 0, 1), 1u);  // own
    EXPECT_EQ(manager.GetListSize(0, 0, 2), 1u);  // large
    // The size is asked of cell (0, 0), the visible cell that received the building, not of cell
    // (1, 0) where it stands.
    EXPECT_EQ(manager.GetListSize(0, 0, 3), 1u);  // beside, from cell (1, 0)
    EXPECT_TRUE(manager.IsValidEntity(own));
    // Flipping bit 16 keeps the low half of the identifier, so a lookup that compared the low half
    // alone would wrongly succeed.
    EXPECT_FALSE(manager.IsValidEntity(own ^ 0x10000u));
    EXPECT_EQ(manager.GetDisplayEntity(own ^ 0x10000u), nullptr);
    float x = 0, y = 0;
    EXPECT_TRUE(manager.GetDisplayPosition(own, x, y));
    EXPECT_FLOAT_EQ(x, 1000.0f);

    // The enemy's square comes into view at the next turn.
    Explore(1500, 1000, true);
    manager.Update(2, 0.2f, cells);
    EXPECT_EQ(m_Factory.Opacity[enemy], 255);
    // Without the fog of war everything in view is shown at full opacity.
    m_Settings.SetFlag(ED::RenderFlagFogOfWar, true);
    // The turn is still 2, so it is the changed flag that brings the refill and lifts the large
    // building from 127 to 255.
    manager.Update(2, 0.3f, cells);
    EXPECT_EQ(m_Factory.Opacity[large], 255);
}

}  // namespace
