// Growing food on entities of the logic test world over a small ground of
// fertile, semi-fertile and barren squares: growth per second with the
// fraction dropped, the full stock and the harvest, the season's wipe,
// the soil's speed, capacity and model, the building's vote over its
// ground, the search for better soil, the fill level shown through the
// out-stock slot, and the entities that cannot grow.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Areas/CellRunAreaHolder.h"
#include "EGameLogic/Civil/GrowFoodBehavior.h"
#include "EGameLogic/Civil/GrowFoodBehaviorProps.h"
#include "EGameLogic/Civil/SoilFertility.h"
#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using namespace EGL;

constexpr uint32_t kGrain = 3;
constexpr uint32_t kFertileModel = 41;
constexpr uint32_t kPoorModel = 42;

// The test world's flat ground over a real blocking grid, whose words carry
// the soil bits, searched by the grid's own ring walk.
class CSoilLandscape : public LogicTest::CLandscapeFake {
public:
    CSoilLandscape() : Grid(32) {}
    bool GetBlockingWord(int32_t column, int32_t row, uint32_t& word) const override {
        if (!Grid.IsInside(column, row)) return false;
        word = Grid.GetCell(column, row);
        return true;
    }
    bool IsSquareBlocked(int32_t column, int32_t row) const override {
        return !Grid.IsInside(column, row) || EPath::IsBlockingCell(Grid.GetCell(column, row), false);
    }
    bool FindSquareNear(int32_t column, int32_t row, int32_t lastRing, EPath::IGridPositionPredicate& predicate,
                        int32_t& foundColumn, int32_t& foundRow) const override {
        return EPath::FindGridPositionNear(Grid, column, row, foundColumn, foundRow, 0, lastRing, predicate);
    }
    void Paint(int32_t column, int32_t row, uint32_t word) { Grid.SetCellRaw(column, row, word); }

    EPath::CGrid Grid;
};

// The season lets the grain grow unless told otherwise.
class CSeasonTurn : public LogicTest::CTestTurn {
public:
    bool IsGoodTypeGrowing(uint32_t good) const override { return good != kGrain || Growing; }
    bool Growing = true;
};

// Records the positions an entity is sent to.
class CMoveRecorder : public IEventHandler {
public:
    explicit CMoveRecorder(std::vector<C2DVector>& moves) : m_Moves(moves) {}
    void Handle(Tw::CEvent& event) override {
        if (auto* move = dynamic_cast<CEventPosition*>(&event)) m_Moves.push_back(move->Position);
    }

private:
    std::vector<C2DVector>& m_Moves;
};

class GrowFoodTest : public LogicTest::CLogicWorld {
protected:
    void SetUp() override {
        LogicTest::CLogicWorld::SetUp();
        SEntityServices services = GetEntityServices();
        services.Landscape = &m_Soil;
        services.Logic = &m_Season;
        SetEntityServices(services);
        m_Stock.Class = CStockOutBehavior::kClassId;
        m_Stock.MaxAmountOnStock = 10;
        m_Stock.GoodTypes = {kGrain};
        m_Stock.AddsToGlobalPlayerStock = false;
        m_Grow.Class = CGrowFoodBehavior::kClassId;
        m_Grow.GoodType = kGrain;
        m_Grow.GrowthRate = 1.0f;
        m_Grow.FertileModel = kFertileModel;
        m_Grow.SemiFertileModel = kPoorModel;
        m_Props[LogicTest::TypeBuilding]->Behaviors = {&m_Grow, &m_Stock};
    }
    void TearDown() override {
        m_Props[LogicTest::TypeBuilding]->Behaviors.clear();
        for (CEntity* entity : m_Season.Queued) delete entity;
        m_Season.Queued.clear();
        LogicTest::CLogicWorld::TearDown();
    }

