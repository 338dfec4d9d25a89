#pragma once
// The sample game data mounted as the game mounts its data folders, and its
// type files loaded: what the fuzz targets that run a whole logic stand on.

#include <cstdint>

#include "EGameLogic/Core/GameLogicInit.h"
#include "FuzzSupport.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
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

}  // namespace TwFuzz
