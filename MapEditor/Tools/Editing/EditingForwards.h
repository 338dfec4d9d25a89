#pragma once
// The editor's thin access to the game logic's editing facades: one getter
// per facade and one process-wide function per territory and clutter
// operation the tools use.  Each forward fetches its facade anew from the
// current game logic and passes arguments and results through unchanged.
// Without a game logic the getters answer null and the forwards do nothing
// (answering 0, or 256 where a territory number is asked for).

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "TwLib/Strings/Str.h"

namespace EGL {
class IEditingInterfaces;
class IEntitiesEditing;
class ISurfaceEditing;
class ITerritoryEditing;
class IClutterEditing;
class CClutterRegion;
}  // namespace EGL

inline constexpr uint32_t kTerritoryEnd = 256;

EGL::IEditingInterfaces* GetEditingInterfaces();
EGL::IEntitiesEditing* GetEntitiesEditing();
EGL::ISurfaceEditing* GetTerrainEditing();
EGL::ISurfaceEditing* GetWaterEditing();
EGL::ITerritoryEditing* GetTerritoryEditing();
EGL::IClutterEditing* GetClutterEditing();

// Territories: numbers 1 to 255, 0 no territory; iteration ends at 256.
void UpdateTerritories();
uint32_t GetFirstTerritory();
uint32_t GetNextTerritory(uint32_t territory);
uint32_t CreateTerritory(int32_t player, const char* name, uint32_t argb, int32_t price);
void DeleteTerritory(uint32_t territory);
void SetTerritoryPlayer(uint32_t territory, int32_t player);
int32_t GetTerritoryPlayer(uint32_t territory);
void SetTerritoryName(uint32_t territory, const char* name);
Tw::CStr GetTerritoryName(uint32_t territory);
void SetTerritoryColour(uint32_t territory, uint32_t argb);
void GetTerritoryColour(uint32_t& argb, uint32_t territory);
void SetTerritoryAtPosition(uint32_t territory, int32_t x, int32_t y);
uint32_t GetTerritoryAt(int32_t x, int32_t y);
uint32_t GetTerritoryAt(const EGL::C2DVector& position);
uint32_t GetTerritoryEnd();
uint32_t GetTerritoryChangeCount();
bool IsValidTerritory(uint32_t territory);
uint32_t GetTerritorySize(uint32_t territory);
int32_t GetTerritoryPrice(uint32_t territory);
void SetTerritoryPrice(uint32_t territory, int32_t price);

// Clutter.  DeleteClutter's mode is the editor's: 1 removes inside the
// circle of the corners (the square's inscribed circle), 2 outside it, any
// other value inside the rectangle.
void PlaceClutter(uint32_t type, const EGL::C2DVector& start, const EGL::C2DVector& end, float strength,
                  uint32_t data);
void DeleteClutter(const EGL::C2DVector& start, const EGL::C2DVector& end, int32_t mode);
void CollectClutterRegions(const EGL::C2DVector& start, const EGL::C2DVector& end,
                           std::vector<EGL::CClutterRegion>& regions);
void InsertClutterRegions(const EGL::C2DVector& centre, float radius, const std::vector<EGL::CClutterRegion>& regions);
void SaveClutterState();
void RestoreClutterState();
void DropClutterStates();
