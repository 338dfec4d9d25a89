#pragma once
// The entity services of a benchmark world without a game logic: region
// grids over a map of the given nodes a side, the entity types' props and a
// new entity manager.

#include <cstdint>

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"

inline void InstallBenchEntityWorld(EGL::CEntityRegionGrids& grids, EGL::CEntitiesProps& types, int32_t nodes) {
    grids.Rebuild(nodes, nodes);
    EGL::SetEntityRegionGrids(&grids);
    EGL::SEntityServices services;
    services.RegionLists = &grids;
    services.EntitiesProps = &types;
    EGL::SetEntityServices(services);
    EGL::CreateEntityManager();
}
