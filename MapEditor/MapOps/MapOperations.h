#pragma once
// Map-wide operations of the editor's menus and of the save: the map
// validation (duplicate static entities, buildings on territories of
// another owner), the smoothing of the whole landscape, the stencil of a
// symmetric map and the elliptic map border.  They change the map through
// the logic's editing facades (EditingForwards.h); what they need of the
// editor around them (the confirmation, the undo recording, the selection,
// the tools) goes through IMapOperationsHost.

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "MapEditor/Tools/Editing/MapBorder.h"

namespace Tw {
class IFileSystem;
}

namespace Editor {

class CGUI_ProgressBar;

class IMapOperationsHost {
public:
    virtual ~IMapOperationsHost() = default;
    // The warning before an operation that cannot be undone; true for OK.
    virtual bool ConfirmIrreversibleOperation() = 0;
    // Switches the recording of undo actions; answers the previous state.
    virtual bool SetRecording(bool on) = 0;
    virtual void ClearUndoHistory() = 0;
    virtual void ClearSelection() = 0;
    virtual void NotifyMapChanged() = 0;
    virtual void SetMapModified() = 0;
    // A progress window with the title over so many steps.
    virtual void StartProgress(const char16_t* title, int32_t steps) = 0;
    virtual void SetProgress(int32_t step) = 0;
    virtual void CloseProgress() = 0;
};

// The editor's own host: the warning box, the undo history's recording
// and clearing, the tool manager, the document.
class CEditorMapOperationsHost final : public IMapOperationsHost {
public:
    CEditorMapOperationsHost();
    ~CEditorMapOperationsHost() override;
    bool ConfirmIrreversibleOperation() override;
    bool SetRecording(bool on) override;
    void ClearUndoHistory() override;
    void ClearSelection() override {}
    void NotifyMapChanged() override;
    void SetMapModified() override;
    void StartProgress(const char16_t* title, int32_t steps) override;
    void SetProgress(int32_t step) override;
    void CloseProgress() override;

private:
    std::unique_ptr<CGUI_ProgressBar> m_Progress;
};

// Runs the change with undo recording off and then forgets the undo
// history, as every operation that cannot be undone does.
template <typename Function>
void WithoutRecording(IMapOperationsHost& host, Function change) {
    const bool recording = host.SetRecording(false);
    change();
    host.SetRecording(recording);
    host.ClearUndoHistory();
}

// The hi-res grid of the current map (0 x 0 without one).
int32_t MapGridWidth();
int32_t MapGridHeight();

// The IDs of every entity of the logic, in slot order.
std::vector<uint32_t> AllEntities();

// Deletes every static entity (trees, rocks, doodads and the like) that
// repeats another of the same type at the same place with the same script
// name; answers how many went.
int32_t RemoveDuplicateStaticEntities(IMapOperationsHost& host);
// Buildings standing on a territory another player owns; after asking,
// each is made anew for the territory's owner.  Answers how many were
// found.
int32_t FixBuildingTerritories(IMapOperationsHost& host);
// Both, run before every save and from the menu.
void ValidateMap(IMapOperationsHost& host);

// Every terrain height becomes the average of the (2r)^2 window around
// it (offsets -r to r - 1) inside the grid, in row order, earlier results
// feeding later ones.  Cannot be undone.
void SmoothMap(IMapOperationsHost& host, int32_t radius = 3);

// Kind 0: the right half of the map cleared for a two-player map; kind 1
// also the lower left quarter (four players).  False when not confirmed.
bool PrepareSymmetricMap(IMapOperationsHost& host, int32_t kind);

// The symmetric map from its first part (the left half for two players,
// the upper left quarter for four): the part is pasted turned about the
// map's centre into the others, with its terrain, heights, entities,
// clutter and territories, each copy's entities and territories for the
// next player.  Cannot be undone; false when not confirmed.
bool MakeSymmetricMap(IMapOperationsHost& host, int32_t kind);
void RotateTwoPlayerMap(IMapOperationsHost& host);
void RotateFourPlayerMap(IMapOperationsHost& host);

// A new map's terrain types from the default template of the climate zone
// ("mapeditor\Templates.xml"), repeated across the map from its corner,
// unrecorded; heights, entities and the rest stay.  False (logged) when
// there is no default template or it cannot be read.  The files are the
// process's unless others are given.
bool FillWithDefaultTemplate(IMapOperationsHost& host, uint32_t climateZone, Tw::IFileSystem* files = nullptr);

// The elliptic border (MapBorderOf of the map's grid): entities outside
// the ellipse 16 squares inside the map's edge are deleted, the terrain
// there becomes "BlackInternalUseOnly", territories 20 squares inside the
// edge end and the clutter outside the circle goes.  With ask the warning
// comes first; false when cancelled.
bool ApplyMapBorder(IMapOperationsHost& host, bool ask);

}  // namespace Editor
