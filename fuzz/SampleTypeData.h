#pragma once
// The sample game data mounted as the game mounts its data folders, and its
// type files loaded: what the fuzz targets that run a whole logic stand on.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "FuzzSupport.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/DataFolders/DataFolders.h"
#include "TwLib/DataFolders/Language.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/Archive/ArchiveFile.h"
#include "TwLib/FileSystem/DirectoryFileSystem.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/PathUtils.h"

namespace TwFuzz {

// The mounted sources that name a folder or an archive relative to the
// working folder name it below `root` by its full path instead.
inline void RootSampleDataMounts(const std::filesystem::path& root) {
    Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
    const auto full = [&root](const Tw::CStr& path) {
        std::string text(path.c_str());
        for (char& c : text) c = c == '\\' ? '/' : c;
        return Tw::IsAbsolutePath(path) ? text : (root / text).lexically_normal().string();
    };
    std::vector<std::unique_ptr<Tw::IFileSystem>> mounts;
    for (uint32_t i = 0; i < files->GetMountCount(); ++i) {
        Tw::IFileSystem* mount = files->GetMount(i);
        if (const auto* folder = dynamic_cast<const Tw::CDirectoryFileSystem*>(mount)) {
            std::vector<Tw::CStr> prefixes;
            for (uint32_t f = 0; f < folder->GetFilterCount(); ++f) prefixes.push_back(folder->GetFilter(f));
            mounts.push_back(Tw::CreateDirectoryFileSystem(Tw::CStr(full(folder->GetRoot()).c_str()), false, prefixes));
        } else if (const auto* archive = dynamic_cast<const Tw::CTwArchiveFileV4*>(mount)) {
            mounts.push_back(Tw::OpenArchive(Tw::CStr(full(archive->GetName()).c_str()), 0));
        } else {
            fprintf(stderr, "fuzz: the sample data holds a source that is neither a folder nor an archive\n");
            abort();
        }
        if (mounts.back() == nullptr) abort();
    }
    files->UnmountAll();
    for (std::unique_ptr<Tw::IFileSystem>& mount : mounts) files->Mount(std::move(mount), false);
}

// Mounts the sample data as the game mounts its data folders, leaving the
// working folder where it is: the data folder is found and mounted from
// inside it, and the sources are then named by their full paths.
inline void MountSampleData() {
    const std::filesystem::path root = std::filesystem::absolute(SampleDataFolder());
    CScopedWorkingFolder inData(root);
    Tw::RegisterArchiveCodecs();
    Tw::SetDataLevel(0);
    const int32_t level = Tw::FindDataFolder({});
    const Tw::SLanguageChoice language = Tw::ChooseLanguage();
    Tw::MountDataFileSystems(language.Language, level >= 0 ? level : 0,
                             language.Options.NoTwaFiles ? uint32_t{Tw::MountLooseFolders} : 0u);
    RootSampleDataMounts(root);
}

// Mounts the sample data, loads its types into `typeData` and fills the
// logic's initialisation record from them (territory claims off, so a logic
// made per input stays cheap).
inline void LoadSampleTypeData(GGlue::CGluePropsMgr& typeData, EGL::SGameLogicInit& init) {
    MountSampleData();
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
