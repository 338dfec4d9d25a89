// Walls of the sample data in saved maps, on the real logic: every wall and
// gate type goes through saves and loads unchanged, each piece once (as the
// plan, never as an entity too), a segment that lost a turret is saved
// between its own ends, a plan that would give a broken wall is refused,
// and straight walls of ordinary lengths pass the plan's checks.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Testing/TestSupport.h"

namespace MapWorldTest {
namespace {

using EGL::C2DVector;

class SampleWallsTest : public CMapWorldTest {
protected:
    static uint32_t Type(const char* name) {
        return TypeDataInit().EntitiesProps->GetEntityTypeIDManager()->GetIDByName(name);
    }
    EGL::CWallManager& Walls() { return *dynamic_cast<EGL::CWallManager*>(Logic().GetWallManager()); }

    // A wall of player 1 built at once, its points as given.
    bool BuildWall(const char* segmentType, std::vector<C2DVector> points, bool flipped = false) {
        EGL::CWallPlan plan;
        plan.PlayerId = 1;
        plan.ForceFliped = flipped;
        plan.SetSegmentType(Type(segmentType));
        plan.IgnoreCost = true;
        plan.BuildImmediately = true;
        plan.ForceValid = true;
        plan.Points = std::move(points);
        std::vector<uint32_t> created;
        return Walls().BuildWallFromPlan(plan, &created);
    }
    uint32_t BuildGate(const char* gateType, const C2DVector& pivot, float orientation, C2DVector& first,
                       C2DVector& second) {
        EGL::CWallGatePlan gate;
        gate.PlayerId = 1;
        gate.GateType = Type(gateType);
        gate.Pivot = pivot;
        gate.Orientation = orientation;
        gate.BuildImmediately = true;
        gate.IgnoreGateCost = true;
        gate.GetTurretPositions(first, second);
        return Walls().BuildWallGateFromPlan(gate, nullptr, true);
    }

    // Every entity as "type@x,y/orientation", sorted, and the wall manager's
    // pieces.
    std::vector<std::string> Pieces() {
        std::vector<std::string> texts;
        EGL::CEntityManager* entities = EGL::GetEntityManager();
        const Tw::CIDManager* names = TypeDataInit().EntitiesProps->GetEntityTypeIDManager();
        for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
            const EGL::CEntity* entity = entities->GetSlot(slot).Item;
            if (entity == nullptr) continue;
            char text[200];
            snprintf(text, sizeof text, "%s@%.1f,%.1f/%.3f", names->GetName(entity->EntityType).c_str(),
                     entity->GetPosition().X, entity->GetPosition().Y, entity->Orientation);
            texts.push_back(text);
        }
        std::sort(texts.begin(), texts.end());
        texts.push_back(std::to_string(Walls().GetSegments().size()) + " segments, " +
                        std::to_string(Walls().GetTurrets().size()) + " turrets");
        return texts;
    }

    // Writes the map as a folder and reads it back; the MapData.xml written.
    std::string SaveAndReload(const std::string& folder) {
        EGL::CMapInfo info;
        info.Name = "Walls";
        World().WriteMap(folder.c_str(), info, "", "", "", nullptr, false);
        const std::string data = Tw::Testing::ReadFileBytes(folder + "/MapData.xml");
        EGL::CMapInfo read;
        Tw::CStr map, local, quest;
        EXPECT_TRUE(World().ReadMap(folder.c_str(), read, map, local, quest));
        return data;
    }

