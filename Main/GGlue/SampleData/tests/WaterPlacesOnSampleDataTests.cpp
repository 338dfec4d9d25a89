// Where settlers walk up to the places where water is fetched, on the
// running logic with the sample data: a well is approached from the side
// the settler comes from (an ordinary building at the same place from every
// side), and the shallow water at its approach position on the bank, where
// a water fetcher sent to it stops; the shallow water reads back from a
// save as what it was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Well.h"
#include "EGameLogic/Civil/ShallowWater.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

// Moving to an entity (the movement's own event).
constexpr uint32_t kWaterPlaceMoveToEntity = 0x20001;

class WaterPlacesOnSampleDataTest : public CSampleLogicWorld {
protected:
    bool WithAddOn() const override { return true; }

    // A settler that stands still at the position (its own lists do not
    // send it anywhere while the test walks it).
    uint32_t Walker(float x, float y) {
        const uint32_t id = Make("U_Woodcutter", x, y);
        EXPECT_NE(id, 0u);
        return id;
    }
    // Runs turns until the settler's walk ends (at most `limit`); whether it
    // arrived.
    bool WalkEnds(uint32_t id, int32_t limit = 600) {
        for (int32_t turn = 0; turn < limit; ++turn) {
            const auto* walker = EntityAs<EGL::CMovingEntity>(id);
            if (walker == nullptr) return false;
            if (walker->GetMovementState() != EGL::CMovingEntity::StateMoving) {
                return walker->GetMovementState() == EGL::CMovingEntity::StateReached;
            }
            Turns(1);
        }
        return false;
    }
    static void SendToEntity(uint32_t walker, uint32_t target) {
        EGL::CEvent1Entity go(kWaterPlaceMoveToEntity, static_cast<int32_t>(target));
        Entity(walker)->HandleEvent(go);
    }
    static bool Near(const EGL::C2DVector& a, const EGL::C2DVector& b, float tolerance = 1.0f) {
        return std::fabs(a.X - b.X) < tolerance && std::fabs(a.Y - b.Y) < tolerance;
    }
};

// Two settlers, east and west of a cistern, each walk to the place at the
// cistern's side they come from; at a storehouse both walk to its one
// approach position.
TEST_F(WaterPlacesOnSampleDataTest, AWellIsApproachedFromTheSideTheSettlerComesFrom) {
    const uint32_t cisternId = Make("B_Cistern", 4000.0f, 4000.0f);
    const uint32_t storeId = Make("B_StoreHouse", 4000.0f, 6500.0f);
    auto* cistern = EntityAs<EGL::CWell>(cisternId);
    auto* store = EntityAs<EGL::CBuilding>(storeId);
    ASSERT_NE(cistern, nullptr);
    ASSERT_NE(store, nullptr);
    const uint32_t east = Walker(5200.0f, 4000.0f);
    const uint32_t west = Walker(2800.0f, 4000.0f);
    ASSERT_NE(east, 0u);
    ASSERT_NE(west, 0u);

    const EGL::C2DVector eastPlace = cistern->GetApproachPositionForEntity(*Entity(east));
    const EGL::C2DVector westPlace = cistern->GetApproachPositionForEntity(*Entity(west));
    EXPECT_GT(eastPlace.X, cistern->Position.X + 100.0f);
    EXPECT_LT(westPlace.X, cistern->Position.X - 100.0f);
    EXPECT_NEAR(eastPlace.Y, cistern->Position.Y, 150.0f);
    EXPECT_NEAR(westPlace.Y, cistern->Position.Y, 150.0f);
    for (const auto& [walker, place] : {std::pair{east, eastPlace}, std::pair{west, westPlace}}) {
        SendToEntity(walker, cisternId);
        EXPECT_TRUE(Near(EntityAs<EGL::CMovingEntity>(walker)->TargetPos, place)) << walker;
        ASSERT_TRUE(WalkEnds(walker)) << walker;
        EXPECT_TRUE(Near(Entity(walker)->Position, place)) << walker;
    }

    // The storehouse has one approach position, whichever side one comes from.
    const EGL::C2DVector storePlace = store->GetApproachPositionForPlayer(
        Entity(east)->PlayerID, Entity(east)->GetPlayerSectorType(), Entity(east)->GetBlockSize());
    for (const uint32_t walker : {east, west}) {
        EXPECT_TRUE(Near(store->GetApproachPositionForEntity(*Entity(walker)), storePlace)) << walker;
        SendToEntity(walker, storeId);
        EXPECT_TRUE(Near(EntityAs<EGL::CMovingEntity>(walker)->TargetPos, storePlace)) << walker;
    }
}

// The sample shallow water: no building, approached at its type's approach
// position turned with it; a settler fetching water there walks up to it
// and stops on the bank; saved and loaded it is the same water place.
TEST_F(WaterPlacesOnSampleDataTest, AWaterFetcherWalksUpToTheShallowWater) {
    const uint32_t waterId = Make("D_ShallowWater", 4000.0f, 4000.0f, 0);
    auto* water = EntityAs<EGL::CShallowWater>(waterId);
    ASSERT_NE(water, nullptr);
    ASSERT_NE(water->GetShallowWaterProps(), nullptr);
    EXPECT_FALSE(EGL::CIsBuilding().Test(water));
    water->SetOrientation(3.14159265f / 2.0f);
    // The approach position lies on the bank, behind the water place.
    const EGL::C2DVector bank = water->GetWorldApproachPosition();
    EXPECT_NEAR(bank.X, 4000.0f, 0.5f);
    EXPECT_NEAR(bank.Y, 3850.0f, 0.5f);

    const uint32_t fetcher = Walker(5500.0f, 3000.0f);
    ASSERT_NE(fetcher, 0u);
    auto* civil = Entity(fetcher)->GetBehavior<EGL::CCivilUnitBehavior>();
    ASSERT_NE(civil, nullptr);
    const EGL::C2DVector place =
        water->GetApproachPositionForPlayer(Entity(fetcher)->PlayerID, Entity(fetcher)->GetPlayerSectorType(),
                                            Entity(fetcher)->GetBlockSize());
    // The nearest square the settler may stand on.
    EXPECT_TRUE(Near(place, bank, 101.0f)) << place.X << ", " << place.Y;
    civil->ResourceProviderEntityID = waterId;
    EGL::CTaskArgs go(EGL::TASK_GO_TO_RESOURCE_BUILDING_OR_TO_SHALLOWWATER, false);
    Entity(fetcher)->HandleTask(go);
    ASSERT_TRUE(WalkEnds(fetcher));
    EXPECT_TRUE(Near(Entity(fetcher)->Position, place));

    Reload();
    water = EntityAs<EGL::CShallowWater>(waterId);
    ASSERT_NE(water, nullptr);
    EXPECT_NE(water->GetShallowWaterProps(), nullptr);
    EXPECT_TRUE(Near(water->GetWorldApproachPosition(), bank));
}

}  // namespace
}  // namespace GGlue::SampleData
