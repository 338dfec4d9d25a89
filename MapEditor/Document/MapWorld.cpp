/*
 * Gives each map document a Lua state that lasts as long as the object, and a game logic that is
 * thrown away and rebuilt for each new, reset or loaded map. Creation goes through RecreateLogic,
 * which first clears this world's logic, then that of whichever world g_LogicOwner names, so that
 * pointer and m_Logic must change together. The finished logic is handed to the free functions
 * that read and write map files. Script calls share the one Lua state and leave its stack as they
 * found it.
 */
#include "MapEditor/Document/MapWorld.h"

#include <memory>
#include <string>

#include "AI/Core/Core.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"
#include "Sound/Object/Sound.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Streams/OpenFlags.h"
#include "TwLib/System/Fpu.h"

namespace {

// A start-up script larger than this is no script.
constexpr uint32_t kMaxWorldScriptBytes = 64u << 20;

// The world whose game logic is the process-wide one.
MapWorld* g_LogicOwner = nullptr;

}  // namespace

MapWorld::MapWorld(const EGL::SGameLogicInit& typeData, uint32_t addOn) : m_TypeData(typeData), m_AddOn(addOn) {
    m_Lua = EScr::CreateLuaState(nullptr, 0);
    try {
        // The results are ignored: a required script that is missing throws, but one that is found
        // and fails is only logged, and construction goes on.
        RunScriptFile("Script\\Global\\GlobalScript.lua", true);
        RunScriptFile("Script\\Local\\LocalScript.lua", true);
        RunScriptFile("Script\\Global\\GlobalScriptEx1.lua", false);
        RunScriptFile("Script\\Local\\LocalScriptEx1.lua", false);
        NewWorld();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so its two steps are
        // repeated here. The logic goes first because it was created with pointers to this Lua
        // state.
        DestroyLogic();
        EScr::CloseLuaState(m_Lua);
        throw;
    }
    // An add-on number of 0 leaves the key list empty.
    if (m_AddOn > 0) m_Keys.push_back(m_AddOn);
}

MapWorld::~MapWorld() {
    DestroyLogic();
    EScr::CloseLuaState(m_Lua);
}

void MapWorld::DestroyLogic() {
    // Makes repeated calls harmless, and keeps a world that has already lost its logic from
    // destroying the AI core that another world's logic is using.
    if (m_Logic == nullptr) return;
    m_Logic->Destroy();
    m_Logic = nullptr;
    if (g_LogicOwner == this) g_LogicOwner = nullptr;
    // The AI core lives as long as the logic it listens to.
    EAI::DestroyAICore();
}

void MapWorld::RecreateLogic() {
    DestroyLogic();
    // There is one game logic per process: another world's goes first.
    if (g_LogicOwner != nullptr) {
        Tw::LogPrintf("A new map world takes the game logic over from another one\n");
        g_LogicOwner->DestroyLogic();
    }
    // Both possible owners are cleared by now, so a logic still alive here came from elsewhere.
    // Throwing leaves this world without a logic.
    if (EGL::CGameLogic::Get() != nullptr) {
        throw Tw::CException("A game logic that no map world made is alive: the map world cannot make its own.",
                             __FILE__, __LINE__);
    }
    // Works on a copy, so m_TypeData stays as it was passed in and can serve the next logic too.
    EGL::SGameLogicInit init = m_TypeData;
    // Global and local scripts run in the same Lua state, so they see each other's globals.
    init.GlobalScriptState = m_Lua;
    init.LocalScriptState = m_Lua;
    init.TerritoryClaimsOff = 1;
    init.ExtraNumber = m_AddOn;
    // Each new logic gets a fresh AI core.
    EAI::DestroyAICore();
    init.OutsideListener = EAI::GetAIInterface();
    m_Logic = EGL::CreateGameLogic(init);
    // Ownership is recorded only once creation has succeeded.
    g_LogicOwner = this;
    // The logic's entities and effects post their sound events to the sound
    // object the logic is made with (none without sound).
    EGL::SEntityServices services = EGL::GetEntityServices();
    // Reads the current services, changes one field and writes them back, so the other services
    // are kept.
    services.Sound = init.Sound;
    EGL::SetEntityServices(services);
    // The editor never shows the fog of war.
    m_Logic->IsFoWActive = false;
    PreInitClimateZone();
}

