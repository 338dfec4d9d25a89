/*
 * Checks area definitions, which are lists of spots that are either a territory or a circle around
 * an entity. The tests build areas in a sample world and ask for the stored radius, validity,
 * centre and containment, then write an area out and read it back. Radii are given in squares and
 * kept in world units, 100 to a square, and circles depend on their entity being alive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AI/Military/AreaDefinition.h"
#include "AI/Military/tests/SerializationRoundTrip.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace {

using EAI::CAreaDefinition;
using EGL::C2DVector;

class AreaDefinitionTest : public GGlue::SampleData::CSampleLogicWorld {};

// The stored radius is squares times 100, at most 6400: 64 squares land exactly on the limit, 100
// would give 10000 and are cut, and NaN ends at the limit as well.
TEST_F(AreaDefinitionTest, EntityRadiusIsStoredInWorldUnitsAndCapped) {
    struct SCase {
        float Squares;
        float Stored;
    };
    for (const SCase& c : {SCase{12.0f, 1200.0f}, SCase{64.0f, 6400.0f}, SCase{100.0f, 6400.0f},
                           SCase{0.5f, 50.0f}, SCase{NAN, 6400.0f}}) {
        CAreaDefinition area;
        area.AddEntity(7, c.Squares);
        ASSERT_EQ(area.GetSpots().size(), 1u);
        EXPECT_EQ(area.GetSpots()[0].Type, CAreaDefinition::SpotEntity);
        EXPECT_EQ(area.GetSpots()[0].ID, 7);
        EXPECT_EQ(area.GetSpots()[0].Radius, c.Stored) << c.Squares;
    }
    // A territory spot has no radius of its own and stores 0.
    CAreaDefinition territory;
    territory.AddTerritory(3);
    EXPECT_EQ(territory.GetSpots()[0], (CAreaDefinition::SSpot{CAreaDefinition::SpotTerritory, 3, 0.0f}));
}

// Centre and radius come from the first spot alone, and -1 stands for none. Validity looks at the
// whole list, so one dead entity spoils it even beside a territory.
TEST_F(AreaDefinitionTest, ValidSpotsNeedEveryEntityAlive) {
    const uint32_t catapult = Make("U_MilitaryCatapult", 3000.0f, 3000.0f);
    ASSERT_NE(catapult, 0u);
    CAreaDefinition area;
    EXPECT_FALSE(area.HasValidSpots());  // no spot at all
    area.AddTerritory(0);
    EXPECT_TRUE(area.HasValidSpots());
    area.AddEntity(static_cast<int32_t>(catapult), 5.0f);
    EXPECT_TRUE(area.HasValidSpots());
    // The first spot is a territory: no centre, whatever follows.
    EXPECT_EQ(area.GetCenter(), C2DVector(-1.0f, -1.0f));
    EXPECT_EQ(area.GetRadius(), -1.0f);

    CAreaDefinition around;
    around.AddEntity(static_cast<int32_t>(catapult), 5.0f);
    EXPECT_EQ(around.GetCenter(), C2DVector(3000.0f, 3000.0f));
    EXPECT_EQ(around.GetRadius(), 500.0f);

    Entity(catapult)->Delete(false);
    Turns(1);
    // The territory spot is still there, but the deleted catapult makes the whole area invalid.
    EXPECT_FALSE(area.HasValidSpots());
    EXPECT_FALSE(around.HasValidSpots());
    EXPECT_FALSE(around.Contains(C2DVector(3000.0f, 3000.0f)));
    EXPECT_EQ(around.GetCenter(), C2DVector(-1.0f, -1.0f));
    // The radius is read from the spot and outlives the entity, while the centre needs a living
    // one.
    EXPECT_EQ(around.GetRadius(), 500.0f);
    EXPECT_EQ(CAreaDefinition().GetCenter(), C2DVector(-1.0f, -1.0f));
    EXPECT_EQ(CAreaDefinition().GetRadius(), -1.0f);
}

TEST_F(AreaDefinitionTest, ContainsMatchesTerritoriesAndCirclesAroundEntrances) {
    EGL::CTerritoryManager& territories = *Logic().GetTerritories();
    const uint32_t east = territories.CreateTerritory(2, "East", 0xFF00FF00u);
    // Columns 60 to 69 and rows 0 to 9 cover world positions from 6000 up to 7000 and from 0 up to
    // 1000, which the cases below probe at their edges.
    for (int32_t row = 0; row < 10; ++row) {
        for (int32_t column = 60; column < 70; ++column) territories.SetTerritoryIDAt(east, column, row);
    }
    territories.RecomputeTerritory(east, true);

    const uint32_t store = Make("B_StoreHouse", 2000.0f, 4000.0f);
    ASSERT_NE(store, 0u);
    const C2DVector entrance = Entity(store)->CastToBuilding()->GetEntrancePosition();
    const C2DVector position = Entity(store)->GetPosition();
    // The door must lie well over 50 units from the building's position; otherwise the circle
    // around the door would take in that position and the case expecting it outside would mean
    // nothing.
    ASSERT_GT(std::hypot(entrance.X - position.X, entrance.Y - position.Y), 60.0f);

    CAreaDefinition area;
    area.AddTerritory(static_cast<int32_t>(east));
    area.AddEntity(static_cast<int32_t>(store), 0.5f);  // 50 world units around the entrance
    struct SCase {
        C2DVector Position;
        bool Inside;
    };
    // X 5950 falls in column 59, just before the territory. NaN and huge coordinates must answer
    // false like any other outside position.
    for (const SCase& c : {
             SCase{C2DVector(6050.0f, 50.0f), true},       // inside the territory
             SCase{C2DVector(6999.0f, 999.0f), true},      // its last square
             SCase{C2DVector(7000.0f, 50.0f), false},      // the square beyond
             SCase{C2DVector(5950.0f, 50.0f), false},
             SCase{entrance, true},
             SCase{C2DVector(entrance.X + 49.0f, entrance.Y), true},
             SCase{C2DVector(entrance.X + 50.0f, entrance.Y), false},  // the radius itself is outside
             SCase{position, false},                        // the building's centre is too far from its door
             SCase{C2DVector(NAN, NAN), false},
             SCase{C2DVector(-1.0e30f, 1.0e30f), false},
         }) {
        EXPECT_EQ(area.Contains(c.Position), c.Inside) << c.Position.X << ", " << c.Position.Y;
    }
}

// Mode 0 writes readable tags, mode 1 the binary form; both must give back an equal area in the
// same spot order.
TEST_F(AreaDefinitionTest, SpotsSurviveBothForms) {
    CAreaDefinition area;
    area.AddTerritory(4);
    area.AddEntity(1234, 12.0f);
    area.AddEntity(99, 0.25f);
    for (uint32_t mode : {0u, 1u}) {
        const std::string bytes = EAI::Testing::WriteInBlock(area, mode);
        if (mode == 0) {
            // The tags are part of the stored form, the spelling Raduis included, so renaming one
            // fails here.
            for (const char* name : {"<Spots", "<Spot", "<Type>", "<ID>", "<Raduis>"}) {
                EXPECT_NE(bytes.find(name), std::string::npos) << name;
            }
        }
        CAreaDefinition copy;
        copy.AddTerritory(77);  // replaced by what was read
        EAI::Testing::ReadFromBlock(copy, bytes);
        EXPECT_EQ(copy, area) << mode;
    }
}

}  // namespace
