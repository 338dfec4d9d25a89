// The places where settlers fetch water: the places on a well's ring as
// settlers ask for them (the nearest place across the ring's wrap-around,
// the least used place once every place is taken, the entrance for a well
// whose ring has no place), and the shallow water's approach position.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EGameLogic/Buildings/Well.h"
#include "EGameLogic/Civil/ShallowWater.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Settlers/tests/CivilUnitTestWorld.h"

namespace SettlerTest::CivilUnitTest {
namespace {

constexpr float kDegree = 3.14159265f / 180.0f;

class WellPositions : public CivilUnit {
protected:
    void SetUp() override {
        CivilUnit::SetUp();
        m_Well = Make<CWell>(TypeCivilWell, C2DVector(5000, 5000));
        ASSERT_NE(m_Well, nullptr);
        ASSERT_EQ(m_Well->PositionsAtWellAndUsageCounts.size(), 12u);
    }
    // A settler 500 away from the well in the direction (degrees).
    CSettler* From(float degrees) {
        return Worker(m_Well->Position + C2DVector(500.0f * std::cos(degrees * kDegree),
                                                   500.0f * std::sin(degrees * kDegree)));
    }
    // The place index the user was given (-1 for none).
    int32_t PlaceOf(const CSettler* user) const {
        for (const CWell::SEntityIDToSlotMapping& m : m_Well->OccupiedPositionsAtWell) {
            if (m.ID == static_cast<int32_t>(user->GetID())) return static_cast<int32_t>(m.Slot);
        }
        return -1;
    }
    void SetCounts(std::vector<uint32_t> counts) {
        for (size_t i = 0; i < counts.size(); ++i) m_Well->PositionsAtWellAndUsageCounts[i].UseCount = counts[i];
    }

