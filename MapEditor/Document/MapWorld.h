#pragma once
// MapWorld: the world of the open map, one per map document.  It owns the
// map's script state and the game logic (process-wide, replaced whenever a
// map is made, read or restored), knows the add-on's keys, and reads and
// writes the map as a map folder or a map archive (MapEditor/Files).
//
// The game logic is one per process: a world that makes one while another
// world holds it takes it over (the other world's logic is destroyed and it
// holds no map until it makes, reads or restores one again).  A game logic
// that no world made stops the world from making its own (Tw::CException).
//
// Made over the loaded type data: the script state runs
// "Script\Global\GlobalScript.lua" and "Script\Local\LocalScript.lua"
// (required: a missing one throws Tw::CFileException), then
// "Script\Global\GlobalScriptEx1.lua" and "Script\Local\LocalScriptEx1.lua"
// when they are there; then a new 65 x 65 map is made.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/GameLogicInit.h"
#include "MapEditor/Files/MapFiles.h"
#include "TwLib/Strings/Str.h"

namespace EGL {
class CGameLogic;
class CMapInfo;
}  // namespace EGL
namespace EScr {
class CLuaState;
}
namespace Platform::Gfx {
struct Image;
}

class MapWorld {
public:
    static constexpr int32_t kDefaultMapSize = 65;
    using ProgressFunction = void (*)(void* context, int32_t step);

    // typeData: the logic's init record as the type data fills it; the
    // script states and the add-on number are the world's own.
    MapWorld(const EGL::SGameLogicInit& typeData, uint32_t addOn);
    MapWorld(const MapWorld&) = delete;
    MapWorld& operator=(const MapWorld&) = delete;
    ~MapWorld();

    // A new game logic holding no map (a snapshot is read into it).
    void ResetLogic();
    // A new game logic with an empty map of size x size squares.
    void NewWorld(int32_t size = kDefaultMapSize);
    // A new game logic, then the map at the path (see ReadMap in
    // MapFiles.h, with its mounted callback).  False when the map is
    // refused; the logic then holds no map.
    bool ReadMap(const Tw::CStr& path, EGL::CMapInfo& info, Tw::CStr& mapScript, Tw::CStr& localMapScript,
                 Tw::CStr& questScript, const MapMountedCallback& mounted = {});
    // Writes the logic's map (as a folder, or as an archive); the progress
    // callback sees the steps 0 to 6.  Throws Tw::CException (also when the
    // world holds no logic); the map that was at the path is then as it was.
    // Answers the path written.
    Tw::CStr WriteMap(const Tw::CStr& path, EGL::CMapInfo& info, const Tw::CStr& mapScript,
                      const Tw::CStr& localMapScript, const Tw::CStr& questScript, const Platform::Gfx::Image* preview,
                      bool asArchive);
    void SetProgressCallback(ProgressFunction function, void* context);

    // Runs a text in the script state; false when it does not compile or
    // fails.
    bool RunString(const char* text);
    // Runs a script file of the file system; false when it is not there or
    // fails.
    bool RunFile(const Tw::CStr& path);
    // Calls a global function without arguments; false when there is none
    // or it fails.
    bool CallFunction(const char* name);

    // Null while another world holds the process's game logic.
    EGL::CGameLogic* GetGameLogic() const { return m_Logic; }
    EScr::CLuaState* GetScriptState() const { return m_Lua; }
    const std::vector<uint32_t>& GetKeys() const { return m_Keys; }
    uint32_t GetAddOn() const { return m_AddOn; }
    const EGL::SGameLogicInit& GetTypeData() const { return m_TypeData; }

private:
    void RecreateLogic();
    void PreInitClimateZone();
    void DestroyLogic();
    bool RunScriptFile(const Tw::CStr& path, bool required);

    EGL::SGameLogicInit m_TypeData;
    uint32_t m_AddOn;
    std::vector<uint32_t> m_Keys;
    EScr::CLuaState* m_Lua = nullptr;
    EGL::CGameLogic* m_Logic = nullptr;
    ProgressFunction m_Progress = nullptr;
    void* m_ProgressContext = nullptr;
};
