// Activating a computer player on a running logic over the sample data:
// player 1 holds its castle in the squares 0..39 x 0..39 (its home
// territory); the squares 40..79 x 0..39 form a second territory that
// belongs to player 1 while the walls are built and may be handed to
// nobody before the activation.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AI/BuildOrders/BuildOrder.h"
#include "AI/Core/Core.h"
#include "AI/Core/tests/AICoreWorld.h"
#include "AI/Facts/BuildingFacts.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Military/tests/TestWalls.h"
#include "AI/Players/AIPlayer.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallManager.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/IDManager/IDManager.h"

namespace EAI::Testing {
namespace {

using FS::MakeFactCode;

uint32_t TypeID(const char* name) {
    return Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey)->GetIDByName(name);
}

// When a test body starts, player 1 has a computer player that is not active yet. A test can
// therefore place buildings, walls and markers first and then see what activation makes of them.
class AIPlayerActivationTest : public CAICoreWorld {
protected:
    void SetUp() override {
        CAICoreWorld::SetUp();
        m_Home = MakeTerritory(0, 39);
        m_East = MakeTerritory(40, 79);
        // The castle has to stand before CreateAIPlayer runs, which picks it as the home position;
        // the last assertion of this method checks that.
        m_Castle = Make("B_Castle", 1500.0f, 1500.0f, 1);
        ASSERT_NE(m_Castle, 0u);
        // This is the fixture's own state, not the base's: WithScriptState stays false here, so
        // the logic runs without one and only the core gets it.
        m_Lua = EScr::CreateLuaState(nullptr, 0);
        Core().SetLuaState(m_Lua);
        Core().CreateAIPlayer(1);
        m_AI = Handler().GetAIPlayer(1, false);
        ASSERT_NE(m_AI, nullptr);
        ASSERT_EQ(m_AI->AIHomePositionEntityID, static_cast<int32_t>(m_Castle));
    }
    void TearDown() override {
        // The core lets go of the state before it is closed, because the base's TearDown still
        // destroys the logic and the core afterwards.
        Core().SetLuaState(nullptr);
        if (m_Lua != nullptr) EScr::CloseLuaState(m_Lua);
        m_Lua = nullptr;
        CAICoreWorld::TearDown();
    }
    CAIPlayerHandler& Handler() { return Core().GetPlayerHandler(); }
    // Hides the base's five-argument version, hence the qualified call. The land goes to player 1
    // and spans the rows 0 to 39.
    uint32_t MakeTerritory(int32_t x0, int32_t x1) {
        return static_cast<uint32_t>(CAICoreWorld::MakeTerritory(1, x0, x1, 0, 39));
    }
    void GiveAwayEast() { Logic().GetTerritories()->SetTerritoryPlayerID(m_East, 0); }
    void RunScript(const std::string& text) { ASSERT_TRUE(m_Lua->RunString(text.c_str())) << text; }
    // Writes the map's order number straight onto the new building, where activation reads it. In
    // home land, for example, a bakery with 0 stays and one with 3 becomes an order of phase 3.
    uint32_t Placed(const char* type, float x, float y, int32_t order) {
        const uint32_t id = Make(type, x, y, 1);
        auto* building = dynamic_cast<EGL::CBuilding*>(Entity(id));
        EXPECT_NE(building, nullptr) << type;
        if (building != nullptr) building->AIBuildingOrder = order;
        return id;
    }
    uint32_t Gate(float x, float y) {
        EGL::CWallGatePlan plan;
        plan.PlayerId = 1;
        plan.GateType = TypeID("B_WallGate_ME");
        plan.SetPivot(EGL::C2DVector(x, y), 0.0f);
        // With this and the cost flag the gate stands at once, though the tests run no turn and
        // supply no goods before activation.
        plan.BuildImmediately = true;
        plan.IgnoreGateCost = true;
        return EGL::GetWallManager()->BuildWallGateFromPlan(plan, nullptr, false);
    }
    // The wall's segments (its other parts are left out).
    std::vector<uint32_t> Wall(float x, float y0, float y1) {
        std::vector<uint32_t> made = BuildTestWall(1, TypeID("B_WallSegment_ME"), x, y0, y1);
        EXPECT_FALSE(made.empty());
        return made;
    }
    static std::vector<uint32_t> AllSegments() { return LiveEntitiesOfType(TypeID("B_WallSegment_ME")); }
    // An area-definition marker of player 1, placed as a map places it.
    uint32_t AreaMarker(float x, float y) {
        EGL::CEntityCreator creator;
        creator.EntityType = TypeID("S_AIAreaDefinition");
        creator.PlayerID = 1;
        creator.Position = EGL::C2DVector(x, y);
        const uint32_t id = Logic().CreateEntity(creator, false);
        EXPECT_TRUE(Entity(id) != nullptr && Entity(id)->PlayerID == 1);
        return id;
    }
    // The tests ask this right after activation, before a turn has run, when a deleted entity may
    // still be found by its ID. The removed mark is therefore checked as well.
    static bool Standing(uint32_t id) { return Entity(id) != nullptr && !Entity(id)->IsRemoved(); }
    CFactListOfOwnDestroyedBuildings& PlacedOrders() {
        auto* orders = m_AI->GetFactAs<CFactListOfOwnDestroyedBuildings>(MakeFactCode("BLDP"));
        EXPECT_NE(orders, nullptr);
        return *orders;
    }
    // The phases of the BLDP orders with a letter for their kind: B
    // building, G gate, W wall segment.
    std::string OrderList() {
        std::string list;
        CFactListOfOwnDestroyedBuildings& orders = PlacedOrders();
        // The fact may be out of date after activation, so it is brought up to date before its
        // orders are read.
        orders.EnsureValid();
        // PeekOrder gives null past the last order, which ends the loop. The orders keep the
        // list's own sequence, so comparing the text checks the sequence too. A gate of phase 3
        // followed by a segment of phase 4 reads "G3 W4 ", with a space after the last one as
        // well.
        for (size_t i = 0; CBuildOrder* order = orders.PeekOrder(i); ++i) {
            const char kind = dynamic_cast<CBuildOrderWallGate*>(order) != nullptr      ? 'G'
                              : dynamic_cast<CBuildOrderWallSegment*>(order) != nullptr ? 'W'
                                                                                          : 'B';
            list += kind + std::to_string(order->BuildPhase) + " ";
        }
        return list;
    }
    // The array parameter takes only codes of four letters plus the terminator. A missing fact
    // gives -12345, a value no test expects, so the caller's comparison fails too instead of
    // reading through null.
    int32_t IntFact(const char (&code)[5]) const {
        auto* fact = m_AI->GetFactAs<CFactSimpleNumericInt>(MakeFactCode(code));
        EXPECT_NE(fact, nullptr) << code;
        return fact != nullptr ? fact->GetValue() : -12345;
    }

