/*
 * Tests how a building keeps its inhabitants' needs: their states, thresholds and critical flags,
 * the effects and player counts that follow from them, and their stored form. The tests build real
 * buildings in the shared test world, fetch the aspect through AspectOf, drive it by setters,
 * turns and second events, and compare states and the player's status. Type properties and rules
 * are mostly set before Build, since an aspect starts from its type's values. A need has to be
 * active before its state can make it critical, so the tests activate needs before checking that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/tests/BuildingLifeWorld.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace BuildingTest {
namespace {

using Aspect = CBuildingInhabitantAspect;

class InhabitantAspectTest : public CBuildingLifeWorld {
protected:
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so cannot
    // stand in a function that returns a reference.
    CBuildingInhabitantAspect& AspectOf(CBuilding* building) {
        EXPECT_NE(building, nullptr);
        CBuildingInhabitantAspect* aspect = building->GetInhabitantAspect();
        EXPECT_NE(aspect, nullptr);
        return *aspect;
    }
    static void ActivateAll(Aspect& aspect) {
        // Need ids run from 1 to 7, both included; 0 is no need.
        for (int32_t need = 1; need <= 7; ++need) aspect.SetNeedActive(need, true);
    }
};

TEST_F(InhabitantAspectTest, OnlyBuildingsWithWorkersHaveInhabitantsWithTheTypesThresholds) {
    // Changed before Build, because whether a building gets an aspect at all depends on its type
    // having workers.
    Props(TypeShed).Worker = 0;
    EXPECT_EQ(Build(TypeShed, C2DVector(9000, 9000))->GetInhabitantAspect(), nullptr);
    Aspect& aspect = AspectOf(Build(TypeHouse));
    EXPECT_FLOAT_EQ(aspect.GetNeedState(Aspect::NeedNutrition), 0.8f);
    EXPECT_FLOAT_EQ(aspect.GetNeedState(Aspect::NeedHygiene), 0.6f);
    EXPECT_FLOAT_EQ(aspect.GetNeedAttentionThreshold(Aspect::NeedEntertainment), 0.15f);
    EXPECT_FLOAT_EQ(aspect.GetNeedCriticalThreshold(Aspect::NeedWealth), -1.0f);
    // An id outside the needs reads as 0 instead of failing.
    EXPECT_EQ(aspect.GetNeedState(42), 0.0f);
    // The setters clamp to 0..1, so 2.0 becomes 1.0 and -2.0 becomes 0.0. The type's own values
    // are not clamped: the wealth threshold above stays at -1, which is what keeps that need from
    // ever being critical.
    aspect.SetNeedAttentionThreshold(Aspect::NeedNutrition, 2.0f);
    aspect.SetNeedCriticalThreshold(Aspect::NeedNutrition, -2.0f);
    EXPECT_EQ(aspect.GetNeedAttentionThreshold(Aspect::NeedNutrition), 1.0f);
    EXPECT_EQ(aspect.GetNeedCriticalThreshold(Aspect::NeedNutrition), 0.0f);
}

TEST_F(InhabitantAspectTest, Criticality) {
    Aspect& aspect = AspectOf(Build(TypeHouse));
    // Inactive needs are never critical.
    aspect.SetNeedState(Aspect::NeedNutrition, 0.0f);
    EXPECT_FALSE(aspect.IsNeedCritical(Aspect::NeedNutrition));
    ActivateAll(aspect);
    // The 0 set while the need was inactive was kept, and activation alone makes it count.
    EXPECT_TRUE(aspect.IsNeedCritical(Aspect::NeedNutrition));
    // Default wealth and security thresholds are negative: never critical.
    for (const int32_t need : {Aspect::NeedWealth, Aspect::NeedSecurity}) {
        // Even the empty state 0 lies above a negative threshold.
        aspect.SetNeedState(need, 0.0f);
        EXPECT_FALSE(aspect.IsNeedCritical(need)) << need;
    }
    // Medicine: critical at 0.5 or below, whatever its threshold.
    for (const float threshold : {0.0f, 0.9f}) {
        // One threshold on either side of 0.5: 0.51 is not critical although it is below 0.9, and
        // 0.5 is critical although it is above 0.0.
        aspect.SetNeedCriticalThreshold(Aspect::NeedMedicine, threshold);
        aspect.SetNeedState(Aspect::NeedMedicine, 0.51f);
        EXPECT_FALSE(aspect.IsNeedCritical(Aspect::NeedMedicine)) << threshold;
        aspect.SetNeedState(Aspect::NeedMedicine, 0.5f);
        EXPECT_TRUE(aspect.IsNeedCritical(Aspect::NeedMedicine)) << threshold;
        EXPECT_TRUE(aspect.IsNeedAttention(Aspect::NeedMedicine)) << threshold;
    }
    // Deactivating restores the type's initial state.
    aspect.SetFoundNoGoodForNeed(Aspect::NeedNutrition, true);
    // The flag is set first to show that deactivation clears it together with the state.
    aspect.SetNeedActive(Aspect::NeedNutrition, false);
    EXPECT_FLOAT_EQ(aspect.GetNeedState(Aspect::NeedNutrition), 0.8f);
    EXPECT_FALSE(aspect.GetFoundNoGoodForNeed(Aspect::NeedNutrition));
}

TEST_F(InhabitantAspectTest, CriticalHygieneMakesItsEffectsOnceAndCountsTheBuildingOnce) {
    Props(TypeHouse).HygieneCriticalSwarmEffect = AddEffectType(CEffect::kClassId, 0.0f);
    // With 0.3 as the limit, the states 0.1 and 0.05 below are critical and 0.5 is not.
    Props(TypeHouse).CriticalThresholdHygiene = 0.3f;
    CBuilding* house = Build(TypeHouse);
    Aspect& aspect = AspectOf(house);
    aspect.SetNeedActive(Aspect::NeedHygiene, true);
    aspect.SetNeedState(Aspect::NeedHygiene, 0.1f);
    // Remembered to tell a kept effect from a new one: a second drop while already critical must
    // leave the same id in place.
    const int32_t effect = aspect.HygieneCriticalEffect1;
    EXPECT_NE(effect, 0);
    aspect.SetNeedState(Aspect::NeedHygiene, 0.05f);
    EXPECT_EQ(aspect.HygieneCriticalEffect1, effect);
    EXPECT_EQ(aspect.HygieneCriticalEffect2, 0);  // the type names no smoke
    EXPECT_EQ(Status().DirtyBuildings, 1u);

    // Leaving the critical range undoes both results of entering it, the effect and the player's
    // count.
    aspect.SetNeedState(Aspect::NeedHygiene, 0.5f);
    EXPECT_EQ(aspect.HygieneCriticalEffect1, 0);
    EXPECT_EQ(Status().DirtyBuildings, 0u);
    // Only the change from critical to not critical may lower the count; a repeated healthy state
    // must not lower it again.
    aspect.SetNeedState(Aspect::NeedHygiene, 0.5f);
    EXPECT_EQ(Status().DirtyBuildings, 0u);  // never below 0

    // Deactivated while critical: uncounted, back to its initial state.
    aspect.SetNeedState(Aspect::NeedHygiene, 0.0f);
    EXPECT_EQ(Status().DirtyBuildings, 1u);
    aspect.SetNeedActive(Aspect::NeedHygiene, false);
    EXPECT_EQ(Status().DirtyBuildings, 0u);
    EXPECT_EQ(aspect.HygieneCriticalEffect1, 0);
    EXPECT_FLOAT_EQ(aspect.GetNeedState(Aspect::NeedHygiene), 0.6f);
}

TEST_F(InhabitantAspectTest, WealthGoodsCountOneShareEach) {
    LoadRules({{"WealthGoodDecayPerSecond", "0.5"}});
    Aspect& noTypes = AspectOf(Build(TypeHouse, C2DVector(9000, 9000)));
    noTypes.SetWealthGoodState(GoodWood, 1.0f);  // no wealth good types: no share
    EXPECT_EQ(noTypes.GetWealthGoodState(GoodWood), 0.0f);

    // Gold is listed twice and counts twice, so there are four entries and one share is 1 / 4 =
    // 0.25. The list's length sets the share, not the number of different goods.
    LoadRules({{"WealthGoodDecayPerSecond", "0.5"},
               {"WealthGoodTypes", "<GoodType>G_Gold</GoodType><GoodType>G_Wood</GoodType><GoodType>G_Stone</GoodType>"
                                   "<GoodType>G_Gold</GoodType>"}});
    ASSERT_EQ(GetLogicPropertiesOrDefaults().GetWealthGoodTypes().size(), 4u);
    Aspect& aspect = AspectOf(Build(TypeHouse));
    aspect.SetNeedActive(Aspect::NeedWealth, true);
    aspect.SetWealthGoodState(GoodWood, 0.9f);  // above the share: the share
    EXPECT_FLOAT_EQ(aspect.GetWealthGoodState(GoodWood), 0.25f);
    EXPECT_FLOAT_EQ(aspect.GetNeedState(Aspect::NeedWealth), 0.25f);
    // The good is capped at its share, so it stays at 0.25; the first turn below takes it to 0.2
    // from there.
    aspect.AddWealthGoodState(GoodWood, 0.1f);  // present already: no second share
    EXPECT_FLOAT_EQ(aspect.GetNeedState(Aspect::NeedWealth), 0.25f);
    // The need counts which goods are present, not how much is left of them: stone at 0.1 still
    // brings a full share, 2 * 0.25 = 0.5.
    aspect.SetWealthGoodState(GoodStone, 0.1f);
    EXPECT_FLOAT_EQ(aspect.GetNeedState(Aspect::NeedWealth), 0.5f);
    // Decay per turn: 0.05 of each good.
    aspect.ExecuteTurn();
    EXPECT_FLOAT_EQ(aspect.GetWealthGoodState(GoodWood), 0.2f);
    EXPECT_FLOAT_EQ(aspect.GetWealthGoodState(GoodStone), 0.05f);
    // Stone falls from 0.05 to 0 and is dropped from the list, taking its share along. Wood is
    // still present at 0.15 and keeps its full 0.25.
    aspect.ExecuteTurn();
    EXPECT_FALSE(aspect.HasWealthGood(GoodStone));
    EXPECT_FLOAT_EQ(aspect.GetNeedState(Aspect::NeedWealth), 0.25f);
    aspect.ClearWealthGoods();
    EXPECT_FLOAT_EQ(aspect.GetNeedState(Aspect::NeedWealth), 0.0f);
    EXPECT_TRUE(aspect.WealthGoodStates.empty());
}

TEST_F(InhabitantAspectTest, IllnessDrawsOncePerCheck) {
    LoadRules({{"InitialIllnessProbability", "2"}, {"InitialIllnessNumSettlers", "0"}});
    Aspect& aspect = AspectOf(Build(TypeHouse));
    aspect.SetNeedActive(Aspect::NeedMedicine, true);
    // The logic's shared random source. Its seed moves with a draw, so comparing seeds shows
    // whether a check drew, which later draws from the same source depend on.
    Tw::CRandom16& random = GetLogicRandom16("test");
    // A modifier of 0 never makes anybody ill and draws nothing.
    uint32_t seed = random.Seed;
    aspect.CheckIllness();
    EXPECT_EQ(random.Seed, seed);
    EXPECT_FLOAT_EQ(aspect.GetNeedState(Aspect::NeedMedicine), 1.0f);

    // A probability of 0 still draws.
    aspect.FallIllWithProbability(0.0f);
    EXPECT_NE(random.Seed, seed);
    EXPECT_FLOAT_EQ(aspect.GetNeedState(Aspect::NeedMedicine), 1.0f);

    // Set after Build and still effective: the check reads the modifier from the type and not from
    // a copy made at creation.
    Props(TypeHouse).IllnessProbabilityModifier = 1.0f;
    seed = random.Seed;
    aspect.CheckIllness();
    EXPECT_NE(random.Seed, seed);
    // Falling ill empties the medicine state at once, from 1 to 0, which is below the fixed limit
    // of 0.5.
    EXPECT_FLOAT_EQ(aspect.GetNeedState(Aspect::NeedMedicine), 0.0f);
    EXPECT_TRUE(aspect.IsNeedCritical(Aspect::NeedMedicine));
}

TEST_F(InhabitantAspectTest, MourningFirstWorkersSecurityAndStrike) {
    LoadRules({{"SecurityIncreasePerSecond", "0.25"}});
    // Started unbuilt and finished by hand, so that the test sees the aspect between completion
    // and the first turn with a worker.
    CBuilding* house = Build(TypeHouse, C2DVector(5000, 5000), 1, CBuilding::kCreatorFlagUnbuilt);
    CEntity* worker = Settler();
    house->IncreaseConstructionProgress(1.0f);
    Aspect& aspect = AspectOf(house);
    EXPECT_TRUE(aspect.WorkersNeedToBeStarted);
    house->AttachWorker(worker->GetID());
    // Cleared after the attachment, so that the count below covers just the events of the turn.
    EventsOf(worker).clear();
    house->ExecuteTurn();
    EXPECT_FALSE(aspect.WorkersNeedToBeStarted);
    EXPECT_EQ(std::count(EventsOf(worker).begin(), EventsOf(worker).end(), 0x13003u), 1);

    aspect.SetWorkersInMourning(3);
    EXPECT_EQ(Status().BuildingWithDeceasedWorkers, 3u);
    // The type allows one worker, so 3 mourned become 1, and the player's total must drop by the
    // same 2.
    aspect.LimitMourningToWorkerLimit();
    EXPECT_EQ(aspect.WorkersInMourning, 1u);
    EXPECT_EQ(Status().BuildingWithDeceasedWorkers, 1u);
    // A mourning building counts as stopped.
    EXPECT_FALSE(house->IsBuildingStopped());
    aspect.WorkerMourningDurationMS = 1;
    EXPECT_TRUE(house->IsBuildingStopped());
    aspect.WorkerMourningDurationMS = 150;
    // Without this the player's total would go on counting a building that no longer exists.
    house->Delete(false);  // removal ends the mourning
    EXPECT_EQ(aspect.WorkerMourningDurationMS, 0);
    EXPECT_EQ(Status().BuildingWithDeceasedWorkers, 0u);

    CBuilding* other = Build(TypeHouse, C2DVector(9000, 9000));
    Aspect& inhabitants = AspectOf(other);
    Tw::CEvent second(EVENT_ENTITY_EVERY_SECOND);
    other->HandleEvent(second);
    EXPECT_FLOAT_EQ(inhabitants.GetNeedState(Aspect::NeedSecurity), 0.25f);

    // Workers on strike for a critical need nobody brings refuse to knock
    // the building down; entertainment can never be brought.
    CEntity* hand = Settler(C2DVector(8800, 8800));
    other->AttachWorker(hand->GetID());
    // The baseline: with no critical need the building may go, so the refusals below come from the
    // strike.
    ASSERT_TRUE(other->CanBeKnockedDown(false));
    for (const int32_t need : {Aspect::NeedNutrition, Aspect::NeedEntertainment}) {
        inhabitants.SetNeedActive(need, true);
        inhabitants.SetNeedState(need, 0.0f);
        // Emptied in each round, so that exactly one feedback belongs to this need.
        m_Calls.Callbacks.clear();
        EXPECT_FALSE(other->CanBeKnockedDown(true)) << need;
        EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_NoKnockDownDueToStrike(1," +
                                std::to_string(other->GetID()) + ")"),
                  1);
        CEntity* bringer = Settler(C2DVector(8700, 8700));
        // A settler already bringing nutrition ends that strike, but does nothing for
        // entertainment.
        bringer->AttachEntity(ATTACHMENT_BRINGING_NUTRITION, other->GetID(), 0, 0);
        EXPECT_EQ(other->CanBeKnockedDown(false), need == Aspect::NeedNutrition) << need;
        bringer->DetachEntity(ATTACHMENT_BRINGING_NUTRITION, other->GetID(), false);
        // Ends this need's strike, so that the next round tests its own need alone.
        inhabitants.SetNeedActive(need, false);
    }
    // Burning takes the security away.
    Props(TypeHouse).MaxFloorFireSize = 10.0f;
    other->UpdateFire(5.0f);
    other->HandleEvent(second);
    EXPECT_EQ(inhabitants.GetNeedState(Aspect::NeedSecurity), 0.0f);
}

TEST_F(InhabitantAspectTest, SavedAndReadBackWithBoundedLists) {
    Aspect& aspect = AspectOf(Build(TypeHouse));
    aspect.SetNeedActive(Aspect::NeedClothes, true);
    aspect.SetNeedState(Aspect::NeedClothes, 0.3f);
    // Written straight into the map, because the setter limits a good to its share and this test
    // loads no wealth good types.
    aspect.WealthGoodStates[GoodWood] = 0.2f;
    aspect.WorkersInMourning = 2;
    const auto write = [](Aspect& object) {
        Tw::CMemoryStream stream;
        {
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
            writer->BeginOfBlock("root", 1, 1, 0);
            object.Serialize(writer.get(), 1);
            writer->EndOfBlock();
        }
        return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    };
    const auto read = [](Aspect& object, const std::string& text) {
        auto stream = std::make_unique<Tw::CMemoryStream>();
        stream->Write(text.data(), static_cast<uint32_t>(text.size()));
        // Writing left the position at the end; reading has to start from the beginning.
        stream->SetPosition(0);
        // release() gives up the stream here, so the reader has to own it from now on.
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        object.Serialize(reader.get(), 1);
        reader->EndOfBlock();
    };
    const std::string text = write(aspect);
    EXPECT_NE(text.find("<GoodType>G_Wood</GoodType>"), std::string::npos);
    // Made without a building, so the values checked below can only come from the text.
    Aspect copy;
    read(copy, text);
    EXPECT_EQ(copy.ActiveNeedMask, aspect.ActiveNeedMask);
    EXPECT_FLOAT_EQ(copy.GetNeedState(Aspect::NeedClothes), 0.3f);
    EXPECT_FLOAT_EQ(copy.GetWealthGoodState(GoodWood), 0.2f);
    EXPECT_EQ(copy.WorkersInMourning, 2u);

    // More needs than there are is refused.
    std::string tooMany = text;
    const size_t at = tooMany.find("<NeedData>");
    ASSERT_NE(at, std::string::npos);
    const size_t end = tooMany.find("</NeedData>", at) + std::string("</NeedData>").size();
    // Puts a second copy of the first need's entry in front of it, so that the list holds one
    // entry too many while the text stays well formed.
    tooMany.insert(at, tooMany.substr(at, end - at));
    Aspect refused;
    EXPECT_THROW(read(refused, tooMany), Tw::CException);
}

}  // namespace
}  // namespace BuildingTest
