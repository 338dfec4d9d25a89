// The sample wolf den on a running logic: it makes its three wolves inside
// itself one a turn, lets them out after their stay and takes them back in,
// calls them home and keeps them in while a stranger is near (its own
// wolves are no strangers), pauses for a month and thins its wolves out in
// a season in which wolves are inactive, deletes itself for props that do
// not fit, and runs the same with and without a save and load halfway.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "EGameLogic/Animals/Animal.h"
#include "EGameLogic/Animals/AnimalDen.h"
#include "EGameLogic/Animals/AnimalProps.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using EGL::CDen;
using EGL::CDenProperties;

constexpr float kDenX = 5000.0f;
constexpr float kDenY = 5000.0f;

class DenTest : public CSampleLogicWorld {
protected:
    // The sample den's props, changed for one test and put back after it.
    CDenProperties& DenProps() {
        const uint32_t probe = Make("D_WolfDen", 1000.0f, 1000.0f, 0);
        auto* props = const_cast<CDenProperties*>(EntityAs<CDen>(probe)->GetDenProps());
        Entity(probe)->Delete(false);
        Turns(1);
        if (m_DenProps == nullptr) {
            m_DenProps = props;
            m_SavedDen = SDenValues::Of(*props);
        }
        return *props;
    }
    EGL::CAnimalProps& WolfProps() {
        const uint32_t probe = Make("A_Wolf", 1000.0f, 1000.0f, 0);
        auto* props = const_cast<EGL::CAnimalProps*>(EntityAs<EGL::CAnimal>(probe)->GetAnimalProps());
        Entity(probe)->Delete(false);
        Turns(1);
        if (m_WolfProps == nullptr) {
            m_WolfProps = props;
            m_SavedInactive = props->InactiveSeasons;
        }
        return *props;
    }
    void TearDown() override {
        if (m_DenProps != nullptr) m_SavedDen.Into(*m_DenProps);
        if (m_WolfProps != nullptr) m_WolfProps->InactiveSeasons = m_SavedInactive;
        CSampleLogicWorld::TearDown();
    }

    static CDen* Den(uint32_t id) { return EntityAs<CDen>(id); }
    static std::vector<uint32_t> Animals(uint32_t den, int32_t attachment) {
        std::vector<int32_t> ids;
        EGL::CEntity::CollectAttachedIDs(Entity(den)->ObserverEntities, attachment, ids);
        return std::vector<uint32_t>(ids.begin(), ids.end());
    }
    static bool IsInside(uint32_t den, uint32_t animal) {
        const std::vector<uint32_t> inside = Animals(den, EGL::ATTACHMENT_DEN_INHABITANT_ENTERED_DEN);
        return std::find(inside.begin(), inside.end(), animal) != inside.end();
    }

private:
    struct SDenValues {
        CDenProperties* Props = nullptr;
        uint32_t NumberOfAnimals = 0, FleeToDenTL = 0, RoamOutsideDenTL = 0, AnimalType = 0;
        float SearchRadius = 0.0f, SearchIntervalInSeconds = 0.0f, RemainInDenMinSeconds = 0.0f,
              RemainInDenMaxSeconds = 0.0f;
        static SDenValues Of(const CDenProperties& p) {
            return {nullptr,        p.NumberOfAnimals,         p.FleeToDenTL,           p.RoamOutsideDenTL,
                    p.AnimalType,   p.SearchRadius,            p.SearchIntervalInSeconds, p.RemainInDenMinSeconds,
                    p.RemainInDenMaxSeconds};
        }
        void Into(CDenProperties& p) const {
            p.NumberOfAnimals = NumberOfAnimals;
            p.FleeToDenTL = FleeToDenTL;
            p.RoamOutsideDenTL = RoamOutsideDenTL;
            p.AnimalType = AnimalType;
            p.SearchRadius = SearchRadius;
            p.SearchIntervalInSeconds = SearchIntervalInSeconds;
            p.RemainInDenMinSeconds = RemainInDenMinSeconds;
            p.RemainInDenMaxSeconds = RemainInDenMaxSeconds;
        }
    };
    CDenProperties* m_DenProps = nullptr;
    SDenValues m_SavedDen;
    EGL::CAnimalProps* m_WolfProps = nullptr;
    std::vector<uint32_t> m_SavedInactive;
};

