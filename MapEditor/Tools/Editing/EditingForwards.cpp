/*
 * Offers the editing facades as plain functions for territories and clutter. Each call fetches its
 * facade through EditingAccess and passes its arguments on through WithTerritories or WithClutter.
 * These do nothing, or return a given fallback, when there is no facade, so callers need no null
 * checks of their own. No state is kept here: the territories, the clutter and its undo steps
 * belong to the facades.
 */
#include "MapEditor/Tools/Editing/EditingForwards.h"

#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"

EGL::IEditingInterfaces* GetEditingInterfaces() { return EditedInterfaces(); }
EGL::IEntitiesEditing* GetEntitiesEditing() { return EditedEntities(); }
EGL::ISurfaceEditing* GetTerrainEditing() { return EditedTerrain(); }
EGL::ISurfaceEditing* GetWaterEditing() { return EditedWater(); }
EGL::ITerritoryEditing* GetTerritoryEditing() { return EditedTerritories(); }
EGL::IClutterEditing* GetClutterEditing() { return EditedClutter(); }

namespace {

// Result is deduced from the fallback alone, and what the function returns is converted to it. The
// fallback's type therefore matters: 0u makes the result unsigned, 0 makes it an int.
template <typename Result, typename Function>
Result WithTerritories(Result none, Function function) {
    EGL::ITerritoryEditing* territories = GetTerritoryEditing();
    return territories != nullptr ? function(*territories) : none;
}

// The form for calls without a result; the compiler chooses between the two by the number of
// arguments.
template <typename Function>
void WithTerritories(Function function) {
    if (EGL::ITerritoryEditing* territories = GetTerritoryEditing()) function(*territories);
}

template <typename Function>
void WithClutter(Function function) {
    if (EGL::IClutterEditing* clutter = GetClutterEditing()) function(*clutter);
}

}  // namespace

void UpdateTerritories() {
    WithTerritories([](EGL::ITerritoryEditing& t) { t.RecomputeTerritories(); });
}

// Without a facade the walk over the territories is over before it starts, as the first ID is
// already the end value that GetTerritoryEnd returns.
uint32_t GetFirstTerritory() {
    return WithTerritories(kTerritoryEnd, [](EGL::ITerritoryEditing& t) { return t.GetFirstTerritoryID(); });
}

uint32_t GetNextTerritory(uint32_t territory) {
    return WithTerritories(kTerritoryEnd, [&](EGL::ITerritoryEditing& t) { return t.GetNextTerritoryID(territory); });
}

uint32_t CreateTerritory(int32_t player, const char* name, uint32_t argb, int32_t price) {
    return WithTerritories(kTerritoryEnd, [&](EGL::ITerritoryEditing& t) {
        // The facade's creation takes no price, so it is set in a second call with the new ID.
        // Without a facade neither call happens and the end value comes back.
        const uint32_t territory = t.CreateTerritory(player, name, argb);
        t.SetTerritoryPrice(territory, price);
        return territory;
    });
}

void DeleteTerritory(uint32_t territory) {
    WithTerritories([&](EGL::ITerritoryEditing& t) { t.DeleteTerritory(territory); });
}

void SetTerritoryPlayer(uint32_t territory, int32_t player) {
    WithTerritories([&](EGL::ITerritoryEditing& t) { t.SetTerritoryPlayerID(territory, player); });
}

int32_t GetTerritoryPlayer(uint32_t territory) {
    return WithTerritories(0, [&](EGL::ITerritoryEditing& t) { return t.GetTerritoryPlayerID(territory); });
}

void SetTerritoryName(uint32_t territory, const char* name) {
    WithTerritories([&](EGL::ITerritoryEditing& t) { t.SetTerritoryName(territory, name); });
}

// Returns the name as a string object by value, so the caller holds no pointer into the facade's
// territory.
Tw::CStr GetTerritoryName(uint32_t territory) {
    return WithTerritories(Tw::CStr(), [&](EGL::ITerritoryEditing& t) { return t.GetTerritory(territory).Name; });
}

void SetTerritoryColour(uint32_t territory, uint32_t argb) {
    WithTerritories([&](EGL::ITerritoryEditing& t) { t.SetTerritoryColor(territory, argb); });
}

