#pragma once
// What the cutscene editor's tests stand on: a game logic that counts its
// turns and restores a snapshot spy, and an editor host with a map folder
// of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "MapEditor/Tools/Cutscene/CutscenePlayer.h"
#include "MapEditor/Tools/Cutscene/ToolCutsceneDialog.h"

namespace CutsceneFixture {

class CCountingLogic final : public Editor::ICutscenePlayerLogic {
public:
    int32_t GetCurrentTurn() override { return Turn; }
    void ExecuteTurn() override {
        ++Turn;
        ++Executed;
    }
    void SaveSnapshot() override {
        SnapshotTurn = Turn;
        ++Saved;
    }
    void RestoreSnapshot() override {
        Turn = SnapshotTurn;
        ++Restored;
    }
    void UpdateDisplay(int32_t turn, float seconds) override { Displayed.push_back({turn, seconds}); }

    struct SDisplayed {
        int32_t Turn;
        float Seconds;
    };
    int32_t Turn = 0;
    int32_t SnapshotTurn = 0;
    int Executed = 0;
    int Saved = 0;
    int Restored = 0;
    std::vector<SDisplayed> Displayed;
};

class CHost final : public Editor::ICutsceneEditorHost {
public:
    Tw::CStr GetMapPath() override { return MapPath; }
    float GetTerrainHeight(float x, float y) override { return x > 5000 ? 700.0f : 0.1f * y; }
    Platform::Win::HWND GetMainFrame() override { return nullptr; }
    Tw::CStr MapPath;
};

}  // namespace CutsceneFixture
