#pragma once
// EGL::CWeatherHandler: the logic's cyclic weather plan.  Weather elements
// are windows within a repeating weather period (or one-off windows) that
// ask for a weather state (1 normal, 2 rain, 3 snow) with a priority and a
// visual transition.  Each turn the handler counts the turn within the
// period, picks the element of the highest priority whose window covers it,
// and switches the state after the element's fore-run while the transition
// manager blends the look.  A state change sets the move-speed factor,
// freezes the water for snow and is posted to the script triggers and the
// net-event listeners.
//
// Elements come only from saved data ("GlobalWeatherHandlerEx.bin", block
// "WeatherHandlerEx"); a saved plan is outside input, so a period of 0
// turns has no periodic elements and a plan without the fallback element 1
// simply keeps its state where no element covers the turn.

#include <cstdint>
#include <map>

#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Seasons/TransitionManager.h"
#include "TwLib/Core/ValueTypes.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class ISeasonsWorld;

// What the display blends between: the looks before and after a
// transition, its start in logic turns and its length.
struct SWeatherTransitionInfo {
    int32_t State = 0;
    int32_t PrevState = 0;
    int32_t StartTurn = 0;
    uint32_t Duration = 0;
};

class IWeatherSystem {
public:
    virtual void GetTransitionInfo(SWeatherTransitionInfo& out) const = 0;
    virtual int32_t GetWeatherState() const = 0;

protected:
    ~IWeatherSystem() = default;
};

struct SWeatherElement {
    int32_t StartTime = 0;  // turns within the period
    uint32_t Duration = 0;
    int32_t WeatherState = 1;
    int32_t Priority = 0;
    bool IsPeriodic = false;
    Tw::CUniqueID ID;
    uint32_t TransitionForeRun = 0;
    CTransitionData TransitionData;

    // "StartTime", "Duration", "WeatherState", "Priority", "IsPeriodic",
    // "TransitionForeRun", "ID", "TransitionData".
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CWeatherElementContainer {
public:
    std::map<uint32_t, SWeatherElement> Elements;
    uint32_t PeriodDuration = 0;

    // Whether the element's window covers the period turn: a periodic
    // window the turn modulo the period (none while the period is 0), a
    // one-off window the turn itself.
    bool Covers(const SWeatherElement& element, int32_t periodTurn) const;
    // Null for an ID without an element.
    const SWeatherElement* Find(uint32_t id) const;

    // "PeriodDuration", then the collection "Element" of "Elements" blocks,
    // each the key "ID" and the block "WeatherElement".
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CWeatherChange {
public:
    CTransitionManager TransitionMangager;
    int32_t OldState = 0;
    int32_t TargetState = 0;
    int32_t SwitchTimeStamp = 0;
    Tw::CUniqueID TargetID{1};
    int32_t State = 0;  // 0 idle, 1 in change, 2 finished

    // "OldState", "TargetState", "SwitchTimeStamp", "State",
    // "TransitionMangager", "TargetID".
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CWeatherHandler final : public IWeatherSystem, public IWeatherHandler, public ISavedState {
public:
    explicit CWeatherHandler(ISeasonsWorld& world);

    // --- IWeatherSystem -------------------------------------------------------
    void GetTransitionInfo(SWeatherTransitionInfo& out) const override;
    int32_t GetWeatherState() const override { return CurrentWeatherState; }

    // Turns until the element in force (or being switched to) ends; -1 when
    // there is none.
    int32_t GetTimeToNextPeriod() const;
    int32_t GetNextWeatherState() const;
    // Moves the plan to the period turn (negative: ignored); the element
    // covering it takes over at once, without transition or fore-run.
    void SetPeriodTurn(int32_t periodTurn);
    bool IsWeatherChangeActive() const { return WeatherInChange.TransitionMangager.IsPending(); }
    // Among the elements covering the turn the one of the highest priority
    // (above -1; the smaller ID on a tie), else element 1; null when there
    // is neither.
    const SWeatherElement* FindElementAt(int32_t periodTurn) const;

    // --- IWeatherHandler, ISavedState -------------------------------------------
    void ExecuteTurn() override;
    void SerializeState(Tw::ISerializer* serializer) override { Serialize(serializer, 1); }
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    int32_t CurrentWeatherState = 1;
    Tw::CUniqueID CurrentWeatherElementID;
    int32_t NonPeriodicPriority = 1;
    Tw::CUniqueID ElementUniqueID{1};
    int32_t WeatherPeriodTurn = 0;
    CWeatherElementContainer WeatherElements;
    CWeatherChange WeatherInChange;

private:
    void SetWeatherState(int32_t state);
    void StartChange(const SWeatherElement& target);

    ISeasonsWorld& m_World;
};

}  // namespace EGL
