#pragma once
// EGL::CLoader: reads and writes the part of a map's "MapData.xml" that
// holds the map properties and the objects placed on the map: entities,
// roads, wall gates and walls (and, in the oldest form only, the
// territories).  One Serialize serves both directions, inside the
// document's top block "root".
//
// Reading makes every entity at once; roads, wall gates and walls are only
// collected, and built by BuildWalls and BuildRoads once the landscape, the
// territories and the entities are in place.  Two success flags tell
// whether every entity and every wall could be built; a failed one is
// skipped, written to the log, and reading goes on.  Malformed input (an
// unknown entity type, a missing required value or element, a bad number,
// map properties of another class) throws Tw::CException out of Serialize.
//
// The form number is the map information's Version: 0 is the oldest form
// (long element and member names, territories kept in the map data), any
// other the short form for entities and roads; wall elements have their
// short names only in form 1.  Maps are written in form 2: short entity
// and road elements, long wall elements, no territories.
//
//   <root>
//    <MapProps classname="EGL::CMapProps" NumberOfPlayer="8"><CityLevels>...</CityLevels></MapProps>
//    <Entities><EntityCollection><E T="U_Soldier" Pl="1" H="-1" S="1." O="9.000000e+01"><P X=".." Y=".." /></E>...
//    <Roads><RoadsCollection><R P="1"><S X=".." Y=".." /><E X=".." Y=".." /></R>...
//    <Walls><WallGateCollection><WallGate PlayerId=".." GateType=".." .../>...<WallCollection><Wall ...>...
//   </root>

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/MapLoader/MapProps.h"
#include "EGameLogic/Roads/RoadCreator.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"

namespace Tw {
class ISerializer;
class IStream;
}  // namespace Tw

namespace EGL {

class IMapLoaderWorld;

// A road as the road manager describes it for the map file.
struct SMapRoad {
    CRoadCreator Creator;
    bool CanBeSplit = true;
};

class CLoader {
public:
    // The map information's Version picks the form; world: what entities,
    // walls and roads are made in (null: the game logic's).
    explicit CLoader(int32_t mapVersion, IMapLoaderWorld* world = nullptr);
    CLoader(const CLoader&) = delete;
    CLoader& operator=(const CLoader&) = delete;
    ~CLoader();

    // Reads or writes everything inside the current block ("root").
    void Serialize(Tw::ISerializer* serializer);
    // After reading: every wall gate, then every wall; both lists are
    // emptied.  Fog of war is off meanwhile and restored afterwards.
    void BuildWalls();
    // After reading: every road, each split at territory borders, then the
    // owners of all roads from the territories.  The road list is kept.
    void BuildRoads();

    bool GetEntitiesSucceeded() const { return m_EntitiesSucceeded; }
    bool GetWallsSucceeded() const { return m_WallsSucceeded; }
    bool HasRoadCreators() const { return !m_Roads.empty(); }

    // Writing: the map properties written (not owned; null writes an empty
    // block).  Reading: the object read, null when the file names no class.
    void SetMapProps(CMapProps* props) { m_MapProps = props; }
    CMapProps* GetMapProps() const { return m_MapProps; }
    // Hands the map properties read over to the caller.
    std::unique_ptr<CMapProps> TakeReadMapProps();

    // What was read (or is written), in file order.
    const std::vector<CRoadCreator>& GetRoadCreators() const { return m_Roads; }
    std::vector<CWallPlan>& GetWallPlans() { return m_WallPlans; }
    std::vector<CWallGatePlan>& GetWallGatePlans() { return m_WallGatePlans; }

private:
    void SerializeEntities(Tw::ISerializer* serializer);
    void SerializeRoads(Tw::ISerializer* serializer);
    void SerializeWalls(Tw::ISerializer* serializer);
    void SerializeMapProps(Tw::ISerializer* serializer);

    IMapLoaderWorld& m_World;
    int32_t m_MapVersion;
    CMapProps* m_MapProps = nullptr;
    std::unique_ptr<CMapProps> m_ReadMapProps;
    bool m_EntitiesSucceeded = true;
    int32_t m_EntityForm = 0;
    std::vector<CRoadCreator> m_Roads;
    int32_t m_RoadForm = 0;
    bool m_WallsSucceeded = true;
    std::vector<CWallPlan> m_WallPlans;
    std::vector<CWallGatePlan> m_WallGatePlans;
    int32_t m_WallForm = 0;
};

// "MapData.xml" of a stream: the document parsed (its name for reports),
// then the block "root" (version 1) read through the loader.
void ReadMapData(CLoader& loader, Tw::IStream& source, const char* fileName);
// The document written through the loader into the stream.
void WriteMapData(CLoader& loader, Tw::IStream& target);

}  // namespace EGL
