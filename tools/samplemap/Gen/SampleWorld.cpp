#include "SampleWorld.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Roads/RoadCreator.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "SampleLand.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"

namespace SampleMap {
namespace {

constexpr float kDegree = 3.14159265f / 180.0f;

// The squares the pit's rim (a 24-sided ring of radius 230 around (x, y))
// reaches into become holes in the terrain (node flag 0): the pit and its
// ground seam show there.
void CutPitHole(EGL::CTerrainHiRes& terrain, float x, float y) {
    constexpr int kSides = 24;
    constexpr float kRim = 230.0f;
    std::vector<std::pair<float, float>> rim;
    for (int i = 0; i < kSides; ++i) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / kSides;
        rim.emplace_back(x + kRim * std::cos(a), y + kRim * std::sin(a));
    }
    const auto inside = [&rim](float px, float py) {
        bool in = false;
        for (size_t i = 0, n = rim.size(); i < n; ++i) {
            const auto [ax, ay] = rim[i];
            const auto [bx, by] = rim[(i + 1) % n];
            if ((ay > py) != (by > py) && px < ax + (py - ay) * (bx - ax) / (by - ay)) in = !in;
        }
        return in;
    };
    const auto first = [](float v) { return static_cast<int32_t>(std::floor((v - kRim) / 100.0f)) - 1; };
    for (int32_t ty = first(y); ty <= first(y) + 7; ++ty) {
        for (int32_t tx = first(x); tx <= first(x) + 7; ++tx) {
            bool hole = false;
            for (int j = 0; j < 10 && !hole; ++j) {
                for (int i = 0; i < 10 && !hole; ++i) hole = inside(100.0f * tx + 5.0f + 10.0f * i, 100.0f * ty + 5.0f + 10.0f * j);
            }
            if (hole) terrain.SetFlags(tx, ty, static_cast<uint8_t>(terrain.GetFlags(tx, ty) | EGL::TerrainNodeNoWater));
        }
    }
}

// A fixed sequence of numbers for the scattered things (the same at every
// run).
class CWorldRandom {
public:
    uint32_t Next() {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        return m_State;
    }
    // In [low, high).
    float Between(float low, float high) {
        return low + (high - low) * static_cast<float>(Next() & 0xFFFFFFu) / 16777216.0f;
    }

private:
    uint32_t m_State = 0x2545F491u;
};

// Ground kept free of trees and scattered things: a disc around a building
// or a band along a road.
struct SKeptGround {
    SPoint A;
    SPoint B;  // the same as A for a disc
    float Radius;

    bool Covers(float x, float y) const {
        const float ex = B.X - A.X, ey = B.Y - A.Y;
        const float length = ex * ex + ey * ey;
        const float t = length > 0.0f ? std::clamp(((x - A.X) * ex + (y - A.Y) * ey) / length, 0.0f, 1.0f) : 0.0f;
        return std::hypot(x - (A.X + ex * t), y - (A.Y + ey * t)) < Radius;
    }
};

// The middle of the stone field north of the east home, west of the
// flower meadow.
constexpr SPoint kStoneField{19500.0f, 12850.0f};

// The middle of the oak grove between the east's woodcutter and its town.
constexpr SPoint kEastGrove{15900.0f, 10300.0f};

// The corner from which a stand of beeches is sought (they stand among the
// oaks of the west's small wood, out of every picture's view), and how
// many stand there.
constexpr SPoint kBeechStand{1800.0f, 10800.0f};
constexpr int kBeeches = 4;

// Where the wolf den is sought: north-east, 7000 east of the wolf pack.
constexpr SPoint kWolfDen{22000.0f, 18000.0f};

// Where the west's farmstead is sought: the meadow between its town, its
// sheep pasture and the wood in the north.
constexpr SPoint kFarmstead{5400.0f, 13700.0f};

// Where the east's trade post is sought: south-west of its town.
constexpr SPoint kTradePost{18200.0f, 5900.0f};

// The search round a spot for a group of entities: rings 0 .. 2000 away,
// twelve places on each.
template <class Try>
bool SearchRings(SPoint centre, Try&& tryAt) {
    for (float r = 0.0f; r <= 2000.0f; r += 250.0f) {
        for (int k = 0; k < (r == 0.0f ? 1 : 12); ++k) {
            const float a = 6.2831853f * static_cast<float>(k) / 12.0f;
            if (tryAt(SPoint{centre.X + r * std::cos(a), centre.Y + r * std::sin(a)})) return true;
        }
    }
    return false;
}

class CWorldBuilder {
public:
    explicit CWorldBuilder(EGL::CGameLogic& logic) : m_Logic(logic) {}

    void Build() {
        PlaceSettlement(1, kWestHome, kWestCastleName, kWestBathsName);
        PlaceSettlement(2, kEastHome, kEastCastleName, kEastBathsName);
        PlaceTownsfolk(1, kWestHome);
        PlaceTownsfolk(2, kEastHome);
        PlaceRiverCrossing();
        PlaceEastWall();
        PlaceHerds();
        PlaceDeposits();
        PlaceStaticRow();
        PlaceSoundPoints();
        PlaceDoodads();
        PlaceForests();
        PlaceFlowerMeadow();
        // Last, on ground the roads keep free: nothing placed before moves.
        PlaceWoodcutters();
        PlaceCistern();
        PlaceOutpost();
        PlaceStoneField();
        PlaceSoundEntities();
        PlaceTalkingHead();
        PlaceBroomMakers();
        PlaceMarketplaces();
        PlaceEastGrove();
        PlaceSoapMaker();
        PlaceFlag();
        PlaceWaterfall();
        PlaceBeeches();
        PlaceWolfDen();
        PlaceThief();
        PlaceShallowWater();
        PlaceWatchTower();
        PlaceFarmstead();
        PlaceTradePost();
        PlaceGoodMerchant();
        MarkBuildOrders();
        PlaceOutpostSites();
    }

private:
    // An entity that must stand; its ID.
    uint32_t Place(const char* type, float x, float y, float degrees, int32_t player, const char* name = "",
                   float scale = 1.0f) {
        const uint32_t id = TryPlace(type, x, y, degrees, player, name, scale);
        if (id == 0) Tw::ThrowFormattedError("Sample map: an entity of type %s could not be made at %.0f, %.0f", type, x, y);
        return id;
    }