    // A field at the centre of a square.
    CGrowFoodBehavior* Field(int32_t column = 10, int32_t row = 10) {
        m_Field = Create(LogicTest::TypeBuilding, C2DVector(column * 100.0f, row * 100.0f));
        return m_Field != nullptr ? m_Field->GetBehavior<CGrowFoodBehavior>() : nullptr;
    }
    CStockOutBehavior* Stock() { return m_Field->GetBehavior<CStockOutBehavior>(); }
    uint32_t Stored() { return Stock()->GetStoredAmount(kGrain); }
    static void Seconds(CGrowFoodBehavior* grow, int n) {
        for (int i = 0; i < n; ++i) grow->GrowthStep();
    }
    void RunTask(uint32_t type) {
        CTaskArgs task(type, false);
        m_Field->HandleTask(task);
    }
    std::vector<C2DVector>& Moves(CEntity* entity) {
        entity->AddEventHandler(CGrowFoodBehavior::kEventMoveTo, new CMoveRecorder(m_Moves));
        return m_Moves;
    }

    CSoilLandscape m_Soil;
    CSeasonTurn m_Season;
    CStockBehaviorProps m_Stock;
    CGrowFoodBehaviorProps m_Grow;
    CEntity* m_Field = nullptr;
    std::vector<C2DVector> m_Moves;
};

// The absolute rate times the speed grows toward a unit; each unit leaves
// nothing behind, so a fraction above one is lost.
TEST_F(GrowFoodTest, EachWholeUnitGrownDropsTheFractionBeyondIt) {
    const struct {
        float rate;
        float speed;
        int seconds;
        uint32_t units;
        float left;
    } cases[] = {
        {-0.5f, 1.0f, 1, 0, 0.5f}, {-0.5f, 1.0f, 2, 1, 0.0f}, {-0.5f, 1.0f, 7, 3, 0.5f},
        {1.7f, 1.0f, 1, 1, 0.0f},  {1.7f, 1.0f, 4, 4, 0.0f},  {0.3f, 2.0f, 2, 1, 0.0f},
        {0.3f, 2.0f, 5, 2, 0.6f},  {0.0f, 1.0f, 9, 0, 0.0f},
    };
    for (const auto& c : cases) {
        m_Grow.GrowthRate = c.rate;
        CGrowFoodBehavior* grow = Field();
        ASSERT_NE(grow, nullptr);
        EXPECT_TRUE(grow->IsGrowing());  // the soil is not checked
        grow->GrowSpeedModifier = c.speed;
        Seconds(grow, c.seconds);
        EXPECT_EQ(Stored(), c.units) << c.rate << " x " << c.speed << " for " << c.seconds;
        EXPECT_NEAR(grow->Amount, c.left, 1e-5f) << c.rate << " x " << c.speed << " for " << c.seconds;
    }
}

TEST_F(GrowFoodTest, AFullStockWaitsForTheHarvest) {
    m_Stock.MaxAmountOnStock = 3;
    CGrowFoodBehavior* grow = Field();
    Seconds(grow, 2);
    EXPECT_FALSE(grow->ReadyForHarvest);
    Seconds(grow, 1);
    EXPECT_TRUE(grow->ReadyForHarvest);
    Seconds(grow, 5);
    EXPECT_EQ(Stored(), 3u);
    // A reserved unit is not harvested, and the good leaves the stock.
    CEntity* carrier = Create(LogicTest::TypeSettler, C2DVector(700, 700));
    ASSERT_TRUE(Stock()->AddReservation(static_cast<int32_t>(carrier->GetID()), CStockBehavior::kHighestRank,
                                        CGoodAmount(kGrain, 1), CStockBehavior::kEventReservationCancelled));
    EXPECT_EQ(grow->Harvest(), 2u);
    EXPECT_EQ(Stored(), 0u);
    EXPECT_TRUE(Stock()->GetReservations().empty());
    EXPECT_FALSE(grow->ReadyForHarvest);
    EXPECT_EQ(grow->Amount, 0.0f);
    Seconds(grow, 1);
    EXPECT_EQ(Stored(), 1u);

    // Stopped by the props, nothing grows.
    m_Grow.GrowthStopped = true;
    CGrowFoodBehavior* stopped = Field(12, 12);
    Seconds(stopped, 4);
    EXPECT_FALSE(stopped->IsGrowing());
    EXPECT_EQ(Stored(), 0u);
}

