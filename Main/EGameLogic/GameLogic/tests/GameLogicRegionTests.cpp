/*
 * Checks how a logic shares its region grids with the entities, the players and the scripts. The
 * logic publishes the grids through a process-wide pointer and through the entity services when it
 * is created, and withdraws both when it is destroyed. With no landscape loaded, the tests size
 * the grids by hand, then create entities at x = 3300, which fall into region (1, 0), and look for
 * them through the script's log listing, a player's own grid and the region iterators. The last
 * test follows an effect through the turn in the same way, with the effect manager published and
 * withdrawn along with the logic.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Testing/TestSupport.h"

namespace GameLogicTest {
namespace {

using CGameLogicRegions = CGameLogicTest;

// The logic installs its region grids as the entities' region lists and as
// the process-wide grids, and takes them away when it goes.
TEST_F(CGameLogicRegions, TheLogicOwnsTheRegionGrids) {
    EGL::CGameLogic* logic = Create();
    ASSERT_NE(logic, nullptr);
    // Both ways to the grids must lead to the one object inside the logic, so these are
    // comparisons of addresses.
    EXPECT_EQ(EGL::GetEntityRegionGrids(), &logic->GetEntityRegionGrids());
    EXPECT_EQ(EGL::GetEntityServices().RegionLists, &logic->GetEntityRegionGrids());
    EXPECT_EQ(&logic->GetRegionInfo(), &logic->GetEntityRegionGrids().GetRegionInfo());
    // Without a landscape the grids are empty.
    EXPECT_TRUE(logic->GetEntityRegionGrids().GetGlobal().IsEmpty());
    Destroy();
    EXPECT_EQ(EGL::GetEntityRegionGrids(), nullptr);
    EXPECT_EQ(EGL::GetEntityServices().RegionLists, nullptr);
}

// The script listing of one region checks the region it is given.
TEST_F(CGameLogicRegions, TheRegionListingChecksItsRegion) {
    MakeLuaState();
    // The access category decides in which of a region's lists the entity is filed. The log shows
    // this one as category 3.
    m_OtherProps.AccessCategory = EGL::AccessCategorySettler;
    EGL::CGameLogic* logic = Create();
    // The grids are empty without a landscape, so they are given a size before the entity is
    // created; otherwise there would be no region to hold it.
    logic->GetEntityRegionGrids().Rebuild(257, 257);
    EGL::CEntityCreator creator;
    creator.EntityType = kOtherType;
    creator.Position = EGL::C2DVector(3300, 100);
    creator.PlayerID = 2;
    const uint32_t id = logic->CreateEntity(creator, true);
    ASSERT_NE(id, 0u);

    const std::string path = (std::filesystem::temp_directory_path() / "tw-region-listing.log").string();
    ASSERT_TRUE(Tw::OpenLogFile(path.c_str(), 0));
    Run("Logic.DEBUG_OutputRegionIteration(1, 0, -1)");
    // A grid rebuilt at this size has 8 columns, numbered 0 to 7, so column 8 is the first one
    // outside. The next call goes to the extremes: a negative column and the largest 32-bit row,
    // where computing an index before checking the range could overflow.
    Run("Logic.DEBUG_OutputRegionIteration(8, 0, -1)");
    Run("Logic.DEBUG_OutputRegionIteration(-1, 2147483647, -1)");
    // Arguments of the wrong type must not bring the listing down; no particular log line is
    // expected for them.
    Run("Logic.DEBUG_OutputRegionIteration('x', {}, nil)");
    Run("Logic.DEBUG_OutputRegionArray()");
    // The log is closed before it is read back, so that its lines are in the file and the file can
    // be removed.
    Tw::CloseLog();
    const std::string log = Tw::Testing::ReadFileBytes(path);
    std::filesystem::remove(path);
    EXPECT_NE(log.find("entity " + std::to_string(id) + " type 2 player 2 at (3300.0, 100.0)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Region (8, 0) lies outside"), std::string::npos) << log;
    EXPECT_NE(log.find("Region (-1, 2147483647) lies outside"), std::string::npos) << log;
    EXPECT_NE(log.find("Region (1, 0) category 3: 1 entities"), std::string::npos) << log;
}

// The players keep their own grids, which the logic's searches for a
// player walk; the players and the territories answer the predicates'
// questions.
TEST_F(CGameLogicRegions, PlayersKeepTheirOwnGrids) {
    m_OtherProps.AccessCategory = EGL::AccessCategorySettler;
    EGL::CGameLogic* logic = Create();
    auto owned = std::make_unique<EGL::CPlayerManager>();
    EGL::CPlayerManager* players = owned.get();
    logic->SetPlayerManager(std::move(owned));
    players->AddPlayer(1);
    players->AddPlayer(2);
    logic->GetEntityRegionGrids().Rebuild(257, 257);
    // The players hand out their grid as an interface; the cast reaches the concrete array, whose
    // size and lists are checked here. It is fetched after the rebuild, when it has its columns.
    auto* own = dynamic_cast<EGL::CEntityRegionArray*>(players->GetRegionEntityLists(2));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetColumns(), 8);
    EXPECT_EQ(logic->GetEntityRegionGrids().GetPlayerGrid(2), own);
    // Player 0 has a grid although only players 1 and 2 were added.
    EXPECT_NE(logic->GetEntityRegionGrids().GetPlayerGrid(0), nullptr);

    EGL::CEntityCreator creator;
    creator.EntityType = kOtherType;
    creator.Position = EGL::C2DVector(3300, 100);
    creator.PlayerID = 2;
    // The creator is reused with only the player changed, so two entities stand on the same spot
    // and differ in their owner alone.
    const uint32_t mine = logic->CreateEntity(creator, true);
    creator.PlayerID = 1;
    const uint32_t theirs = logic->CreateEntity(creator, true);
    ASSERT_EQ(own->GetRegion(1, 0)->GetList(EGL::AccessCategorySettler).size(), 1u);
    // For player 2 the iterator walks that player's grid and meets one entity. The one below, made
    // with player -1 and stepped with Next, walks the same region for everyone and meets both.
    EGL::CRegionEntityIterator it(2, 1, 0, 0xFFFFFFFFu);
    ASSERT_TRUE(it.NextForPlayer());
    EXPECT_EQ(it.GetCurrent()->GetID(), mine);
    EXPECT_FALSE(it.NextForPlayer());
    EGL::CRegionEntityIterator all(-1, 1, 0, 0xFFFFFFFFu);
    int found = 0;
    while (all.Next()) ++found;
    EXPECT_EQ(found, 2);
    EXPECT_NE(theirs, 0u);

    players->SetDiplomacyState(1, 2, EGL::DiplomacyStateHostile);
    const EGL::IPlayersForEntities* forEntities = EGL::GetEntityServices().Players;
    ASSERT_NE(forEntities, nullptr);
    EXPECT_EQ(forEntities->GetDiplomacyState(1, 2), EGL::DiplomacyStateHostile);
    // Player 5 does not exist, and the answer is 0 rather than one of the diplomacy states.
    EXPECT_EQ(forEntities->GetDiplomacyState(1, 5), 0);
    // This manager stands apart from the logic. It is asked through the entities' interface and
    // directly, and the answers must agree; a square off the map gives the "no territory" id.
    EGL::CTerritoryManager territories;
    const EGL::ITerritoryForEntities& forPredicates = territories;
    EXPECT_EQ(forPredicates.GetTerritoryAtSquare(-1, 0), EGL::ITerritoryForEntities::kNoTerritoryID);
    EXPECT_EQ(forPredicates.GetTerritoryAtSquare(0, 0), territories.GetTerritoryIDAt(0, 0));
    EXPECT_EQ(forPredicates.GetTerritoryOwner(0), territories.GetTerritoryPlayerID(0));
}

// The default parts make the effect manager, which the logic's turn ticks.
TEST_F(CGameLogicRegions, TheDefaultPartsMakeTheEffectManager) {
    EGL::SetGameLogicParts(nullptr);
    EGL::CGameLogic* logic = Create();
    EGL::CEffectManager* effects = EGL::GetEffectManager();
    ASSERT_NE(effects, nullptr);
    const uint32_t id = logic->CreateEffect(0, EGL::C2DVector(10, 10), 1);
    ASSERT_NE(id, 0u);
    logic->ExecuteTurn();
    // The start turn is the turn in which the effect was created, so it is still 0 after a turn
    // has run.
    EXPECT_EQ(effects->LookupEntityByID(id)->StartTurn, 0);
    logic->RemoveEffect(id);
    // The effect is looked up again only after another turn, which is when a removed effect has to
    // be gone.
    logic->ExecuteTurn();
    EXPECT_EQ(effects->LookupEntityByID(id), nullptr);
    Destroy();
    EXPECT_EQ(EGL::GetEffectManager(), nullptr);
}

}  // namespace
}  // namespace GameLogicTest