    // Nothing is made where the editor's border would delete it at the
    // first save.
    uint32_t TryPlace(const char* type, float x, float y, float degrees, int32_t player, const char* name = "",
                      float scale = 1.0f) {
        if (!IsInsideMapBorder(x, y)) return 0;
        EGL::CEntityCreator creator;
        creator.EntityType = SampleType(type);
        creator.Position = EGL::C2DVector(x, y);
        creator.Orientation = degrees * kDegree;
        creator.PlayerID = player;
        creator.Name = name;
        creator.Scale = scale;
        return m_Logic.CreateEntity(creator, true);
    }

    // The building stands at the level, and the map keeps the level as the
    // command line that sets it when the map is loaded.
    static void SetUpgradeLevel(uint32_t id, int32_t level) {
        auto* building = EGL::CastEntityToUpgradableBuilding(EGL::GetEntityManager()->LookupEntityByID(id));
        if (building == nullptr) Tw::ThrowFormattedError("Sample map: entity %u is no upgradable building", id);
        const std::string line =
            "Logic.SetUpgradableBuildingState(__LOGIC_CREATE_CURRENT_ENTITY_ID," + std::to_string(level) + ",0);";
        building->ScriptCommandLine = Tw::CStr(line.c_str());
        building->SetUpgradeLevel(level);
    }

    void Keep(SPoint a, SPoint b, float radius) { m_Kept.push_back({a, b, radius}); }
    void Keep(SPoint a, float radius) { m_Kept.push_back({a, a, radius}); }
    bool IsKept(float x, float y) const {
        return std::any_of(m_Kept.begin(), m_Kept.end(), [x, y](const SKeptGround& g) { return g.Covers(x, y); });
    }
    bool IsFree(float x, float y) const { return IsOpenGround(x, y) && !IsKept(x, y); }

    void Road(SPoint a, SPoint b, int32_t player, bool trail = false) {
        EGL::CRoadManager* roads = EGL::CRoadManager::Get();
        if (roads == nullptr) Tw::ThrowFormattedError("Sample map: the logic has no roads");
        EGL::CRoadCreator creator;
        creator.Start = EGL::C2DVector(a.X, a.Y);
        creator.End = EGL::C2DVector(b.X, b.Y);
        creator.PlayerID = player;
        creator.Trail = trail;
        if (roads->CreateRoad(creator) == 0) {
            Tw::ThrowFormattedError("Sample map: the road from %.0f, %.0f to %.0f, %.0f could not be made", a.X, a.Y,
                                    b.X, b.Y);
        }
        Keep(a, b, 600.0f);
    }

    // The town of a player along its street: the headquarters at the home,
    // the bakery and the baths beside it, the storehouse, the tavern, the
    // weaver across the street, and the
    // workers the buildings call from the storehouse.
    void PlaceSettlement(int32_t player, SPoint home, const char* castle, const char* baths) {
        const float street = home.Y - 750.0f;
        const auto north = [&](const char* type, float dx, const char* name = "") {
            const uint32_t id = Place(type, home.X + dx, street + 750.0f, 0.0f, player, name);
            Keep({home.X + dx, street + 750.0f}, 700.0f);
            return id;
        };
        const auto south = [&](const char* type, float dx, float dy = 750.0f) {
            const uint32_t id = Place(type, home.X + dx, street - dy, 180.0f, player);
            Keep({home.X + dx, street - dy}, dy);
            return id;
        };
        north("B_Castle", 0.0f, castle);
        SetUpgradeLevel(north("B_Bakery", -1600.0f), kSampleBakeryLevel);
        north("B_Baths", 1600.0f, baths);
        south("B_StoreHouse", 1300.0f);
        SetUpgradeLevel(south("B_Tavern", -1400.0f), kSampleTavernLevel);
        south("B_Weaver", -2700.0f);
        Road({home.X - 3200.0f, street}, {home.X + 3200.0f, street}, player);
        Keep(home, 3000.0f);
    }

    // Two settlers on the street and the player's knight before the castle.
    void PlaceTownsfolk(int32_t player, SPoint home) {
        const float street = home.Y - 750.0f;
        Place("U_Dairyman", home.X - 500.0f, street - 250.0f, 120.0f, player);
        Place("U_Blacksmith", home.X + 750.0f, street + 200.0f, 250.0f, player);
        Place("H_Knight_Wisdom", home.X + 200.0f, street - 300.0f, 90.0f, player);
    }

    // The road from each town down to the river, and the bridge between,
    // which belongs to nobody (a computer player of the west would otherwise
    // take it off the map to build it again).
    void PlaceRiverCrossing() {
        constexpr SPoint bridge{12180.0f, 9300.0f};
        Place("B_Bridge", bridge.X, bridge.Y, 0.0f, 0);
        Keep(bridge, 900.0f);
        Road({kWestHome.X + 3200.0f, kWestHome.Y - 750.0f}, {bridge.X - 900.0f, bridge.Y}, 0);
        Road({bridge.X + 900.0f, bridge.Y}, {kEastHome.X - 3200.0f, kEastHome.Y - 750.0f}, 0);
    }

    // North of the east town: a stone wall with a gate on the road north,
    // its ends turned south.
    void PlaceEastWall() {
        auto* walls = dynamic_cast<EGL::CWallManager*>(m_Logic.GetWallManager());
        if (walls == nullptr) Tw::ThrowFormattedError("Sample map: the logic has no walls");
        constexpr float wallY = 11300.0f;
        const float gateX = kEastHome.X + 2600.0f;
        Road({gateX, kEastHome.Y - 750.0f}, {gateX, wallY + 1900.0f}, 2);
        EGL::CWallGatePlan gate;
        gate.PlayerId = 2;
        gate.GateType = SampleType("B_WallGate_ME");
        gate.Pivot = EGL::C2DVector(gateX, wallY);
        gate.BuildImmediately = true;
        gate.IgnoreGateCost = true;
        if (walls->BuildWallGateFromPlan(gate, nullptr, true) == 0) {
            Tw::ThrowFormattedError("Sample map: the wall gate could not be built");
        }
        EGL::C2DVector west;
        EGL::C2DVector east;
        gate.GetTurretPositions(west, east);
        const auto wall = [&](std::vector<EGL::C2DVector> points) {
            EGL::CWallPlan plan;
            plan.PlayerId = 2;
            plan.SetSegmentType(SampleType("B_WallSegment_ME"));
            plan.IgnoreCost = true;
            plan.BuildImmediately = true;
            plan.ForceValid = true;
            plan.Points = points;
            std::vector<uint32_t> created;
            if (!walls->BuildWallFromPlan(plan, &created)) {
                std::string made;
                for (const uint32_t id : created) {
                    const EGL::CEntity* piece = EGL::GetEntityManager()->LookupEntityByID(id);
                    made += " " + std::to_string(piece != nullptr ? piece->EntityType : 0u);
                }
                Tw::ThrowFormattedError("Sample map: the wall from %.0f, %.0f could not be built (made:%s)",
                                        points.front().X, points.front().Y, made.c_str());
            }
            for (size_t i = 0; i + 1 < points.size(); ++i) {
                Keep({points[i].X, points[i].Y}, {points[i + 1].X, points[i + 1].Y}, 500.0f);
            }
        };
        // Every piece is longer than a turret's snap radius, so that its end
        // gets a turret of its own (also when the map is loaded again).
        wall({west, EGL::C2DVector(kEastHome.X - 3000.0f, wallY), EGL::C2DVector(kEastHome.X - 3000.0f, wallY - 1800.0f)});
        wall({east, EGL::C2DVector(kEastHome.X + 3400.0f, wallY - 1800.0f)});
    }

