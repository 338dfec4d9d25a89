#include "StartUp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "EditorPaths.h"
#include "SoundOutput.h"
#include "MapEditor/Settings/EditorRunSettings.h"
#include "Platform/Win/Ui/Window.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/MapLoader/MapFolder.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "GGlue/Effects/EffectsPropsMgr.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/Goods/GoodsPropsMgr.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "GGlue/Water/GlueWaterPropsMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/DataFolders/DataFolders.h"
#include "TwLib/DataFolders/Language.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/Errors/ErrorReport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/OSFileSystem.h"
#include "TwLib/Log/CrashHandler.h"
#include "TwLib/Log/LocalTime.h"
#include "TwLib/Log/LogFile.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/CurrentDir.h"
#include "TwLib/System/ProgramPath.h"
#include "TwLib/System/Registry.h"
#include "TwLib/UserFolders/UserFolders.h"

namespace {

const char* const kEditorDisplayName = "Kelmarsh Map Editor";
// The program folder of the game's own build layout.
const char* const kProgramFolderSuffix = "\\prg\\km\\_tmp\\bin\\";

bool IsDataRoot(const Tw::CStr& folder) {
    Tw::CStr languageFile(folder);
    languageFile.Append("/base/twa/kmlng.ini");
    const Tw::SFileInfo info = Tw::GetOSFileSystem().GetFileInfo(languageFile, 0, nullptr);
    return info.Exists && !info.IsDirectory;
}

// Makes the data root the current folder: the one given, or the sample data
// of the build tree the program was built in (<build>/bin/MapEditor ->
// <build>/Data, which the build writes from the repository's Data folder and
// the asset generator).
bool EnterDataRoot(const SCommandLine& commandLine) {
    if (!commandLine.DataRoot.IsEmpty()) {
        const std::string disk = Tw::ToDiskPath(commandLine.DataRoot.View());
        if (disk.empty() || !Tw::SetCurrentDir(Tw::CStr(disk.c_str()))) {
            fprintf(stderr, "MapEditor: the data root \"%s\" cannot be entered.\n", commandLine.DataRoot.c_str());
            return false;
        }
        return true;
    }
    Tw::CStr besideBuildTree = Tw::GetProgramFolder();
    besideBuildTree.Append("/../Data");
    if (IsDataRoot(besideBuildTree)) Tw::SetCurrentDir(Tw::CStr(Tw::ToDiskPath(besideBuildTree.View()).c_str()));
    return true;
}

Tw::CStr DatedLogPath(const Tw::CStr& logsFolder) {
    Tw::SLocalTime now;
    Tw::GetLocalTime(now);
    char name[64];
    snprintf(name, sizeof name, "_%.4d-%.2d-%.2d_%.2d-%.2d-%.2d.%s", now.year, now.month, now.day, now.hour,
             now.minute, now.second, "log");
    Tw::CStr path(logsFolder);
    path.Append("\\KmMapEditor");
    path.Append(name);
    return path;
}

// The sample map of the data, loaded into the logic as the editor opens a
// map: what it holds in one line for the log and the console.
const char* const kSampleMapPath = "maps\\sample";

Tw::CStr LoadSampleMap(EGL::CGameLogic& logic) {
    Tw::CStr text(256u);
    Tw::CStr info(kSampleMapPath);
    info.Append("\\info.xml");
    if (!Tw::Exists(*Tw::GetFileSystemMgr(), info, 0)) {
        text.Format("no sample map \"%s\"", kSampleMapPath);
        return text;
    }
    try {
        EGL::CMapInfo mapInfo;
        if (!EGL::ReadMapFolder(logic, kSampleMapPath, mapInfo)) {
            Tw::LogPrintf("At least one object couldn't be build!\nCheck out the log for more information.\n");
        }
        int32_t players = 0;
        for (int32_t player = 1; player <= 8; ++player) {
            if (logic.GetPlayerManager() != nullptr && logic.GetPlayerManager()->PlayerExists(player)) ++players;
        }
        uint32_t checksum = 0;
        logic.ComputeStateChecksum(&checksum);
        const EGL::CEntityManager* entities = EGL::GetEntityManager();
        text.Format("sample map \"%s\" loaded (%d entities, %d players, checksum 0x%08X)", kSampleMapPath,
                    entities != nullptr ? entities->GetNumberOfItems() : 0, players, checksum);
    } catch (const Tw::CException& e) {
        Tw::LogPrintf("The sample map \"%s\" could not be loaded: %s\n", kSampleMapPath, e.GetMessage().c_str());
        text.Format("sample map \"%s\" not loaded (see the log)", kSampleMapPath);
    }
    Tw::LogPrintf("%s.\n", text.c_str());
    return text;
}

uint32_t NameCount(const Tw::CIDManager* manager) { return manager != nullptr ? manager->GetNameCount() : 0; }

// What the type data holds, in one line for the log and the console.
Tw::CStr DescribeTypeData(const GGlue::CGluePropsMgr& typeData) {
    Tw::CStr text(256u);
    text.Format("%u entity types, %u goods, %u effects, %u terrain types, %u water types, %u animations, %u icons",
                NameCount(typeData.GetEntitiesPropsMgr()->GetEntityTypeIDManager()),
                NameCount(typeData.GetGoodsPropsMgr()->GetGoodTypeIDManager()),
                NameCount(typeData.GetEffectsPropsMgr()->GetEffectTypeIDManager()),
                NameCount(typeData.GetTerrainPropsMgr()->GetTerrainTypeIDManager()),
                NameCount(typeData.GetWaterPropsMgr()->GetWaterTypeIDManager()),
                NameCount(typeData.GetEntitiesPropsMgr()->GetAnimationIDManager()),
                NameCount(GGlue::GetOnScreenIconIDManager()));
    return text;
}

}  // namespace