TEST_F(DenTest, ThreeWolvesAreMadeInsideOnThreeTurnsThenLeaveAndComeBack) {
    const uint32_t den = Make("D_WolfDen", kDenX, kDenY, 0);
    ASSERT_NE(Den(den), nullptr);
    EXPECT_EQ(Den(den)->GetInhabitantCount(), 0u);
    for (uint32_t turn = 1; turn <= 4; ++turn) {
        Turns(1);
        EXPECT_EQ(Den(den)->GetInhabitantCount(), std::min(turn, 3u)) << turn;
        EXPECT_EQ(Den(den)->GetAnimalsInsideCount(), std::min(turn, 3u)) << turn;
    }
    const std::vector<uint32_t> wolves = Animals(den, EGL::ATTACHMENT_DEN_INHABITANT);
    ASSERT_EQ(wolves.size(), 3u);
    const std::vector<int32_t>& leave = Den(den)->LeaveTurns;
    ASSERT_EQ(leave.size(), 3u);
    EXPECT_EQ(leave.back(), *std::min_element(leave.begin(), leave.end()));
    for (const uint32_t id : wolves) {
        auto* wolf = EntityAs<EGL::CAnimal>(id);
        ASSERT_NE(wolf, nullptr);
        EXPECT_EQ(wolf->EntityType, TypeOf("A_Wolf"));
        EXPECT_FALSE(wolf->IsVisible());
        EXPECT_FALSE(wolf->FleeingEnabled);
        EXPECT_FALSE(wolf->SeasonHandlingEnabled);
        EXPECT_FALSE(wolf->UseDefaultTLIfNoTLSet);
        EXPECT_EQ(EGL::GetDenOfAnimal(*wolf), Den(den));
    }

    // Each leaves after its stay (20 to 60 seconds), walks out to the
    // approach point, roams and comes back in.
    const EGL::C2DVector entrance = Den(den)->GetEntrancePosition();
    EXPECT_LT(entrance.GetDistance(EGL::C2DVector(kDenX, kDenY - 250.0f)), 150.0f);
    std::set<uint32_t> wentOut, cameBack;
    for (int32_t turn = 0; turn < 4000 && cameBack.size() < 3; ++turn) {
        Turns(1);
        for (const uint32_t id : wolves) {
            EGL::CEntity* wolf = Entity(id);
            ASSERT_NE(wolf, nullptr);
            if (!IsInside(den, id) && wolf->IsVisible() &&
                wolf->GetPosition().GetDistance(EGL::C2DVector(kDenX, kDenY)) > 200.0f) {
                wentOut.insert(id);
            }
            if (wentOut.count(id) != 0 && IsInside(den, id)) cameBack.insert(id);
        }
        // Never more than one on its way out or in at once when released.
        EXPECT_LE(Animals(den, EGL::ATTACHMENT_DEN_INHABITANT_LEAVING_DEN).size(), 1u);
    }
    EXPECT_EQ(wentOut.size(), 3u);
    EXPECT_EQ(cameBack.size(), 3u);
    EXPECT_EQ(Den(den)->GetInhabitantCount(), 3u);

    // Removing the den takes its wolves with it.
    Entity(den)->Delete(false);
    Turns(1);
    for (const uint32_t id : wolves) EXPECT_EQ(Entity(id), nullptr);
}