    // Out on the rim, beside each town's road down to the river, a
    // woodcutter: the west's with both annexes, the east's with its log shed.
    void PlaceWoodcutters() {
        const auto woodcutter = [&](int32_t player, SPoint at, float degrees, int32_t level, const char* name) {
            SetUpgradeLevel(Place("B_Woodcutter", at.X, at.Y, degrees, player, name), level);
            Keep(at, 800.0f);
        };
        woodcutter(1, kWestWoodcutter, 0.0f, kSampleWestWoodcutterLevel, kWestWoodcutterName);
        woodcutter(2, kEastWoodcutter, 0.0f, kSampleEastWoodcutterLevel, kEastWoodcutterName);
    }

    // A cistern beside the west's woodcutter, on the first open ground
    // around it; the water in its shaft shows how full it is.
    void PlaceCistern() {
        for (const SPoint offset : {SPoint{0.0f, -1000.0f}, SPoint{1000.0f, 0.0f}, SPoint{-1000.0f, 0.0f},
                                    SPoint{0.0f, 1000.0f}, SPoint{1000.0f, -1000.0f}, SPoint{-1000.0f, -1000.0f}}) {
            const SPoint at{kWestWoodcutter.X + offset.X, kWestWoodcutter.Y + offset.Y};
            if (!IsFree(at.X, at.Y)) continue;
            if (TryPlace("B_Cistern", at.X, at.Y, 0.0f, 1, kWestCisternName) == 0) continue;
            Keep(at, 400.0f);
            return;
        }
        Tw::ThrowFormattedError("Sample map: no open ground for the cistern beside the west's woodcutter");
    }

    // An outpost a battalion can man, out beyond the west's woodcutter on
    // the first open ground.
    void PlaceOutpost() {
        for (const SPoint offset : {SPoint{-1800.0f, -1400.0f}, SPoint{0.0f, -1900.0f}, SPoint{-1900.0f, 0.0f},
                                    SPoint{1600.0f, -1600.0f}, SPoint{-1800.0f, 1400.0f}}) {
            const SPoint at{kWestWoodcutter.X + offset.X, kWestWoodcutter.Y + offset.Y};
            if (!IsFree(at.X, at.Y)) continue;
            if (TryPlace("B_Outpost_ME", at.X, at.Y, 0.0f, 1, kWestOutpostName) == 0) continue;
            Keep(at, 600.0f);
            return;
        }
        Tw::ThrowFormattedError("Sample map: no open ground for the outpost beyond the west's woodcutter");
    }

    // A watchtower with a ballista in its first weapon slot and, beside it,
    // a rockfall trap building with its armed trap, out beyond the east's
    // woodcutter on the first open ground (away from the pictures' views).
    // Last, so that no other entity changes its number.
    void PlaceWatchTower() {
        for (const SPoint offset : {SPoint{1800.0f, -1400.0f}, SPoint{1900.0f, 0.0f}, SPoint{0.0f, -1900.0f},
                                    SPoint{2600.0f, -2000.0f}, SPoint{1600.0f, 1600.0f}}) {
            const SPoint at{kEastWoodcutter.X + offset.X, kEastWoodcutter.Y + offset.Y};
            const SPoint trap{at.X + 800.0f, at.Y};
            if (!IsFree(at.X, at.Y) || !IsFree(trap.X, trap.Y)) continue;
            if (TryPlace("B_WatchTower_ME", at.X, at.Y, 0.0f, 2, kEastWatchTowerName) == 0) continue;
            Place("B_RockfallTrap_ME", trap.X, trap.Y, 90.0f, 2, kEastRockfallTrapName);
            Keep(at, 600.0f);
            Keep(trap, 600.0f);
            return;
        }
        Tw::ThrowFormattedError("Sample map: no open ground for the watchtower beyond the east's woodcutter");
    }

