// The out-stock slot of a resource doodad: it shows the doodad's amount as
// it is at each query, against the doodad's capacity; on an entity that is
// no resource doodad it shows no entry.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EGameLogic/Civil/OutStockBehaviorDoodad.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/Resources/ResourceDoodadProps.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "EGameLogic/Testing/TypePropsFromXml.h"

namespace {

using namespace EGL;

// The fixture swaps the tree type's props for resource doodad props read from XML, with a capacity
// of 50 and the doodad slot as sole behavior. A test creates an entity, changes its amount and
// reads the result back through Query, so the values take the same path through the type slot as a
// reader's would.
class OutStockDoodadTest : public LogicTest::CLogicWorld {
protected:
    void SetUp() override {
        LogicTest::CLogicWorld::SetUp();
        Testing::RegisterTypeFileIDManagers(m_MoreIDManagers, "OutStockDoodadTest");
        // The base SetUp must have run, since the old props are taken from the table it fills.
        // Only a raw pointer is kept, for TearDown to put back.
        m_Previous = m_Props[LogicTest::TypeTree].get();
        m_Type = Testing::ReadTypePropsFromXml<CResourceDoodadProperties>(
            LogicTest::TypeTree, "R_Tree",
            "<AccessCategory>AccessCategoryBatchedTree</AccessCategory><Capacity>50</Capacity>");
        m_Type->GoodType = 2;
        m_SlotProps.Class = COutStockBehaviorDoodad::kClassId;
        // The slot registers under index 1, which Query reads. TypeSlotCount is 2 so that this
        // index exists.
        m_SlotProps.BehaviorIndex = 1;
        m_Type->TypeSlotCount = 2;
        m_Type->Behaviors = {&m_SlotProps};
        m_EntitiesProps.SetProps(LogicTest::TypeTree, m_Type.get());
    }
    void TearDown() override {
        // The type table still points at m_Type, which dies with the fixture, so the old props go
        // back first. The building's list is cleared because it may point at m_SlotProps.
        m_EntitiesProps.SetProps(LogicTest::TypeTree, m_Previous);
        m_Props[LogicTest::TypeBuilding]->Behaviors.clear();
        LogicTest::CLogicWorld::TearDown();
    }
    static SSlotArgsOutStock Query(CEntity& entity) {
        SSlotArgsOutStock args;
        auto* slot = dynamic_cast<COutStockSlot*>(entity.GetTypeSlotValue(1));
        EXPECT_NE(slot, nullptr);
        // If the cast fails, the failure is recorded and default arguments come back, so callers
        // check Stock before reading through it.
        if (slot != nullptr) slot->CopyArgs(args);
        return args;
    }

    std::vector<std::unique_ptr<Tw::CIDManager>> m_MoreIDManagers;
    std::unique_ptr<CResourceDoodadProperties> m_Type;
    CBehaviorProps m_SlotProps;
    CEntityProps* m_Previous = nullptr;
};

TEST_F(OutStockDoodadTest, TheSlotShowsTheAmountAtEachQuery) {
    auto* doodad = dynamic_cast<CResourceDoodad*>(
        Create(LogicTest::TypeTree, C2DVector(3400, 3000), 0, 0, CResourceDoodad::kClassId));
    ASSERT_NE(doodad, nullptr);
    ASSERT_EQ(doodad->Capacity, 50u);
    doodad->SetAmount(40);
    SSlotArgsOutStock args = Query(*doodad);
    ASSERT_NE(args.Stock, nullptr);
    ASSERT_EQ(args.Stock->size(), 1u);
    // The entry carries good type 0 although the type's GoodType is 2.
    EXPECT_EQ((*args.Stock)[0].GoodType, 0u);
    EXPECT_EQ((*args.Stock)[0].Amount, 40u);
    doodad->SetAmount(39);
    args = Query(*doodad);
    EXPECT_EQ((*args.Stock)[0].Amount, 39u);
    EXPECT_EQ(args.CurrentMaxAmountOnStock, 50u);
    EXPECT_EQ(args.MaxAmountOnStock, 50u);
    EXPECT_EQ(args.CurrentMaxAmountOnStockGold, 0u);
    EXPECT_EQ(args.GrowFraction, 0.0f);
    EXPECT_EQ(args.ModelIndex, 0u);
}

TEST_F(OutStockDoodadTest, OnAnotherEntityTheSlotShowsNoEntry) {
    m_Props[LogicTest::TypeBuilding]->TypeSlotCount = 2;
    m_Props[LogicTest::TypeBuilding]->Behaviors = {&m_SlotProps};
    CEntity* building = Create(LogicTest::TypeBuilding, C2DVector(500, 500));
    ASSERT_NE(building, nullptr);
    const SSlotArgsOutStock args = Query(*building);
    ASSERT_NE(args.Stock, nullptr);
    // The stock pointer is set even without an entry: the list is empty, not absent.
    EXPECT_TRUE(args.Stock->empty());
    EXPECT_EQ(args.CurrentMaxAmountOnStock, 0u);
}

}  // namespace
