// Feeds arbitrary saved trigger parts (the save game's "GlobalTriggerSystem.bin"
// and "LocalTriggerSystem.bin": a block "ScriptTriggerSystem" in any
// serialized form) to a state's triggers that already hold some, then
// dispatches the events of every loaded trigger and saves the result again.
// Bad input must end in Tw::CException and change nothing; whatever loads
// must dispatch and save without a crash, a hang or unbounded memory.  The
// state runs at the default limits on a virtual clock (every reading a
// millisecond later), and all dispatches of one input are one turn: the
// turn's time budget, the host memory limit and the trigger bounds are
// what keeps each input short, summed over all its calls.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "Script/Lua/LuaState.h"
#include "Script/Lua/LuaStateBlock.h"
#include "Script/Triggers/ScriptTriggerSystem.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// The functions saved triggers name, some of which change triggers, raise
// events or never end while they run.
constexpr const char* kTriggerFuzzFunctions =
    "count = 0 "
    "function Cond(a, b) count = count + 1 return a end "
    "function Act(a) count = count + 1 return a end "
    "function Once() return true end "
    "function Unrequest(id) Trigger.UnrequestTrigger(id) Trigger.DisableTrigger(id) end "
    "function Spawn(t) Trigger.RequestTrigger(t or 0, 'Cond', 'Act', 1, {1}, {2}) end "
    "function Raise(t) Test.Post(t or 0) end "
    "function Loop() while true do end end "
    "function Fail() local x = nil return x.y end "
    "function Again(t) Trigger.RequestTrigger(t or 0, nil, 'Again', 1, nil, {t}) end "
    "function Hoard(t) local s = string.rep('x', 2^20) local p = {} for i = 1, 256 do p[i] = s end "
    "  Trigger.RequestTrigger(t or 0, nil, 'Act', 1, nil, p) end "
    "function Churn() for i = 1, 1000 do local id = Trigger.RequestTrigger(0, nil, 'Act', 1) "
    "  Trigger.DisableTrigger(id) Trigger.UnrequestTrigger(id) end end "
    "function Divert() setmetatable(_G, {__index = function() while true do end end}) end";

// The scripts whose saved triggers are the seeds.
constexpr const char* kTriggerFuzzSeedScripts[] = {
    "Trigger.RequestTrigger(5, 'Cond', 'Act', 1, {1, 'text', {}}, {2.5})",
    "Trigger.RequestTrigger(0, nil, 'Once', 1) Trigger.RequestTrigger(0, nil, 'Act', 0, nil, {'x'}) "
    "Trigger.RequestTrigger(7, nil, 'Unrequest', 1, nil, {1}) Trigger.DisableTriggerSystem(1)",
    "Trigger.RequestTrigger(9, nil, 'Spawn', 1, nil, {9}) Trigger.RequestTrigger(9, nil, 'Raise', 1, nil, {9}) "
    "Trigger.RequestTrigger(9, 'Loop', 'Fail', 1)",
    "for i = 1, 6 do Trigger.RequestTrigger(11, nil, 'Loop', 1) end Trigger.RequestTrigger(11, nil, 'Again', 1, nil, {11}) "
    "Trigger.RequestTrigger(11, nil, 'Hoard', 1, nil, {11}) Trigger.RequestTrigger(11, nil, 'Churn', 1)",
    "Trigger.RequestTrigger(12, nil, 'Divert', 1) Trigger.RequestTrigger(12, 'Missing', 'Missing', 1)",
};

// A clock that moves a millisecond at every reading.
uint64_t g_TriggerFuzzClockNs = 1000000000u;
uint64_t TriggerFuzzClock(void*) { return g_TriggerFuzzClockNs += 1000000u; }

int TriggerFuzzPost(lua_State* L) {
    if (EScr::CScriptTriggerSystem* system = EScr::GetScriptTriggerSystem()) {
        Tw::CEvent event(static_cast<uint32_t>(EScr::CLuaState::From(L)->ToInteger(1)));
        system->PostEvent(event);
    }
    return 0;
}

// A state with the functions and small limits, and the trigger system over it.
EScr::CLuaState* TriggerFuzzMakeState() {
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
    EScr::SetScriptClock(state->GetLua(), TriggerFuzzClock, nullptr);
    state->RegisterFunction("Test", "Post", TriggerFuzzPost, nullptr);
    EScr::CreateScriptTriggerSystem(state, nullptr);
    if (!state->RunString(kTriggerFuzzFunctions)) {
        fprintf(stderr, "ScriptTriggerStateFuzz: the functions do not run\n");
        abort();
    }
    return state;
}

void TriggerFuzzClose(EScr::CLuaState* state) {
    EScr::GetScriptTriggerSystem()->Release();
    EScr::CloseLuaState(state);
}

std::string TriggerFuzzSave(EScr::CLuaStateSpecificTriggerSystem& system, uint32_t mode) {
    return TwFuzz::WriteSerializedBlock("root", mode, [&](Tw::ISerializationWriter* writer) {
        EScr::SerializeTriggerSystemPart(writer, system);
    });
}

void TriggerFuzzWriteSeeds(const char* folder) {
    int number = 0;
    for (const char* script : kTriggerFuzzSeedScripts) {
        EScr::CLuaState* state = TriggerFuzzMakeState();
        if (!state->RunString(script)) {
            fprintf(stderr, "ScriptTriggerStateFuzz: a seed script fails\n");
            exit(1);
        }
        EScr::CLuaStateSpecificTriggerSystem& system = *EScr::GetScriptTriggerSystem()->GetStateSystemAt(0);
        for (uint32_t mode : TwFuzz::kSerializationModes) {
            TwFuzz::WriteSeed(folder, "triggers" + std::to_string(number++), TriggerFuzzSave(system, mode));
        }
        TriggerFuzzClose(state);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        TriggerFuzzWriteSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    EScr::CLuaState* state = TriggerFuzzMakeState();
    EScr::CLuaStateSpecificTriggerSystem& system = *EScr::GetScriptTriggerSystem()->GetStateSystemAt(0);
    if (!state->RunString(kTriggerFuzzSeedScripts[0])) abort();
    const std::string before = TriggerFuzzSave(system, Tw::SerializationModeXml);
    const bool loaded = TwFuzz::ReadRootBlockWith(
        data, size, [&](Tw::ISerializationReader* reader) { EScr::SerializeTriggerSystemPart(reader, system); });
    if (!loaded && TriggerFuzzSave(system, Tw::SerializationModeXml) != before) {
        fprintf(stderr, "ScriptTriggerStateFuzz: a refused part changed the triggers\n");
        abort();
    }
    // Every loaded trigger's event, twice (the second dispatch removes what
    // the first marked), then a new request and a save.
    std::set<uint32_t> types;
    for (uint32_t id : system.GetTriggerIDs()) {
        types.insert(static_cast<uint32_t>(system.FindTrigger(id)->GetEventType()));
    }
    {
        EScr::CScriptTurnScope turn(state->GetLua());
        for (int round = 0; round < 2; ++round) {
            for (uint32_t type : types) {
                Tw::CEvent event(type);
                EScr::GetScriptTriggerSystem()->PostEvent(event);
            }
        }
    }
    state->RunString("Trigger.RequestTrigger(0, 'Cond', 'Act', 1)");
    TriggerFuzzSave(system, Tw::SerializationModeBinary);
    TriggerFuzzClose(state);
    return 0;
}