    // Deer and wolves in the territories that the markers give them, sheep
    // and cows in fenced pastures of the two players.
    void PlaceHerds() {
        const auto herd = [&](const char* type, SPoint centre, int count, float spread, int32_t player) {
            int placed = 0;
            for (int attempt = 0; attempt < 40 * count && placed < count; ++attempt) {
                const float a = m_Random.Between(0.0f, 6.2831853f), r = m_Random.Between(0.0f, spread);
                const float x = centre.X + r * std::cos(a), y = centre.Y + r * std::sin(a);
                if (!IsFree(x, y)) continue;
                if (TryPlace(type, x, y, m_Random.Between(0.0f, 360.0f), player) == 0) continue;
                ++placed;
                Keep({x, y}, 200.0f);
            }
            if (placed < count) Tw::ThrowFormattedError("Sample map: only %d of %d %s found room", placed, count, type);
        };
        constexpr SPoint deer{9600.0f, 16400.0f};
        constexpr SPoint wolves{15000.0f, 19400.0f};
        // A marker's scale is its territory's radius in thousands.
        Place("XT_Herbivore", deer.X, deer.Y, 0.0f, 0, "", 2.2f);
        Place("XT_Carnivore", wolves.X, wolves.Y, 0.0f, 0, "", 2.0f);
        herd("A_Deer", deer, 6, 1400.0f, 0);
        // Deer hunted from the herd come back from its spawn point.
        Place("R_DeerSpawnPoint", deer.X, deer.Y, 0.0f, 0);
        herd("A_Wolf", wolves, 3, 1000.0f, 0);
        // The pack's territory: it makes up for lost wolves, grows hungry
        // and hunts the deer in reach or raids a farm.
        Place("R_WolfSpawnPoint", wolves.X, wolves.Y, 0.0f, 0);

        const auto pasture = [&](SPoint centre, float halfX, float halfY, int32_t player) {
            for (float x = -halfX; x <= halfX + 1.0f; x += 300.0f) {
                Place("D_Fence", centre.X + x, centre.Y - halfY, 0.0f, player);
                Place("D_Fence", centre.X + x, centre.Y + halfY, 0.0f, player);
            }
            for (float y = -halfY + 300.0f; y <= halfY - 299.0f; y += 300.0f) {
                Place("D_Fence", centre.X - halfX, centre.Y + y, 90.0f, player);
                Place("D_Fence", centre.X + halfX, centre.Y + y, 90.0f, player);
            }
            Keep(centre, std::max(halfX, halfY) + 300.0f);
        };
        constexpr SPoint sheep{3300.0f, 12700.0f};
        constexpr SPoint cows{22400.0f, 12800.0f};
        constexpr float halfPastureY = 600.0f;
        pasture(sheep, 900.0f, halfPastureY, 1);
        pasture(cows, 900.0f, 600.0f, 2);
        Place("A_X_Sheep01", sheep.X - 400.0f, sheep.Y, 30.0f, 1);
        Place("A_X_Sheep01", sheep.X + 100.0f, sheep.Y + 200.0f, 200.0f, 1);
        Place("A_X_Sheep02", sheep.X + 450.0f, sheep.Y - 150.0f, 120.0f, 1);
        // The west's pasture building south of the fenced field: four
        // slots for its sheep and a trough.
        Place("B_SheepPasture", sheep.X, sheep.Y - halfPastureY - 900.0f, 0.0f, 1);
        Place("A_X_Cow01", cows.X - 350.0f, cows.Y + 100.0f, 80.0f, 2);
        Place("A_X_Cow01", cows.X + 350.0f, cows.Y - 100.0f, 250.0f, 2);
    }

    // Stone in the west's hills and in the south-east, iron in the east's
    // hills and on the highland, herbs in the meadows, fish in the lake and
    // the river.
    void PlaceDeposits() {
        const auto deposit = [&](const char* type, float x, float y) {
            Place(type, x, y, 0.0f, 0);
            Keep({x, y}, 700.0f);
        };
        deposit("R_StoneMine", 4200.0f, 6800.0f);
        deposit("R_StoneMine", 16000.0f, 2400.0f);
        deposit("R_IronMine", 22600.0f, 16200.0f);
        deposit("R_IronMine", 5000.0f, 19800.0f);
        for (const SPoint herbs : {SPoint{9000.0f, 7800.0f}, SPoint{15600.0f, 12600.0f}, SPoint{6600.0f, 15400.0f}}) {
            deposit("R_Herbs", herbs.X, herbs.Y);
        }
        for (const SPoint fish : {SPoint{12800.0f, 5400.0f}, SPoint{11900.0f, 4400.0f}, SPoint{13600.0f, 6400.0f}}) {
            Place("R_Fish", fish.X, fish.Y, 0.0f, 0);
        }
    }

    // In the south-west, on the open ground below the west's hills, a row of
    // the static entities in their kinds (a rock barrier, the two mines,
    // herbs, a dead deer), east of it a pit cut into the ground and below it
    // a campfire; the east's AI has its home and one area beside its town.
    void PlaceStaticRow() {
        Place("D_AS_RockBarrier_Full", 5600.0f, 5200.0f, 20.0f, 0);
        Place("R_StoneMine", 6200.0f, 5200.0f, 0.0f, 0);
        Place("R_IronMine", 6800.0f, 5100.0f, 30.0f, 0);
        Place("R_Herbs", 7400.0f, 5200.0f, 0.0f, 0);
        Place("R_ME_DeadDeer01", 7800.0f, 5400.0f, 70.0f, 0);
        CutPitHole(*m_Logic.GetMapLandscape()->Get().GetTerrainHiRes(), 8400.0f, 5200.0f);
        Place("D_Pit", kPitX, kPitY, 0.0f, 0, kPitName);
        Keep({5000.0f, 5200.0f}, {9000.0f, 5200.0f}, 900.0f);
        // South-west of the iron mine a campfire, whose flames are its
        // type's decorational particle effect.
        Place("D_Campfire", 6600.0f, 4300.0f, 0.0f, 0, kCampfireName);
        Keep({6600.0f, 4300.0f}, 400.0f);
        Place("S_AIHomePosition", kEastHome.X, kEastHome.Y + 1900.0f, 0.0f, 2, kAIHomeName);
        Place("S_AIAreaDefinition", kEastHome.X - 1800.0f, kEastHome.Y + 1900.0f, 0.0f, 2);
    }

    // Ambient sounds: by the river, by the lake and in the woods.
    void PlaceSoundPoints() {
        const SPoint points[] = {{RiverPoint(2).X + 700.0f, RiverPoint(2).Y},
                                 {kLakeCentre.X + kLakeRadius + 300.0f, kLakeCentre.Y},
                                 {9000.0f, 14400.0f},
                                 {5400.0f, 20400.0f}};
        for (const SPoint at : points) {
            Place("XS_Ambient", at.X, at.Y, 0.0f, 0);
        }
    }

    // Sound points that the sound switches by what is around them: birds in
    // two woods (heard while trees stand there), a stream by the river
    // (silent while the water is frozen); and the tavern's music in the west
    // town.  Last, so that no other entity changes its number.
    void PlaceSoundEntities() {
        Place("XS_ForestBirds", 16000.0f, 14200.0f, 0.0f, 0);
        Place("XS_ForestBirds", 8600.0f, 5200.0f, 0.0f, 0);
        Place("XS_Stream", RiverPoint(1).X + 600.0f, RiverPoint(1).Y, 0.0f, 0);
        Place("XS_MusicTavern", kWestHome.X - 1400.0f, kWestHome.Y - 2000.0f, 0.0f, 0);
    }

    // North of the rock barrier, on the ground the static row keeps free, a
    // talking head on its plinth, facing south.  Last, so that no other
    // entity changes its number.
    void PlaceTalkingHead() {
        Place("D_TalkingHead", kTalkingHead.X, kTalkingHead.Y, 0.0f, 0, kTalkingHeadName);
    }