// The climate zone's set-up of the scripts, when they have one: once the
// logic is made, and again when a map brings its own zone.
void MapWorld::PreInitClimateZone() {
    // The stack stays balanced on each path: "Logic" makes it one deep, the field two, the call or
    // the pop brings it back to one, and the last pop removes "Logic" even when it is nil.
    lua_State* L = m_Lua->GetLua();
    lua_getglobal(L, "Logic");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "PreInitClimateZone");
        if (lua_isfunction(L, -1)) {
            if (m_Lua->ProtectedCall(0, 0, 0) != 0) lua_pop(L, 1);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

void MapWorld::ResetLogic() { RecreateLogic(); }

void MapWorld::NewWorld(int32_t size) {
    RecreateLogic();
    m_Logic->CreateNewMap(EGL::SNewMapSize{size, size});
}

bool MapWorld::ReadMap(const Tw::CStr& path, EGL::CMapInfo& info, Tw::CStr& mapScript, Tw::CStr& localMapScript,
                       Tw::CStr& questScript, const MapMountedCallback& mounted) {
    Tw::SetFpuSinglePrecision();
    RecreateLogic();
    SMapScripts scripts{mapScript, localMapScript, questScript};
    // The :: is needed because the member of the same name hides the free function. The caller's
    // three script strings are assigned only after the map is accepted, while info and m_Keys go
    // straight to the reader.
    if (::ReadMap(*m_Logic, path, m_AddOn, m_Keys, info, scripts, mounted) == EMapReadResult::Refused) {
        // Nothing of a refused map stays behind.
        RecreateLogic();
        return false;
    }
    PreInitClimateZone();
    mapScript = scripts.Map;
    localMapScript = scripts.LocalMap;
    questScript = scripts.Quest;
    return true;
}

Tw::CStr MapWorld::WriteMap(const Tw::CStr& path, EGL::CMapInfo& info, const Tw::CStr& mapScript,
                            const Tw::CStr& localMapScript, const Tw::CStr& questScript,
                            const Platform::Gfx::Image* preview, bool asArchive) {
    if (m_Logic == nullptr) {
        throw Tw::CException("The map world has no map: another world took the game logic over.", __FILE__, __LINE__);
    }
    const SMapScripts scripts{mapScript, localMapScript, questScript};
    MapWriteProgress progress;
    if (m_Progress != nullptr) {
        // Joins the plain function pointer and its context into one callable. Both members are
        // looked up at each step, not captured by value.
        progress = [this](int32_t step) { m_Progress(m_ProgressContext, step); };
    }
    return ::WriteMap(*m_Logic, path, m_AddOn, asArchive, info, m_Keys, scripts, preview, progress);
}

void MapWorld::SetProgressCallback(ProgressFunction function, void* context) {
    m_Progress = function;
    m_ProgressContext = context;
}

bool MapWorld::RunString(const char* text) { return m_Lua->RunString(text); }

bool MapWorld::RunFile(const Tw::CStr& path) {
    try {
        // A file that is not there gives false without a log line; only a thrown Tw::CException is
        // logged.
        return RunScriptFile(path, false);
    } catch (const Tw::CException& e) {
        Tw::LogPrintf("The script %s cannot be run: %s\n", path.c_str(), e.GetMessage().c_str());
        return false;
    }
}

bool MapWorld::RunScriptFile(const Tw::CStr& path, bool required) {
    Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
    const Tw::SFileInfo info = files->GetFileInfo(path, 0, nullptr);
    Tw::CMemoryStream bytes;
    // The size is checked before reading, so an oversized file is never loaded. Exactly 64 MiB
    // (67108864 bytes) still passes. A directory or a failed read is treated like a missing file.
    if (!info.Exists || info.IsDirectory || info.Size > kMaxWorldScriptBytes ||
        !files->ReadWholeFile(bytes, path, Tw::kOpenFlagsReadQuiet)) {
        if (required) throw Tw::CFileException(Tw::FileErrorNotFound, path);
        return false;
    }
    // The stream holds counted bytes, while RunString takes a null-terminated text; the string
    // adds the terminator.
    const std::string text(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
    if (!m_Lua->RunString(text.c_str())) {
        Tw::LogPrintf("The script %s failed.\n", path.c_str());
        return false;
    }
    return true;
}

bool MapWorld::CallFunction(const char* name) {
    if (!m_Lua->IsGlobalFunction(name)) return false;
    lua_State* L = m_Lua->GetLua();
    lua_getglobal(L, name);
    // No arguments and no results, so only a failure leaves something to pop: the error message.
    if (m_Lua->ProtectedCall(0, 0, 0) != 0) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}
