/*
 * Supplies a road test with controllable surroundings and one live road manager. Before each test
 * the fixture installs its fake world and its own logic properties in the global slots, then
 * creates the manager; afterwards it undoes this in reverse. Tests steer the world by setting its
 * functions and flags and read back what the roads reported to it.
 */
#pragma once
// A small world for the roads: a territory grid given by a function, sectors
// given by a function, recorded grid marks and band clearings, and planned
// placement answers; and the fixture that installs it with a fresh road
// manager over a 512 x 512-square map.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Roads/Road.h"
#include "EGameLogic/Roads/RoadCreator.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/Roads/RoadWorld.h"

namespace RoadTest {

using EGL::C2DVector;

// Unset functions give an open map: one territory number everywhere, one sector, nothing forbidden
// and no buildings. A test sets just what it needs.
class CFakeRoadWorld final : public EGL::IRoadWorld {
public:
    void MarkRoadArea(const EGL::SRoadArea& area) override { Marks.push_back(area); }
    void UnmarkRoadArea(const EGL::SRoadArea& area) override { Unmarks.push_back(area); }
    void RemarkRoadsInRect(const EGL::SRoadArea&) override { ++Remarks; }
    void ClearRoadBand(const C2DVector& start, const C2DVector& end) override { Cleared.push_back({start, end}); }
    uint32_t GetTerritoryAtCell(int32_t column, int32_t row) const override {
        return Territory ? Territory(column, row) : 256;
    }
    // Territories without an entry belong to player 0.
    int32_t GetTerritoryOwner(uint32_t territory) const override {
        auto it = Owners.find(territory);
        return it != Owners.end() ? it->second : 0;
    }
    bool IsPositionInWorld(const C2DVector& p) const override {
        // 512 squares of 100 units make 51200, so this limit has to follow the size given to
        // Reset. A coordinate that is not a number fails the comparisons and counts as outside.
        return p.X >= 0 && p.Y >= 0 && p.X < 51200.0f && p.Y < 51200.0f;
    }
    uint32_t GetRoadSector(const C2DVector& p) const override { return Sector ? Sector(p) : 1; }
    bool IsTerritoryBuildingAllowed(int32_t, const C2DVector& p) const override {
        return !ForbiddenTerritory || !ForbiddenTerritory(p);
    }
    // Ignores the band, so the flag blocks or frees the whole map at once.
    bool IsRoadBandFree(const C2DVector&, const C2DVector&, float) const override { return BandFree; }
    void ForEachBuildingRectNear(const C2DVector&, float,
                                 const std::function<void(const EGL::SRoadBuildingRect&)>& visit) const override {
        // Visits every building whatever the point and radius, which leaves the decision to the
        // caller's own geometry.
        for (const EGL::SRoadBuildingRect& rect : Buildings) visit(rect);
    }

    std::function<uint32_t(int32_t, int32_t)> Territory;
    std::map<uint32_t, int32_t> Owners;
    std::function<uint32_t(const C2DVector&)> Sector;
    std::function<bool(const C2DVector&)> ForbiddenTerritory;
    bool BandFree = true;
    std::vector<EGL::SRoadBuildingRect> Buildings;
    std::vector<EGL::SRoadArea> Marks;
    std::vector<EGL::SRoadArea> Unmarks;
    std::vector<std::pair<C2DVector, C2DVector>> Cleared;
    int Remarks = 0;
};

class CRoadTest : public testing::Test {
protected:
    void SetUp() override {
        // World and properties go in before the manager exists, so nothing it does can reach the
        // previous ones.
        m_PreviousWorld = EGL::SetRoadWorld(&World);
        m_PreviousProps = EGL::GetMutableLogicPointers().LogicProperties;
        EGL::GetMutableLogicPointers().LogicProperties = &m_Props;
        Manager = EGL::CRoadManager::Create();
        // A manager left over from elsewhere makes Create return null. The failure then skips the
        // test body, while TearDown still runs.
        ASSERT_NE(Manager, nullptr);
        Manager->Reset(512, 512);
    }
    void TearDown() override {
        // Must come first, while the fake world and properties are still installed. Leaving it to
        // the destructor would be too late: m_Props is declared after Manager and would be
        // destroyed before it.
        Manager.reset();
        EGL::GetMutableLogicPointers().LogicProperties = m_PreviousProps;
        EGL::SetRoadWorld(m_PreviousWorld);
    }

    // Returns 0 when the manager makes no road.
    uint32_t MakeRoad(float x1, float y1, float x2, float y2, int32_t player = 1, bool trail = false) {
        EGL::CRoadCreator creator;
        creator.Start = C2DVector(x1, y1);
        creator.End = C2DVector(x2, y2);
        creator.PlayerID = player;
        creator.Trail = trail;
        return Manager->CreateRoad(creator);
    }
    // Null once the road is gone. Fetch it again after a call that may split or delete, and don't
    // keep the pointer.
    EGL::CRoad* Road(uint32_t id) const { return Manager->GetRoad(id); }
    // The regions belong to the manager, so the reference dies with it.
    EGL::CRoadRegionArray& Regions() { return Manager->GetRegions(); }

    CFakeRoadWorld World;
    std::unique_ptr<EGL::CRoadManager> Manager;

private:
    EGL::CLogicProperties m_Props;  // snap distance and minimum length 100
    EGL::IRoadWorld* m_PreviousWorld = nullptr;
    EGL::CLogicProperties* m_PreviousProps = nullptr;
};

}  // namespace RoadTest
