#pragma once
// The sample game data mounted as the game mounts its data folders, and its
// type files loaded: what the fuzz targets that run a whole logic stand on.

#include <cstdint>

#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "FuzzSupport.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/DataFolders/DataFolders.h"
#include "TwLib/DataFolders/Language.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/System/CurrentDir.h"

namespace TwFuzz {

// Mounts the sample data, loads its types into `typeData` and fills the
// logic's initialisation record from them (territory claims off, so a logic
// made per input stays cheap).
inline void LoadSampleTypeData(GGlue::CGluePropsMgr& typeData, EGL::SGameLogicInit& init) {
    Tw::SetCurrentDir(Tw::CStr(SampleDataFolder().c_str()));
    Tw::RegisterArchiveCodecs();
    Tw::SetDataLevel(0);
    const int32_t level = Tw::FindDataFolder({});
    const Tw::SLanguageChoice language = Tw::ChooseLanguage();
    Tw::MountDataFileSystems(language.Language, level >= 0 ? level : 0,
                             language.Options.NoTwaFiles ? uint32_t{Tw::MountLooseFolders} : 0u);
    typeData.LoadAll(false);
    typeData.FillLogicInitRecord(init);
    init.TerritoryClaimsOff = 1;
}

// A fresh logic over `base` with a fresh script state: runs the action and
// destroys both, also when the action throws.
template <class F>
void WithFreshLogic(const EGL::SGameLogicInit& base, F&& action) {
    EScr::CLuaState* lua = EScr::CreateLuaState(nullptr, 0);
    EGL::SGameLogicInit init = base;
    init.GlobalScriptState = lua;
    init.LocalScriptState = lua;
    EGL::CGameLogic* logic = EGL::CreateGameLogic(init);
    try {
        action(*logic);
    } catch (...) {
        logic->Destroy();
        EScr::CloseLuaState(lua);
        throw;
    }
    logic->Destroy();
    EScr::CloseLuaState(lua);
}

}  // namespace TwFuzz
