// The ranked lists of own buildings (DMSS, BRNB) and the build-order queues
// (BLDP, DEBL, DEWL, DEWG) on a running logic over the sample data: how
// they rank, when they recompute, the phase order and their stored form.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/BuildOrders/BuildOrder.h"
#include "AI/Facts/BuildingFacts.h"
#include "AI/Facts/Fact.h"
#include "AI/Facts/FactDefinitions.h"
#include "AI/Tasks/tests/SaveRoundTrip.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using EAI::CBuildOrderUpgrade;
using EAI::CFactListOfOwnBurningBuildings;
using EAI::CFactListOfOwnDamagedSpecialStructures;
using EAI::CFactListOfOwnDestroyedBuildings;
using EAI::CFactListOfRankedEntities;
using EAI::FS::CFactCollection;
using EAI::FS::MakeFactCode;

class BuildingFactsTest : public CSampleLogicWorld {
protected:
    EGL::CBuilding& MakeBuilding(float x, float y) {
        const uint32_t id = Make("B_Castle", x, y, 1);
        EXPECT_NE(id, 0u);
        auto* building = EntityAs<EGL::CBuilding>(id);
        EXPECT_NE(building, nullptr);
        return *building;
    }
    // The fact's entities in list order, brought up to date by an age check.
    static std::vector<int32_t> ListedAfterAgeCheck(CFactListOfRankedEntities& fact, int32_t turn) {
        fact.CheckAge(turn);
        std::vector<int32_t> ids;
        for (const auto& entry : fact.GetEntries()) ids.push_back(entry.EntityID);
        return ids;
    }
};

// Health in percent of the maximum, the fire size, the fire alarm.
struct SBuildingState {
    int HealthPercent;
    float Fire;
    bool Alarm;
};

