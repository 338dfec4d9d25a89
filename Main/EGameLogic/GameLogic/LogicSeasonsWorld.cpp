// The seasons' and the weather's world over the process-wide game logic.

#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/NetEventSignal.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/ScriptState.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Seasons/SeasonsWorld.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/System/Fpu.h"

namespace EGL {
namespace {

// Keeps no state of its own and looks up the process-wide logic at each call, so the one object
// stays usable when a logic is destroyed and another is created. Without a logic, queries give a
// neutral answer such as turn 0, false or factor 1, and setters do nothing.
class CLogicSeasonsWorld final : public ISeasonsWorld {
public:
    int32_t GetCurrentTurn() const override {
        const CGameLogic* logic = CGameLogic::Get();
        return logic != nullptr ? static_cast<int32_t>(logic->GetCurrentTurn()) : 0;
    }
    // Returned by reference, so a draw advances the generator itself and not a copy.
    Tw::CRandom16& GetRandom(const char* caller) override {
        CGameLogic* logic = CGameLogic::Get();
        if (logic != nullptr) return logic->GetRandom16(caller);
        // Without a logic nothing is synchronized; a source of its own.
        static Tw::CRandom16 s_Detached;
        // Lives until the process ends and carries its sequence on from call to call.
        return s_Detached;
    }
    const CSeasonsHandlerProps* GetSeasonsProps() const override {
        const CGameLogic* logic = CGameLogic::Get();
        return logic != nullptr ? logic->GetInitRecord().SeasonsProps : nullptr;
    }
    // There is no fallback here: the file-system manager must exist before this is called.
    Tw::IFileSystem& GetFileSystem() override { return *Tw::GetFileSystemMgr(); }

    bool HasLandscape() const override { return Landscape() != nullptr; }
    bool IsWaterFrozen() const override {
        const CLandscape* landscape = Landscape();
        return landscape != nullptr && landscape->IsWaterFrozen();
    }
    void SetWaterFrozen(bool frozen) override {
        if (CLandscape* landscape = Landscape()) landscape->SetWaterFrozen(frozen);
    }
    bool IsShallowWaterFlooded() const override {
        const CLandscape* landscape = Landscape();
        return landscape != nullptr && landscape->IsShallowWaterFlooded();
    }
    void SetShallowWaterFlooded(bool flooded) override {
        if (CLandscape* landscape = Landscape()) landscape->SetShallowWaterFlooded(flooded);
    }

    // Runs the function before returning, unlike QueueScriptCall, which leaves the call with the
    // logic.
    void CallScript(const char* name, int32_t a, int32_t b) override {
        CGameLogic* logic = CGameLogic::Get();
        IScriptState* global = logic != nullptr ? logic->GetGlobalScript() : nullptr;
        if (global == nullptr) return;
        global->CallGlobalFuncPassingIntInt(name, a, b);
        // The script may have left the FPU in another precision; the logic's float arithmetic
        // after the call must not depend on that.
        Tw::SetFpuSinglePrecision();
    }
    // False also stands for a missing logic or global script, so the caller cannot tell these from
    // a script that answered false.
    bool CallScriptForBool(const char* name) override {
        CGameLogic* logic = CGameLogic::Get();
        IScriptState* global = logic != nullptr ? logic->GetGlobalScript() : nullptr;
        if (global == nullptr) return false;
        const bool answer = global->CallGlobalFuncBool(name);
        Tw::SetFpuSinglePrecision();
        return answer;
    }
    void QueueScriptCall(const char* name, int32_t a, int32_t b) override {
        if (CGameLogic* logic = CGameLogic::Get()) logic->QueueScriptCall(name, a, b);
    }

    void PostScriptTriggerEvent(Tw::CEvent& event) override {
        // Set before posting, so that the handlers compute in single precision.
        Tw::SetFpuSinglePrecision();
        if (Tw::IPostEvent* triggers = GetEntityServices().ScriptTriggers) triggers->PostEvent(event);
    }
    // The leading :: in the call below picks the free function; without it this member would be
    // found and call itself.
    void PostNetEvent(Tw::CEvent& event) override {
        Tw::SetFpuSinglePrecision();
        ::EGL::PostNetEvent(event);
    }
    void SetGlobalMoveSpeedModifier(float factor) override {
        const CGameLogic* logic = CGameLogic::Get();
        CTurnClock* clock = logic != nullptr ? logic->GetTurnClock() : nullptr;
        // Replaces the earlier factor and does not multiply into it: 0.5 followed by 0.8 leaves
        // 0.8.
        if (clock != nullptr) clock->GlobalMoveSpeedModifier = factor;
    }
    float GetRainMoveSpeedFactor() const override {
        const CLogicProperties* rules = Rules();
        return rules != nullptr ? rules->GetWeatherMoveSpeedRainFactor() : 1.0f;
    }
    float GetSnowMoveSpeedFactor() const override {
        const CLogicProperties* rules = Rules();
        return rules != nullptr ? rules->GetWeatherMoveSpeedSnowFactor() : 1.0f;
    }

private:
    // Each of the three steps can yield null: the logic, its landscape and the terrain landscape
    // beneath it. Callers test only the final result.
    static CLandscape* Landscape() {
        const CGameLogic* logic = CGameLogic::Get();
        ILogicLandscape* landscape = logic != nullptr ? logic->GetLandscape() : nullptr;
        return landscape != nullptr ? landscape->GetTerrainLandscape() : nullptr;
    }
    static const CLogicProperties* Rules() {
        const CGameLogic* logic = CGameLogic::Get();
        return logic != nullptr ? logic->GetLogicProperties() : nullptr;
    }
};

}  // namespace

// The world is built on the first call and shared by all callers.
ISeasonsWorld& LogicSeasonsWorld() {
    static CLogicSeasonsWorld s_World;
    return s_World;
}

}  // namespace EGL