    // Beside each town's storehouse, south of the street, a broom maker's
    // workshop: its worker takes the wood the woodcutter brings to the
    // storehouse and makes brooms.  Last, so that no other entity changes
    // its number.
    void PlaceBroomMakers() {
        PlaceOnStreet("B_BroomMaker", 1, kWestHome, {2500.0f, 750.0f}, kWestBroomMakerName);
        PlaceOnStreet("B_BroomMaker", 2, kEastHome, {2500.0f, 750.0f}, kEastBroomMakerName);
    }

    // A marketplace in each town, back from the street between the tavern
    // and the storehouse, with a lane from the street to its front.  Last,
    // so that no other entity changes its number.
    void PlaceMarketplaces() {
        for (const auto& [player, home, name] : {std::tuple{1, kWestHome, kWestMarketplaceName},
                                                 std::tuple{2, kEastHome, kEastMarketplaceName}}) {
            PlaceOnStreet("B_Marketplace", player, home, {0.0f, 2000.0f}, name);
            const float street = home.Y - 750.0f;
            Road({home.X, street}, {home.X, street - 1350.0f}, player);
        }
    }

    // A grove of oaks between the east's woodcutter and its town, inside
    // the east's territory, for its woodcutter to fell (the woods beyond
    // lie outside the territory or out of his reach).  Last, so that no
    // other entity changes its number.
    void PlaceEastGrove() {
        int planted = 0;
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                const float nudge = static_cast<float>((row * 5 + column * 3) % 7 - 3) * 25.0f;
                const float x = kEastGrove.X + 320.0f * (static_cast<float>(column) - 1.5f) + nudge;
                const float y = kEastGrove.Y + 320.0f * (static_cast<float>(row) - 1.5f) - nudge;
                if (IsFree(x, y) && TryPlace("T_Oak", x, y, 50.0f * static_cast<float>((row + 2 * column) % 7), 0) != 0)
                    ++planted;
            }
        }
        if (planted < 8) Tw::ThrowFormattedError("Sample map: only %d oaks fit the east's grove", planted);
    }

    // Behind the west's storehouse the water reservoir, and beside it a
    // soap maker's workshop whose maker draws his water there (his
    // carcasses would come from a hunter, who does not work yet: he keeps
    // the water until then).  Late, so that no earlier entity changes its
    // number.
    void PlaceSoapMaker() {
        PlaceOnStreet("B_Soapmaker", 1, kWestHome, {2900.0f, 2100.0f}, kWestSoapmakerName);
        PlaceOnStreet("B_WaterReservoir", 1, kWestHome, {1500.0f, 2100.0f}, kWestReservoirName);
    }

    // West of the talking head, in the ground the static row keeps free, a
    // flag on its pole, flying east.  Last, so that no other entity changes
    // its number.
    void PlaceFlag() {
        if (!IsOpenGround(kSampleFlag.X, kSampleFlag.Y))
            Tw::ThrowFormattedError("Sample map: the ground for the flag is not open");
        Place("D_Flag", kSampleFlag.X, kSampleFlag.Y, 0.0f, 0, kSampleFlagName);
    }

    // Where the river falls from one pool to the next (the middle one of
    // its weirs, going down from the spring), a waterfall across it, facing
    // downstream.  Last, so that no other entity changes its number.  (Its
    // type is in the resource doodads' access category: the display updates
    // no static entity from frame to frame, and its water would stand.)
    void PlaceWaterfall() {
        struct SWeir {
            SPoint At;
            float Degrees;
        };
        std::vector<SWeir> weirs;
        const float cell = 100.0f * kCellSquares;
        const auto levelAt = [cell](SPoint p) {
            const char* type = nullptr;
            float level = 0.0f;
            const bool water = CellWater(static_cast<int32_t>(p.X / cell), static_cast<int32_t>(p.Y / cell), &type, &level);
            return water && std::string(type) == "River" ? level : -1.0f;
        };
        for (int32_t i = 0; i + 1 < kRiverPoints; ++i) {
            const SPoint a = RiverPoint(i), b = RiverPoint(i + 1);
            const float dx = b.X - a.X, dy = b.Y - a.Y;
            const int steps = static_cast<int>(std::hypot(dx, dy) / 20.0f);
            float last = levelAt(a);
            for (int s = 1; s <= steps; ++s) {
                const float t = static_cast<float>(s) / static_cast<float>(steps);
                const SPoint p{a.X + dx * t, a.Y + dy * t};
                const float level = levelAt(p);
                // A drop of one step between two river cells.
                if (last > 0.0f && level > 0.0f && level < last && IsInsideMapBorder(p.X, p.Y)) {
                    // The model faces -y unturned; turned to face along the flow.
                    weirs.push_back({p, std::atan2(dx, -dy) / kDegree});
                }
                last = level;
            }
        }
        if (weirs.empty()) Tw::ThrowFormattedError("Sample map: the river has no weir for the waterfall");
        const SWeir& weir = weirs[weirs.size() / 2];
        Place("D_Waterfall", weir.At.X, weir.At.Y, weir.Degrees, 0, kSampleWaterfallName);
    }

    // The first open ground found going in from the stand's corner, two
    // squares and more apart.  Last, so that no other entity changes its
    // number.
    void PlaceBeeches() {
        int planted = 0;
        for (float y = kBeechStand.Y; y > kBeechStand.Y - 6000.0f && planted < kBeeches; y -= 280.0f) {
            for (float x = kBeechStand.X; x < kBeechStand.X + 6000.0f && planted < kBeeches; x += 280.0f) {
                if (!IsFree(x, y) || TryPlace("T_Beech", x, y, 70.0f * static_cast<float>(planted), 0) == 0) continue;
                ++planted;
                x += 280.0f;
            }
        }
        if (planted < kBeeches) Tw::ThrowFormattedError("Sample map: only %d beeches fit their stand", planted);
    }

    // A wolf den on the first open ground found around its spot in the
    // north-east, far from the pack's territory (its watch would take the
    // pack for strangers and keep its own wolves in).  Its wolves are made
    // while the game runs.  Last, so that no other entity changes its number.
    void PlaceWolfDen() {
        for (float r = 0.0f; r < 4000.0f; r += 250.0f) {
            for (int k = 0; k < 16; ++k) {
                const float a = 6.2831853f * static_cast<float>(k) / 16.0f;
                const float x = kWolfDen.X + r * std::cos(a), y = kWolfDen.Y + r * std::sin(a);
                if (!IsFree(x, y) || TryPlace("D_WolfDen", x, y, 0.0f, 0) == 0) continue;
                Keep({x, y}, 400.0f);
                return;
            }
        }
        Tw::ThrowFormattedError("Sample map: no open ground for the wolf den");
    }

    // An east thief sneaking about the west's woodcutter.  Last, so that no
    // other entity changes its number.
    void PlaceThief() {
        for (const SPoint offset : {SPoint{2200.0f, 0.0f}, SPoint{0.0f, 2200.0f}, SPoint{-2200.0f, 2200.0f},
                                    SPoint{2200.0f, 2200.0f}, SPoint{-2600.0f, -600.0f}}) {
            const SPoint at{kWestWoodcutter.X + offset.X, kWestWoodcutter.Y + offset.Y};
            if (IsFree(at.X, at.Y) && TryPlace("U_Thief", at.X, at.Y, 180.0f, 2, kSampleThiefName) != 0) return;
        }
        Tw::ThrowFormattedError("Sample map: no open ground for the thief beside the west's woodcutter");
    }

    // A place to fetch water on the river's west bank up towards its
    // spring, out of the towns' way: the first dry ground walking out from
    // the river's middle line, found from the middle of the uppermost reach
    // up and down it; it faces the water, settlers coming up to it from the
    // bank.  Last, so that no other entity changes its number.
    void PlaceShallowWater() {
        const SPoint a = RiverPoint(0), b = RiverPoint(1);
        const float length = std::hypot(b.X - a.X, b.Y - a.Y);
        const float ex = (b.X - a.X) / length, ey = (b.Y - a.Y) / length;
        // Across the flow, to the west.
        const float nx = ey, ny = -ex;
        for (int k = 0; k < 9; ++k) {
            const float t = 0.5f + 0.05f * static_cast<float>((k + 1) / 2) * (k % 2 == 0 ? 1.0f : -1.0f);
            const SPoint line{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
            for (float d = 0.0f; d < 1200.0f; d += 40.0f) {
                if (!IsOpenGround(line.X + nx * d, line.Y + ny * d)) continue;
                const SPoint at{line.X + nx * (d + 60.0f), line.Y + ny * (d + 60.0f)};
                if (!IsFree(at.X, at.Y)) break;
                if (TryPlace("D_ShallowWater", at.X, at.Y, std::atan2(-ny, -nx) / kDegree, 0, kSampleShallowWaterName) ==
                    0) {
                    break;
                }
                Keep(at, 300.0f);
                return;
            }
        }
        Tw::ThrowFormattedError("Sample map: no open bank for the shallow water by the river");
    }

    // Whether no entity stands within the radius of the position (the
    // trees of the woods are not kept ground).
    static bool IsClearOfEntities(SPoint at, float radius) {
        const EGL::CEntityManager* manager = EGL::GetEntityManager();
        for (int32_t slot = 1; slot <= manager->GetHighestUsedSlot(); ++slot) {
            const EGL::CEntity* entity = manager->GetSlot(slot).Item;
            if (entity == nullptr || entity->IsRemoved()) continue;
            if (std::hypot(entity->Position.X - at.X, entity->Position.Y - at.Y) < radius) return false;
        }
        return true;
    }

    // The entity keeps the command line, which the map runs for it when it
    // is loaded.
    static void SetCommandLine(uint32_t id, const std::string& line) {
        EGL::CEntity* entity = EGL::GetEntityManager()->LookupEntityByID(id);
        if (entity == nullptr) Tw::ThrowFormattedError("Sample map: entity %u is gone", id);
        entity->ScriptCommandLine = Tw::CStr(line.c_str());
    }

    // A group of the player's entities, each at its offset from a place on
    // rings round `centre`: the first place at which every one stands on
    // free, open ground clear of other entities (`radius` of each), inside
    // the player's territory round `home`.  Their IDs in the group's order.
    struct SGroupMember {
        const char* Type;
        SPoint Offset;
        float Radius;
        const char* Name;
    };
    std::vector<uint32_t> PlaceGroup(int32_t player, SPoint home, SPoint centre, const std::vector<SGroupMember>& group,
                                     const char* what, bool fertile = false) {
        std::vector<uint32_t> ids;
        const auto fits = [&](SPoint at, const SGroupMember& member) {
            const SPoint p{at.X + member.Offset.X, at.Y + member.Offset.Y};
            if (!IsFree(p.X, p.Y) || !IsInsideMapBorder(p.X, p.Y) || !IsClearOfEntities(p, member.Radius)) return false;
            if (std::hypot(p.X - home.X, p.Y - home.Y) > kHomeRadius - 300.0f) return false;
            for (const float dx : {-member.Radius, member.Radius}) {
                for (const float dy : {-member.Radius, member.Radius}) {
                    if (!IsOpenGround(p.X + dx, p.Y + dy)) return false;
                }
            }
            const char* terrain = CellTerrain(static_cast<int32_t>(p.X / (100.0f * kCellSquares)),
                                              static_cast<int32_t>(p.Y / (100.0f * kCellSquares)));
            return !fertile || std::string(terrain) == "Grass" || std::string(terrain) == "Meadow";
        };
        const bool found = SearchRings(centre, [&](SPoint at) {
            for (const SGroupMember& member : group) {
                if (!fits(at, member)) return false;
            }
            for (const SGroupMember& member : group) {
                const SPoint p{at.X + member.Offset.X, at.Y + member.Offset.Y};
                ids.push_back(Place(member.Type, p.X, p.Y, 0.0f, player, member.Name));
                Keep(p, member.Radius);
            }
            return true;
        });
        if (!found) Tw::ThrowFormattedError("Sample map: no open ground for %s", what);
        return ids;
    }

    // North of the west town, on the meadow below the wood, a grain farm
    // with its fields beside and behind it (the bakeries bake of their
    // grain) and, west of it towards the sheep pasture, a beekeeper's house
    // with its bee hive.  Last; the few flowers the buildings clear away
    // were made earlier, so the entities after them in the map move up.
    void PlaceFarmstead() {
        PlaceGroup(1, kWestHome, kFarmstead,
                   {{"B_GrainFarm", {0.0f, 0.0f}, 400.0f, kWestGrainFarmName},
                    {"B_GrainField_ME", {-900.0f, 200.0f}, 450.0f, ""},
                    {"B_GrainField_ME", {900.0f, 200.0f}, 450.0f, ""},
                    {"B_GrainField_ME", {0.0f, 1000.0f}, 450.0f, ""}},
                   "the west's grain farm", true);
        PlaceGroup(1, kWestHome, {kFarmstead.X - 1900.0f, kFarmstead.Y + 300.0f},
                   {{"B_Beekeeper", {0.0f, 0.0f}, 400.0f, kWestBeekeeperName},
                    {"B_Beehive", {-800.0f, 0.0f}, 300.0f, kWestBeeHiveName}},
                   "the west's beekeeper");
    }

    // The east's trade post south-west of its town: wood and swordsmen
    // for gold, at the same price for every other player.  The offers are
    // the post's command line, so that the map makes them whenever it is
    // loaded.  Last, so that no other entity changes its number.
    void PlaceTradePost() {
        const uint32_t post =
            PlaceGroup(2, kEastHome, kTradePost, {{"B_TradePost", {0.0f, 0.0f}, 600.0f, kEastTradePostName}},
                       "the east's trade post")
                .front();
        const std::string price = [] {
            std::string players = "for p=0,8 do if p~=2 then ";
            players += "Logic.ModifyTraderOffer(b,w," + std::to_string(kTradePostWoodOffers) + ",Goods.G_Gold," +
                       std::to_string(kTradePostWoodPrice) + ",p);";
            players += "Logic.ModifyTraderOffer(b,m,1,Goods.G_Gold," + std::to_string(kTradePostSwordsmenPrice) +
                       ",p) end end";
            return players;
        }();
        SetCommandLine(post, "local b=__LOGIC_CREATE_CURRENT_ENTITY_ID;"
                             "local w=Logic.AddGoodTraderOffer(b," +
                                 std::to_string(kTradePostWoodOffers) + ",Goods.G_Gold,0,Goods.G_Wood," +
                                 std::to_string(kTradePostWoodAmount) +
                                 ",0,30,Entities.U_GoodMerchantCart,Entities.U_ResourceMerchant);"
                                 "local m=Logic.AddMercenaryTraderOffer(b,1,Goods.G_Gold,0,Entities.U_MilitarySword," +
                                 std::to_string(kTradePostSwordsmen) + ",0,120);" + price);
    }

    // A good merchant of the east hired by the west, on the road up from
    // the bridge to the east's town, with wood for the west's marketplace:
    // when the map is loaded he sets off for it.  Last, so that no other
    // entity changes its number.
    void PlaceGoodMerchant() {
        constexpr SPoint bridgeEnd{13080.0f, 9300.0f};
        constexpr SPoint townEnd{kEastHome.X - 3200.0f, kEastHome.Y - 750.0f};
        const SPoint at{bridgeEnd.X + (townEnd.X - bridgeEnd.X) * 0.3f, bridgeEnd.Y + (townEnd.Y - bridgeEnd.Y) * 0.3f};
        const uint32_t cart = Place("U_GoodMerchantCart", at.X, at.Y, 180.0f, 1, kSampleGoodMerchantName);
        SetCommandLine(cart, "Logic.HireMerchant(__LOGIC_CREATE_CURRENT_ENTITY_ID,1,Goods.G_Wood," +
                                 std::to_string(kSampleGoodMerchantWood) + ",2,true)");
    }

    // The broom makers are what a computer player of the town builds first
    // (the editor's property "AIBuildingOrder"): a computer player takes them
    // off the map when it starts and builds them again.
    void MarkBuildOrders() {
        const EGL::CEntityManager* entities = EGL::GetEntityManager();
        for (const char* name : {kWestBroomMakerName, kEastBroomMakerName}) {
            auto* building =
                dynamic_cast<EGL::CBuilding*>(entities->LookupEntityByID(entities->GetEntityIDByScriptName(name)));
            if (building == nullptr) Tw::ThrowFormattedError("Sample map: the building %s is missing", name);
            building->AIBuildingOrder = 1;
        }
    }

    // Each town's outpost site in its meadow: an outpost of the town marked
    // as a build order.  Standing, it holds the meadow for the town; the
    // town's computer player takes it off the map when it starts, which
    // leaves the meadow free, and builds it again to claim the meadow.
    // Last, so that no other entity changes its number.
    void PlaceOutpostSites() {
        const EGL::CTerritoryManager& territories = *m_Logic.GetTerritories();
        const auto territoryAt = [&territories](SPoint p) {
            return territories.GetTerritoryIDAt(static_cast<int32_t>(p.X / 100.0f), static_cast<int32_t>(p.Y / 100.0f));
        };
        struct SSite {
            SPoint Centre;
            const char* Name;
            int32_t Player;
        };
        for (const SSite& site : {SSite{kWestOutpostSite, kWestOutpostSiteName, 1},
                                  SSite{kEastOutpostSite, kEastOutpostSiteName, 2}}) {
            const uint32_t wanted = territoryAt(site.Centre);
            if (wanted == 0 || territories.GetTerritoryOwner(wanted) != 0) {
                Tw::ThrowFormattedError("Sample map: the outpost site %s lies in no territory of nobody", site.Name);
            }
            const bool found = SearchRings(site.Centre, [&](SPoint at) {
                for (const float dx : {-300.0f, 0.0f, 300.0f}) {
                    for (const float dy : {-300.0f, 0.0f, 300.0f}) {
                        if (!IsFree(at.X + dx, at.Y + dy) || territoryAt({at.X + dx, at.Y + dy}) != wanted) return false;
                    }
                }
                if (!IsClearOfEntities(at, 500.0f)) return false;
                const uint32_t id = TryPlace("B_Outpost_ME", at.X, at.Y, 0.0f, site.Player, site.Name);
                if (id == 0) return false;
                dynamic_cast<EGL::CBuilding&>(*EGL::GetEntityManager()->LookupEntityByID(id)).AIBuildingOrder = 1;
                Keep(at, 700.0f);
                return true;
            });
            if (!found) Tw::ThrowFormattedError("Sample map: no open ground for the outpost site %s", site.Name);
        }
    }

    // A building of the town south of its street, facing the street, `at`
    // giving its offset east from the home and south from the street; the
    // ground there is kept for the town, so it only has to be open.
    void PlaceOnStreet(const char* type, int32_t player, SPoint home, SPoint at, const char* name) {
        const SPoint position{home.X + at.X, home.Y - 750.0f - at.Y};
        if (!IsOpenGround(position.X, position.Y)) {
            Tw::ThrowFormattedError("Sample map: the ground for %s at %.0f, %.0f is not open", type, position.X,
                                    position.Y);
        }
        Place(type, position.X, position.Y, 180.0f, player, name);
        Keep(position, 700.0f);
    }

    // Rock barriers at the foot of the cliff (one rock there is the
    // quest's), rocks on the mountain's and the hills' stony ground, flowers
    // in the towns' meadows.
    void PlaceDoodads() {
        for (float x = 2900.0f; x < kHighlandEast - 400.0f; x += 1700.0f) {
            Place("D_AS_RockBarrier_Full", x, kHighlandSouth - 450.0f, 0.0f, 0);
            Keep({x, kHighlandSouth - 450.0f}, 500.0f);
        }
        Place("D_Rock", 5300.0f, kHighlandSouth - 700.0f, 20.0f, 0, kCliffRockName);
        Keep({5300.0f, kHighlandSouth - 700.0f}, 400.0f);
        int rocks = 0;
        for (int attempt = 0; attempt < 800 && rocks < 30; ++attempt) {
            const float x = m_Random.Between(1000.0f, kWorldSize - 1000.0f);
            const float y = m_Random.Between(1000.0f, kWorldSize - 1000.0f);
            const int32_t cellX = static_cast<int32_t>(x / 400.0f), cellY = static_cast<int32_t>(y / 400.0f);
            const char* terrain = CellTerrain(cellX, cellY);
            if (terrain[0] != 'R' || IsKept(x, y)) continue;
            if (TryPlace("D_Rock", x, y, m_Random.Between(0.0f, 360.0f), 0) != 0) {
                ++rocks;
                Keep({x, y}, 300.0f);
            }
        }
        for (const SPoint home : {kWestHome, kEastHome}) {
            for (int i = 0; i < 10; ++i) {
                const float a = m_Random.Between(0.0f, 6.2831853f), r = m_Random.Between(3200.0f, 4200.0f);
                const float x = home.X + r * std::cos(a), y = home.Y + r * std::sin(a);
                if (IsFree(x, y)) TryPlace("D_Flowers", x, y, m_Random.Between(0.0f, 360.0f), 0);
            }
        }
    }

    // A field of stones (batched decoration), 5 x 5 about 160 apart, each
    // turned its own way, where the ground is free; placed last, without
    // the random numbers, so nothing else moves.
    void PlaceStoneField() {
        int placed = 0;
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 5; ++column) {
                const float nudge = static_cast<float>((row * 5 + column * 11) % 7 - 3) * 12.0f;
                const float x = kStoneField.X + 160.0f * (static_cast<float>(column) - 2.0f) + nudge;
                const float y = kStoneField.Y + 160.0f * (static_cast<float>(row) - 2.0f) - nudge;
                if (IsFree(x, y) && IsOpenGround(x, y) &&
                    TryPlace("D_Stones", x, y, 40.0f * static_cast<float>((2 * row + column) % 9), 0) != 0)
                    ++placed;
            }
        }
        if (placed < 16) Tw::ThrowFormattedError("Sample map: only %d stones fit the stone field", placed);
    }

    // A meadow of flower patches, 8 x 8 about 110 apart (nudged off the
    // grid, each turned its own way), where the ground is free.
    void PlaceFlowerMeadow() {
        int placed = 0;
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 8; ++column) {
                const float nudge = static_cast<float>((row * 7 + column * 13) % 9 - 4) * 9.0f;
                const float x = kFlowerMeadow.X + 110.0f * (static_cast<float>(column) - 3.5f) + nudge;
                const float y = kFlowerMeadow.Y + 110.0f * (static_cast<float>(row) - 3.5f) - nudge;
                if (IsFree(x, y) && TryPlace("D_Flowers", x, y, 45.0f * static_cast<float>((row + 3 * column) % 8), 0) != 0)
                    ++placed;
            }
        }
        if (placed < 24) Tw::ThrowFormattedError("Sample map: only %d flower patches fit the meadow", placed);
    }

    // Oaks in the lower woods, pines on the highland and on the mountain's
    // flanks; none on water, steep ground, roads or near buildings.
    void PlaceForests() {
        struct SWood {
            SPoint Centre;
            float Radius;
            bool Pines;
        };
        const SWood woods[] = {
            {{9000.0f, 14400.0f}, 2600.0f, false},  {{8600.0f, 5200.0f}, 2000.0f, false},
            {{16000.0f, 14200.0f}, 2200.0f, false}, {{14800.0f, 2600.0f}, 1200.0f, false},
            {{5800.0f, 19600.0f}, 3000.0f, true},   {{14800.0f, 20400.0f}, 2600.0f, true},
            {{20200.0f, 18800.0f}, 2400.0f, true},  {{2600.0f, 9400.0f}, 1400.0f, false},
        };
        for (const SWood& wood : woods) {
            for (float y = wood.Centre.Y - wood.Radius; y <= wood.Centre.Y + wood.Radius; y += 330.0f) {
                for (float x = wood.Centre.X - wood.Radius; x <= wood.Centre.X + wood.Radius; x += 330.0f) {
                    const float tx = x + m_Random.Between(-120.0f, 120.0f), ty = y + m_Random.Between(-120.0f, 120.0f);
                    const float d = std::hypot(tx - wood.Centre.X, ty - wood.Centre.Y) / wood.Radius;
                    // Thinner towards the wood's edge.
                    if (d > 1.0f || m_Random.Between(0.0f, 1.0f) < d * d * 0.8f) continue;
                    if (!IsFree(tx, ty)) continue;
                    const char* type = wood.Pines || GroundHeight(tx, ty) > 4200.0f ? "T_Pine" : "T_Oak";
                    TryPlace(type, tx, ty, m_Random.Between(0.0f, 360.0f), 0);
                }
            }
        }
    }

    EGL::CGameLogic& m_Logic;
    CWorldRandom m_Random;
    std::vector<SKeptGround> m_Kept;
};

}  // namespace

uint32_t SampleType(const char* name) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    const uint32_t type = types != nullptr ? types->GetIDByName(name) : 0;
    if (type == 0) Tw::ThrowFormattedError("Sample map: the type data has no entity type %s", name);
    return type;
}

void PlaceSampleWorld(EGL::CGameLogic& logic) {
    CWorldBuilder builder(logic);
    builder.Build();
}

}  // namespace SampleMap