TEST_F(BuildingFactsTest, RankedListsRankByHealthAndFire) {
    struct SCase {
        const char* Name;
        bool Burning;  // BRNB, else DMSS
        SBuildingState State;
        bool Listed;
        float Rank;
    };
    const SCase cases[] = {
        {"full health is not damaged", false, {100, 0.0f, false}, false, 0.0f},
        {"a quarter down", false, {75, 0.0f, false}, true, 0.25f},
        {"burning at half health", true, {50, 2.0f, false}, true, 2.0f + 2.0f},
        {"burning at full health", true, {100, 0.5f, false}, true, 0.5f + 1.0f},
        {"the fire alarm is raised", true, {50, 2.0f, true}, false, 0.0f},
        {"not burning", true, {50, 0.0f, false}, false, 0.0f},
        {"burnt down to no health", true, {0, 3.0f, false}, false, 0.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EGL::CBuilding& building = MakeBuilding(3000, 3000);
        const int32_t maximum = building.GetMaxHealth();
        ASSERT_GT(maximum, 0);
        building.Health = maximum * c.State.HealthPercent / 100;
        building.FireSize = c.State.Fire;
        building.FireAlarmActive = c.State.Alarm;
        std::unique_ptr<CFactListOfRankedEntities> fact;
        if (c.Burning) {
            fact = std::make_unique<CFactListOfOwnBurningBuildings>();
        } else {
            fact = std::make_unique<CFactListOfOwnDamagedSpecialStructures>();
        }
        fact->AddPending(static_cast<int32_t>(building.GetID()));
        fact->CheckAge(0);
        const auto& entries = fact->GetEntries();
        ASSERT_EQ(entries.size(), c.Listed ? 1u : 0u);
        EXPECT_EQ(fact->IsEmpty(), !c.Listed);
        if (c.Listed) {
            EXPECT_EQ(entries[0].EntityID, static_cast<int32_t>(building.GetID()));
            EXPECT_FLOAT_EQ(entries[0].Rank, c.Rank);
        }
        EXPECT_TRUE(fact->Pending.empty());
        building.Health = maximum;
        building.FireSize = 0.0f;
        building.FireAlarmActive = false;
    }
}

TEST_F(BuildingFactsTest, RankedListRecomputesOnlyAfterAnAgeCheckAndKeepsEqualRanksInOrder) {
    EGL::CBuilding& light = MakeBuilding(3000, 3000);
    EGL::CBuilding& heavy = MakeBuilding(6000, 3000);
    EGL::CBuilding& equal = MakeBuilding(3000, 6000);
    const int32_t maximum = light.GetMaxHealth();
    light.Health = maximum * 9 / 10;
    heavy.Health = maximum / 10;
    equal.Health = light.Health;
    const auto id = [](const EGL::CEntity& e) { return static_cast<int32_t>(e.GetID()); };

    CFactListOfOwnDamagedSpecialStructures fact;
    EXPECT_TRUE(fact.IsEmpty());  // the first read evaluates
    fact.AddPending(id(heavy));
    fact.AddPending(id(light));
    fact.AddPending(0);  // no entity: never listed
    fact.AddPending(id(equal));
    fact.AddPending(id(heavy));  // queued again: one entry, at the back
    // Readers see the old value until the next age check.
    EXPECT_TRUE(fact.IsEmpty());
    EXPECT_EQ(ListedAfterAgeCheck(fact, 1), (std::vector<int32_t>{id(light), id(equal), id(heavy)}));

    // A valid list is not ranked again on a read, nor at an age check
    // without a dirty mark.
    light.Health = maximum;
    EXPECT_EQ(fact.GetEntries().size(), 3u);
    EXPECT_EQ(ListedAfterAgeCheck(fact, 100000).size(), 3u);

    // A listed entity queued again keeps one entry; the repaired and the
    // removed ones drop out.
    fact.AddPending(id(equal));
    heavy.Delete(false);
    EXPECT_EQ(ListedAfterAgeCheck(fact, 100001), (std::vector<int32_t>{id(equal)}));
}

// An upgrade order stands for any order here; the building number tells
// them apart.
std::unique_ptr<CBuildOrderUpgrade> Order(uint32_t phase, int32_t tag) {
    auto order = std::make_unique<CBuildOrderUpgrade>();
    order->BuildPhase = phase;
    order->UpgradedBuildingID = tag;
    return order;
}

std::vector<int32_t> PeekAll(CFactListOfOwnDestroyedBuildings& fact) {
    std::vector<int32_t> tags;
    for (size_t i = 0; EAI::CBuildOrder* order = fact.PeekOrder(i); ++i) {
        tags.push_back(dynamic_cast<CBuildOrderUpgrade&>(*order).UpgradedBuildingID);
    }
    return tags;
}

TEST_F(BuildingFactsTest, BuildOrderQueueKeepsPhaseOrderStablyAndHandsOrdersOver) {
    CFactListOfOwnDestroyedBuildings fact;
    EXPECT_TRUE(fact.IsEmpty());
    Turns(3);
    const int32_t turn = static_cast<int32_t>(Logic().GetCurrentTurn());
    fact.AddOrder(Order(2, 21));  // 2a
    fact.AddOrder(Order(1, 10));
    fact.AddOrder(nullptr);  // nothing to queue
    fact.AddOrder(Order(2, 22));  // 2b
    // Not merged before the age check.
    EXPECT_TRUE(fact.IsEmpty());
    EXPECT_EQ(fact.PeekOrder(0), nullptr);
    fact.CheckAge(turn);
    EXPECT_FALSE(fact.IsEmpty());
    EXPECT_EQ(PeekAll(fact), (std::vector<int32_t>{10, 21, 22}));
    for (const auto& entry : fact.Destroyed) EXPECT_EQ(entry.DestroyTime, turn);

    // Past the end: no order, nothing changes.
    EXPECT_EQ(fact.TakeOrder(3), nullptr);
    EXPECT_EQ(PeekAll(fact), (std::vector<int32_t>{10, 21, 22}));

    // Taking clears the valid bit: an order queued meanwhile is merged at
    // the next read, in its phase's place behind the orders of that phase.
    fact.AddOrder(Order(1, 11));
    std::unique_ptr<EAI::CBuildOrder> taken = fact.TakeOrder(1);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(dynamic_cast<CBuildOrderUpgrade&>(*taken).UpgradedBuildingID, 21);
    EXPECT_EQ(PeekAll(fact), (std::vector<int32_t>{10, 11, 22}));
}

TEST_F(BuildingFactsTest, ManyOrdersKeepTheirArrivalOrderWithinAPhase) {
    // Enough orders that a sort which does not keep equal elements in
    // place shows it.
    CFactListOfOwnDestroyedBuildings fact;
    for (int32_t i = 0; i < 64; ++i) fact.AddOrder(Order(static_cast<uint32_t>((i * 7) % 3), i));
    fact.CheckAge(0);
    const std::vector<int32_t> peeked = PeekAll(fact);
    ASSERT_EQ(peeked.size(), 64u);
    std::vector<int32_t> expected;
    for (int32_t phase = 0; phase < 3; ++phase) {
        for (int32_t i = 0; i < 64; ++i) {
            if ((i * 7) % 3 == phase) expected.push_back(i);
        }
    }
    EXPECT_EQ(peeked, expected);
}

TEST_F(BuildingFactsTest, DefinitionRowsMakeTheListsAndTheirStoredFormRoundTrips) {
    EAI::FS::BuildFactDefinitions();
    CFactCollection facts;
    EAI::FS::AddDefinedFacts(facts, 2);
    EAI::FS::FreeFactDefinitions();
    for (const char* code : {"BLDP", "DEBL", "DEWL", "DEWG"}) {
        const uint32_t fact = MakeFactCode(code[0], code[1], code[2], code[3]);
        EXPECT_NE(dynamic_cast<CFactListOfOwnDestroyedBuildings*>(facts.GetFact(fact)), nullptr) << code;
    }
    auto* damaged = dynamic_cast<CFactListOfOwnDamagedSpecialStructures*>(facts.GetFact(MakeFactCode("DMSS")));
    auto* burning = dynamic_cast<CFactListOfOwnBurningBuildings*>(facts.GetFact(MakeFactCode("BRNB")));
    auto* rebuild = dynamic_cast<CFactListOfOwnDestroyedBuildings*>(facts.GetFact(MakeFactCode("DEBL")));
    ASSERT_NE(damaged, nullptr);
    ASSERT_NE(burning, nullptr);
    ASSERT_NE(rebuild, nullptr);

    damaged->Ranked = {{0.25f, 7}, {0.5f, 9}};
    damaged->Pending = {12, 3};
    burning->Pending = {5};
    rebuild->AddOrder(Order(2, 21));
    rebuild->CheckAge(0);
    EXPECT_FALSE(rebuild->IsEmpty());
    rebuild->AddOrder(Order(1, 10));  // still pending when written

    for (uint32_t mode : EAI::Testing::kAllModes) {
        SCOPED_TRACE(mode);
        auto stream = EAI::Testing::WritePart(mode, [&](Tw::ISerializer& s) { facts.Serialize(&s, 1); });
        CFactCollection again;
        EAI::Testing::ReadPart(*stream, [&](Tw::ISerializer& s) { again.Serialize(&s, 1); });
        ASSERT_EQ(again.GetSize(), facts.GetSize());
        auto* readDamaged = dynamic_cast<CFactListOfOwnDamagedSpecialStructures*>(again.GetFact(MakeFactCode("DMSS")));
        ASSERT_NE(readDamaged, nullptr);
        ASSERT_EQ(readDamaged->Ranked.size(), 2u);
        EXPECT_FLOAT_EQ(readDamaged->Ranked[1].Rank, 0.5f);
        EXPECT_EQ(readDamaged->Ranked[1].EntityID, 9);
        EXPECT_EQ(readDamaged->Pending, (std::vector<int32_t>{12, 3}));
        EXPECT_EQ(readDamaged->FactFlags, damaged->FactFlags);
        auto* readBurning = dynamic_cast<CFactListOfOwnBurningBuildings*>(again.GetFact(MakeFactCode("BRNB")));
        ASSERT_NE(readBurning, nullptr);
        EXPECT_EQ(readBurning->Pending, (std::vector<int32_t>{5}));
        auto* readRebuild = dynamic_cast<CFactListOfOwnDestroyedBuildings*>(again.GetFact(MakeFactCode("DEBL")));
        ASSERT_NE(readRebuild, nullptr);
        ASSERT_EQ(readRebuild->Destroyed.size(), 1u);
        ASSERT_EQ(readRebuild->Pending.size(), 1u);
        EXPECT_EQ(readRebuild->FactID, MakeFactCode("DEBL"));
        readRebuild->CheckAge(1);
        EXPECT_EQ(PeekAll(*readRebuild), (std::vector<int32_t>{10, 21}));
    }
}

}  // namespace
}  // namespace GGlue::SampleData
