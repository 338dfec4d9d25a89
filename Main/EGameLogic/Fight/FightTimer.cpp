/*
 * Measures a span of logic turns without being ticked: only the start turn is stored, and each
 * reading is worked out from the current turn of the source passed in. Set has to come before
 * Start, since it puts the start turn back to 0, the mark for stopped. The two free functions at
 * the end put the same timer behind a delay that may be absent.
 */
#include "EGameLogic/Fight/FightTimer.h"

#include <algorithm>

#include "EGameLogic/Core/TurnSource.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

void CTimer::Set(int32_t duration, int32_t direction) {
    Duration = duration;
    Direction = direction;
    StartTurn = 0;
}

int32_t CTimer::Start(const ITurnSource& turns) {
    StartTurn = static_cast<int32_t>(turns.GetCurrentTurn());
    return StartTurn;
}

int32_t CTimer::GetValue(const ITurnSource& turns) const {
    if (StartTurn <= 0) return 0;
    // Widened to 64 bits because the turn is unsigned and the difference may not fit 32. Started
    // at 100 for 10 turns, turn 104 gives 4 counting up and 6 counting down.
    const int64_t elapsed = static_cast<int64_t>(turns.GetCurrentTurn()) - StartTurn;
    const int32_t clamped = elapsed < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(elapsed, Duration));
    return Direction > 0 ? clamped : Duration - clamped;
}

float CTimer::GetFraction(const ITurnSource& turns) const {
    // A timer without a duration (a unit built without delay) has made no
    // progress, rather than 0 / 0.
    if (Duration <= 0) return 0.0f;
    return static_cast<float>(GetValue(turns)) / static_cast<float>(Duration);
}

bool CTimer::IsRunning(const ITurnSource& turns) const {
    // Without this test a stopped timer counting up would read 0, below its duration, and pass for
    // running.
    if (StartTurn <= 0) return false;
    const int32_t value = GetValue(turns);
    return Direction > 0 ? value < Duration : value > 0;
}

void CTimer::Serialize(Tw::ISerializer* serializer) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTimer, Duration), "Duration", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTimer, Direction), "Direction", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTimer, StartTurn), "StartTurn", 0);
    });
    table.Serialize(serializer, this);
}

bool StartConstructionDelay(CTimer& timer, int32_t delay, int32_t direction, const ITurnSource& turns) {
    // The timer is left untouched here, so an earlier run may still be going;
    // IsConstructionDelayRunning therefore tests the delay as well.
    if (delay <= 0) return false;
    timer.Set(delay, direction);
    timer.Start(turns);
    return true;
}

bool IsConstructionDelayRunning(int32_t delay, const CTimer& timer, const ITurnSource& turns) {
    return delay > 0 && timer.IsRunning(turns);
}

}  // namespace EGL