    uint32_t m_Home = 0;
    uint32_t m_East = 0;
    uint32_t m_Castle = 0;
    EScr::CLuaState* m_Lua = nullptr;
    CAIPlayer* m_AI = nullptr;
};

TEST_F(AIPlayerActivationTest, ActivationSetsTheDefaultFactsOnceAndRegroups) {
    Core().CreateAIPlayer(2);
    // While both players are inactive, player 1 comes first and lands in the odd group. Once
    // player 2 alone is active it comes first and takes that place.
    ASSERT_EQ(Handler().GetOddGroup(), std::vector<int32_t>({1}));
    // Empty before activation, so the decision factors found later must come from it.
    EXPECT_EQ(m_AI->DecisionFactors.GetSize(), 0u);
    ASSERT_TRUE(Handler().ActivateAIPlayer(2));
    EXPECT_EQ(Handler().GetOddGroup(), std::vector<int32_t>({2})) << "active players are grouped first";
    ASSERT_TRUE(Handler().ActivateAIPlayer(1));
    EXPECT_TRUE(m_AI->IsActive());
    EXPECT_EQ(Handler().GetAIPlayer(1, true), m_AI);

    const std::pair<std::string, int32_t> ints[] = {
        {"BPMX", 0x7FFFFFFF}, {"BARB", 1}, {"FMSM", 99}, {"FMBM", 99}, {"FMCA", 4}, {"FMRA", 1}, {"FMST", 1},
        {"FMBA", 99},         {"FMTR", 99}, {"FMAC", 99}, {"FISM", 0}, {"FIBM", 0}, {"FICA", 1}, {"FIRA", 1},
        {"FIST", 1},          {"FIBA", 0}, {"FITR", 0},  {"FIAC", 0}, {"FMDB", 0}, {"FMDS", 0}, {"FCOP", 1},
        {"FMOP", 0},          {"FDAS", 0}, {"FDAB", 0},  {"PRPT", 0}, {"FDEF", 0}};
    // A failed ASSERT in here leaves only the lambda; the test itself goes on after the call.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const auto& [code, value] : ints) {
            char text[5] = {};
            // copy writes no terminator; the fifth character, zeroed above, supplies it.
            code.copy(text, 4);
            auto* fact = m_AI->GetFactAs<CFactSimpleNumericInt>(MakeFactCode(text));
            ASSERT_NE(fact, nullptr) << code;
            EXPECT_EQ(fact->GetValue(), value) << code;
            EXPECT_EQ(fact->PlayerID, 1) << code;
        }
        auto* fear = m_AI->GetFactAs<CFactSimpleNumericFloat>(MakeFactCode("FEAR"));
        // GetFactAs also finds decision factors, although they are kept in their own collection
        // and not in Facts.
        auto* military = m_AI->GetFactAs<CFactDecisionFactor>(MakeFactCode("DFMI"));
        auto* threat = m_AI->GetFactAs<CFactDecisionFactor>(MakeFactCode("DFTL"));
        ASSERT_TRUE(fear != nullptr && military != nullptr && threat != nullptr);
        EXPECT_FLOAT_EQ(fear->GetValue(), 1.2f);
        EXPECT_EQ(military->GetValue(), 6);
        EXPECT_EQ(threat->GetValue(), 0);
        EXPECT_NE(m_AI->DecisionFactors.GetFact(MakeFactCode("DFMI")), nullptr) << "decision factors live apart";
        EXPECT_EQ(m_AI->Facts.GetFact(MakeFactCode("DFMI")), nullptr);
    };
    check("first activation");
    FS::CFact* claimable = m_AI->GetFact(MakeFactCode("CTER"));
    ASSERT_NE(claimable, nullptr);
    EXPECT_TRUE(claimable->IsValid()) << "the claimable territories are evaluated at activation";

    // The script lowers a limit; a second activation must neither reset it
    // nor add the build-phase limit again.
    m_AI->GetFactAs<CFactSimpleNumericInt>(MakeFactCode("FMCA"))->SetValue(2);
    m_AI->UpdateFacts(1);
    // Counted after the update, so only the repeated activation lies between this count and the
    // one compared with it.
    const size_t facts = m_AI->Facts.GetSize();
    EXPECT_FALSE(Handler().ActivateAIPlayer(1));
    EXPECT_FALSE(m_AI->Activate());
    EXPECT_EQ(IntFact("FMCA"), 2);
    EXPECT_EQ(IntFact("BPMX"), 0x7FFFFFFF);
    EXPECT_EQ(m_AI->Facts.GetSize(), facts);
    EXPECT_FALSE(Handler().ActivateAIPlayer(3)) << "no AI player there";
    // 9 also lies outside the players 1 to 8 that the world makes.
    EXPECT_FALSE(Handler().ActivateAIPlayer(9));
}

