#pragma once
// Editor::IEditHistory: the undo history as the main frame's Edit menu
// reaches it (Undo, Ctrl+Z; Redo, Ctrl+Y).  The tools register theirs at
// start-up; without one the commands do nothing.

namespace Editor {

class IEditHistory {
public:
    virtual ~IEditHistory() = default;
    virtual bool CanUndo() const = 0;
    virtual bool CanRedo() const = 0;
    // A whole user operation at a time.
    virtual void Undo() = 0;
    virtual void Redo() = 0;
};

inline IEditHistory*& EditHistorySlot() {
    static IEditHistory* history = nullptr;
    return history;
}
inline IEditHistory* GetEditHistory() { return EditHistorySlot(); }
// Answers the one registered before.
inline IEditHistory* SetEditHistory(IEditHistory* history) {
    IEditHistory* previous = EditHistorySlot();
    EditHistorySlot() = history;
    return previous;
}

}  // namespace Editor
