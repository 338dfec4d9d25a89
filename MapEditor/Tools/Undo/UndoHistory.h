#pragma once
// CUndoHistory: the editor's undo and redo lists of actions, divided into
// groups (one user operation each; a null entry is the marker that stands
// before a group's actions).  Undo and Redo always move a whole group.  The
// history also gathers the rectangle of hi-res positions whose terrain type
// changed during an undo or redo and has the landscape rebuild its blocking
// there afterwards.
//
// The process has one history, reached through the free functions below;
// the lists hold at most 65537 entries, the oldest groups going first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>

#include "MapEditor/Tools/Undo/Action.h"

class CUndoHistory {
public:
    // The limit of the undo list, markers included, tested before an add.
    static constexpr size_t kMaxUndoEntries = 0x10000;

    CUndoHistory() = default;
    CUndoHistory(const CUndoHistory&) = delete;
    CUndoHistory& operator=(const CUndoHistory&) = delete;
    ~CUndoHistory();

    void BeginGroup();
    // Takes the action (null appends a marker).
    void Add(IAction* action);
    void UndoGroup();
    void RedoGroup();
    void ReplaceEntity(uint32_t oldID, uint32_t newID);
    void ReplaceRoad(uint32_t oldID, uint32_t newID);
    bool NewestGroupCovers(int32_t x, int32_t y) const;
    void ExtendDirtyArea(int32_t x, int32_t y);
    void RefreshDirtyArea();
    // Deletes every action of both lists; the clutter states they refer to
    // are dropped as well.
    void Clear();

    bool CanUndo() const { return !m_Undo.empty(); }
    bool CanRedo() const { return !m_Redo.empty(); }
    // Entries (markers included), for the tests and the menus.
    const std::list<IAction*>& GetUndoList() const { return m_Undo; }
    const std::list<IAction*>& GetRedoList() const { return m_Redo; }
    bool IsDirty() const { return m_Dirty; }
    // What rebuilds the blocking over a hi-res rectangle (the map's
    // landscape by default).
    using BlockingRebuild = std::function<void(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)>;
    void SetBlockingRebuild(BlockingRebuild rebuild) { m_Rebuild = std::move(rebuild); }

private:
    static void DeleteAll(std::list<IAction*>& list);
    // Removes and deletes the first entry of the undo list.
    void DropOldest();
    // Moves the newest group of 'from' onto 'to' behind a marker, calling
    // Undo or Redo on each action once it has moved.
    static void MoveGroup(std::list<IAction*>& from, std::list<IAction*>& to, bool undo);
    // Calls the function with every action of both lists.
    template <typename Function>
    void ForEachAction(Function function) const;

    std::list<IAction*> m_Undo;
    std::list<IAction*> m_Redo;
    bool m_Dirty = false;
    int32_t m_MinX = 0, m_MinY = 0, m_MaxX = 0, m_MaxY = 0;
    BlockingRebuild m_Rebuild;
};

// The one history of the process.
CUndoHistory& GetUndoHistory();

void BeginUndoGroup();
void AddUndoAction(IAction* action);
void UndoActionGroup();
void RedoActionGroup();
void ReplaceEntityInHistory(uint32_t oldID, uint32_t newID);
void ReplaceRoadInHistory(uint32_t oldID, uint32_t newID);
bool NewestGroupCovers(int32_t x, int32_t y);
void ExtendDirtyArea(int32_t x, int32_t y);
void RefreshDirtyArea();
void ClearUndoHistory();
bool IsActionRecordingEnabled();
void SetActionRecordingEnabled(bool enabled);

namespace Editor {
class IEditHistory;
}
// The one history as the main frame's Edit menu reaches it.
Editor::IEditHistory& GetUndoCommands();

// Switches action recording off for its lifetime (a map-wide operation
// that cannot be undone) and puts the earlier setting back.
class CActionRecordingPause {
public:
    CActionRecordingPause() : m_Was(IsActionRecordingEnabled()) { SetActionRecordingEnabled(false); }
    ~CActionRecordingPause() { SetActionRecordingEnabled(m_Was); }
    CActionRecordingPause(const CActionRecordingPause&) = delete;
    CActionRecordingPause& operator=(const CActionRecordingPause&) = delete;

private:
    bool m_Was;
};
