/*
 * Replays a stroke's recorded changes on the territory map, then recomputes the territories once
 * for the whole stroke.
 */
#include "MapEditor/Tools/Undo/TerritoryAction.h"

#include "EGameLogic/Editing/TerritoryEditing.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"

void CActionTerritory::Undo() {
    EGL::ITerritoryEditing* territories = EditedTerritories();
    if (territories == nullptr) return;
    // A position changed from 1 to 2, then to 3, must end on 1; going forwards would leave 2.
    for (auto it = m_Changes.rbegin(); it != m_Changes.rend(); ++it) {
        territories->SetTerritoryAtGridPosition(it->Old, it->X, it->Y);
    }
    territories->RecomputeTerritories();
}

void CActionTerritory::Redo() {
    EGL::ITerritoryEditing* territories = EditedTerritories();
    if (territories == nullptr) return;
    for (const SChange& change : m_Changes) territories->SetTerritoryAtGridPosition(change.New, change.X, change.Y);
    territories->RecomputeTerritories();
}
