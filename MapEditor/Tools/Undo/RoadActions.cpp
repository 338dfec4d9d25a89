#include "MapEditor/Tools/Undo/RoadActions.h"

#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"

void CActionRoad::DeleteRoad() { ::DeleteRoad(m_RoadID); }

void CActionRoad::CreateRoad() {
    EGL::CRoadManager* roads = EGL::CRoadManager::Get();
    if (roads == nullptr) return;
    uint32_t newID = 0;
    {
        // Back under its old identifier when it can be.
        EGL::TReusedIDs<EGL::CRoadManager> reuse(roads, {m_RoadID});
        newID = roads->CreateRoad(m_Creator);
    }
    // Nothing built: the road's other actions keep its old ID.
    if (newID == 0) return;
    // Reaches this action too: it is in the history's lists by now.
    ReplaceRoadInHistory(m_RoadID, newID);
}
