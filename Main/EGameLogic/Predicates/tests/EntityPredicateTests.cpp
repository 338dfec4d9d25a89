/*
 * Checks the predicate classes against a small world of four entities that differ in type, player,
 * position and state. The fixture places a soldier, a building, a tree and a settler, and gives
 * them the behaviors, stock and attachment that the predicates look for. One table-driven test
 * runs every predicate over all four and compares both the acceptances and the statements about
 * types and players. The remaining tests probe edges: rectangle frames, distance 0, diplomacy
 * fixed at construction, the capacity of a conjunction, and removed entities.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/SpouseBehaviors.h"
#include "EGameLogic/Predicates/AreaPredicates.h"
#include "EGameLogic/Predicates/AttachmentPredicates.h"
#include "EGameLogic/Predicates/CompositePredicates.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Predicates/PlayerPredicates.h"
#include "EGameLogic/Predicates/StatePredicates.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Testing/LogicTestWorld.h"

namespace {

using namespace EGL;
using LogicTest::CLogicWorld;

// The float nearest to pi / 2 is not exact, so a turned edge lies a tiny bit off its ideal place.
// For the turned rectangles below, no expected result depends on a point exactly on an edge.
constexpr float kHalfPi = 1.5707964f;

// Entities with the states other subsystems give them.
class CMovingSoldier : public CEntity, public IMovingEntityConditions {
public:
    bool IsMoving() const override { return true; }
};

class CFailingBuilding : public CEntity, public IBuildingConditions {
public:
    // CIsBurning asks for a size above 0, so 2.5 counts as burning.
    float GetFireSize() const override { return 2.5f; }
    bool IsCollapsing() const override { return true; }
    bool IsBeingKnockedDown() const override { return true; }
    void GetApproachPosition(int32_t, C2DVector& position, C2DVector& second) const override {
        position = C2DVector();
        second = C2DVector();
    }
};

// The two answers differ on purpose: CHasSpouse and CHasHusband query the same behavior, so a
// mix-up between them would show as a wrong letter for the settler.
class CMarriedSpouse : public CBehavior, public ISpouseBehavior {
public:
    uint32_t GetClassIdentifier() const override { return ISpouseBehavior::kClassId; }
    void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    void StartLeavingKeep(uint32_t) override {}
    bool HasSpouse() const override { return true; }
    bool HasHusband() const override { return false; }
};

class CUnfitWorker : public CBehavior, public IWorkerNeedsConditions {
public:
    // CIsUnfit finds the behavior by this class id and only then casts it to
    // IWorkerNeedsConditions, so both the id and the interface are needed for a positive answer.
    uint32_t GetClassIdentifier() const override { return kWorkerNeedsBehaviorClassId; }
    void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    bool IsUnfit() const override { return true; }
};

// Holds 12 of good 4, of goods category 7, for parameter 0.
// Twelve units of good 4, of goods category 7, on an out-stock.
class CStoneStock {
public:
    CStoneStock() {
        // Goods are appended in order, so five entries are needed before index 4 exists. The
        // vector owns the props, while the goods table receives raw pointers to them; the
        // unique_ptrs keep those addresses stable when the vector grows.
        for (uint32_t good = 0; good <= 4; ++good) {
            m_Props.push_back(std::make_unique<CGoodProps>());
            m_Goods.AppendGoodProps(m_Props.back().get());
        }
        m_Props[4]->GoodCategory = 7;
        // The pointers are copied before GoodsProps is redirected to this object's table. The
        // destructor puts the whole set back, so that no pointer to m_Goods remains once this
        // object is gone.
        m_Saved = GetLogicPointers();
        GetMutableLogicPointers().GoodsProps = &m_Goods;
        // A maximum of 20 leaves room for the 12 units that AddTo puts in.
        m_StockProps.MaxAmountOnStock = 20;
        m_StockProps.AddsToGlobalPlayerStock = false;
    }
    ~CStoneStock() { GetMutableLogicPointers() = m_Saved; }
    void AddTo(CEntity& entity) {
        // The stock behavior is attached first, then given its properties, and filled last, since
        // the limit of 20 comes from those properties. They are passed by address and belong to
        // this helper, not to the entity.
        auto* stock = new CStockOutBehavior();
        entity.AddBehavior(stock);
        stock->InitFromProperties(&m_StockProps);
        stock->AddGood(CGoodAmount(4, 12), true, false, false);
    }

private:
    CGoodsProps m_Goods;
    std::vector<std::unique_ptr<CGoodProps>> m_Props;
    CStockBehaviorProps m_StockProps;
    SLogicPointers m_Saved;
};

class Predicates : public CLogicWorld {
protected:
    void SetUp() override {
        CLogicWorld::SetUp();
        m_Players.Missing.insert(4);
        // The key reads {who holds the stance, towards whom}. The stances must be set before a
        // test makes a diplomacy predicate, because that predicate works out its accepted players
        // in its constructor.
        m_Players.Diplomacy[{3, 1}] = 3;  // player 3 is hostile towards 1
        m_Players.Diplomacy[{2, 1}] = 1;  // player 2 is friendly
        // The wall runs at x = 1000. The soldier at x = 500 stands alone on one side; the building
        // at 1500, the tree at 2500 and the settler at 5500 are all on the other. That is why the
        // wall predicate with the soldier as reference expects "TFFF".
        m_Landscape.WallX = 1000.0f;
        // Soldier of player 1 at square (5, 5): territory 0 (owner 0).
        m_Soldier = Place(new CMovingSoldier(), LogicTest::TypeSoldier, C2DVector(500, 500), 1);
        // Building of player 3 at square (15, 5): territory 1 (owner 1).
        m_Building = Place(new CFailingBuilding(), LogicTest::TypeBuilding, C2DVector(1500, 500), 3);
        // Tree of player 0 at square (25, 25): territory 2; invisible, dead.
        m_Tree = Place(NewEntityOfClass(0), LogicTest::TypeTree, C2DVector(2500, 2500), 0);
        m_Tree->SetVisible(false);
        m_Tree->Health = 0;
        // Settler of player 2 at square (55, 5): territory 5 (owner 5),
        // married, unfit and busy dying.
        m_Settler = Place(NewEntityOfClass(0), LogicTest::TypeSettler, C2DVector(5500, 500), 2);
        m_Settler->AddBehavior(new CMarriedSpouse());
        m_Settler->AddBehavior(new CUnfitWorker());
        // The tree fails the alive test through its health of 0 and the settler through this
        // state, so the two conditions are covered by different entities.
        m_Settler->SetCurrentEntityState(CEntity::kEntityStateBusyNotAlive);
        m_Stone.AddTo(*m_Building);
        // Attachment type 9 runs from the soldier to the building. The soldier therefore has one
        // outgoing link and the building one incoming link, which the observing and observed cases
        // count.
        m_Soldier->AttachEntity(9, m_Building->GetID(), 0, 0);
        for (CEntity* e : {m_Soldier, m_Building, m_Settler}) e->SetVisible(true);
    }

    // Takes an entity object made by the caller, so that a test can supply a class with extra
    // condition interfaces. The creator brings in type, position and player before the entity is
    // initialized from its properties. The same pointer is returned.
    CEntity* Place(CEntity* entity, uint32_t type, C2DVector position, int32_t player) {
        CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = position;
        creator.PlayerID = player;
        entity->InitFromCreator(creator);
        entity->InitEntityFromProperties();
        return entity;
    }

    // "TFFT" for the four sample entities.
    std::string Accepts(const IEntityPredicate& predicate) {
        std::string result;
        // The order of this list fixes the meaning of each letter: soldier, building, tree,
        // settler. The expected strings in the table rely on it, so "TTFF" for the alive predicate
        // means soldier and building only.
        for (CEntity* e : {m_Soldier, m_Building, m_Tree, m_Settler}) result += predicate.Test(e) ? 'T' : 'F';
        return result;
    }

    CStoneStock m_Stone;  // made before the entities, gone after them
    CEntity* m_Soldier = nullptr;
    CEntity* m_Building = nullptr;
    CEntity* m_Tree = nullptr;
    CEntity* m_Settler = nullptr;
};

// Player n becomes bit n, so Bits({1, 3}) is 2 + 8 = 10. Ids must lie between 0 and 31 for the
// shift to be valid.
uint32_t Bits(std::initializer_list<int32_t> players) {
    uint32_t bits = 0;
    for (int32_t p : players) bits |= 1u << p;
    return bits;
}

// Every predicate class against the four sample entities, with its
// statements about types and players.
TEST_F(Predicates, EveryClassTestsAndStatesWhatItCanAccept) {
    // The list predicate keeps only a pointer to this vector, so the vector must outlive it.
    const std::vector<uint32_t> buildingsAndTrees = {LogicTest::TypeBuilding, LogicTest::TypeTree};
    // Players 1 to 8 without 4, which SetUp marks as missing. Player 0 is not in the set either,
    // so the "any player" case rejects the tree.
    const uint32_t existing = Bits({1, 2, 3, 5, 6, 7, 8});

    CEntityTypePredicate soldiers(LogicTest::TypeSoldier);
    CEntityTypePredicate noType(0);
    CEntityTypesPredicate listed(&buildingsAndTrees);
    CEntityCategoryPredicate military(18);
    CEntityCategoryPredicate categoryZero(0);
    CEntityCategoryPredicate emptyCategory(33);
    // Categories 5 and 6 give the mask 0x60; 70 is beyond the 64 bits and leaves it unchanged.
    CEntityCategoriesPredicate workers;
    workers.AddCategory(5);
    workers.AddCategory(6);
    workers.AddCategory(70);  // no type carries it
    CEntityAccessCategoryPredicate soldiersAndTrees((1u << 1) | (1u << 13));
    CPlayerPredicate same(1, CPlayerPredicate::ModeSamePlayer);
    CPlayerPredicate anyPlayer(1, CPlayerPredicate::ModeAnyPlayer);
    CPlayerPredicate other(1, CPlayerPredicate::ModeOtherPlayer);
    CPlayerPredicate anyBut(1, CPlayerPredicate::ModeAnyButPlayer);
    CPlayerPredicate unknownMode(1, 7);
    CDiplomacyStatePredicate hostileToOne(1, 3, 2);
    // For player 0 no stances are looked up: the wanted state 2 equals the third argument, so
    // everyone except player 0 is accepted. With unequal values nobody would be.
    CDiplomacyStatePredicate neutralToNobody(0, 2, 2);
    CPlayerTerritoryPredicate ofPlayer5(5);
    CTerritoryPredicate territory1(1);
    CPlayerSectorPredicate sector(2, 1, 2111, 1);
    CSectorPredicate sector21(21);
    CExcludeEntityPredicate notBuilding(m_Building->GetID());
    // The far corner is exactly the building's position, so its acceptance shows that the edges
    // belong to the area.
    CEntityPredicateArea area(C2DVector(0, 0), C2DVector(1500, 500));
    // The margin of 200 units stretches this rectangle to 1200 on both axes. The soldier at (500,
    // 500) is inside, while the building at x = 1500 stays out.
    CEntityPredicateRectangle rectangle(C2DVector(0, 0), 1000.0f, 1000.0f, 0.0f);
    CEntityDistancePredicate atSoldier(C2DVector(500, 500), 0.0f);
    CIsObservingEntity observesBuilding(9, m_Building->GetID());
    CIsObservingEntity observesAny(9, 0);
    // Here the arguments are the attachment type, the direction (1 for being observed, 0 for
    // observing), the comparison (1 for more than, 0 for fewer than) and the count. Comparison 5
    // below is unknown and accepts nothing.
    CEntityAttachmentCondition observed(9, 1, 1, 0);
    CEntityAttachmentCondition fewLinks(9, 0, 0, 1);
    CEntityAttachmentCondition badComparison(9, 0, 5, 0);
    // The building holds 12 units of category 7: asking for 10 succeeds and asking for 13 fails.
    // The last argument selects the stock, 1 for the out-stock and 0 for the in-stock, which the
    // building lacks; 2 selects neither.
    CHasGoodOfCategoryOnStock outStock(7, 10, 0, 1);
    CHasGoodOfCategoryOnStock tooMuch(7, 13, 0, 1);
    CHasGoodOfCategoryOnStock inStock(7, 10, 0, 0);
    CHasGoodOfCategoryOnStock badSelector(7, 10, 0, 2);
    // Negations and disjunctions refer to other predicates by address, so their members are
    // declared first and live until the end of the test. Negating a type statement yields "any
    // type" rather than a list, and negating twice does not bring the list back.
    CNegatePredicate notSoldiers(&soldiers);
    CNegatePredicate notPlayerOne(&same);
    CNegatePredicate notAnyType(&notSoldiers);
    CEntityPredicateDisjunction soldiersOrEmpty({&soldiers, &emptyCategory});
    CEntityPredicateDisjunction anything({&notSoldiers, &listed});
    CEntityPredicateDisjunction playersOr({&same, &hostileToOne});
    // Traced for the tree: it is not of player 1 and its type is listed, but player 0 is not
    // hostile towards 1, so it fails on the last member. For players the statements are
    // intersected: everyone but 1, cut with {3}, leaves {3}.
    TStaticEntityPredicateConjunction<16> both;
    both.Add(&anyBut);
    both.Add(&listed);
    both.Add(&hostileToOne);
    CNotRemovedFromLogic present;
    CAlivePredicate alive;
    CVisiblePredicate visible;
    CDisplayInterfaceFlagsPredicate showAll(CDisplayInterfaceFlagsPredicate::kShowInvisible);
    CDisplayInterfaceFlagsPredicate onlyInvisible(3);
    CIsBurning burning;
    CIsCollapsing collapsing;
    CIsBeingKnockedDown knockedDown;
    CIsMoving moving;
    CHasSpouse spouse;
    CHasHusband husband;
    CIsUnfit unfit;
    CSameSideOfWallPredicate sideOfSoldier(m_Soldier);

    // In the answer columns 0 means the predicate states nothing, 1 that only the listed types or
    // players can pass, and 2 that any type can. An answer of 1 with an empty player set, as for
    // the unknown mode, means that nobody can pass.
    const struct {
        const char* Name;
        const IEntityPredicate* Predicate;
        const char* Accepts;
        int32_t TypesAnswer;
        std::vector<uint32_t> Types;
        int32_t PlayersAnswer;
        uint32_t Players;
    } cases[] = {
        {"type", &soldiers, "TFFF", 1, {LogicTest::TypeSoldier}, 0, 0},
        {"type 0", &noType, "FFFF", 0, {}, 0, 0},
        {"types", &listed, "FTTF", 1, buildingsAndTrees, 0, 0},
        {"category", &military, "TFFF", 1, {LogicTest::TypeSoldier}, 0, 0},
        {"category 0", &categoryZero, "FFFF", 0, {}, 0, 0},
        {"category without types", &emptyCategory, "FFFF", 0, {}, 0, 0},
        {"categories", &workers, "FTFT", 0, {}, 0, 0},
        {"access categories", &soldiersAndTrees, "TFTF", 0, {}, 0, 0},
        {"same player", &same, "TFFF", 0, {}, 1, Bits({1})},
        {"any player", &anyPlayer, "TTFT", 0, {}, 1, existing},
        {"other player", &other, "FTFT", 0, {}, 1, existing & ~Bits({1})},
        {"any but player", &anyBut, "FTTT", 0, {}, 1, kAllPlayerBits & ~Bits({1})},
        {"unknown mode", &unknownMode, "FFFF", 0, {}, 1, 0},
        {"hostile to 1", &hostileToOne, "FTFF", 0, {}, 1, Bits({3})},
        {"neutral, player 0", &neutralToNobody, "TTFT", 0, {}, 1, kAllPlayerBits & ~Bits({0})},
        {"territory of player 5", &ofPlayer5, "FFFT", 0, {}, 0, 0},
        {"territory 1", &territory1, "FTFF", 0, {}, 0, 0},
        {"player sector", &sector, "FTFF", 0, {}, 0, 0},
        {"sector", &sector21, "FFTF", 0, {}, 0, 0},
        {"exclude", &notBuilding, "TFTT", 0, {}, 0, 0},
        {"area, edges included", &area, "TTFF", 0, {}, 0, 0},
        {"rectangle with margin", &rectangle, "TFFF", 0, {}, 0, 0},
        {"distance 0", &atSoldier, "TFFF", 0, {}, 0, 0},
        {"observing the building", &observesBuilding, "TFFF", 0, {}, 0, 0},
        {"observing any", &observesAny, "TFFF", 0, {}, 0, 0},
        {"observed more than 0 times", &observed, "FTFF", 0, {}, 0, 0},
        {"observing fewer than 1", &fewLinks, "FTTT", 0, {}, 0, 0},
        {"unknown comparison", &badComparison, "FFFF", 0, {}, 0, 0},
        {"good on the out-stock", &outStock, "FTFF", 0, {}, 0, 0},
        {"not enough on stock", &tooMuch, "FFFF", 0, {}, 0, 0},
        {"no in-stock", &inStock, "FFFF", 0, {}, 0, 0},
        {"unknown stock", &badSelector, "FFFF", 0, {}, 0, 0},
        {"not a type", &notSoldiers, "FTTT", 2, {}, 0, 0},
        {"not a player", &notPlayerOne, "FTTT", 0, {}, 1, kAllPlayerBits & ~Bits({1})},
        {"not any type", &notAnyType, "TFFF", 2, {}, 0, 0},
        {"type or empty category", &soldiersOrEmpty, "TFFF", 1, {LogicTest::TypeSoldier}, 0, 0},
        {"any type or types", &anything, "FTTT", 2, {}, 0, 0},
        {"player or diplomacy", &playersOr, "TTFF", 0, {}, 1, Bits({1, 3})},
        {"conjunction", &both, "FTFF", 1, buildingsAndTrees, 1, Bits({3})},
        {"not removed", &present, "TTTT", 0, {}, 0, 0},
        {"alive", &alive, "TTFF", 0, {}, 0, 0},
        {"visible", &visible, "TTFT", 0, {}, 0, 0},
        {"display: invisible too", &showAll, "TTTT", 0, {}, 0, 0},
        {"display: only invisible", &onlyInvisible, "FFTF", 0, {}, 0, 0},
        {"burning", &burning, "FTFF", 0, {}, 0, 0},
        {"collapsing", &collapsing, "FTFF", 0, {}, 0, 0},
        {"knocked down", &knockedDown, "FTFF", 0, {}, 0, 0},
        {"moving", &moving, "TFFF", 0, {}, 0, 0},
        {"spouse", &spouse, "FFFT", 0, {}, 0, 0},
        {"husband", &husband, "FFFF", 0, {}, 0, 0},
        {"unfit", &unfit, "FFFT", 0, {}, 0, 0},
        {"same side of the wall", &sideOfSoldier, "TFFF", 0, {}, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Accepts(*c.Predicate), c.Accepts) << c.Name;
        std::vector<uint32_t> types = {99};  // what was there stays
        EXPECT_EQ(c.Predicate->GetEntityTypes(types), c.TypesAnswer) << c.Name;
        std::vector<uint32_t> expected = {99};
        expected.insert(expected.end(), c.Types.begin(), c.Types.end());
        EXPECT_EQ(types, expected) << c.Name;
        uint32_t players = 0;
        EXPECT_EQ(c.Predicate->GetPlayerIDs(players), c.PlayersAnswer) << c.Name;
        EXPECT_EQ(players, c.Players) << c.Name;
    }
}

// Form 1 keeps a margin of 200 units on every side in the rectangle's own
// frame; form 2 has none.
TEST_F(Predicates, RectanglesTestInTheirOwnFrame) {
    // One probe is moved from point to point, so only its position changes between the checks.
    CEntity* probe = Create(LogicTest::TypeSoldier, C2DVector(5000, 5000));
    const C2DVector origin(5000, 5000);
    const struct {
        C2DVector Offset;
        bool Flat;    // width and height 0: 200 units around the origin
        bool Turned;  // width 1000, height 0, turned by pi / 2: along the y axis
        bool Boxed;   // form 2, corners (0, 0) and (300, -100), turned by pi / 2
    } cases[] = {
        {C2DVector(150, 0), true, true, false},     {C2DVector(250, 0), false, false, false},
        {C2DVector(0, 800), false, true, false},    {C2DVector(800, 0), false, false, false},
        {C2DVector(-199, -199), true, true, false}, {C2DVector(50, 200), true, true, true},
        {C2DVector(90, 290), false, true, true},    {C2DVector(-10, 10), true, true, false},
        {C2DVector(0, 1250), false, false, false},
    };
    CEntityPredicateRectangle flat(origin, 0.0f, 0.0f, 0.0f);
    CEntityPredicateRectangle turned(origin, 1000.0f, 0.0f, kHalfPi);
    CEntityPredicateRectangle boxed(origin, kHalfPi, C2DVector(0, 0), C2DVector(300, -100));
    for (const auto& c : cases) {
        probe->SetPosition(origin + c.Offset);
        EXPECT_EQ(flat.Test(probe), c.Flat) << c.Offset.X << "," << c.Offset.Y;
        EXPECT_EQ(turned.Test(probe), c.Turned) << c.Offset.X << "," << c.Offset.Y;
        EXPECT_EQ(boxed.Test(probe), c.Boxed) << c.Offset.X << "," << c.Offset.Y;
    }
    // Unturned, the edges belong to the rectangle.
    for (const C2DVector& edge : {C2DVector(-200, -200), C2DVector(200, 200), C2DVector(-200, 200)}) {
        probe->SetPosition(origin + edge);
        EXPECT_TRUE(flat.Test(probe)) << edge.X << "," << edge.Y;
    }
}

TEST_F(Predicates, DistanceZeroStillAcceptsTheCentresSquare) {
    // Half a unit from the centre still passes at distance 0, whereas a full unit does not. With
    // distance 1 the same point at 1001 passes, so the limit itself is included.
    CEntity* probe = Create(LogicTest::TypeSoldier, C2DVector(1000.5f, 1000));
    CEntityDistancePredicate none(C2DVector(1000, 1000), 0.0f);
    EXPECT_TRUE(none.Test(probe));
    probe->SetPosition(C2DVector(1001, 1000));
    EXPECT_FALSE(none.Test(probe));
    CEntityDistancePredicate one(C2DVector(1000, 1000), 1.0f);
    EXPECT_TRUE(one.Test(probe));
}

// The flags of the diplomacy predicate are fixed when it is made.
TEST_F(Predicates, DiplomacyFlagsFollowTheStatesTowardsThePlayer) {
    // ForZero is the state assumed between player 0 and the given player: player 0 joins the
    // result when it equals Wanted. Players without an entry count as neutral, which is how 5 to 8
    // appear in the second case, while the player asked about is left out.
    const struct {
        int32_t Player, Wanted, ForZero;
        uint32_t Accepted;
    } cases[] = {
        {1, 1, 2, Bits({2})},                        // friendly: player 2
        {1, 2, 2, Bits({0, 5, 6, 7, 8})},            // neutral, player 0 too; 4 is missing
        {1, 3, 3, Bits({0, 3})},                     // hostile
        {1, 0, 2, 0},                                // no state
        {0, 3, 3, kAllPlayerBits & ~Bits({0})},      // player 0: everyone but 0
        {0, 3, 2, 0},
        {4, 2, 1, 0},                                // a missing player has no one
    };
    for (const auto& c : cases) {
        CDiplomacyStatePredicate predicate(c.Player, c.Wanted, c.ForZero);
        EXPECT_EQ(predicate.GetAcceptedPlayers(), c.Accepted) << c.Player << " " << c.Wanted << " " << c.ForZero;
    }
    // Changes after construction do not count.
    CDiplomacyStatePredicate hostile(1, 3, 2);
    // Player 3 owns m_Building and turns friendly here, yet the predicate still accepts it as
    // hostile.
    m_Players.Diplomacy[{3, 1}] = 1;
    EXPECT_TRUE(hostile.Test(m_Building));
}

TEST_F(Predicates, AConjunctionHoldsAtMostSixteenMembers) {
    CExcludeEntityPredicate notSoldier(m_Soldier->GetID());
    CNotRemovedFromLogic present;
    TStaticEntityPredicateConjunction<16> all;
    // The same predicate fills all 16 places, as repeated members are counted separately. Had the
    // 17th been stored, it would reject the soldier and the Test below would fail.
    for (int i = 0; i < 16; ++i) all.Add(&present);
    all.Add(&notSoldier);  // the 17th is ignored
    EXPECT_EQ(all.GetCount(), 16u);
    EXPECT_TRUE(all.Test(m_Soldier));
    // Type statements: every member appends, the last answer counts.
    CEntityTypePredicate soldiers(LogicTest::TypeSoldier);
    CNegatePredicate notSoldiers(&soldiers);
    TStaticEntityPredicateConjunction<4> mixed;
    mixed.Add(&soldiers);
    mixed.Add(&notSoldiers);
    // This member states nothing about types and so does not displace the "any" from the negation
    // before it. The soldier type appended by the first member stays in the list even though the
    // answer is "any".
    mixed.Add(&present);
    std::vector<uint32_t> types;
    EXPECT_EQ(mixed.GetEntityTypes(types), PredicateStatesAny);
    EXPECT_EQ(types, (std::vector<uint32_t>{LogicTest::TypeSoldier}));
    // Player statements: "any" only without a member naming players.
    uint32_t players = 0;
    EXPECT_EQ(mixed.GetPlayerIDs(players), PredicateStatesNothing);
    CPlayerPredicate same(2, CPlayerPredicate::ModeSamePlayer);
    // The fourth member fills the capacity of 4 and is the first to name players, which turns the
    // answer from "nothing" into "only" with player 2.
    mixed.Add(&same);
    EXPECT_EQ(mixed.GetPlayerIDs(players), PredicateStatesOnly);
    EXPECT_EQ(players, Bits({2}));
}

TEST_F(Predicates, RemovedEntitiesAreNeitherPresentNorAlive) {
    CNotRemovedFromLogic present;
    CAlivePredicate alive;
    // The pointer stays usable after this call, so the flag can be tested. CAlivePredicate runs
    // the not-removed check first and therefore fails as well.
    m_Soldier->Delete(false);  // destroyed only at the end of the turn
    EXPECT_FALSE(present.Test(m_Soldier));
    EXPECT_FALSE(alive.Test(m_Soldier));
    // An entity on a wall segment is on no side of it.
    CSameSideOfWallPredicate sideOfBuilding(m_Building);
    // Building, wall and walker, at x = 1500, 1700 and 1800, are all beyond the wall line at 1000.
    // The walker is thus on the building's side, and only its attachment to the wall segment
    // changes the answer.
    CEntity* wall = Create(LogicTest::TypeBuilding, C2DVector(1700, 500));
    CEntity* walker = Create(LogicTest::TypeSoldier, C2DVector(1800, 500));
    EXPECT_TRUE(sideOfBuilding.Test(walker));
    walker->AttachEntity(CEntityAttachments::kEntityOnWallSegment, wall->GetID(), 0, 0);
    EXPECT_FALSE(sideOfBuilding.Test(walker));
}

}  // namespace
