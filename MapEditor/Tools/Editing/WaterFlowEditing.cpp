/*
 * Changes the flow directions held by the landscape's calculator and recomputes the flow after a
 * tool's change. The undoable versions change first and record last, so that a refused change
 * leaves neither a recomputation nor an empty undo group. Without a landscape or calculator the
 * changes answer false and the recomputation does nothing.
 */
#include "MapEditor/Tools/Editing/WaterFlowEditing.h"

#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/WaterFlowCalculator.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "MapEditor/Tools/Undo/WaterFlowActions.h"

namespace {

EGL::CWaterFlowCalculator* EditedWaterFlow() {
    EGL::CLandscape* landscape = EditedMapLandscape();
    return landscape != nullptr ? landscape->GetWaterFlowCalculator() : nullptr;
}

}  // namespace

bool AddFlowDirection(int32_t x, int32_t y, const EGL::C2DVector& direction, size_t place) {
    EGL::CWaterFlowCalculator* flow = EditedWaterFlow();
    return flow != nullptr && flow->AddDirection(x, y, direction, place);
}

bool RemoveFlowDirection(int32_t x, int32_t y, EGL::C2DVector& direction, size_t* place) {
    EGL::CWaterFlowCalculator* flow = EditedWaterFlow();
    return flow != nullptr && flow->RemoveDirection(x, y, &direction, place);
}

void RecomputeFlow() {
    if (EGL::CWaterFlowCalculator* flow = EditedWaterFlow()) flow->RecomputeAll();
}

bool AddFlowDirectionWithUndo(int32_t x, int32_t y, const EGL::C2DVector& direction) {
    // Uses the default place, so the new direction goes to the end of its region's list.
    if (!AddFlowDirection(x, y, direction)) return false;
    RecomputeFlow();
    if (IsActionRecordingEnabled()) {
        BeginUndoGroup();
        AddUndoAction(new CActionVectorAdd(x, y, direction));
    }
    return true;
}

bool RemoveFlowDirectionWithUndo(int32_t x, int32_t y) {
    EGL::C2DVector removed;
    // Kept in the action, so that undo can put the direction back at its old place in the region's
    // list rather than at the end.
    size_t place = 0;
    if (!RemoveFlowDirection(x, y, removed, &place)) return false;
    RecomputeFlow();
    if (IsActionRecordingEnabled()) {
        BeginUndoGroup();
        AddUndoAction(new CActionVectorDelete(x, y, removed, place));
    }
    return true;
}