// The result goes into the first parameter, the territory is the second. Without a facade argb
// keeps the caller's value, so it should be set beforehand.
void GetTerritoryColour(uint32_t& argb, uint32_t territory) {
    WithTerritories([&](EGL::ITerritoryEditing& t) { argb = static_cast<uint32_t>(t.GetTerritoryColor(territory)); });
}

void SetTerritoryAtPosition(uint32_t territory, int32_t x, int32_t y) {
    WithTerritories([&](EGL::ITerritoryEditing& t) { t.SetTerritoryAtGridPosition(territory, x, y); });
}

uint32_t GetTerritoryAt(int32_t x, int32_t y) {
    return WithTerritories(kTerritoryEnd, [&](EGL::ITerritoryEditing& t) { return t.GetTerritoryAtGridPosition(x, y); });
}

uint32_t GetTerritoryAt(const EGL::C2DVector& position) {
    // The casts cut off the fraction towards zero: (12.9, 7.2) asks for position (12, 7), and -0.5
    // becomes 0, not -1.
    return GetTerritoryAt(static_cast<int32_t>(position.X), static_cast<int32_t>(position.Y));
}

uint32_t GetTerritoryEnd() { return kTerritoryEnd; }

uint32_t GetTerritoryChangeCount() {
    return WithTerritories(0u, [](EGL::ITerritoryEditing& t) { return t.GetChangeCounter(); });
}

bool IsValidTerritory(uint32_t territory) {
    return WithTerritories(false, [&](EGL::ITerritoryEditing& t) { return t.IsValidTerritoryID(territory); });
}

uint32_t GetTerritorySize(uint32_t territory) {
    return WithTerritories(0u, [&](EGL::ITerritoryEditing& t) { return t.GetTerritorySize(territory); });
}

int32_t GetTerritoryPrice(uint32_t territory) {
    return WithTerritories(0, [&](EGL::ITerritoryEditing& t) { return t.GetTerritoryPrice(territory); });
}

void SetTerritoryPrice(uint32_t territory, int32_t price) {
    WithTerritories([&](EGL::ITerritoryEditing& t) { t.SetTerritoryPrice(territory, price); });
}

void PlaceClutter(uint32_t type, const EGL::C2DVector& start, const EGL::C2DVector& end, float strength,
                  uint32_t data) {
    WithClutter([&](EGL::IClutterEditing& c) { c.AddClutter(type, start, end, strength, data); });
}

void DeleteClutter(const EGL::C2DVector& start, const EGL::C2DVector& end, int32_t mode) {
    // The editor's modes against the facade's: 1 inside the circle of the
    // corners, 2 outside it, any other (0 from the paste and the stencil)
    // the rectangle.
    const int32_t facadeMode = mode == 1 ? 0 : mode == 2 ? 2 : 1;
    WithClutter([&](EGL::IClutterEditing& c) { c.RemoveClutter(start, end, facadeMode); });
}

// Without a facade the vector is left as the caller passed it, so old entries in it would remain.
void CollectClutterRegions(const EGL::C2DVector& start, const EGL::C2DVector& end,
                           std::vector<EGL::CClutterRegion>& regions) {
    WithClutter([&](EGL::IClutterEditing& c) { c.CollectRegions(start, end, regions); });
}

void InsertClutterRegions(const EGL::C2DVector& centre, float radius, const std::vector<EGL::CClutterRegion>& regions) {
    WithClutter([&](EGL::IClutterEditing& c) { c.CopyFromRegions(centre, radius, regions); });
}

// Call this before changing clutter: it begins the step that RestoreClutterState later undoes. The
// steps are kept by the clutter facade, and a restore names none but takes the last one, so
// restores have to run in the reverse order of the saves.
void SaveClutterState() {
    WithClutter([](EGL::IClutterEditing& c) { c.BeginUndoStep(); });
}

void RestoreClutterState() {
    WithClutter([](EGL::IClutterEditing& c) { c.UndoLastStep(); });
}

// Clears the facade's steps as a whole, so undo actions that still count on RestoreClutterState
// must be dropped along with them.
void DropClutterStates() {
    WithClutter([](EGL::IClutterEditing& c) { c.ClearUndoSteps(); });
}
