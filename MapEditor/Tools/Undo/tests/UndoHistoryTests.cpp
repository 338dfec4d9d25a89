// The undo history's groups, limits and entity replacement, with actions
// that write what happens to them into a shared log.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MapEditor/Tools/Undo/UndoHistory.h"

namespace {

// What the actions of one test leave behind. Each test declares it before its history, so it is
// destroyed after it: actions still held by the history at the end write into it from their
// destructors.
struct SLog {
    std::vector<std::string> Calls;
    int Deleted = 0;
};

// Writes its name and current entity into the log at each undo and redo, so one line shows both
// the order of the calls and whether a replacement reached the action.
class CLoggingAction final : public IAction {
public:
    CLoggingAction(SLog& log, std::string name, uint32_t entity = 0, int32_t coverX = -1)
        : IAction(ActionEntityAdd), m_Log(log), m_Name(std::move(name)), m_Entity(entity), m_CoverX(coverX) {}
    // Counts deletions, which lets a test tell an action dropped by the history from one moved
    // between its lists.
    ~CLoggingAction() override { ++m_Log.Deleted; }
    void Undo() override { m_Log.Calls.push_back("undo " + m_Name + " " + std::to_string(m_Entity)); }
    void Redo() override { m_Log.Calls.push_back("redo " + m_Name + " " + std::to_string(m_Entity)); }
    void ReplaceEntity(uint32_t oldID, uint32_t newID) override {
        if (m_Entity == oldID) m_Entity = newID;
    }
    // Only x is compared. The default -1 matches none of the positions the tests ask for.
    bool Covers(int32_t x, int32_t) const override { return x == m_CoverX; }

private:
    SLog& m_Log;
    std::string m_Name;
    uint32_t m_Entity;
    int32_t m_CoverX;
};

// An action that empties the whole history from its undo, as a wall does
// when it cannot be rebuilt alike.
class CClearingAction final : public IAction {
public:
    explicit CClearingAction(CUndoHistory& history) : IAction(ActionWallAdd), m_History(history) {}
    // Clearing deletes the actions the history holds while this call is still running, so no
    // member may be touched after it.
    void Undo() override { m_History.Clear(); }
    void Redo() override { m_History.Clear(); }

private:
    CUndoHistory& m_History;
};

// A null entry in a list marks the start of a group; this counts such entries, that is, the groups
// that still have their marker.
size_t Markers(const std::list<IAction*>& list) {
    size_t count = 0;
    for (IAction* action : list) count += action == nullptr ? 1 : 0;
    return count;
}

TEST(UndoHistory, GroupsAreUndoneNewestFirstAndRedoneInRecordingOrder) {
    SLog log;
    CUndoHistory history;
    history.BeginGroup();
    history.Add(new CLoggingAction(log, "A"));
    history.Add(new CLoggingAction(log, "B"));
    history.Add(new CLoggingAction(log, "C"));
    history.UndoGroup();
    EXPECT_EQ(log.Calls, (std::vector<std::string>{"undo C 0", "undo B 0", "undo A 0"}));
    EXPECT_TRUE(history.GetUndoList().empty());
    // Three actions and the marker, which has to arrive at the front again for the redo list to
    // know where the group starts.
    ASSERT_EQ(history.GetRedoList().size(), 4u);
    EXPECT_EQ(history.GetRedoList().front(), nullptr);

    log.Calls.clear();
    history.RedoGroup();
    EXPECT_EQ(log.Calls, (std::vector<std::string>{"redo A 0", "redo B 0", "redo C 0"}));
    EXPECT_TRUE(history.GetRedoList().empty());
    ASSERT_EQ(history.GetUndoList().size(), 4u);
    EXPECT_EQ(history.GetUndoList().front(), nullptr);
}

TEST(UndoHistory, EmptyListsAndEmptyGroups) {
    SLog log;
    CUndoHistory history;
    history.UndoGroup();
    history.RedoGroup();
    EXPECT_TRUE(history.GetUndoList().empty());
    EXPECT_TRUE(history.GetRedoList().empty());

    // Two begins in a row leave one marker; undoing moves the empty group.
    history.BeginGroup();
    history.BeginGroup();
    EXPECT_EQ(history.GetUndoList().size(), 1u);
    history.UndoGroup();
    EXPECT_TRUE(history.GetUndoList().empty());
    ASSERT_EQ(history.GetRedoList().size(), 1u);
    EXPECT_EQ(history.GetRedoList().front(), nullptr);
}

// Undoing twice leaves both groups to redo, "first" on top as the last one undone. After its redo
// only "second" is left there, and the next BeginGroup deletes it, hence one deletion.
TEST(UndoHistory, RedoTakesTheLastUndoneGroupAndANewOperationDropsTheRest) {
    SLog log;
    CUndoHistory history;
    history.BeginGroup();
    history.Add(new CLoggingAction(log, "first"));
    history.BeginGroup();
    history.Add(new CLoggingAction(log, "second"));
    history.UndoGroup();
    history.UndoGroup();
    log.Calls.clear();
    history.RedoGroup();
    EXPECT_EQ(log.Calls, (std::vector<std::string>{"redo first 0"}));
    history.BeginGroup();
    EXPECT_TRUE(history.GetRedoList().empty());
    EXPECT_EQ(log.Deleted, 1);
    EXPECT_FALSE(history.CanRedo());
}

TEST(UndoHistory, TheOldestGroupGoesWholeWhenTheListIsFull) {
    SLog log;
    CUndoHistory history;
    // Group 1: marker + 2 actions; group 2 fills the list to 65537 entries.
    history.BeginGroup();
    history.Add(new CLoggingAction(log, "old"));
    history.Add(new CLoggingAction(log, "old"));
    history.BeginGroup();
    IAction* secondMarker = history.GetUndoList().back();
    EXPECT_EQ(secondMarker, nullptr);
    // Starts at 2 for the two "old" actions; markers are not counted, since they are no objects to
    // delete.
    int added = 2;
    while (history.GetUndoList().size() < CUndoHistory::kMaxUndoEntries + 1) {
        history.Add(new CLoggingAction(log, "new"));
        ++added;
    }
    EXPECT_EQ(log.Deleted, 0);
    history.Add(new CLoggingAction(log, "last"));
    EXPECT_EQ(log.Deleted, 2);
    EXPECT_EQ(history.GetUndoList().front(), nullptr);
    EXPECT_EQ(Markers(history.GetUndoList()), 1u);
    // The list held kMaxUndoEntries + 1 entries. Adding "last" first drops group 1, its marker and
    // two actions, and then appends one: 65537 - 3 + 1 = 65535. Only the two actions count as
    // deleted.
    EXPECT_EQ(history.GetUndoList().size(), CUndoHistory::kMaxUndoEntries - 1);

    ++added;
    // Every action the history took is deleted exactly once.
    history.Clear();
    EXPECT_EQ(log.Deleted, added);
}

TEST(UndoHistory, OneGroupBeyondTheLimitStaysBounded) {
    SLog log;
    CUndoHistory history;
    history.BeginGroup();
    size_t largest = 0;
    for (size_t i = 0; i < CUndoHistory::kMaxUndoEntries + 100; ++i) {
        history.Add(new CLoggingAction(log, "x"));
        largest = std::max(largest, history.GetUndoList().size());
    }
    EXPECT_EQ(largest, CUndoHistory::kMaxUndoEntries + 1);
    EXPECT_GT(log.Deleted, 0);
    // The list size would include a marker, while Deleted never does. The sum equals the number of
    // actions added, so the group's marker must have gone along with the dropped entries.
    EXPECT_EQ(static_cast<size_t>(log.Deleted) + history.GetUndoList().size(), CUndoHistory::kMaxUndoEntries + 100);
}

TEST(UndoHistory, NewestGroupCoversLooksOnlyAtTheNewestGroup) {
    SLog log;
    CUndoHistory history;
    history.BeginGroup();
    history.Add(new CLoggingAction(log, "a", 0, 7));
    EXPECT_TRUE(history.NewestGroupCovers(7, 0));
    EXPECT_FALSE(history.NewestGroupCovers(8, 0));
    history.BeginGroup();
    // The group just begun is empty and covers nothing; the older group that covers x = 7 must not
    // be asked. The next line asks a history without any group.
    EXPECT_FALSE(history.NewestGroupCovers(7, 0));
    EXPECT_FALSE(CUndoHistory().NewestGroupCovers(7, 0));
}

TEST(UndoHistory, EntityReplacementReachesBothLists) {
    SLog log;
    CUndoHistory history;
    history.BeginGroup();
    history.Add(new CLoggingAction(log, "older", 5));
    history.BeginGroup();
    history.Add(new CLoggingAction(log, "newer", 5));
    // Puts "newer" on the redo list while "older" stays on the undo list, so the replacement that
    // follows has to walk both.
    history.UndoGroup();
    history.ReplaceEntity(5, 9);
    log.Calls.clear();
    history.RedoGroup();
    history.UndoGroup();
    history.UndoGroup();
    EXPECT_EQ(log.Calls, (std::vector<std::string>{"redo newer 9", "undo newer 9", "undo older 9"}));
}

TEST(UndoHistory, DirtyAreaGrowsAndIsClearedByTheRefresh) {
    CUndoHistory history;
    std::vector<std::vector<int32_t>> rebuilt;
    history.SetBlockingRebuild([&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) { rebuilt.push_back({x0, y0, x1, y1}); });
    EXPECT_FALSE(history.IsDirty());
    history.RefreshDirtyArea();
    EXPECT_TRUE(rebuilt.empty());
    history.ExtendDirtyArea(8, 12);
    history.ExtendDirtyArea(20, 4);
    EXPECT_TRUE(history.IsDirty());
    // Four positions of margin on every side, once.
    history.RefreshDirtyArea();
    EXPECT_FALSE(history.IsDirty());
    history.RefreshDirtyArea();
    ASSERT_EQ(rebuilt.size(), 1u);
    // The points (8, 12) and (20, 4) span x 8 to 20 and y 4 to 12; four more on each side give 4,
    // 0, 24, 16. The second refresh found a clean area and rebuilt nothing, so there is one entry.
    EXPECT_EQ(rebuilt[0], (std::vector<int32_t>{4, 0, 24, 16}));
    // The next position starts a new rectangle.
    history.ExtendDirtyArea(40, 40);
    history.RefreshDirtyArea();
    EXPECT_EQ(rebuilt.back(), (std::vector<int32_t>{36, 36, 44, 44}));
}

// An entity that could not be made anew must not leave the actions naming
// "no entity": a later replacement of 0 would gather them all onto one.
TEST(UndoHistory, NoIdentifierIsReplacedByNone) {
    SLog log;
    CUndoHistory history;
    history.BeginGroup();
    history.Add(new CLoggingAction(log, "a", 5));
    history.Add(new CLoggingAction(log, "b", 6));
    history.ReplaceEntity(5, 0);
    history.ReplaceEntity(6, 0);
    // Had the two calls above stored 0 in the actions, this one could turn both into 9. The log
    // shows 6 and 5, so the replacements by 0 were ignored.
    history.ReplaceEntity(0, 9);
    history.UndoGroup();
    EXPECT_EQ(log.Calls, (std::vector<std::string>{"undo b 6", "undo a 5"}));
}

TEST(UndoHistory, AnActionMayClearTheHistoryFromItsUndo) {
    SLog log;
    CUndoHistory history;
    history.BeginGroup();
    history.Add(new CLoggingAction(log, "before"));
    history.BeginGroup();
    history.Add(new CLoggingAction(log, "same group"));
    // Added last, so it is undone first and empties the history while UndoGroup is still in the
    // middle of the group.
    history.Add(new CClearingAction(history));
    history.UndoGroup();
    EXPECT_TRUE(history.GetUndoList().empty());
    EXPECT_TRUE(history.GetRedoList().empty());
    // Both logging actions went, the one of the older group included; the clearing action does not
    // count itself. The empty log shows that UndoGroup stopped instead of going on to "same
    // group".
    EXPECT_EQ(log.Deleted, 2);
    EXPECT_TRUE(log.Calls.empty());
}

TEST(UndoHistory, RecordingCanBePausedAndComesBack) {
    // Checked first because the setting belongs to no history object: another test could have left
    // it off, and the last check would then fail for that reason.
    ASSERT_TRUE(IsActionRecordingEnabled());
    {
        // The pause lasts as long as this object, so the inner block's end switches recording on
        // again.
        CActionRecordingPause pause;
        EXPECT_FALSE(IsActionRecordingEnabled());
    }
    EXPECT_TRUE(IsActionRecordingEnabled());
}

}  // namespace
