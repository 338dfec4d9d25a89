#include "MapEditor/Tools/Undo/RoadActions.h"

#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"

void CActionRoad::DeleteRoad() { ::DeleteRoad(m_RoadID); }

void CActionRoad::CreateRoad() {
    EGL::CRoadManager* roads = EGL::CRoadManager::Get();
    const uint32_t newID = roads != nullptr ? roads->CreateRoad(m_Creator) : 0;
    // Nothing built: the road's other actions keep its old ID.
    if (newID == 0) return;
    // Reaches this action too: it is in the history's lists by now.
    ReplaceRoadInHistory(m_RoadID, newID);
}
