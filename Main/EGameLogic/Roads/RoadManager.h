#pragma once
// EGL::CRoadManager: the slot table of every road (slots 1 to 65535; the low
// 16 bits of a road ID are its slot) with the road regions the roads list
// themselves in.  One exists at a time, made with the game logic and reached
// process-wide; the map loader makes, splits and exports roads through it.

#include <memory>
#include <vector>

#include "EGameLogic/Entities/ItemManager.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/MapLoader/LoaderWorld.h"
#include "EGameLogic/Roads/Road.h"
#include "EGameLogic/Roads/RoadRegions.h"

namespace EGL {

class CRoadManager final : public TGLEItemManager<CRoad, 65535>,
                           public ILogicPart,
                           public ISavedState,
                           public IMapRoadBuilder {
public:
    // Null while another manager exists.
    static std::unique_ptr<CRoadManager> Create();
    static CRoadManager* Get();
    ~CRoadManager() override;

    CRoadRegionArray& GetRegions() { return m_Regions; }
    const CRoadRegionArray& GetRegions() const { return m_Regions; }
    CRoad* GetRoad(uint32_t id) const { return LookupEntityByID(id); }
    // Deletes every road and sizes the regions to the map.
    void Reset(int32_t squaresX, int32_t squaresY);
    void DeleteRoad(uint32_t id);
    // Every road in slot order.
    std::vector<CRoad*> GetRoads() const;

    // The saved table (the block "root" of the logic's road save file).
    void SerializeState(Tw::ISerializer* serializer) override;

    // The map loader's side.
    uint32_t CreateRoad(const CRoadCreator& creator) override;
    void SplitRoadAtTerritoryBorders(uint32_t roadId) override;
    void AssignRoadOwnersFromTerritories() override;
    void ExportRoads(std::vector<SMapRoad>& roads) override;

private:
    CRoadManager() = default;
    void DeleteAll();

    CRoadRegionArray m_Regions;
};

}  // namespace EGL