// Which pre-placed buildings become orders, by territory and the map's
// order numbers.
TEST_F(AIPlayerActivationTest, PlacedBuildingsBecomeOrdersByPhaseAndLeaveTheMap) {
    // The script agrees to every rebuild. Without this callback the buildings would leave the map
    // without becoming orders.
    RunScript("function GameCallback_AIShouldRebuild(p, t, x, y) return true end");
    // The four bakeries cover each mix of land and order number: x 3000 is home land, x 5000 and
    // 7000 lie in the east, and each side has one bakery with order 0 and one with a number of its
    // own.
    const uint32_t keptHome = Placed("B_Bakery", 3000.0f, 1000.0f, 0);
    const uint32_t orderedHome = Placed("B_Bakery", 3000.0f, 3000.0f, 3);
    const uint32_t orderedEast = Placed("B_Bakery", 5000.0f, 1000.0f, 2);
    const uint32_t freeEast = Placed("B_Bakery", 7000.0f, 1000.0f, 0);
    const uint32_t gate = Gate(6000.0f, 3000.0f);
    ASSERT_NE(gate, 0u);
    const std::vector<uint32_t> wall = Wall(4500.0f, 600.0f, 2400.0f);
    ASSERT_FALSE(wall.empty());
    GiveAwayEast();

    ASSERT_TRUE(Handler().ActivateAIPlayer(1));
    // East belongs to nobody now: its bakeries become phase-1 orders
    // whatever their number, its gate phase 1 and its segments phase 2; the
    // home bakery keeps its own phase.
    std::string expected = "B1 B1 G1 ";
    // One entry per segment, as the wall helper decides how many it makes. With three segments the
    // whole list reads "B1 B1 G1 W2 W2 W2 B3 ": phases rise, so the home bakery comes last.
    for (size_t i = 0; i < wall.size(); ++i) expected += "W2 ";
    expected += "B3 ";
    EXPECT_EQ(OrderList(), expected);
    EXPECT_TRUE(Standing(keptHome)) << "order 0 at home stays";
    EXPECT_TRUE(Standing(m_Castle));
    for (uint32_t id : {orderedHome, orderedEast, freeEast, gate}) EXPECT_FALSE(Standing(id)) << id;
    for (uint32_t id : wall) EXPECT_FALSE(Standing(id)) << id;
    // Lets the logic work through the removals; the computer player must still be there and active
    // afterwards.
    Turns(1);
    EXPECT_NE(Handler().GetAIPlayer(1, true), nullptr) << "the home stays";
}

