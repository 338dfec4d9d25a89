// Entity reports of sample buildings on the running logic, made through the
// GUI interface: the castle shows its owner's primary knight and the time
// left of the knight's ranged effect, a stock flags a good its owner has
// locked, and inhabitants idle for a good out of season show the season.

#include <gtest/gtest.h>

#include <memory>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Knights/RangedEffectAbility.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Reports/BuildingReports.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

EGL::CStaticGoodTypeID s_ReportedWood("G_Wood");

class ReportsOnSampleDataTest : public CSampleLogicWorld {
protected:
    // The GUI interface hands out a base-class pointer, so the wanted kind is checked by
    // dynamic_cast. A report of another kind, or none, records a failure and comes back as
    // nullptr; the test goes on, so callers test the pointer before reading fields.
    template <class TReport>
    std::unique_ptr<TReport> ReportOf(uint32_t id) {
        std::unique_ptr<EGL::CEntityReport> report = Logic().GetGUIInterface()->CreateEntityReport(id);
        auto* kind = dynamic_cast<TReport*>(report.get());
        EXPECT_NE(kind, nullptr) << id;
        if (kind == nullptr) return nullptr;
        // Both pointers name one object here. The base pointer gives up ownership before the typed
        // one takes it, otherwise the report would be deleted twice.
        report.release();
        return std::unique_ptr<TReport>(kind);
    }
    // The status is dereferenced at once, so the player number must be one that has a status; the
    // tests here use 1 and 2.
    EGL::CPlayerStatus& Status(int32_t player) { return *Logic().GetPlayers()->GetPlayerStatus(player); }
};

TEST_F(ReportsOnSampleDataTest, TheCastleShowsItsOwnersPrimaryKnightsRangedEffect) {
    const uint32_t castle = Make("B_Castle", 3000.0f, 3000.0f, 1);
    const uint32_t knight = Make("H_Knight_Wisdom", 6000.0f, 3000.0f, 1);
    ASSERT_NE(castle, 0u);
    ASSERT_NE(knight, 0u);
    Status(1).SetPrimaryKnightID(static_cast<int32_t>(knight));
    auto* ability = Entity(knight)->GetBehavior<EGL::CRangedEffectAbility>();
    ASSERT_NE(ability, nullptr);
    // Written straight into the ability instead of activating it. No turn runs before the report
    // is made, so the 12 seconds cannot count down.
    ability->SecondsLeft = 12;
    auto report = ReportOf<EGL::CEntityReportCastle>(castle);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->PrimaryKnightID, knight);
    EXPECT_EQ(report->PrimaryKnightValue, 12);
    // A castle whose owner has no knight shows none.
    const uint32_t other = Make("B_Castle", 3000.0f, 7000.0f, 2);
    ASSERT_NE(other, 0u);
    auto lonely = ReportOf<EGL::CEntityReportCastle>(other);
    ASSERT_NE(lonely, nullptr);
    EXPECT_EQ(lonely->PrimaryKnightID, 0u);
    EXPECT_EQ(lonely->PrimaryKnightValue, 0);
}

TEST_F(ReportsOnSampleDataTest, AStockFlagsAGoodItsOwnerLocked) {
    const uint32_t store = MakeStoreHouseWith(4000.0f, 4000.0f, {EGL::CGoodAmount(s_ReportedWood.GetID(), 6)});
    ASSERT_NE(store, 0u);
    // Builds a fresh report on each call, so every check sees the lock state of that moment. A
    // missing report also gives false, but ReportOf has then already recorded a failure.
    const auto flagged = [&] {
        auto report = ReportOf<EGL::CEntityReportStoreHouse>(store);
        return report != nullptr && report->StocksLockedGood;
    };
    EXPECT_FALSE(flagged());
    // The checks rest on the store belonging to player 1: the same lock set for player 2 must
    // leave the flag down.
    Status(2).SetGoodLockState(s_ReportedWood.GetID(), true);
    EXPECT_FALSE(flagged()) << "another player's lock";
    Status(1).SetGoodLockState(s_ReportedWood.GetID(), true);
    EXPECT_TRUE(flagged());
    Status(1).SetGoodLockState(s_ReportedWood.GetID(), false);
    EXPECT_FALSE(flagged());
}

TEST_F(ReportsOnSampleDataTest, InhabitantsIdleForAGoodOutOfSeasonShowTheSeason) {
    const uint32_t hut = Make("B_FishingHut", 4000.0f, 4000.0f, 1);
    ASSERT_NE(hut, 0u);
    EGL::CBuildingInhabitantAspect* aspect = EGL::CEntity::CastEntityToBuilding(Entity(hut))->GetInhabitantAspect();
    ASSERT_NE(aspect, nullptr);
    EGL::CSeasonsHandler& seasons = *Logic().GetSeasonsHandler();
    const Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::CStaticClimateZoneID::kIDManagerKey);
    ASSERT_NE(zones, nullptr);
    // The zone is loaded before the season is asked for. The season must not be 0, or reason 2
    // would look the same as reasons 1 and 3, which expect 0.
    seasons.LoadClimateZone(zones->GetIDByName("Generic"));
    const uint32_t season = seasons.GetSeasonOfMonth(seasons.GetMonth(false));
    ASSERT_NE(season, 0u);
    struct SCase {
        int32_t IdleReason;
        uint32_t Season;
    };
    // The idle reason is passed through unchanged in all three cases, while the season is filled
    // in for reason 2 alone.
    for (const SCase& c : {SCase{1, 0}, SCase{2, season}, SCase{3, 0}}) {
        aspect->IdleStatus.IdleReason = c.IdleReason;
        auto report = ReportOf<EGL::CEntityReportBuilding>(hut);
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->InhabitantState, c.IdleReason);
        EXPECT_EQ(report->InhabitantSeason, c.Season) << c.IdleReason;
    }
}

}  // namespace
}  // namespace GGlue::SampleData
