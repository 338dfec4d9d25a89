// The sample palisade turret says it can be replaced by a wall turret.  An
// owner who cannot pay for the wall turret gets nothing and pays nothing; an
// owner who can pay gets the wall turret's site where the turret stands
// (the turret does not stand in the way of its own replacement), and the
// finished wall turret takes the turret's place.

#include <gtest/gtest.h>

#include <cstdint>

#include "EGameLogic/Civil/ReplaceableBuildingBehavior.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

EGL::CStaticGoodTypeID s_ReplacementStone("G_Stone");
constexpr uint32_t kReplacementQueryReplacing = 0x2007D;

class ReplaceableBuildingsOnSampleDataTest : public CSampleLogicWorld {
protected:
    // A palisade turret of player 1 and a storehouse holding the stone, on
    // a map that player 1 owns.
    void MakeTurret(uint32_t stone) {
        if (!m_Owned) {
            EGL::CTerritoryManager& territories = *Logic().GetTerritories();
            const uint32_t territory = territories.CreateTerritory(1, "Land", 0xFF00FF00u);
            for (int32_t y = 0; y < kMapSide; ++y) {
                for (int32_t x = 0; x < kMapSide; ++x) territories.SetTerritoryIDAt(territory, x, y);
            }
            territories.RecomputeTerritory(territory, true);
            m_Owned = true;
        }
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
    bool m_Owned = false;
};

// Three stone do not pay for the wall turret's four.
TEST_F(ReplaceableBuildingsOnSampleDataTest, NothingIsPaidForAReplacementThatIsNotAffordable) {
    for (uint32_t stone : {0u, 3u}) {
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

// With ten stone the wall turret stands where the turret stood, paid with
// four: the turret did not stand in the way of its own replacement.  The
// sample wall turret is built without a site, so it takes the place at once:
// the turret is gone and the ground stays blocked under the wall turret.
TEST_F(ReplaceableBuildingsOnSampleDataTest, TheReplacementTakesTheTurretsPlace) {
    MakeTurret(10);
    const EGL::C2DVector position = Entity(m_Turret)->Position;
    const size_t walls = AllOf("B_WallTurret_ME").size();
    const EGL::ILandscapeForEntities* landscape = EGL::GetEntityServices().Landscape;
    ASSERT_NE(landscape, nullptr);
    const auto column = static_cast<int32_t>(position.X / 100.0f);
    const auto row = static_cast<int32_t>(position.Y / 100.0f);
    ASSERT_TRUE(landscape->IsSquareBlocked(column, row));

    const int32_t placed = Replace();
    ASSERT_NE(placed, 0);
    EXPECT_EQ(Stone(), 6u);
    EXPECT_EQ(AllOf("B_WallTurret_ME").size(), walls + 1);
    EXPECT_TRUE(AllOf("B_PalisadeTurret_ME").empty());
    Turns(2);
    EXPECT_EQ(Entity(m_Turret), nullptr);
    auto* wall = EntityAs<EGL::CBuilding>(static_cast<uint32_t>(placed));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->Position, position);
    EXPECT_EQ(wall->PlayerID, 1);
    EXPECT_TRUE(wall->IsConstructionComplete());
    EXPECT_GT(wall->Health, 0);
    EXPECT_EQ(wall->ObserverEntities.Count(EGL::ATTACHMENT_BUILDING_REPLACEMENT), 0u);
    EXPECT_TRUE(landscape->IsSquareBlocked(column, row));
    // Nothing is left to replace.
    EXPECT_EQ(Logic().ReplaceBuilding(1, *wall), 0u);
    EXPECT_EQ(Stone(), 6u);
}

}  // namespace
}  // namespace GGlue::SampleData
