#include "MapEditor/Tools/Editing/EditingAccess.h"

#include "EGameLogic/Editing/EditedLandscape.h"
#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"

EGL::IEditingInterfaces* GetEditingInterfaces() {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    return logic != nullptr ? logic->GetEditingInterfaces() : nullptr;
}

EGL::ISurfaceEditing* GetTerrainEditing() {
    EGL::IEditingInterfaces* editing = GetEditingInterfaces();
    return editing != nullptr ? editing->GetTerrainEditing() : nullptr;
}

EGL::ISurfaceEditing* GetWaterEditing() {
    EGL::IEditingInterfaces* editing = GetEditingInterfaces();
    return editing != nullptr ? editing->GetWaterEditing() : nullptr;
}

EGL::IClutterEditing* GetClutterEditing() {
    EGL::IEditingInterfaces* editing = GetEditingInterfaces();
    return editing != nullptr ? editing->GetClutterEditing() : nullptr;
}

EGL::IEntitiesEditing* GetEntitiesEditing() {
    EGL::IEditingInterfaces* editing = GetEditingInterfaces();
    return editing != nullptr ? editing->GetEntitiesEditing() : nullptr;
}

EGL::CLandscape* GetMapLandscape() { return EGL::GetEditedLandscape(); }

SGridSize GetHiResGridSize() {
    EGL::CLandscape* landscape = GetMapLandscape();
    const EGL::CTerrainHiRes* grid = landscape != nullptr ? landscape->GetTerrainHiRes() : nullptr;
    return grid != nullptr ? SGridSize{grid->GetSizeX(), grid->GetSizeY()} : SGridSize{};
}

SGridSize GetLowResGridSize() {
    EGL::CLandscape* landscape = GetMapLandscape();
    const EGL::CTerrainLowRes* grid = landscape != nullptr ? landscape->GetTerrainLowRes() : nullptr;
    return grid != nullptr ? SGridSize{grid->GetSizeX(), grid->GetSizeY()} : SGridSize{};
}

void RebuildBlocking(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
    if (EGL::CLandscape* landscape = GetMapLandscape()) {
        landscape->RebuildBlockingInRect(EGL::CGridPosition(minX, minY), EGL::CGridPosition(maxX, maxY));
    }
}
