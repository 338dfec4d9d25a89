#pragma once
// CSupport_CutscenePlayer: the cutscene editor's preview.  It runs the game
// logic turn by turn together with the cutscene's events and can jump to
// any turn; because running the logic changes the map, it works from a
// snapshot of the logic taken when the cutscene editor becomes the current
// tool and goes back to it whenever it stops or has to go back in time.

#include <cstdint>

namespace ECam {
class CCutscene;
}

namespace Editor {

// The game logic and the display as the player drives them.
class ICutscenePlayerLogic {
public:
    virtual ~ICutscenePlayerLogic() = default;
    virtual int32_t GetCurrentTurn() = 0;
    // One logic turn.
    virtual void ExecuteTurn() = 0;
    // The logic into the snapshot folder, and back from it.
    virtual void SaveSnapshot() = 0;
    virtual void RestoreSnapshot() = 0;
    // The display brought to the logic's turn at a time in seconds.
    virtual void UpdateDisplay(int32_t turn, float seconds) = 0;
};

class CSupport_CutscenePlayer {
public:
    enum EState : int {
        StateStopped = 0,
        StatePlaying = 1,
        StatePaused = 2,
    };
    static constexpr double kSecondsPerTurn = 0.1;

    // The one player of the process.
    static CSupport_CutscenePlayer& Get();

    // Nothing is run without a logic.
    void SetLogic(ICutscenePlayerLogic* logic) { m_Logic = logic; }
    ICutscenePlayerLogic* GetLogic() const { return m_Logic; }

    void SaveSnapshot();
    // Back to the snapshot (when a turn was run), the cutscene restarted
    // and the time 0.
    void Reset();
    // Without a cutscene the state is taken as stopped; stopping resets.
    void SetState(int state);
    int GetState() const { return m_State; }
    // Stops.
    void SetCutscene(ECam::CCutscene* cutscene);
    ECam::CCutscene* GetCutscene() const { return m_Cutscene; }
    // Toggling the flag stops.
    void SetExecuteLogic(bool execute);
    bool GetExecuteLogic() const { return m_ExecuteLogic; }
    // Goes back (through the snapshot) or runs forward to the turn, in any
    // state, without changing it.
    void SeekToTurn(int32_t turn);
    // One frame: a playing player moves on by the seconds, or stops once
    // the cutscene's last turn is reached; the display follows in every
    // state.
    void Update(float seconds);
    float GetTime() const { return m_Time; }

    // The turn a time lies in (truncated toward zero; a turn's own time as
    // a float gives that turn), and a turn's time.
    static int32_t TurnOf(float seconds);
    static float TimeOf(int32_t turn) { return static_cast<float>(turn * kSecondsPerTurn); }

private:
    void AdvanceTo(int32_t turn);

    ICutscenePlayerLogic* m_Logic = nullptr;
    ECam::CCutscene* m_Cutscene = nullptr;
    float m_Time = 0;
    int m_State = StateStopped;
    bool m_ExecuteLogic = false;
};

}  // namespace Editor
