// The multiple-slot behavior on a running logic over the sample data: the
// sample bench seats visiting settlers in its two places, turned with the
// bench, refuses a third, and puts them back when they leave (unless they
// died in their place); a load with more places grows the lists.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Settlers/MultipleSlotBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using EGL::CMultipleSlotBehavior;

class MultipleSlotsOnSampleDataTest : public CSampleLogicWorld {
protected:
    void SetUp() override {
        CSampleLogicWorld::SetUp();
        m_Bench = Make("D_X_Bench", 4000.0f, 4000.0f, 0);
        ASSERT_NE(Slots(), nullptr);
        for (float x : {3000.0f, 3300.0f, 3600.0f}) {
            m_Settlers.push_back(Make("U_Spouse", x, 3000.0f, 1));
            ASSERT_NE(m_Settlers.back(), 0u);
        }
    }
    CMultipleSlotBehavior* Slots() const {
        EGL::CEntity* bench = Entity(m_Bench);
        return bench != nullptr ? bench->GetBehavior<CMultipleSlotBehavior>() : nullptr;
    }
    bool Occupy(uint32_t settler) {
        EGL::CEventEntityGetBool request(CMultipleSlotBehavior::kEventOccupy, static_cast<int32_t>(settler));
        Entity(m_Bench)->HandleEvent(request);
        return request.Result;
    }
    void Leave(uint32_t settler) {
        EGL::CEvent1Entity leave(CMultipleSlotBehavior::kEventLeave, static_cast<int32_t>(settler));
        Entity(m_Bench)->HandleEvent(leave);
    }
    static void ExpectNear(const EGL::C2DVector& a, const EGL::C2DVector& b) {
        EXPECT_NEAR(a.X, b.X, 0.01f);
        EXPECT_NEAR(a.Y, b.Y, 0.01f);
    }
    uint32_t m_Bench = 0;
    std::vector<uint32_t> m_Settlers;
};

TEST_F(MultipleSlotsOnSampleDataTest, ATurnedBenchSeatsTwoAndRefusesAThirdUntilOneLeaves) {
    Entity(m_Bench)->SetOrientation(1.5707964f);
    EGL::CEventGetValueBool places(CMultipleSlotBehavior::kQueryHasPlaces);
    Entity(m_Bench)->HandleEvent(places);
    EXPECT_TRUE(places.Result);
    const EGL::C2DVector first = Entity(m_Settlers[0])->Position;
    const float firstOrientation = Entity(m_Settlers[0])->Orientation;
    ASSERT_TRUE(Occupy(m_Settlers[0]));
    // Place (100, 0) turned counter-clockwise by pi/2: (0, 100).
    ExpectNear(Entity(m_Settlers[0])->Position, EGL::C2DVector(4000.0f, 4100.0f));
    EXPECT_NEAR(Entity(m_Settlers[0])->Orientation, std::fmod(3.1415927f + 1.5707964f, 6.2831855f), 1e-5f);
    ASSERT_TRUE(Occupy(m_Settlers[1]));
    ExpectNear(Entity(m_Settlers[1])->Position, EGL::C2DVector(4000.0f, 3900.0f));
    // Full: nothing changes.
    const EGL::C2DVector third = Entity(m_Settlers[2])->Position;
    const std::vector<int32_t> taken = Slots()->EntityIDs;
    EXPECT_FALSE(Occupy(m_Settlers[2]));
    EXPECT_EQ(Slots()->EntityIDs, taken);
    EXPECT_EQ(Entity(m_Settlers[2])->Position, third);
    EXPECT_EQ(Entity(m_Bench)->ObservedEntities.Count(EGL::ATTACHMENT_SLOT_PROVIDER_SETTLER), 2u);
    EXPECT_FALSE(Occupy(999999u));
    // The first leaves: back where it stood; its place goes to the third.
    Leave(m_Settlers[0]);
    EXPECT_EQ(Entity(m_Settlers[0])->Position, first);
    EXPECT_EQ(Entity(m_Settlers[0])->Orientation, firstOrientation);
    EXPECT_EQ(Slots()->EntityIDs[0], 0);
    EXPECT_FALSE(Entity(m_Bench)->ObservesEntity(EGL::ATTACHMENT_SLOT_PROVIDER_SETTLER, m_Settlers[0]));
    EXPECT_TRUE(Occupy(m_Settlers[2]));
    EXPECT_EQ(Slots()->EntityIDs[0], static_cast<int32_t>(m_Settlers[2]));
    Leave(m_Settlers[0]);  // seated nowhere: nothing happens
    EXPECT_EQ(Slots()->EntityIDs[0], static_cast<int32_t>(m_Settlers[2]));
}

TEST_F(MultipleSlotsOnSampleDataTest, ASettlerThatDiedInItsPlaceIsReleasedWhereItLies) {
    ASSERT_TRUE(Occupy(m_Settlers[0]));
    const EGL::C2DVector seat = Entity(m_Settlers[0])->Position;
    Entity(m_Settlers[0])->SetHealth(0);
    Leave(m_Settlers[0]);
    EXPECT_EQ(Entity(m_Settlers[0])->Position, seat);
    EXPECT_EQ(Slots()->EntityIDs[0], 0);
    // A settler that goes breaks the link, which frees its place.
    ASSERT_TRUE(Occupy(m_Settlers[1]));
    Entity(m_Settlers[1])->Delete(false);
    Turns(1);
    EXPECT_EQ(Slots()->EntityIDs, (std::vector<int32_t>{0, 0}));
}

TEST_F(MultipleSlotsOnSampleDataTest, ALoadKeepsTheSeatsAndGrowsShortLists) {
    ASSERT_TRUE(Occupy(m_Settlers[0]));
    // Stored from a type that had one place only.
    Slots()->OldPositions.pop_back();
    Slots()->EntityIDs.pop_back();
    Reload();
    ASSERT_NE(Slots(), nullptr);
    EXPECT_EQ(Slots()->EntityIDs, (std::vector<int32_t>{static_cast<int32_t>(m_Settlers[0]), 0}));
    EXPECT_EQ(Slots()->OldPositions.size(), 2u);
    EXPECT_EQ(Slots()->OldPositions[0].Position, EGL::C2DVector(3000.0f, 3000.0f));
    EXPECT_TRUE(Occupy(m_Settlers[1]));
    EXPECT_FALSE(Occupy(m_Settlers[2]));
}

}  // namespace
}  // namespace GGlue::SampleData
