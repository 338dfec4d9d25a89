#pragma once
// A host of the map operations that records what they ask of the editor.

#include <cstdint>

#include "MapEditor/MapOps/MapOperations.h"

namespace MapOpsTest {

// Records what the operations ask of the editor.
class CRecordingMapHost final : public Editor::IMapOperationsHost {
public:
    bool Confirm = true;
    int Confirmations = 0, HistoryClears = 0, MapChanges = 0, Modified = 0;
    bool Recording = true;
    bool RecordingDuringChange = true;

    bool ConfirmIrreversibleOperation() override {
        ++Confirmations;
        return Confirm;
    }
    bool SetRecording(bool on) override {
        const bool previous = Recording;
        Recording = on;
        if (!on) RecordingDuringChange = false;
        return previous;
    }
    void ClearUndoHistory() override { ++HistoryClears; }
    void ClearSelection() override {}
    void NotifyMapChanged() override { ++MapChanges; }
    void SetMapModified() override { ++Modified; }
    void StartProgress(const char16_t*, int32_t steps) override { ProgressSteps = steps; }
    void SetProgress(int32_t step) override { LastProgress = step; }
    void CloseProgress() override { ++ProgressCloses; }
    int32_t ProgressSteps = 0, LastProgress = -1, ProgressCloses = 0;
};

}  // namespace MapOpsTest
