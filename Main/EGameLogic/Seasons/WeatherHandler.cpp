/*
 * Plays a plan of weather elements on a turn count of its own, WeatherPeriodTurn. ExecuteTurn
 * looks for the element with the highest priority whose window covers the count; when that is a
 * new one, StartChange records a change, and the following turns run its visual transition and
 * switch the weather state at the set turn. While a change is under way, ExecuteTurn looks for no
 * other element. The state's effects on speed, water and listeners go through SetWeatherState,
 * which SetPeriodTurn also uses to jump without a transition.
 */
#include "EGameLogic/Seasons/WeatherHandler.h"

#include <cstdint>

#include "EGameLogic/Events/ScriptTriggerEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Seasons/SeasonsWorld.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

constexpr uint32_t kFeedbackWeatherStateChanged = 0x23005;
// Not the numbers of CSeasonsHandler's precipitation state, where 1 stamps rain and 2 snow.
constexpr int32_t kWeatherRain = 2;
constexpr int32_t kWeatherSnow = 3;

// The end of an element's window (its fore-run included) after its start.
int64_t WeatherWindowLength(const SWeatherElement& element) {
    // Both parts are unsigned 32-bit values, whose sum may need more than 32 bits.
    return static_cast<int64_t>(element.Duration) + static_cast<int64_t>(element.TransitionForeRun);
}

int32_t ClampToWeatherTurns(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

// --- records ---------------------------------------------------------------------

void SWeatherElement::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SWeatherElement, StartTime), "StartTime", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SWeatherElement, Duration), "Duration", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SWeatherElement, WeatherState), "WeatherState", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SWeatherElement, Priority), "Priority", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(SWeatherElement, IsPeriodic), "IsPeriodic", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SWeatherElement, TransitionForeRun),
                                 "TransitionForeRun", 0);
        Tw::InitMemberDescMemberObject<Tw::CUniqueID>(b.Next(), TW_MEMBER_OFFSET(SWeatherElement, ID), "ID", 0);
        Tw::InitMemberDescMemberObject<CTransitionData>(b.Next(), TW_MEMBER_OFFSET(SWeatherElement, TransitionData),
                                                        "TransitionData", 0);
    });
    table.Serialize(serializer, this);
}

// The window includes its start and excludes its end. With a period of 1000, a start of 100, a
// duration of 200 and a fore-run of 50 it spans 100 to 349, so turn 1349 is covered and turn 1350
// is not. A non-periodic element is compared with the unwrapped turn and so comes once.
bool CWeatherElementContainer::Covers(const SWeatherElement& element, int32_t periodTurn) const {
    int64_t turn = periodTurn;
    if (element.IsPeriodic) {
        if (PeriodDuration == 0) return false;
        const int64_t period = PeriodDuration;
        turn = ((turn % period) + period) % period;
    }
    return turn >= element.StartTime && turn < element.StartTime + WeatherWindowLength(element);
}

const SWeatherElement* CWeatherElementContainer::Find(uint32_t id) const {
    const auto found = Elements.find(id);
    return found != Elements.end() ? &found->second : nullptr;
}

