#pragma once
// Units on a running logic's new map of 65 x 65 squares: the fixture's rock
// type becomes a settler of player 1 that moves with the movement props a
// test gives, walls go in square by square, and units of that type are
// made where a test wants them.

#include <algorithm>
#include <memory>
#include <vector>

#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LandscapeSize.h"
#include "EGameLogic/Movement/MovementBehaviorProps.h"
#include "EGameLogic/Movement/SettlerMovementBehavior.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/GridManipulator.h"
#include "Pathfinding/System/System.h"

namespace MapTest {

class CUnitsOnMapTest : public CMapTest {
protected:
    // The rock type moving with the props (kept by the test), then the logic
    // and its new map.
    void SetUpUnits(EGL::CMovementBehaviorBaseProps& movement) {
        auto unit = std::make_unique<EGL::CSettlerProps>();
        unit->Class = EGL::CSettler::kClassId;
        unit->AccessCategory = 3;
        unit->MaxHealth = 100;
        unit->ForceNoPlayer = false;
        unit->Behaviors.push_back(&movement);
        unit->BehaviorCount = 1;
        m_Props[kRockType] = std::move(unit);
        m_EntitiesProps.SetProps(kRockType, m_Props[kRockType].get());
        Create();
        m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
    }

    EGL::CLandscape& Ground() { return m_Logic->GetMapLandscape()->Get(); }

    void Block(int32_t x, int32_t y) {
        EPath::CGridManipulator wall = Ground().GetPathfindingSystem().MakeManipulator(EPath::CellBlocked);
        wall.Set(x, y);
    }

    // A wall across column 30 from row 0 to row 50; the way round is north.
    void WallAcrossColumn30() {
        for (int32_t y = 0; y <= 50; ++y) Block(30, y);
    }

    // A closed room: walls on rows and columns 40 and 50.
    void ClosedRoom() {
        for (int32_t i = 40; i <= 50; ++i) {
            Block(i, 40);
            Block(i, 50);
            Block(40, i);
            Block(50, i);
        }
    }

    // Expects every position off blocked ground; the northmost of them.
    float NorthmostOffBlockedGround(const std::vector<EGL::C2DVector>& positions) {
        float northmost = 0.0f;
        for (const EGL::C2DVector& p : positions) {
            EXPECT_FALSE(Ground().IsPositionBlocked(p)) << p.X << "," << p.Y;
            northmost = std::max(northmost, p.Y);
        }
        return northmost;
    }

    EGL::CSettler* NewUnit(const EGL::C2DVector& position, float orientation = 0.0f) {
        EGL::CEntityCreator creator;
        creator.EntityType = kRockType;
        creator.PlayerID = 1;
        creator.Position = position;
        creator.Orientation = orientation;
        const uint32_t id = m_Logic->CreateEntity(creator, true);
        return dynamic_cast<EGL::CSettler*>(EGL::GetEntityManager()->LookupEntityByID(id));
    }
};

// Units that walk with the settler movement: 300 world units a second (30
// a turn), half a radian of turning a turn, paths straightened.
class CSettlersOnMapTest : public CUnitsOnMapTest {
protected:
    static constexpr float kSettlerSpeed = 300.0f;

    void SetUp() override {
        CUnitsOnMapTest::SetUp();
        m_Movement.Class = EGL::CSettlerMovement::kClassId;
        m_Movement.Speed = kSettlerSpeed;
        m_Movement.RotationSpeed = 0.5f;
        m_Movement.StraightenPath = true;
        SetUpUnits(m_Movement);
    }

    // A path move (0x20003) or, with 0x20004, a straight one.
    static void WalkTo(EGL::CEntity* entity, const EGL::C2DVector& target, uint32_t event = 0x20003) {
        EGL::CEventPosition walk(event, target);
        entity->HandleEvent(walk);
    }

    EGL::CBehaviorDefaultMovementProps m_Movement;
};

}  // namespace MapTest
