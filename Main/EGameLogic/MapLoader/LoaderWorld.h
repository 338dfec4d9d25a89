#pragma once
// What the map loader needs of the game logic, as interfaces, so that the
// parts the logic does not have yet (walls, roads) plug in when they exist
// and tests can run the loader over a small world.
//
// EGL::IMapWallBuilder is the wall manager as the loader sees it and
// EGL::IMapRoadBuilder the road manager; the game logic's world offers its
// wall and road managers when they implement these, and none otherwise.

#include <cstdint>
#include <vector>

namespace Tw {
class ISerializer;
}

namespace EGL {

class CEntitiesProps;
class CEntityCreator;
class CRoadCreator;
class CWallGatePlan;
class CWallPlan;

class IMapWallBuilder {
public:
    virtual ~IMapWallBuilder() = default;
    // The gate and its turrets; the gate's ID, 0 when it could not be built.
    // With force the gate is built even when the plan's check fails.
    virtual uint32_t BuildWallGateFromPlan(CWallGatePlan& plan, bool force) = 0;
    // The turrets and segments; the IDs of the entities made are appended.
    virtual bool BuildWallFromPlan(CWallPlan& plan, std::vector<uint32_t>& created) = 0;
    // Every standing wall and gate described as plans (appended).
    virtual void ExportWallPlans(std::vector<CWallPlan>& walls, std::vector<CWallGatePlan>& gates) = 0;
    // Whether the entity is a wall piece that the plans stand for (a segment
    // or gate, or a turret that a segment ends at): the map file keeps it
    // as a plan only, whatever its type's data says.
    virtual bool IsWrittenAsPlan(uint32_t entityId) const = 0;
};

struct SMapRoad;

class IMapRoadBuilder {
public:
    virtual ~IMapRoadBuilder() = default;
    // A road made from the creator; its ID, 0 when none was made (a road of
    // length 0 is not made).
    virtual uint32_t CreateRoad(const CRoadCreator& creator) = 0;
    // Splits the road where it crosses a territory border more than 100
    // world units from its ends, repeatedly.
    virtual void SplitRoadAtTerritoryBorders(uint32_t roadId) = 0;
    // Every road whose ends lie in one territory (not "no territory") gets
    // that territory's owner as its player.
    virtual void AssignRoadOwnersFromTerritories() = 0;
    // Every road in slot order (appended): a creator filled from it (its
    // end points, player and trail flag) and whether it may be split (the
    // roads buildings lay around themselves may not).
    virtual void ExportRoads(std::vector<SMapRoad>& roads) = 0;
};

class IMapLoaderWorld {
public:
    virtual ~IMapLoaderWorld() = default;
    // An entity made from the creator without its type's properties; its
    // ID, 0 when none could be made.
    virtual uint32_t CreateEntity(const CEntityCreator& creator) = 0;
    // The type properties deciding which entities a map file keeps; null
    // when there are none.
    virtual const CEntitiesProps* GetEntitiesProps() const = 0;
    virtual bool IsFoWActive() const = 0;
    virtual void SetFoWActive(bool active) = 0;
    // Null while the logic has none.
    virtual IMapWallBuilder* GetWallBuilder() = 0;
    virtual IMapRoadBuilder* GetRoadBuilder() = 0;
    // The territory manager's own serialization (the oldest map form keeps
    // the territories in the map data); nothing without one.
    virtual void SerializeTerritories(Tw::ISerializer* serializer) = 0;
};

// The game logic's world: the process-wide logic's entities, fog of war,
// territories and (when they are built) wall and road managers.  Without a
// game logic nothing can be made.
IMapLoaderWorld& GetGameLogicLoaderWorld();

}  // namespace EGL