// A season in which the good does not grow wipes what grew once; the next
// season lets it grow again.
TEST_F(GrowFoodTest, TheSeasonWipesTheGrowthOnce) {
    m_Grow.GrowthRate = 1.5f;
    CGrowFoodBehavior* grow = Field();
    EXPECT_FALSE(grow->SeasonRelatedGrowthStopped);
    Seconds(grow, 2);
    grow->Amount = 0.5f;
    ASSERT_EQ(Stored(), 2u);
    m_Season.Growing = false;
    Seconds(grow, 1);
    EXPECT_EQ(Stored(), 0u);
    EXPECT_EQ(grow->Amount, 0.0f);
    EXPECT_TRUE(grow->SeasonRelatedGrowthStopped);
    // Goods put in afterwards stay: the wipe was the change of season.
    Stock()->AddGood(CGoodAmount(kGrain, 4), false, false, false);
    Seconds(grow, 3);
    EXPECT_EQ(Stored(), 4u);
    m_Season.Growing = true;
    Seconds(grow, 1);
    EXPECT_EQ(Stored(), 5u);

    // An entity made in a season that stops the good starts stopped.
    m_Season.Growing = false;
    EXPECT_TRUE(Field(14, 14)->SeasonRelatedGrowthStopped);
}

// The square under the entity sets speed, capacity, stock model index and
// model; barren ground stops the growth.  Without the soil check nothing
// changes.
TEST_F(GrowFoodTest, TheSoilSetsSpeedCapacityAndModel) {
    const float semiSpeed = GetLogicPropertiesOrDefaults().GetSemiFertileSoilGrowSpeedModifier();
    const float semiYield = GetLogicPropertiesOrDefaults().GetSemiFertileSoilYieldModifier();
    const float fertileYield = GetLogicPropertiesOrDefaults().GetFertileSoilYieldModifier();
    m_Grow.CheckForFertileSoil = true;
    const struct {
        uint32_t word;
        uint32_t capacity;
        float speed;
        uint32_t model;
        uint32_t modelIndex;
        bool stopped;
    } cases[] = {
        {0, 0, 1.0f, 7, 0, true},
        {EPath::CellSemiFertile, static_cast<uint32_t>(10 * semiYield), semiSpeed, kPoorModel, 1, false},
        {EPath::CellFertile, static_cast<uint32_t>(10 * fertileYield), 1.0f, kFertileModel, 0, false},
        {EPath::CellFertile | EPath::CellSemiFertile, static_cast<uint32_t>(10 * fertileYield), 1.0f, kFertileModel,
         0, false},
    };
    for (const auto& c : cases) {
        m_Soil.Paint(10, 10, c.word);
        CGrowFoodBehavior* grow = Field();
        EXPECT_TRUE(grow->FertilityRelatedGrowthStopped);  // until the ground is known
        grow->DefaultModelId = 7;  // barren ground shows the model the entity had
        grow->UpdateSoilFertility(true);
        EXPECT_EQ(Stock()->GetMaxAmountOfGood(kGrain), c.capacity) << c.word;
        EXPECT_FLOAT_EQ(grow->GrowSpeedModifier, c.speed) << c.word;
        EXPECT_EQ(m_Field->ModelID, c.model) << c.word;
        EXPECT_EQ(Stock()->ModelIndex, c.modelIndex) << c.word;
        EXPECT_EQ(grow->FertilityRelatedGrowthStopped, c.stopped) << c.word;
    }
    // The task runs the same check; a field that was barren grows again.
    m_Soil.Paint(10, 10, 0);
    CGrowFoodBehavior* grow = Field();
    RunTask(TASK_CHECK_SOIL_QUALITY);
    Seconds(grow, 3);
    EXPECT_EQ(Stored(), 0u);
    m_Soil.Paint(10, 10, EPath::CellFertile);
    RunTask(TASK_CHECK_SOIL_QUALITY);
    Seconds(grow, 3);
    EXPECT_EQ(Stored(), 3u);
    // Not on a building, the ground check without a position is barren.
    grow->UpdateSoilFertility(false);
    EXPECT_TRUE(grow->FertilityRelatedGrowthStopped);

    m_Grow.CheckForFertileSoil = false;
    m_Soil.Paint(11, 11, 0);
    CGrowFoodBehavior* unchecked = Field(11, 11);
    unchecked->UpdateSoilFertility(true);
    EXPECT_EQ(Stock()->GetMaxAmountOfGood(kGrain), 10u);
    EXPECT_FALSE(unchecked->FertilityRelatedGrowthStopped);
    EXPECT_EQ(m_Field->ModelID, 0u);
}