SCommandLine ParseCommandLine(int argc, const char* const* argv) {
    SCommandLine commandLine;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (strcmp(arg, "-base") == 0) {
            commandLine.DataLevel = 0;
        } else if (strcmp(arg, "-extra") == 0 && i + 1 < argc) {
            const char* number = argv[++i];
            if (number[0] < '1' || number[0] > '9' || number[1] != '\0') {
                commandLine.Error.Append("-extra needs an add-on number from 1 to 9");
            } else {
                commandLine.DataLevel = number[0] - '0';
            }
        } else if (strcmp(arg, "-data") == 0 && i + 1 < argc) {
            commandLine.DataRoot = argv[++i];
        } else if (strcmp(arg, "-nosound") == 0) {
            commandLine.NoSound = true;
        } else if (strcmp(arg, "-nosplash") == 0) {
            commandLine.NoSplash = true;
        } else {
            commandLine.Error = "unknown option ";
            commandLine.Error.Append(arg);
        }
    }
    if (commandLine.DataRoot.IsEmpty()) {
        const char* root = getenv("TW_DATA_ROOT");
        if (root != nullptr) commandLine.DataRoot = root;
    }
    return commandLine;
}

int RunEditor(const SCommandLine& commandLine) {
    if (!commandLine.Error.IsEmpty()) {
        fprintf(stderr, "MapEditor: %s.\nUsage: MapEditor [-base | -extra <n>] [-data <data root>] [-nosound] "
                        "[-nosplash]\n", commandLine.Error.c_str());
        return 2;
    }
    Tw::SetDataLevel(commandLine.DataLevel);
    if (!EnterDataRoot(commandLine)) return 1;
    const int32_t level = Tw::FindDataFolder({Tw::CStr(kProgramFolderSuffix)});
    if (level < 0) {
        fprintf(stderr,
                "MapEditor: no game data found (a folder holding base/twa/kmlng.ini); give it with -data <path> or "
                "TW_DATA_ROOT.\n");
        return 1;
    }

    Tw::CStr logPath;
    bool logOpen = false;
    uint32_t mounted = 0;
    uint32_t handlers = 0;
    Tw::CStr sampleMapText;
    // The type data lives as long as the map document would; the script
    // state (one for the logic's global and local scripts, as in the
    // editor) as long as the logic.
    GGlue::CGluePropsMgr typeData;
    EScr::CLuaState* scripts = nullptr;
    Tw::CStr typeDataText;
    Tw::SLanguageChoice language;
    // The main window's rectangle, as the settings file keeps it (there is no
    // main window yet to show it).
    SWindowRect mainWindow = DefaultMainWindowRect(Platform::Win::GetSystemMetrics(Platform::Win::SM_CXSCREEN),
                                                   Platform::Win::GetSystemMetrics(Platform::Win::SM_CYSCREEN));
    bool settingsRead = false;
    try {
        Tw::RegisterArchiveCodecs();
        language = Tw::ChooseLanguage();
        InitEditorPaths(language.Title.c_str());
        const Tw::CStr& logs = EditorPaths().User.Logs;
        Tw::PruneOldFiles(logs, "KmMapEditor*.log", 10);
        Tw::PruneOldFiles(logs, "KmMapEditor*.dmp", 10);
        logPath = DatedLogPath(logs);
        logOpen = Tw::OpenProgramLog(logPath.c_str(), 0);
        if (!logOpen) fprintf(stderr, "MapEditor: the log \"%s\" cannot be written.\n", logPath.c_str());
        Tw::WriteLogHeader(kEditorDisplayName, nullptr);
        Tw::SetCrashDumpLocation(logs.c_str(), "\\KmMapEditor");
        if (!commandLine.NoSound) OpenSoundOutput();
        Tw::MountDataFileSystems(language.Language, level, language.Options.NoTwaFiles ? uint32_t{Tw::MountLooseFolders} : 0u);
        mounted = Tw::GetFileSystemMgr()->GetMountCount();
        typeData.LoadAll(false);
        typeDataText = DescribeTypeData(typeData);
        Tw::LogPrintf("Type data loaded: %s.\n", typeDataText.c_str());

        // The game logic over the type data, as a new map starts it; the
        // editor never shows the fog of war.
        EGL::SGameLogicInit init{};
        typeData.FillLogicInitRecord(init);
        init.TerritoryClaimsOff = 1;
        init.ExtraNumber = static_cast<uint32_t>(commandLine.DataLevel);
        scripts = EScr::CreateLuaState(nullptr, 0);
        init.GlobalScriptState = scripts;
        init.LocalScriptState = scripts;
        EGL::CGameLogic* logic = EGL::CreateGameLogic(init);
        logic->IsFoWActive = false;
        handlers = logic->GetHandlers().Size();
        Tw::LogPrintf("Game logic created: turn %u, %u command handlers, add-on %u.\n", logic->GetCurrentTurn(),
                      handlers, logic->GetExtraNumber());
        sampleMapText = LoadSampleMap(*logic);

        // The settings file, read once the document and the main window
        // would exist; a missing or broken file leaves the defaults.
        settingsRead = ReadEditorSettingsAtStartUp(EditorPaths().Editor.EditorUser, mainWindow);
    } catch (const Tw::CException& e) {
        Tw::ReportError(0, __FILE__, __LINE__, "Start-up", e.GetMessage().c_str());
        return 1;
    }

    // Closing: the settings file is written as the main window closes.
    const bool settingsWritten = WriteEditorSettingsOnClose(EditorPaths().Editor.EditorUser, mainWindow);

    // Shutdown: the logic goes before the type data it was made over and the
    // script state it ran in.
    if (EGL::CGameLogic* logic = EGL::GetGameLogic()) {
        logic->Destroy();
        Tw::LogWrite("Game logic destroyed.\n");
    }
    if (scripts != nullptr) EScr::CloseLuaState(scripts);
    Tw::WriteLocalTime();
    Tw::LogWrite("The program is exiting correctly\n");
    Tw::CloseLog();
    printf("MapEditor: data folder \"%s\" (level %d, language %s%s), %u data sources mounted, type data loaded (%s), "
           "game logic created and destroyed (%u command handlers), %s, %s \"%s\"%s; no editor shell yet, "
           "exiting.\n",
           Tw::GetCurrentDir().c_str(), level, language.Language.c_str(),
           language.DeveloperMode ? ", developer mode" : "", mounted, typeDataText.c_str(), handlers,
           sampleMapText.c_str(),
           logOpen ? "log" : "no log:", Tw::ToDiskPath(logPath.View()).c_str(), logOpen ? "" : " could not be written");
    printf("MapEditor: settings \"%s\" %s, %s on closing.\n",
           Tw::ToDiskPath(EditorSettingsPath(EditorPaths().Editor.EditorUser).View()).c_str(),
           settingsRead ? "read" : "not read", settingsWritten ? "written" : "not written");
    return 0;
}