TEST_F(DenTest, AStrangerKeepsTheWolvesInAndCallsThemHome) {
    CDenProperties& props = DenProps();
    props.RemainInDenMinSeconds = 1.0f;
    props.RemainInDenMaxSeconds = 2.0f;
    const uint32_t den = Make("D_WolfDen", kDenX, kDenY, 0);
    // Its own wolves outside are no strangers: they all get out.
    ASSERT_TRUE(RunUntil(3000, [&] { return Den(den)->GetAnimalsInsideCount() == 0 &&
                                           Animals(den, EGL::ATTACHMENT_DEN_INHABITANT).size() == 3; }));
    EXPECT_FALSE(Den(den)->EnemyNear);

    // A swordsman comes near: every wolf outside runs home and stays in.
    const uint32_t stranger = Make("U_MilitarySword", kDenX + 500.0f, kDenY, 1);
    ASSERT_NE(stranger, 0u);
    Turns(12);
    EXPECT_TRUE(Den(den)->EnemyNear);
    ASSERT_TRUE(RunUntil(1500, [&] { return Den(den)->GetAnimalsInsideCount() == 3; }));
    Turns(300);
    EXPECT_EQ(Den(den)->GetAnimalsInsideCount(), 3u);
    EXPECT_TRUE(Animals(den, EGL::ATTACHMENT_DEN_INHABITANT_LEAVING_DEN).empty());

    // Once it is gone they come out again.
    Entity(stranger)->Delete(false);
    ASSERT_TRUE(RunUntil(200, [&] { return Den(den)->GetAnimalsInsideCount() < 3; }));
    EXPECT_FALSE(Den(den)->EnemyNear);
}

TEST_F(DenTest, AnInactiveSeasonPausesTheDenForAMonthAndThinsItsWolvesOut) {
    CDenProperties& props = DenProps();
    props.RemainInDenMinSeconds = 1.0f;
    props.RemainInDenMaxSeconds = 1.0f;  // every stay exactly 10 turns
    EGL::CAnimalProps& wolf = WolfProps();
    EGL::CSeasonsHandler* seasons = Logic().GetSeasonsHandler();
    ASSERT_NE(seasons, nullptr);
    EGL::CStaticClimateZoneID::GetList().ResolveAll();
    seasons->LoadClimateZone(EGL::CLIMATE_ZONE_GENERIC.GetID());
    wolf.InactiveSeasons.clear();
    for (int32_t month = 1; month <= 12; ++month) wolf.InactiveSeasons.push_back(seasons->GetSeasonOfMonth(month));
    const int32_t month = seasons->GetMonthDurationInTurns();
    ASSERT_GT(month, 20);
    ASSERT_NE(seasons->GetSeasonOfMonth(seasons->GetMonth(false)), 0u);

    const uint32_t den = Make("D_WolfDen", kDenX, kDenY, 0);
    Turns(3);
    ASSERT_EQ(Den(den)->GetAnimalsInsideCount(), 3u);
    // The first leave turn comes: nobody leaves, the den pauses a month and
    // deletes one wolf a turn.
    ASSERT_TRUE(RunUntil(20, [&] { return Den(den)->NextLeaveCheckTurn > static_cast<int32_t>(Logic().GetCurrentTurn()); }));
    EXPECT_NEAR(Den(den)->NextLeaveCheckTurn, static_cast<int32_t>(Logic().GetCurrentTurn()) + month, 1);
    EXPECT_EQ(Den(den)->GetAnimalsInsideCount(), 2u);
    Turns(1);
    EXPECT_EQ(Den(den)->GetInhabitantCount(), 1u);
    Turns(1);
    EXPECT_EQ(Den(den)->GetInhabitantCount(), 0u);
    // Nothing is made until the month is over; then the den fills again.
    Turns(month - 4);
    EXPECT_EQ(Den(den)->GetInhabitantCount(), 0u);
    Turns(4);
    EXPECT_GE(Den(den)->GetInhabitantCount(), 1u);
}

TEST_F(DenTest, PropsThatDoNotFitDeleteTheDen) {
    struct SCase {
        const char* What;
        uint32_t AnimalType;
        uint32_t Roam;
        uint32_t Flee;
        float SearchRadius;
        uint32_t Animals;
        bool Kept;
    };
    CDenProperties& props = DenProps();
    const uint32_t wolf = props.AnimalType, roam = props.RoamOutsideDenTL, flee = props.FleeToDenTL;
    const uint32_t deer = TypeOf("A_Deer");
    for (const SCase c : {SCase{"fits", wolf, roam, flee, 500.0f, 3, true},
                          SCase{"no animal type", 0, roam, flee, 500.0f, 3, false},
                          SCase{"unknown animal type", 0xFFFFu, roam, flee, 500.0f, 3, false},
                          SCase{"no roaming list", wolf, 0, flee, 500.0f, 3, false},
                          SCase{"watching without a flee list", wolf, roam, 0, 500.0f, 3, false},
                          SCase{"negative radius", wolf, roam, flee, -1.0f, 3, false},
                          SCase{"no watch, no flee list", wolf, roam, 0, 0.0f, 3, true},
                          SCase{"no animals", deer, roam, flee, 500.0f, 0, true}}) {
        props.AnimalType = c.AnimalType;
        props.RoamOutsideDenTL = c.Roam;
        props.FleeToDenTL = c.Flee;
        props.SearchRadius = c.SearchRadius;
        props.NumberOfAnimals = c.Animals;
        const uint32_t den = Make("D_WolfDen", kDenX, kDenY, 0);
        Turns(5);
        EXPECT_EQ(Den(den) != nullptr, c.Kept) << c.What;
        if (Den(den) != nullptr) {
            EXPECT_EQ(Den(den)->GetInhabitantCount(), std::min(c.Animals, 3u)) << c.What;
            Entity(den)->Delete(false);
        }
        Turns(1);
    }
}