    // The log written while the action runs.
    std::string LogOf(const std::function<void()>& action) {
        const std::string path = m_Root + "/walls.log";
        EXPECT_TRUE(Tw::OpenLogFile(path.c_str(), 0));
        action();
        Tw::CloseLog();
        return Tw::Testing::ReadFileBytes(path);
    }
};

// Stone and palisade walls, each with its gate, and a wall from a gate's
// turret on: ten saves and loads later the map and its file are as the
// first save wrote them, and no load had an object it could not build.
TEST_F(SampleWallsTest, EveryWallTypeGoesThroughTenSavesAndLoadsUnchanged) {
    World().NewWorld(65);
    C2DVector first;
    C2DVector second;
    ASSERT_NE(BuildGate("B_WallGate_ME", C2DVector(1200, 1500), 0.0f, first, second), 0u);
    ASSERT_TRUE(BuildWall("B_WallSegment_ME", {second, second + C2DVector(2500, 0), second + C2DVector(4000, 0)}));
    ASSERT_NE(BuildGate("B_PalisadeGate_ME", C2DVector(1200, 4000), 0.0f, first, second), 0u);
    ASSERT_TRUE(BuildWall("B_PalisadeSegment_ME", {second, second + C2DVector(2000, -800)}));
    // Facing the other way than its line runs.
    ASSERT_TRUE(BuildWall("B_PalisadeSegment_ME", {C2DVector(1500, 5600), C2DVector(4500, 5600)}, true));
    const std::vector<std::string> built = Pieces();
    ASSERT_EQ(built.back(), "6 segments, 9 turrets");

    const std::string written = SaveAndReload(Folder("walls-0"));
    EXPECT_EQ(Pieces(), built);
    for (int cycle = 1; cycle < 10; ++cycle) {
        SCOPED_TRACE(cycle);
        EXPECT_TRUE(SaveAndReload(Folder("walls-" + std::to_string(cycle))) == written);
        EXPECT_EQ(Pieces(), built);
    }
    // Gates and walls are written as plans only.
    for (const char* type : {"B_WallGate_ME", "B_WallSegment_ME", "B_WallTurret_ME", "B_PalisadeGate_ME",
                             "B_PalisadeSegment_ME", "B_PalisadeTurret_ME"}) {
        EXPECT_EQ(written.find(std::string("T=\"") + type + "\""), std::string::npos) << type;
    }
    EXPECT_TRUE(m_Notify.Boxes.empty()) << m_Notify.Boxes.front();
}

// A segment whose end turret was deleted is saved between its own ends:
// the load builds the turret again, and the file has no empty plan.
TEST_F(SampleWallsTest, ASegmentThatLostATurretIsSavedBetweenItsEnds) {
    World().NewWorld(65);
    for (const char* type : {"B_WallSegment_ME", "B_PalisadeSegment_ME"}) {
        SCOPED_TRACE(type);
        const float y = type[2] == 'W' ? 1500.0f : 4000.0f;
        ASSERT_TRUE(BuildWall(type, {C2DVector(1000, y), C2DVector(3500, y)}));
    }
    const std::vector<std::string> built = Pieces();
    // The turrets at x = 3500 go.
    for (const uint32_t id : std::vector<uint32_t>(Walls().GetTurrets())) {
        EGL::CWallTurret* turret = EGL::CWallManager::GetWallTurretByID(id);
        if (turret->Position.X == 3500.0f) turret->Delete(false);
    }
    Logic().DeleteQueuedObjects();
    ASSERT_EQ(Walls().GetTurrets().size(), 2u);
    ASSERT_EQ(Walls().GetSegments().size(), 2u);
    const std::string written = SaveAndReload(Folder("lost-turret"));
    EXPECT_EQ(written.find("Segment X=\"0"), std::string::npos) << written;
    EXPECT_EQ(Pieces(), built);
    EXPECT_TRUE(m_Notify.Boxes.empty()) << m_Notify.Boxes.front();
}

// A forced plan (as map files, the sample-map tool and scripts give them)
// whose end lies within the turret snap radius of its start would take the
// start's turret for its end: it is refused with a log line and builds
// nothing.  One just beyond the radius builds both turrets.
TEST_F(SampleWallsTest, AForcedPlanTooShortForTwoTurretsIsRefused) {
    World().NewWorld(65);
    const float radius = EGL::CWallManager::GetTurretSnapRadius(Type("B_WallTurret_ME"), false);
    ASSERT_GT(radius, 700.0f);
    const uint32_t before = EGL::GetEntityManager()->GetNumberOfItems();
    bool built = true;
    const std::string log =
        LogOf([&] { built = BuildWall("B_WallSegment_ME", {C2DVector(1000, 1000), C2DVector(1700, 1000)}); });
    EXPECT_FALSE(built);
    EXPECT_EQ(EGL::GetEntityManager()->GetNumberOfItems(), before);
    EXPECT_NE(log.find("The wall of player 1 from (1000.00, 1000.00) to (1700.00, 1000.00) is refused"),
              std::string::npos)
        << log;
    // The end of a second wall on the first one's start turret is refused
    // the same way.
    ASSERT_TRUE(BuildWall("B_WallSegment_ME", {C2DVector(1000, 3000), C2DVector(4000, 3000)}));
    EXPECT_FALSE(BuildWall("B_WallSegment_ME", {C2DVector(1000, 3000), C2DVector(1000, 3500)}));
    EXPECT_TRUE(BuildWall("B_WallSegment_ME", {C2DVector(1000, 1000), C2DVector(1000 + radius + 1.0f, 1000)}));
    EXPECT_EQ(Walls().GetSegments().size(), 2u);
    EXPECT_EQ(Walls().GetTurrets().size(), 4u);
}

// Straight walls of every length from two to ten turret clearances apart,
// on flat open land, pass both checks of the plan for every sample wall
// type: the line is cut into segments longer than the clearance.
TEST_F(SampleWallsTest, StraightWallsOfOrdinaryLengthsPassTheChecks) {
    World().NewWorld(257);
    GiveTheMapTo(1);
    for (const char* type : {"B_WallSegment_ME", "B_PalisadeSegment_ME"}) {
        SCOPED_TRACE(type);
        EGL::CWallPlan probe;
        probe.SetSegmentType(Type(type));
        const float clearance = probe.GetTurretClearance();
        ASSERT_GT(clearance, 0.0f);
        int refused = 0;
        for (float length = 2.0f * clearance; length <= 10.0f * clearance; length += 37.0f) {
            EGL::CWallPlan plan;
            plan.PlayerId = 1;
            plan.SetSegmentType(Type(type));
            plan.IgnoreCost = true;
            plan.SetStartPosition(C2DVector(2000, 12800));
            plan.SetEndPosition(C2DVector(2000 + length, 12800));
            plan.RecalculateSegments();
            const int32_t start = plan.CheckStart();
            const int32_t whole = plan.Check();
            if (start != 0 || whole != 0) {
                ++refused;
                ADD_FAILURE() << "length " << length << ": " << start << " " << whole;
            }
            if (refused > 3) break;
        }
    }
}

}  // namespace
}  // namespace MapWorldTest
