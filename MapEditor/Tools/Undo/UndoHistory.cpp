#include "MapEditor/Tools/Undo/UndoHistory.h"

#include <algorithm>

#include "EGameLogic/Editing/ClutterEditing.h"
#include "MapEditor/Shell/EditHistory.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EditingForwards.h"
#include "MapEditor/Tools/Undo/LandscapeActions.h"

namespace {

bool g_ActionRecording = true;

class CUndoCommands final : public Editor::IEditHistory {
public:
    bool CanUndo() const override { return GetUndoHistory().CanUndo(); }
    bool CanRedo() const override { return GetUndoHistory().CanRedo(); }
    void Undo() override { UndoActionGroup(); }
    void Redo() override { RedoActionGroup(); }
};

}  // namespace

CUndoHistory::~CUndoHistory() {
    DeleteAll(m_Undo);
    DeleteAll(m_Redo);
}

void CUndoHistory::DeleteAll(std::list<IAction*>& list) {
    // Emptied first, so that an action's destructor never sees the list
    // that is being torn down.
    std::list<IAction*> doomed;
    doomed.swap(list);
    for (IAction* action : doomed) delete action;
}

void CUndoHistory::BeginGroup() {
    DeleteAll(m_Redo);
    if (m_Undo.empty() || m_Undo.back() != nullptr) m_Undo.push_back(nullptr);
}

void CUndoHistory::Add(IAction* action) {
    while (m_Undo.size() > kMaxUndoEntries) {
        // The oldest group: its marker (or, when one group alone outgrew the
        // limit and lost its marker, an action), then everything up to the
        // next group's marker.
        DropOldest();
        while (!m_Undo.empty() && m_Undo.front() != nullptr) DropOldest();
    }
    m_Undo.push_back(action);
}

void CUndoHistory::DropOldest() {
    IAction* action = m_Undo.front();
    m_Undo.pop_front();
    // The oldest clutter state saved for undo belongs to the oldest clutter
    // action that still holds one: it goes with it.
    if (action != nullptr && action->GetType() == ActionClutter && static_cast<CActionClutter*>(action)->HoldsState()) {
        if (EGL::IClutterEditing* clutter = EditedClutter()) clutter->DropOldestUndoStep();
    }
    delete action;
}

void CUndoHistory::MoveGroup(std::list<IAction*>& from, std::list<IAction*>& to, bool undo) {
    if (from.empty()) return;
    to.push_back(nullptr);
    while (!from.empty()) {
        IAction* action = from.back();
        from.pop_back();
        if (action == nullptr) break;
        to.push_back(action);
        // The action may clear the whole history (a wall that cannot be
        // rebuilt alike); then both lists are empty and the loop ends.
        if (undo) {
            action->Undo();
        } else {
            action->Redo();
        }
    }
}

void CUndoHistory::UndoGroup() {
    MoveGroup(m_Undo, m_Redo, true);
    RefreshDirtyArea();
}

void CUndoHistory::RedoGroup() {
    MoveGroup(m_Redo, m_Undo, false);
    RefreshDirtyArea();
}

template <typename Function>
void CUndoHistory::ForEachAction(Function function) const {
    for (const std::list<IAction*>* list : {&m_Undo, &m_Redo}) {
        for (IAction* action : *list) {
            if (action != nullptr) function(*action);
        }
    }
}

void CUndoHistory::ReplaceEntity(uint32_t oldID, uint32_t newID) {
    // An entity that could not be made anew is no reason to make the
    // actions name "no entity": a later replacement of 0 would then gather
    // all of them onto one entity.  They keep the old identifier, which
    // names nothing.
    if (newID == 0 || newID == oldID) return;
    ForEachAction([&](IAction& action) { action.ReplaceEntity(oldID, newID); });
}

void CUndoHistory::ReplaceRoad(uint32_t oldID, uint32_t newID) {
    if (newID == 0 || newID == oldID) return;
    ForEachAction([&](IAction& action) { action.ReplaceRoad(oldID, newID); });
}

bool CUndoHistory::NewestGroupCovers(int32_t x, int32_t y) const {
    for (auto it = m_Undo.rbegin(); it != m_Undo.rend(); ++it) {
        if (*it == nullptr) return false;
        if ((*it)->Covers(x, y)) return true;
    }
    return false;
}

void CUndoHistory::ExtendDirtyArea(int32_t x, int32_t y) {
    if (!m_Dirty) {
        m_Dirty = true;
        m_MinX = m_MaxX = x;
        m_MinY = m_MaxY = y;
        return;
    }
    m_MinX = std::min(m_MinX, x);
    m_MinY = std::min(m_MinY, y);
    m_MaxX = std::max(m_MaxX, x);
    m_MaxY = std::max(m_MaxY, y);
}

void CUndoHistory::RefreshDirtyArea() {
    if (!m_Dirty) return;
    m_MinX -= 4;
    m_MinY -= 4;
    m_MaxX += 4;
    m_MaxY += 4;
    m_Dirty = false;
    if (m_Rebuild) {
        m_Rebuild(m_MinX, m_MinY, m_MaxX, m_MaxY);
    } else {
        RebuildBlocking(m_MinX, m_MinY, m_MaxX, m_MaxY);
    }
}

void CUndoHistory::Clear() {
    DeleteAll(m_Undo);
    DeleteAll(m_Redo);
    DropClutterStates();
}

CUndoHistory& GetUndoHistory() {
    static CUndoHistory history;
    return history;
}

void BeginUndoGroup() { GetUndoHistory().BeginGroup(); }
void AddUndoAction(IAction* action) { GetUndoHistory().Add(action); }
void UndoActionGroup() { GetUndoHistory().UndoGroup(); }
void RedoActionGroup() { GetUndoHistory().RedoGroup(); }
void ReplaceEntityInHistory(uint32_t oldID, uint32_t newID) { GetUndoHistory().ReplaceEntity(oldID, newID); }
void ReplaceRoadInHistory(uint32_t oldID, uint32_t newID) { GetUndoHistory().ReplaceRoad(oldID, newID); }
bool NewestGroupCovers(int32_t x, int32_t y) { return GetUndoHistory().NewestGroupCovers(x, y); }
void ExtendDirtyArea(int32_t x, int32_t y) { GetUndoHistory().ExtendDirtyArea(x, y); }
void RefreshDirtyArea() { GetUndoHistory().RefreshDirtyArea(); }
void ClearUndoHistory() { GetUndoHistory().Clear(); }
bool IsActionRecordingEnabled() { return g_ActionRecording; }
void SetActionRecordingEnabled(bool enabled) { g_ActionRecording = enabled; }

Editor::IEditHistory& GetUndoCommands() {
    static CUndoCommands commands;
    return commands;
}