    CWell* m_Well = nullptr;
};

// The place nearest the user's direction, the gap between the last place
// and the first counted across the full circle.
TEST_F(WellPositions, TheNearestPlaceIsFoundAcrossTheWrapAround) {
    const struct {
        float degrees;
        int32_t place;
    } cases[] = {{0.0f, 0}, {8.0f, 0}, {22.0f, 1}, {100.0f, 3}, {325.0f, 11}, {340.0f, 11}, {350.0f, 0}, {359.0f, 0}};
    for (const auto& c : cases) {
        CSettler* user = From(c.degrees);
        const CWell::SAssignedPosition given = m_Well->AssignPosition(user->GetID());
        EXPECT_FALSE(given.WalkFirst) << c.degrees;
        EXPECT_EQ(PlaceOf(user), c.place) << c.degrees;
        m_Well->ReleasePosition(user->GetID());
    }
}

// With every place taken a newcomer shares the least used one near its
// direction; of equally used ones the one after its place wins.
TEST_F(WellPositions, ANewcomerSharesTheLeastUsedPlace) {
    std::vector<CSettler*> users;
    for (int32_t i = 0; i < 12; ++i) {
        users.push_back(From(30.0f * static_cast<float>(i)));
        m_Well->AssignPosition(users.back()->GetID());
        EXPECT_EQ(PlaceOf(users.back()), i);
    }
    // The thirteenth, all places used once: its own place.
    CSettler* thirteenth = From(0.0f);
    m_Well->AssignPosition(thirteenth->GetID());
    EXPECT_EQ(PlaceOf(thirteenth), 0);
    EXPECT_EQ(m_Well->PositionsAtWellAndUsageCounts[0].UseCount, 2u);
    m_Well->ReleasePosition(thirteenth->GetID());

    const struct {
        std::vector<uint32_t> counts;
        int32_t place;
    } cases[] = {
        {{3, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2}, 2},  // two places on, still within reach
        {{3, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1}, 1},  // a tie: the place after
        {{3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1}, 11},  // the place before
        {{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 0},  // all alike: its own
    };
    for (const auto& c : cases) {
        SetCounts(c.counts);
        CSettler* newcomer = From(0.0f);
        const CWell::SAssignedPosition given = m_Well->AssignPosition(newcomer->GetID());
        EXPECT_FALSE(given.WalkFirst);
        EXPECT_EQ(PlaceOf(newcomer), c.place);
        EXPECT_EQ(m_Well->PositionsAtWellAndUsageCounts[static_cast<size_t>(c.place)].UseCount,
                  c.counts[static_cast<size_t>(c.place)] + 1);
        m_Well->ReleasePosition(newcomer->GetID());
        EXPECT_EQ(m_Well->PositionsAtWellAndUsageCounts[static_cast<size_t>(c.place)].UseCount,
                  c.counts[static_cast<size_t>(c.place)]);
    }
}

// A ring too small for a place (or a level without a radius) leaves no
// place to count: users stand at the entrance, linked to the well, and
// leave it as from any well.
TEST_F(WellPositions, AWellWithoutPlacesUsesItsEntrance) {
    auto& props = const_cast<CWellProps&>(*m_Well->GetWellProps());
    for (const std::vector<float>& radii : {std::vector<float>{20.0f}, std::vector<float>{-5.0f},
                                            std::vector<float>{}}) {
        props.WellApproachDistances = radii;
        m_Well->RebuildPositions();
        ASSERT_TRUE(m_Well->PositionsAtWellAndUsageCounts.empty());
        CSettler* user = From(90.0f);
        user->Orientation = 0.0f;
        const CWell::SAssignedPosition given = m_Well->AssignPosition(user->GetID());
        EXPECT_FALSE(given.WalkFirst);
        EXPECT_NEAR(given.Position.X, m_Well->GetEntrancePosition().X - 1.0f, 0.001f);
        EXPECT_NEAR(given.Position.Y, m_Well->GetEntrancePosition().Y, 0.001f);
        EXPECT_TRUE(user->ObservesEntity(ATTACHMENT_POSITION_AT_WELL, m_Well->GetID()));
        EXPECT_TRUE(m_Well->OccupiedPositionsAtWell.empty());
        CWell::LeaveWell(user->GetID());
        EXPECT_FALSE(user->ObservesEntityOfType(ATTACHMENT_POSITION_AT_WELL));
    }
}

// Shallow water is approached at its type's approach position, turned
// with it; it is no building, unlike a well.
TEST_F(WellPositions, ShallowWaterIsApproachedLikeABuilding) {
    const uint32_t type = TypeLastCivilType;
    AddType<CShallowWaterProps>(type, "XD_TestShallowWater",
                                "<AccessCategory>AccessCategoryStatic</AccessCategory>"
                                "<ApproachPos><X>200</X><Y>0</Y></ApproachPos><ApproachR>50</ApproachR>");
    auto* water = Make<CShallowWater>(type, C2DVector(3000, 3000));
    ASSERT_NE(water, nullptr);
    water->Orientation = 90.0f * kDegree;
    EXPECT_NE(water->GetShallowWaterProps(), nullptr);
    IApproachable* approachable = dynamic_cast<IApproachable*>(static_cast<CEntity*>(water));
    ASSERT_EQ(approachable, static_cast<IApproachable*>(water));
    EXPECT_EQ(approachable->GetApproachPos(), C2DVector(200, 0));
    EXPECT_EQ(approachable->GetPosition(), C2DVector(3000, 3000));
    EXPECT_FLOAT_EQ(approachable->GetOrientation(), 90.0f * kDegree);
    EXPECT_NEAR(water->GetWorldApproachPosition().X, 3000.0f, 0.01f);
    EXPECT_NEAR(water->GetWorldApproachPosition().Y, 3200.0f, 0.01f);
    // A player's approach: the free place the landscape finds near it.
    m_Sectors.HasFree = true;
    m_Sectors.Free = C2DVector(3300, 3400);
    EXPECT_EQ(approachable->GetApproachPositionForPlayer(1, 1, 1), C2DVector(3300, 3400));
    ASSERT_FALSE(m_Sectors.FreeAsked.empty());
    EXPECT_NEAR(m_Sectors.FreeAsked.back().Y, 3200.0f, 0.01f);
    // Water of a type with other props has none.
    auto* plain = Make<CShallowWater>(TypeCivilStore, C2DVector(3500, 3000));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetShallowWaterProps(), nullptr);

    const CIsBuilding building;
    EXPECT_TRUE(building.Test(m_Well));
    EXPECT_FALSE(building.Test(water));
    EXPECT_FALSE(building.Test(From(0.0f)));
    EXPECT_FALSE(building.Test(nullptr));
}

}  // namespace
}  // namespace SettlerTest::CivilUnitTest