void CWeatherElementContainer::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    serializer->SerializeUInt32(PeriodDuration, "PeriodDuration", 0);
    const uint32_t count = serializer->BeginOfCollection("Element", static_cast<uint32_t>(Elements.size()), 0);
    if (serializer->IsReading()) {
        // Tested before Elements is cleared, so a broken count neither starts a huge read nor
        // loses the elements held.
        if (count > serializer->GetInputBytesLeft()) {
            Tw::ThrowFormattedError("The saved weather plan holds %u elements, more than it can hold.", count);
        }
        Elements.clear();
        for (uint32_t i = 0; i < count; ++i) {
            serializer->BeginOfBlock("Elements", 1, 1, 0);
            uint32_t key = 0;
            serializer->SerializeUInt32(key, "ID", 0);
            SWeatherElement element;
            const uint32_t version = serializer->BeginOfBlock("WeatherElement", 1, 1, 0);
            element.Serialize(serializer, version);
            serializer->EndOfBlock();
            serializer->EndOfBlock();
            // The key is stored apart from the element's own ID; when a key comes twice, the later
            // element stays.
            Elements[key] = element;
        }
    } else {
        for (auto& [id, element] : Elements) {
            serializer->BeginOfBlock("Elements", 1, 1, 0);
            // A copy, because the map's key is const and the serializer takes a reference it can
            // write to.
            uint32_t key = id;
            serializer->SerializeUInt32(key, "ID", 0);
            const uint32_t version = serializer->BeginOfBlock("WeatherElement", 1, 1, 0);
            element.Serialize(serializer, version);
            serializer->EndOfBlock();
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

void CWeatherChange::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CWeatherChange, OldState), "OldState", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CWeatherChange, TargetState), "TargetState", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CWeatherChange, SwitchTimeStamp), "SwitchTimeStamp", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CWeatherChange, State), "State", 0);
        Tw::InitMemberDescMemberObject<CTransitionManager>(
            b.Next(), TW_MEMBER_OFFSET(CWeatherChange, TransitionMangager), "TransitionMangager", 0);
        Tw::InitMemberDescMemberObject<Tw::CUniqueID>(b.Next(), TW_MEMBER_OFFSET(CWeatherChange, TargetID), "TargetID",
                                                      0);
    });
    table.Serialize(serializer, this);
}

// --- the handler -------------------------------------------------------------------

CWeatherHandler::CWeatherHandler(ISeasonsWorld& world) : m_World(world) {}

void CWeatherHandler::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CWeatherHandler, CurrentWeatherState),
                                "CurrentWeatherState", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CWeatherHandler, NonPeriodicPriority),
                                "NonPeriodicPriority", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CWeatherHandler, WeatherPeriodTurn), "WeatherPeriodTurn",
                                0);
        Tw::InitMemberDescMemberObject<Tw::CUniqueID>(
            b.Next(), TW_MEMBER_OFFSET(CWeatherHandler, CurrentWeatherElementID), "CurrentWeatherElementID", 0);
        Tw::InitMemberDescMemberObject<Tw::CUniqueID>(b.Next(), TW_MEMBER_OFFSET(CWeatherHandler, ElementUniqueID),
                                                      "ElementUniqueID", 0);
        Tw::InitMemberDescMemberObject<CWeatherElementContainer>(
            b.Next(), TW_MEMBER_OFFSET(CWeatherHandler, WeatherElements), "WeatherElements", 0);
        Tw::InitMemberDescMemberObject<CWeatherChange>(b.Next(), TW_MEMBER_OFFSET(CWeatherHandler, WeatherInChange),
                                                       "WeatherInChange", 0);
    });
    table.Serialize(serializer, this);
}

void CWeatherHandler::GetTransitionInfo(SWeatherTransitionInfo& out) const {
    const CTransitionManager& transitions = WeatherInChange.TransitionMangager;
    if (!transitions.IsPending()) {
        out = {transitions.CurrentState, transitions.CurrentState, 0, 0};
        return;
    }
    const CTransition& transition = transitions.Transition;
    out.State = transition.TargetTransition.State;
    out.PrevState = transition.PrevState;
    // The transition's start is on the period count, the result on the logic's turns: at logic
    // turn 5000 and period turn 150, a start at 120 becomes 4970.
    out.StartTurn = ClampToWeatherTurns(static_cast<int64_t>(m_World.GetCurrentTurn()) + transition.StartTurn -
                                        WeatherPeriodTurn);
    out.Duration = transition.TargetTransition.Duration;
}

// A priority must exceed -1, so the search passes over elements with a negative one, and among
// equals the first met stays. When none fits, the element with ID 1 serves, whatever its window;
// the result is null only when that is missing too.
const SWeatherElement* CWeatherHandler::FindElementAt(int32_t periodTurn) const {
    const SWeatherElement* best = nullptr;
    int32_t bestPriority = -1;
    for (const auto& [id, element] : WeatherElements.Elements) {
        if (element.Priority > bestPriority && WeatherElements.Covers(element, periodTurn)) {
            best = &element;
            bestPriority = element.Priority;
        }
    }
    return best != nullptr ? best : WeatherElements.Find(1);
}

