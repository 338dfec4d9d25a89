#pragma once
// EGL::IEditingInterfaces: the bundle of the five editing facades through
// which the editor's tools and the scripts change the game logic's map.
// The game logic makes EGL::CEditingInterfaces on first request and owns
// it; the facades hold no data of their own.

#include "EGameLogic/Editing/ClutterEditing.h"
#include "EGameLogic/Editing/EntitiesEditing.h"
#include "EGameLogic/Editing/SurfaceEditing.h"
#include "EGameLogic/Editing/TerritoryEditing.h"

namespace EGL {

class IEditingInterfaces {
public:
    virtual ~IEditingInterfaces() = default;
    virtual IEntitiesEditing* GetEntitiesEditing() = 0;
    virtual ISurfaceEditing* GetTerrainEditing() = 0;
    virtual ISurfaceEditing* GetWaterEditing() = 0;
    virtual ITerritoryEditing* GetTerritoryEditing() = 0;
    virtual IClutterEditing* GetClutterEditing() = 0;
};

class CEditingInterfaces final : public IEditingInterfaces {
public:
    IEntitiesEditing* GetEntitiesEditing() override { return &m_Entities; }
    ISurfaceEditing* GetTerrainEditing() override { return &m_Terrain; }
    ISurfaceEditing* GetWaterEditing() override { return &m_Water; }
    ITerritoryEditing* GetTerritoryEditing() override { return &m_Territory; }
    IClutterEditing* GetClutterEditing() override { return &m_Clutter; }

private:
    CEntitiesEditing m_Entities;
    CTerrainEditing m_Terrain;
    CWaterEditing m_Water;
    CTerritoryEditing m_Territory;
    CClutterEditing m_Clutter;
};

}  // namespace EGL