// The squares of a building's blocked area vote: fertile wins only with
// more fertile than barren squares; semi-fertile ones do not vote, nor do
// squares off the grid.
TEST_F(GrowFoodTest, ABuildingsGroundIsFertileByTheVoteOfItsSquares) {
    m_Props[LogicTest::TypeBuilding]->BlockingAreas = {CBlockingRect{C2DVector(-300, -100), C2DVector(300, 200)}};
    CEntity* building = Create(LogicTest::TypeBuilding, C2DVector(1000, 1000));
    C2DVector lower;
    C2DVector upper;
    m_Props[LogicTest::TypeBuilding]->GetBlockingAreaBounds(lower, upper);
    std::vector<std::pair<int32_t, int32_t>> squares;
    ForEachCellOfAreaWalk(building->Position, lower, upper, building->Orientation,
                          [&](int32_t x, int32_t y) { squares.emplace_back(x, y); });
    ASSERT_GE(squares.size(), 18u);
    const struct {
        size_t fertile;
        size_t barren;
        ESoilFertility ground;
    } cases[] = {{5, 3, SoilFertile}, {3, 3, SoilBarren}, {0, 0, SoilBarren}, {1, 0, SoilFertile}, {4, 5, SoilBarren}};
    for (const auto& c : cases) {
        for (size_t i = 0; i < squares.size(); ++i) {
            const uint32_t word = i < c.fertile              ? EPath::CellFertile
                                  : i < c.fertile + c.barren ? 0u
                                                             : EPath::CellSemiFertile;
            m_Soil.Paint(squares[i].first, squares[i].second, word);
        }
        EXPECT_EQ(GetBuildingGroundFertility(m_Soil, *building), c.ground) << c.fertile << "/" << c.barren;
    }
    // At the corner of the map only the squares on the grid vote: two
    // fertile ones beat one barren one, however many lie off the grid.
    CEntity* corner = Create(LogicTest::TypeBuilding, C2DVector(0, 0));
    int32_t onGrid = 0;
    int32_t offGrid = 0;
    ForEachCellOfAreaWalk(corner->Position, lower, upper, corner->Orientation, [&](int32_t x, int32_t y) {
        if (!m_Soil.Grid.IsInside(x, y)) {
            ++offGrid;
            return;
        }
        m_Soil.Paint(x, y, onGrid < 2 ? EPath::CellFertile : onGrid < 3 ? 0u : EPath::CellSemiFertile);
        ++onGrid;
    });
    ASSERT_GT(offGrid, 1);
    EXPECT_EQ(GetBuildingGroundFertility(m_Soil, *corner), SoilFertile);
}

// Leaving soil sends the entity to the nearest square good enough within
// the props' rings; blocked squares and squares beyond them do not count.
TEST_F(GrowFoodTest, LeavingPoorSoilLooksOnlySoFar) {
    m_Grow.CheckForFertileSoil = true;
    m_Grow.SearchIterationsForFertileSoil = 2;
    m_Soil.Paint(10, 10, EPath::CellSemiFertile);
    m_Soil.Paint(11, 10, EPath::CellSemiFertile);
    m_Soil.Paint(12, 12, EPath::CellFertile | EPath::CellBlocked);
    m_Soil.Paint(13, 10, EPath::CellFertile);
    CGrowFoodBehavior* grow = Field();
    std::vector<C2DVector>& moves = Moves(m_Field);
    // Semi-fertile ground is good enough unless it is being left.
    RunTask(TASK_LEAVE_BARREN_SOIL);
    EXPECT_TRUE(moves.empty());
    RunTask(TASK_LEAVE_SEMI_FERTILE_SOIL);
    EXPECT_TRUE(moves.empty());  // the fertile square is three rings away
    m_Grow.SearchIterationsForFertileSoil = 3;
    grow->LeaveSoil(true);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], C2DVector(1300, 1000));

    // From barren ground the nearest semi-fertile square will do.
    m_Soil.Paint(20, 20, 0);
    m_Soil.Paint(21, 21, EPath::CellSemiFertile);
    CGrowFoodBehavior* barren = Field(20, 20);
    std::vector<C2DVector>& fled = Moves(m_Field);
    fled.clear();
    barren->LeaveSoil(false);
    ASSERT_EQ(fled.size(), 1u);
    EXPECT_EQ(fled[0], C2DVector(2100, 2100));
    // On fertile ground nobody moves; without the soil check neither.
    m_Soil.Paint(20, 20, EPath::CellFertile);
    barren->LeaveSoil(true);
    m_Grow.CheckForFertileSoil = false;
    m_Soil.Paint(20, 20, 0);
    barren->LeaveSoil(false);
    EXPECT_EQ(fled.size(), 1u);
}

