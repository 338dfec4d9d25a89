// The sample palisade turret says it can be replaced by a wall turret.  An
// owner who cannot pay for the wall turret gets nothing and pays nothing;
// an owner who can pay pays only for a wall turret that was placed.

#include <gtest/gtest.h>

#include <cstdint>

#include "EGameLogic/Civil/ReplaceableBuildingBehavior.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

EGL::CStaticGoodTypeID s_ReplacementStone("G_Stone");
constexpr uint32_t kReplacementQueryReplacing = 0x2007D;

class ReplaceableBuildingsOnSampleDataTest : public CSampleLogicWorld {
protected:
    // A palisade turret of player 1 and a storehouse holding the stone.
    void MakeTurret(uint32_t stone) {
        m_Store = MakeStoreHouseWith(2000.0f, 6000.0f, {EGL::CGoodAmount(s_ReplacementStone.GetID(), stone)});
        ASSERT_NE(m_Store, 0u);
        m_Turret = Make("B_PalisadeTurret_ME", 5000.0f, 5000.0f);
        ASSERT_NE(Entity(m_Turret), nullptr);
        ASSERT_NE(Entity(m_Turret)->GetBehavior<EGL::CReplaceableBuildingBehavior>(), nullptr);
    }
    uint32_t Stone() const {
        return EGL::GetOutStockBehavior(*Entity(m_Store))->GetAvailableAmount(s_ReplacementStone.GetID());
    }
    bool Ask(uint32_t eventId) {
        EGL::CEventGetValueBool query(eventId);
        Entity(m_Turret)->HandleEvent(query);
        return query.Result;
    }
    int32_t Replace() {
        EGL::CEventGetValueInt replace(EGL::CReplaceableBuildingBehavior::kEventReplace);
        Entity(m_Turret)->HandleEvent(replace);
        return replace.Result;
    }

    uint32_t m_Store = 0;
    uint32_t m_Turret = 0;
};

// Three stone do not pay for the wall turret's four; with ten the wall
// turret cannot stand where the turret still stands (the placement check
// refuses the place), and nothing is paid either.
TEST_F(ReplaceableBuildingsOnSampleDataTest, NothingIsPaidForAReplacementThatIsNotPlaced) {
    for (uint32_t stone : {3u, 10u}) {
        SCOPED_TRACE(stone);
        MakeTurret(stone);
        EXPECT_TRUE(Ask(EGL::CReplaceableBuildingBehavior::kEventIsReplaceable));
        const size_t walls = AllOf("B_WallTurret_ME").size();
        EXPECT_EQ(Replace(), 0);
        EXPECT_EQ(Logic().ReplaceBuilding(1, *Entity(m_Turret)), 0u);
        EXPECT_EQ(Stone(), stone);
        EXPECT_EQ(AllOf("B_WallTurret_ME").size(), walls);
        EXPECT_FALSE(Ask(kReplacementQueryReplacing));
        EXPECT_EQ(Entity(m_Turret)->ObservedEntities.Count(EGL::ATTACHMENT_BUILDING_REPLACEMENT), 0u);
        Entity(m_Turret)->Delete(false);
        Entity(m_Store)->Delete(false);
        Turns(1);
    }
}

}  // namespace
}  // namespace GGlue::SampleData