// Walls in the player's own land become orders only when the script names a phase above 0. The
// gate takes that phase and the segments the next one, so an answer of 3 gives "G3 W4 ". No
// callback and an answer of 0 both leave the walls standing.
TEST_F(AIPlayerActivationTest, TheScriptsWallPhasePlacesWallsInOwnLand) {
    struct SCase {
        const char* Script;
        const char* Orders;  // gate first, then one segment
        bool WallsStay;
    };
    const SCase cases[] = {
        {"", "", true},
        {"function GameCallback_AIWallBuildingOrder(p) return 0 end", "", true},
        {"function GameCallback_AIWallBuildingOrder(p) Asked = p return 3 end", "G3 W4 ", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Script);
        // A player can be activated only once, so each case needs a new computer player, and m_AI
        // has to be fetched again.
        Core().CreateAIPlayer(1);
        m_AI = Handler().GetAIPlayer(1, false);
        ASSERT_NE(m_AI, nullptr);
        // All cases share one Lua state. The callback of the case before is cleared first, so the
        // case with an empty script really runs without one.
        RunScript(std::string("GameCallback_AIWallBuildingOrder = nil ") + c.Script);
        const uint32_t gate = Gate(2000.0f, 3000.0f);
        ASSERT_NE(gate, 0u);
        const std::vector<uint32_t> wall = Wall(3500.0f, 600.0f, 3400.0f);
        // The expected texts hold a single W, so the wall must be exactly one segment.
        ASSERT_EQ(wall.size(), 1u);
        // Without the rebuild callback a building leaves without an order.
        const uint32_t bakery = Placed("B_Bakery", 500.0f, 500.0f, 5);

        ASSERT_TRUE(Handler().ActivateAIPlayer(1));
        EXPECT_EQ(OrderList(), c.Orders);
        EXPECT_EQ(Standing(gate), c.WallsStay);
        EXPECT_EQ(Standing(wall[0]), c.WallsStay);
        EXPECT_FALSE(Standing(bakery));
        // The callback stored its argument in the global Asked. A failed Lua assert makes
        // RunString report failure, which fails the test.
        if (!c.WallsStay) RunScript("assert(Asked == 1, 'the script is asked for the player')");
        Turns(1);
        // Clear the walls for the next case.
        for (uint32_t id : {gate, wall[0]}) {
            if (Standing(id)) Entity(id)->Delete(false);
        }
        // Finishes the deletions before the next case builds its gate and wall on the same spots.
        Turns(1);
    }
}

