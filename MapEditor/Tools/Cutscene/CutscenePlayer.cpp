/*
 * Plays a cutscene by running the game logic one turn at a time and advancing the cutscene after
 * each turn. Update collects frame time and turns it into a target turn, SeekToTurn names the turn
 * directly, and both go through AdvanceTo. Logic only runs forward, so going back means restoring
 * the snapshot first, which has to have been saved beforehand.
 */
#include "MapEditor/Tools/Cutscene/CutscenePlayer.h"

#include <cmath>

#include "Camera/Cutscene/Cutscene.h"

namespace Editor {

CSupport_CutscenePlayer& CSupport_CutscenePlayer::Get() {
    static CSupport_CutscenePlayer player;
    return player;
}

int32_t CSupport_CutscenePlayer::TurnOf(float seconds) {
    const double turns = static_cast<double>(seconds) / kSecondsPerTurn;
    // NaN and infinity give turn 0. Finite values are clamped so that the cast below stays within
    // 32 bits.
    if (!std::isfinite(turns)) return 0;
    if (turns >= 2.0e9) return 2000000000;
    if (turns <= -2.0e9) return -2000000000;
    // A turn's own time as a float lies a hair below it (0.7 is
    // 0.6999999): it must give that turn back, or an untouched mark would
    // move its event a turn earlier.
    return static_cast<int32_t>(std::trunc(turns + (turns >= 0 ? 1e-3 : -1e-3)));
}

void CSupport_CutscenePlayer::SaveSnapshot() {
    if (m_Logic != nullptr) m_Logic->SaveSnapshot();
}

void CSupport_CutscenePlayer::Reset() {
    if (m_Logic != nullptr && m_Logic->GetCurrentTurn() != 0) m_Logic->RestoreSnapshot();
    if (m_Cutscene != nullptr) m_Cutscene->Start();
    m_Time = 0;
}

void CSupport_CutscenePlayer::SetState(int state) {
    if (m_Cutscene == nullptr) state = StateStopped;
    m_State = state;
    if (state == StateStopped) Reset();
}

void CSupport_CutscenePlayer::SetCutscene(ECam::CCutscene* cutscene) {
    m_Cutscene = cutscene;
    // The new cutscene is already stored, so the reset caused by stopping starts it and not the
    // old one.
    SetState(StateStopped);
}

void CSupport_CutscenePlayer::SetExecuteLogic(bool execute) {
    if (execute == m_ExecuteLogic) return;
    m_ExecuteLogic = execute;
    SetState(StateStopped);
}

void CSupport_CutscenePlayer::AdvanceTo(int32_t turn) {
    if (m_Logic == nullptr) return;
    while (m_Logic->GetCurrentTurn() < turn) {
        const int32_t before = m_Logic->GetCurrentTurn();
        m_Logic->ExecuteTurn();
        const int32_t now = m_Logic->GetCurrentTurn();
        if (m_Cutscene != nullptr) {
            // The cutscene is advanced once per executed turn, so a long jump does not skip the
            // turns between.
            m_Cutscene->Advance(TimeOf(now), now, static_cast<float>(kSecondsPerTurn));
        }
        // A logic that does not move on would hold the editor here.
        if (now <= before) break;
    }
}

void CSupport_CutscenePlayer::SeekToTurn(int32_t turn) {
    // From turn 50 to turn 20, the snapshot is restored and the logic then runs forward to 20.
    if (m_Logic != nullptr && turn < m_Logic->GetCurrentTurn()) Reset();
    AdvanceTo(turn);
    m_Time = TimeOf(turn);
}

void CSupport_CutscenePlayer::Update(float seconds) {
    if (m_State == StatePlaying && m_Logic != nullptr && m_Cutscene != nullptr) {
        if (m_Logic->GetCurrentTurn() < m_Cutscene->GetLastTurn()) {
            m_Time += seconds;
            // Frames shorter than a turn add up: at 0.25 s plus 0.1 s the time is 0.35 s, so the
            // logic is run up to turn 3.
            AdvanceTo(TurnOf(m_Time));
        } else {
            SetState(StateStopped);
        }
    }
    if (m_Logic != nullptr) m_Logic->UpdateDisplay(m_Logic->GetCurrentTurn(), m_Time + 0.01f);
}

}  // namespace Editor