// The out-stock slot shows how full the field is; a stock that may hold
// nothing shows it empty.
TEST_F(GrowFoodTest, TheOutStockSlotShowsTheFillLevel) {
    m_Stock.MaxAmountOnStock = 4;
    CGrowFoodBehavior* grow = Field();
    Seconds(grow, 2);
    grow->Amount = 0.5f;
    SSlotArgsOutStock args;
    Stock()->CopyArgs(args);
    EXPECT_FLOAT_EQ(args.GrowFraction, 0.625f);
    grow->Amount = 7.0f;  // at most one unit grows toward the next
    Stock()->CopyArgs(args);
    EXPECT_FLOAT_EQ(args.GrowFraction, 0.75f);
    Stock()->SetMaxAmountOfGood(kGrain, 0);
    Stock()->CopyArgs(args);
    EXPECT_EQ(args.GrowFraction, 0.0f);
    EXPECT_EQ(grow->GetFillLevel(), 0.0f);
    EXPECT_EQ(grow->GetGrowGoodType(), kGrain);
}

// Props of another class or without a good, or an entity without an
// out-stock, remove the entity.
TEST_F(GrowFoodTest, AnEntityThatCannotGrowIsRemoved) {
    CStockBehaviorProps wrong;
    wrong.Class = CGrowFoodBehavior::kClassId;
    CGrowFoodBehaviorProps noGood;
    noGood.Class = CGrowFoodBehavior::kClassId;
    const std::vector<std::vector<CBehaviorProps*>> kinds = {
        {&wrong, &m_Stock}, {&noGood, &m_Stock}, {&m_Grow}};
    for (const auto& behaviors : kinds) {
        m_Props[LogicTest::TypeBuilding]->Behaviors = behaviors;
        CEntity* entity = Create(LogicTest::TypeBuilding, C2DVector(900, 900));
        ASSERT_NE(entity, nullptr);
        EXPECT_FALSE(entity->IsRegistered()) << behaviors.size();
    }
}

// The members read back as they were stored.
TEST_F(GrowFoodTest, StoredGrowthReadsBack) {
    CGrowFoodBehavior* grow = Field();
    grow->Amount = 0.25f;
    grow->ReadyForHarvest = true;
    grow->GrowthStopped = true;
    grow->GrowSpeedModifier = 0.75f;
    grow->DefaultModelId = 9;
    grow->FertilityRelatedGrowthStopped = false;
    grow->SeasonRelatedGrowthStopped = true;
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        grow->Serialize(writer.get(), 1);
        writer->EndOfBlock();
    }
    stream.SetPosition(0);
    CGrowFoodBehavior read;
    {
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(&stream, false, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        read.Serialize(reader.get(), 1);
        reader->EndOfBlock();
    }
    EXPECT_EQ(read.Amount, 0.25f);
    EXPECT_TRUE(read.ReadyForHarvest);
    EXPECT_TRUE(read.GrowthStopped);
    EXPECT_EQ(read.GrowSpeedModifier, 0.75f);
    EXPECT_EQ(read.DefaultModelId, 9);
    EXPECT_FALSE(read.FertilityRelatedGrowthStopped);
    EXPECT_TRUE(read.SeasonRelatedGrowthStopped);
}

}  // namespace
