/*
 * Carries out a player's order to build a road or trail, and a player's removal of one, through
 * the single road manager. An order first settles its two points, the snapped start and then the
 * fitted end, and the later steps use these in place of the requested ones. An order for a road
 * looks for a trail to upgrade before anything new is laid, while an order for a trail skips that
 * search. Splitting replaces road objects, so after a split the code goes on with new IDs and
 * freshly fetched pointers.
 */
#include "EGameLogic/Roads/RoadCommand.h"

#include "EGameLogic/Roads/RoadCreator.h"
#include "EGameLogic/Roads/RoadManager.h"

namespace EGL {
namespace {

// The piece of the road (or the road itself) that holds the point, after
// splitting it at another point; null when a needed split failed.
CRoad* SplitKeeping(CRoadManager& manager, CRoad* road, const C2DVector& at, const C2DVector& keep) {
    // A point on an end needs no cut, and SplitRoad would answer it with two zero IDs, which would
    // read as a failure below.
    if (at == road->RoadPoints.First || at == road->RoadPoints.Second) return road;
    uint32_t first = 0;
    uint32_t second = 0;
    SplitRoad(road->GetRoadID(), at, first, second);
    // After a successful split the two pieces stand in for the old road, so its pointer must not
    // be used from here on.
    if (first == 0 || second == 0) return nullptr;
    CRoad* a = manager.GetRoad(first);
    return a != nullptr && a->IsPointOnRoad(keep) ? a : manager.GetRoad(second);
}

}  // namespace

SRoadBuild BuildPlayerRoad(int32_t player, bool trail, const C2DVector& start, const C2DVector& end) {
    SRoadBuild built;
    CRoadManager* manager = CRoadManager::Get();
    if (manager == nullptr) return built;
    CRoadRegionArray& regions = manager->GetRegions();
    int32_t value = 0;
    float sx = start.X;
    float sy = start.Y;
    regions.SnapPositionToRoad(player, trail, start.X, start.Y, sx, sy, -1.0f, value);
    const C2DVector s(sx, sy);
    float ox = 0;
    float oy = 0;
    int32_t code = 0;
    if (!regions.CheckRoadPlacement(player, trail, end.X, end.Y, ox, oy, s.X, s.Y, -1.0f, code)) return built;
    const C2DVector o(ox, oy);
    if (!trail) {
        if (CRoad* whole = regions.FindTrailWithEnds(player, s, o)) {
            whole->SetIsTrail(false);
            built.Result = ERoadBuildResult::Upgraded;
            return built;
        }
        CRoad* containing = regions.FindTrailContaining(player, s, o);
        if (containing != nullptr && containing->CanBeSplit) {
            // Two cuts isolate the piece from s to o. On a trail from 0 to 1000 with s at 300 and
            // o at 700, the first keeps 300 to 1000 and the second keeps 300 to 700.
            CRoad* bigger = SplitKeeping(*manager, containing, s, o);
            if (bigger == nullptr) {
                built.Result = ERoadBuildResult::Failed;
                built.FailureTrace = "Bigger trail failed for player %d\n";
                return built;
            }
            CRoad* smaller = SplitKeeping(*manager, bigger, o, s);
            if (smaller == nullptr) {
                built.Result = ERoadBuildResult::Failed;
                built.FailureTrace = "Smaller trail failed for player %d\n";
                return built;
            }
            smaller->SetIsTrail(false);
            built.Result = ERoadBuildResult::Upgraded;
            return built;
        }
    }
    regions.SplitRoadsAt(s.X, s.Y);
    regions.SplitRoadsAt(o.X, o.Y);
    CRoadCreator creator;
    creator.Start = s;
    creator.End = o;
    creator.PlayerID = player;
    creator.Trail = trail;
    const uint32_t id = manager->CreateRoad(creator);
    if (id == 0) {
        built.Result = ERoadBuildResult::Failed;
        built.FailureTrace = "Failed to create new road for player %d\n";
        return built;
    }
    // This may replace the new road by its pieces, so the ID need not name a road afterwards.
    SplitRoadAtTerritoryBorders(manager->GetRoad(id));
    built.Result = ERoadBuildResult::Created;
    built.FittedEnd = o;
    return built;
}

void RemovePlayerRoad(int32_t player, uint32_t roadId) {
    CRoadManager* manager = CRoadManager::Get();
    CRoad* road = manager != nullptr ? manager->GetRoad(roadId) : nullptr;
    if (road == nullptr || !road->Deletable || (road->PlayerID != player && road->PlayerID != 0)) return;
    delete road;
}

}  // namespace EGL
