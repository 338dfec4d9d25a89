#pragma once
// EGL::ISeasonsWorld: what the seasons handler and the weather handler use
// of the game logic around them: the turn, the random source, the seasons
// props, the landscape's water flags, the map scripts and the listeners of
// weather changes.  The logic's own implementation (LogicSeasonsWorld)
// reaches the process-wide game logic at the time of each call.

#include <cstdint>

namespace Tw {
class CEvent;
class CRandom16;
class IFileSystem;
}  // namespace Tw

namespace EGL {

class CSeasonsHandlerProps;

class ISeasonsWorld {
public:
    virtual ~ISeasonsWorld() = default;

    virtual int32_t GetCurrentTurn() const = 0;
    // The synchronized random source; the draw is traced with the caller's
    // text (a text that lives as long as the process).
    virtual Tw::CRandom16& GetRandom(const char* caller) = 0;
    // Null when the logic was given none.
    virtual const CSeasonsHandlerProps* GetSeasonsProps() const = 0;
    // Where the climate files are read from.
    virtual Tw::IFileSystem& GetFileSystem() = 0;

    // The landscape's water flags; without a landscape the flags read false
    // and setting them does nothing.
    virtual bool HasLandscape() const = 0;
    virtual bool IsWaterFrozen() const = 0;
    virtual void SetWaterFrozen(bool frozen) = 0;
    virtual bool IsShallowWaterFlooded() const = 0;
    virtual void SetShallowWaterFlooded(bool flooded) = 0;

    // A map-script function of the global state called at once.
    virtual void CallScript(const char* name, int32_t a, int32_t b) = 0;
    // A map-script function's truth; false when it is missing or fails.
    virtual bool CallScriptForBool(const char* name) = 0;
    // A deferred call run at the end of the turn.
    virtual void QueueScriptCall(const char* name, int32_t a, int32_t b) = 0;

    // The weather state's listeners: the script triggers and the net-event
    // signal.
    virtual void PostScriptTriggerEvent(Tw::CEvent& event) = 0;
    virtual void PostNetEvent(Tw::CEvent& event) = 0;
    // The move-speed factor of the game setup and the logic properties'
    // factors for rain and snow.
    virtual void SetGlobalMoveSpeedModifier(float factor) = 0;
    virtual float GetRainMoveSpeedFactor() const = 0;
    virtual float GetSnowMoveSpeedFactor() const = 0;
};

// The world of the process-wide game logic.
ISeasonsWorld& LogicSeasonsWorld();

}  // namespace EGL