TEST_F(DenTest, EqualStayTimesGiveOneLeaveTurnAndBadOnesAreMadeSound) {
    // Read stay times: below 0 (or NaN) read as 0, a minimum above the
    // maximum is lowered to it.
    struct SStay {
        float Min, Max, WantMin, WantMax;
    };
    for (const SStay c : {SStay{5.0f, 2.0f, 2.0f, 2.0f}, SStay{-3.0f, 2.0f, 0.0f, 2.0f},
                          SStay{1.0f, -1.0f, 0.0f, 0.0f}, SStay{NAN, 4.0f, 0.0f, 4.0f}}) {
        CDenProperties stay;
        stay.RemainInDenMinSeconds = c.Min;
        stay.RemainInDenMaxSeconds = c.Max;
        stay.MakeStayTimesSound();
        EXPECT_EQ(stay.RemainInDenMinSeconds, c.WantMin) << c.Min << " " << c.Max;
        EXPECT_EQ(stay.RemainInDenMaxSeconds, c.WantMax) << c.Min << " " << c.Max;
    }
    // An empty stay range (equal times, or less than a turn apart) adds
    // nothing random; a range of five turns adds 0 to 4.
    CDenProperties& props = DenProps();
    const uint32_t den = Make("D_WolfDen", kDenX, kDenY, 0);
    struct SRange {
        float Min, Max;
        int32_t Low, High;
    };
    for (const SRange c : {SRange{3.0f, 3.0f, 30, 30}, SRange{0.0f, 0.0f, 0, 0}, SRange{2.0f, 2.05f, 20, 20},
                           SRange{1.0f, 1.5f, 10, 14}}) {
        props.RemainInDenMinSeconds = c.Min;
        props.RemainInDenMaxSeconds = c.Max;
        std::set<int32_t> seen;
        for (int i = 0; i < 40; ++i) seen.insert(Den(den)->GetNewLeaveTurn(1000) - 1000);
        EXPECT_EQ(*seen.begin(), c.Low) << c.Min << " " << c.Max;
        EXPECT_EQ(*seen.rbegin(), c.High) << c.Min << " " << c.Max;
    }
}

TEST_F(DenTest, WolvesOfADenRunTheSameAfterASaveAndLoadHalfway) {
    const uint32_t den = Make("D_WolfDen", kDenX, kDenY, 0);
    Turns(5);
    const std::string start = WriteSnapshot("den-start");
    ASSERT_FALSE(start.empty());
    Turns(3000);
    const std::string straight = WriteSnapshot("den-straight");
    const std::vector<int32_t> leaveTurns = Den(den)->LeaveTurns;
    Restore(start);
    Turns(1500);
    Reload();
    ASSERT_NE(Den(den), nullptr);
    Turns(1500);
    const std::string resumed = WriteSnapshot("den-resumed");
    EXPECT_EQ(Den(den)->LeaveTurns, leaveTurns);
    ExpectSameSnapshots(straight, resumed);
    // The same again from the start: the same run.
    Restore(start);
    Turns(3000);
    const std::string again = WriteSnapshot("den-again");
    ExpectSameSnapshots(straight, again);
    RemoveSnapshots({start, straight, resumed, again});
}

}  // namespace
}  // namespace GGlue::SampleData
