/*
 * Removing hands m_Place over by address, so the place found there serves the next AddDirection.
 */
#include "MapEditor/Tools/Undo/WaterFlowActions.h"

#include "MapEditor/Tools/Editing/WaterFlowEditing.h"

void CActionVector::AddDirection() {
    AddFlowDirection(m_X, m_Y, m_Direction, m_Place);
    RecomputeFlow();
}

void CActionVector::RemoveDirection() {
    EGL::C2DVector removed;
    RemoveFlowDirection(m_X, m_Y, removed, &m_Place);
    RecomputeFlow();
}