// Turns until the element in force, or the target of a change under way, ends; -1 without such an
// element. When a non-periodic element is followed by one that brings no visual transition, the
// follower's end is used instead.
int32_t CWeatherHandler::GetTimeToNextPeriod() const {
    const uint32_t id =
        WeatherInChange.State == 1 ? WeatherInChange.TargetID.UniqueID : CurrentWeatherElementID.UniqueID;
    const SWeatherElement* element = WeatherElements.Find(id);
    if (element == nullptr) return -1;
    const int64_t turn = WeatherPeriodTurn;
    if (!element->IsPeriodic) {
        const int64_t end = element->StartTime + WeatherWindowLength(*element);
        const SWeatherElement* following = FindElementAt(ClampToWeatherTurns(end));
        if (following == nullptr) return ClampToWeatherTurns(end - turn);
        const CTransitionData& next = following->TransitionData;
        if (next.State != element->TransitionData.State && next.Duration != 0 && next.State != 0) {
            return ClampToWeatherTurns(end - turn);
        }
        element = following;
    }
    if (!element->IsPeriodic) return ClampToWeatherTurns(element->StartTime + WeatherWindowLength(*element) - turn);
    if (WeatherElements.PeriodDuration == 0) return -1;
    const int64_t period = WeatherElements.PeriodDuration;
    // ExecuteTurn does not wrap the count, so the whole periods gone by are added. With a period
    // of 1000, a start of 100 and a window of 250, turn 2400 gives 2350, which is past, so the end
    // is 3350 and 950 turns remain.
    int64_t end = period * (turn / period) + element->StartTime + WeatherWindowLength(*element);
    if (end < turn) end += period;
    return ClampToWeatherTurns(end - turn);
}

int32_t CWeatherHandler::GetNextWeatherState() const {
    const int32_t time = GetTimeToNextPeriod();
    if (time < 0) return CurrentWeatherState;
    // The end is the first turn outside the window, so the search at that turn finds the element
    // that follows.
    const SWeatherElement* next = FindElementAt(ClampToWeatherTurns(static_cast<int64_t>(WeatherPeriodTurn) + time));
    return next != nullptr ? next->WeatherState : CurrentWeatherState;
}

// The element found takes effect at once, state and look alike. Negative turns are ignored, and
// when the element is already in force only the count moves.
void CWeatherHandler::SetPeriodTurn(int32_t periodTurn) {
    if (periodTurn < 0) return;
    if (WeatherElements.PeriodDuration != 0) {
        periodTurn = static_cast<int32_t>(static_cast<uint32_t>(periodTurn) % WeatherElements.PeriodDuration);
    }
    WeatherPeriodTurn = periodTurn;
    const SWeatherElement* element = FindElementAt(periodTurn);
    if (element == nullptr || element->ID.UniqueID == CurrentWeatherElementID.UniqueID) return;
    if (element->WeatherState != CurrentWeatherState) SetWeatherState(element->WeatherState);
    CurrentWeatherElementID = element->ID;
    WeatherInChange.TransitionMangager.CurrentState = element->TransitionData.State;
}

void CWeatherHandler::SetWeatherState(int32_t state) {
    // Built while CurrentWeatherState still holds the old state, but posted after the state, the
    // speed factor and the water are set, so that listeners find the new weather in place.
    CEventWeatherStateChanged changed(CurrentWeatherState, state);
    CurrentWeatherState = state;
    float factor = 1.0f;
    if (state == kWeatherRain) factor = m_World.GetRainMoveSpeedFactor();
    if (state == kWeatherSnow) factor = m_World.GetSnowMoveSpeedFactor();
    m_World.SetGlobalMoveSpeedModifier(factor);
    // CSeasonsHandler sets this landscape flag from its own weather too, so the later of the two
    // calls holds.
    if (m_World.HasLandscape()) m_World.SetWaterFrozen(state == kWeatherSnow);
    m_World.PostScriptTriggerEvent(changed);
    CEventValueInt feedback(kFeedbackWeatherStateChanged, state);
    m_World.PostNetEvent(feedback);
}