TEST_F(AIPlayerActivationTest, AnAreaDefinitionGetsTwoBattalionsAndAProtectPlan) {
    const uint32_t area = AreaMarker(3000.0f, 3000.0f);
    ASSERT_NE(area, 0u);
    ASSERT_TRUE(Handler().ActivateAIPlayer(1));
    CMilitaryForces& forces = m_AI->General.GetForces();
    // The registry only hands the definition over: it is registered under a number, then taken out
    // again for the plan.
    EXPECT_EQ(Core().GetAreaDefinitionCount(), 0u) << "the plan took its area definition";

    // 4 is the first army given out, and the marker brings two battalions, each listed here by its
    // leader.
    const CMilitaryUnitManager::CUnitList& army = forces.GetUnitManager().GetArmyList(4);
    ASSERT_EQ(army.size(), 2u);
    for (CMilitaryUnitInfo* unit : army) {
        ASSERT_NE(Entity(static_cast<uint32_t>(unit->GetUnitID())), nullptr);
        EXPECT_EQ(Entity(static_cast<uint32_t>(unit->GetUnitID()))->EntityType, TypeID("U_MilitaryLeader"));
        EXPECT_EQ(Entity(static_cast<uint32_t>(unit->GetUnitID()))->PlayerID, 1);
    }
    EXPECT_TRUE(forces.GetSpawnedQueue().empty()) << "the leaders know their soldiers";
    ASSERT_NE(forces.GetArmyData(4), nullptr);
    EXPECT_NE(forces.GetArmyData(4)->Flags & CArmyData::kFlagInUse, 0u);

    ASSERT_EQ(forces.GetAttackPlanCount(), 1u);
    SAttackPlan plan;
    ASSERT_TRUE(forces.PopAttackPlan(plan));
    EXPECT_EQ(plan.ArmyID, 4);
    EXPECT_EQ(plan.AttackTimer, -1);
    EXPECT_EQ(plan.PreferedTargets, 4095);
    EXPECT_EQ(plan.Flags, 0x106u);
    ASSERT_EQ(plan.AD.GetSpots().size(), 1u);
    // The spot names the marker by its entity ID and not by a position, which is why the marker
    // has to outlive the activation.
    EXPECT_EQ(plan.AD.GetSpots()[0].Type, CAreaDefinition::SpotEntity);
    EXPECT_EQ(plan.AD.GetSpots()[0].ID, static_cast<int32_t>(area));
    EXPECT_FLOAT_EQ(plan.AD.GetSpots()[0].Radius, 6400.0f);
    EXPECT_TRUE(Standing(area)) << "the marker stays";
}

// With every army 4 to 31 taken, the defenders are made but no plan names
// the missing army.
TEST_F(AIPlayerActivationTest, WithoutAFreeArmyTheDefendersGetNoPlan) {
    CMilitaryForces& forces = m_AI->General.GetForces();
    // Armies 0 to 3 are left unmarked, yet no free army is found afterwards, so those four are not
    // given out.
    for (int32_t army = 4; army < 32; ++army) ASSERT_TRUE(forces.MarkArmy(army, true));
    ASSERT_EQ(forces.GetFreeArmyIndex(), -1);
    ASSERT_NE(AreaMarker(3000.0f, 3000.0f), 0u);
    ASSERT_TRUE(Handler().ActivateAIPlayer(1));
    EXPECT_EQ(forces.GetAttackPlanCount(), 0u);
    // Even with no plan to use it, the definition must not be left behind in the registry.
    EXPECT_EQ(Core().GetAreaDefinitionCount(), 0u);
    EXPECT_EQ(forces.GetUnitManager().GetArmyList(0).size(), 2u) << "the battalions stay free units";
}

}  // namespace
}  // namespace EAI::Testing