void CWeatherHandler::StartChange(const SWeatherElement& target) {
    CTransitionManager& transitions = WeatherInChange.TransitionMangager;
    int32_t fromState = CurrentWeatherState;
    int32_t fromTransition = transitions.CurrentState;
    // The element in force may be missing, as before the first change; then the handler's present
    // state and look are the starting point.
    if (const SWeatherElement* inForce = WeatherElements.Find(CurrentWeatherElementID.UniqueID)) {
        fromState = inForce->WeatherState;
        fromTransition = inForce->TransitionData.State;
    }
    WeatherInChange.OldState = fromState;
    WeatherInChange.TargetState = target.WeatherState;
    WeatherInChange.TargetID = target.ID;
    // With a new look the state waits for the fore-run: begun at 500 with a fore-run of 40, the
    // switch falls on 540. With the same look no transition starts, and an old stamp that is not
    // ahead of the count lets the state switch on the next turn.
    if (target.TransitionData.State != fromTransition) {
        transitions.Start(WeatherPeriodTurn, target.TransitionData);
        WeatherInChange.SwitchTimeStamp =
            ClampToWeatherTurns(static_cast<int64_t>(WeatherPeriodTurn) + target.TransitionForeRun);
    } else if (WeatherInChange.SwitchTimeStamp > WeatherPeriodTurn) {
        // The previous change's switch lies ahead only when the period turn
        // was set back: the new state holds from the next turn.
        WeatherInChange.SwitchTimeStamp = WeatherPeriodTurn;
    }
    // 1 marks a change under way; ExecuteTurn sets 2 when it is done.
    WeatherInChange.State = 1;
}

void CWeatherHandler::ExecuteTurn() {
    if (WeatherElements.Elements.empty()) return;
    if (WeatherPeriodTurn == INT32_MAX) return;  // a saved count at its end stays there
    ++WeatherPeriodTurn;
    if (WeatherInChange.State == 1) {
        WeatherInChange.TransitionMangager.Update(WeatherPeriodTurn);
        // A transition shorter than its fore-run leaves the change running
        // until the switch, so that the element takes effect.
        if (!WeatherInChange.TransitionMangager.IsPending() && WeatherPeriodTurn >= WeatherInChange.SwitchTimeStamp) {
            WeatherInChange.State = 2;
        }
        // The switch and the transition run apart. For a change begun at 500 with a fore-run of
        // 40, the old state holds through 539. A transition of 20 turns is over at 521, yet the
        // change ends at 540; one of 60 turns ends the change at 561, with the new state in force
        // since 540.
        const int32_t effective = WeatherPeriodTurn < WeatherInChange.SwitchTimeStamp ? WeatherInChange.OldState
                                                                                      : WeatherInChange.TargetState;
        if (effective != CurrentWeatherState) SetWeatherState(effective);
        if (WeatherInChange.State == 1) return;
        // A non-periodic element is used up once its successor has taken over. It is erased before
        // CurrentWeatherElementID is overwritten, since that still names it.
        const auto previous = WeatherElements.Elements.find(CurrentWeatherElementID.UniqueID);
        if (previous != WeatherElements.Elements.end() && !previous->second.IsPeriodic) {
            WeatherElements.Elements.erase(previous);
        }
        CurrentWeatherElementID = WeatherInChange.TargetID;
        // The search for another element resumes on the following turn.
        return;
    }
    const SWeatherElement* element = FindElementAt(WeatherPeriodTurn);
    if (element == nullptr || element->ID.UniqueID == CurrentWeatherElementID.UniqueID) return;
    StartChange(*element);
}

}  // namespace EGL
