/*
 * Loads the game's type data on first use and gives each test a world, a scratch folder and a
 * recorder of message boxes over it. TypeData() builds one process-wide record, and both the
 * worlds and the lookups by name read from it. SetUp() makes sure that record exists before a test
 * starts, while the world itself is built when World() is first asked for. The mounted file
 * systems are shared by the whole process, so a test that changes them affects the tests after it
 * until the data is mounted again.
 */
#include "MapEditor/Document/tests/MapWorldTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/SoundEntities.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LandscapeSize.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/DataFolders/DataFolders.h"
#include "TwLib/DataFolders/Language.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/FileSystem/DirectoryFileSystem.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/System/CurrentDir.h"

namespace MapWorldTest {
namespace {

namespace fs = std::filesystem;

// The type data of the whole process, loaded on first use.
struct STypeData {
    GGlue::CGluePropsMgr Props;
    EGL::SGameLogicInit Init{};
    std::string Scripts;  // the folder of the start-up scripts
    // Stays null when a manager is already registered under the clutter key; otherwise it owns the
    // one made here.
    std::unique_ptr<Tw::CIDManager> ClutterTypes;
    // Level and language are kept so that MountData() can repeat the same mount after
    // UnmountAll().
    int32_t Level = 0;
    Tw::SLanguageChoice Language;
};

// The tests' scripts in front of the data, whose own world scripts would
// otherwise stand in for them.
void MountScriptsInFront(const std::string& scripts) {
    Tw::GetFileSystemMgr()->Mount(Tw::CreateDirectoryFileSystem(scripts.c_str(), false, {}), true);
}

// The data's file systems at the level and in the language found.
void MountData(const STypeData& data) {
    // The option without twa files becomes the loose-folders flag; otherwise the flags are 0.
    Tw::MountDataFileSystems(data.Language.Language, data.Level,
                             data.Language.Options.NoTwaFiles ? uint32_t{Tw::MountLooseFolders} : 0u);
}

STypeData& TypeData() {
    // The static initializer runs once, and the record is never deleted, so references into it
    // stay valid for every test of the process.
    static STypeData* data = [] {
        // The order matters from here on: the current folder is set before the data folder is
        // searched for, and the level and language found go into the mount that LoadAll() reads
        // through.
        Tw::SetCurrentDir(Tw::CStr(CMapWorldTest::DataRoot().c_str()));
        Tw::RegisterArchiveCodecs();
        Tw::SetDataLevel(0);
        const int32_t level = Tw::FindDataFolder({});
        EXPECT_GE(level, 0);
        auto* made = new STypeData;
        made->Level = level;
        made->Language = Tw::ChooseLanguage();
        MountData(*made);
        made->Props.LoadAll(false);
        made->Props.FillLogicInitRecord(made->Init);
        // The clutter types come with the display's data, which the sample
        // data does not have yet: one is named here.
        if (Tw::GetIDManagerByKey(EGL::kClutterIDManagerKey) == nullptr) {
            made->ClutterTypes = std::make_unique<Tw::CIDManager>(EGL::kClutterIDManagerKey);
        }
        Tw::CIDManager* clutter = Tw::GetIDManagerByKey(EGL::kClutterIDManagerKey);
        // ID 1 is named only if it is free, so a clutter type that already has it keeps its name.
        if (!clutter->IsValidID(1)) clutter->RegisterID("Grass", 1);
        made->Scripts =
            (fs::path(::testing::TempDir()) / ("mapworld-scripts-" + std::to_string(::getpid()))).string();
        fs::create_directories(made->Scripts + "/script/global");
        fs::create_directories(made->Scripts + "/script/local");
        std::ofstream(made->Scripts + "/script/global/globalscript.lua") << "WorldGlobal = 'ready'\n";
        std::ofstream(made->Scripts + "/script/local/localscript.lua") << "WorldLocal = 'ready'\n";
        MountScriptsInFront(made->Scripts);
        return made;
    }();
    return *data;
}

}  // namespace

std::string CMapWorldTest::DataRoot() {
    const char* root = std::getenv("TW_DATA_ROOT");
    // An empty variable counts as unset and falls back to the source tree's Data folder.
    return root != nullptr && root[0] != '\0' ? root : std::string(TW_SOURCE_DIR) + "/Data";
}

const EGL::SGameLogicInit& CMapWorldTest::TypeDataInit() { return TypeData().Init; }

GGlue::CGluePropsMgr& CMapWorldTest::TypeDataProps() { return TypeData().Props; }

std::string CMapWorldTest::ScriptsFolder() { return TypeData().Scripts; }

void CMapWorldTest::MountOnlyScripts() {
    // Fetched before unmounting, because a first call loads the type data and mounts file systems
    // itself. The data stays unmounted afterwards until MountDataAndScripts() is called.
    STypeData& data = TypeData();
    Tw::GetFileSystemMgr()->UnmountAll();
    MountScriptsInFront(data.Scripts);
}

void CMapWorldTest::MountDataAndScripts() {
    STypeData& data = TypeData();
    Tw::GetFileSystemMgr()->UnmountAll();
    MountData(data);
    MountScriptsInFront(data.Scripts);
}

void CMapWorldTest::SetUp() {
    TypeData();
    m_PreviousNotify = Tw::SetUserNotifySink(&m_Notify);
    m_Root = (fs::path(::testing::TempDir()) / ("mapworld-" + std::to_string(::getpid()))).string();
    fs::remove_all(m_Root);
    fs::create_directories(m_Root);
}

void CMapWorldTest::TearDown() {
    // The world goes first, so messages from its destruction still reach the recorder.
    m_World.reset();
    Tw::SetUserNotifySink(m_PreviousNotify);
    std::error_code error;
    // The error code overload keeps a failed removal from throwing out of the teardown.
    fs::remove_all(m_Root, error);
}

MapWorld& CMapWorldTest::World(uint32_t addOn) {
    if (m_World == nullptr || m_World->GetAddOn() != addOn) {
        // The old world is destroyed before the new one is built, so two never exist together.
        // References taken from the old one end here; asking again for the same add-on returns the
        // same world with its state.
        m_World.reset();
        m_World = std::make_unique<MapWorld>(TypeData().Init, addOn);
    }
    return *m_World;
}

// Passes the current world's add-on on: after World(2), a plain World() would replace that world
// with one of add-on 0.
EGL::CGameLogic& CMapWorldTest::Logic() { return *World(m_World != nullptr ? m_World->GetAddOn() : 0).GetGameLogic(); }

EGL::CLandscape& CMapWorldTest::Landscape() { return Logic().GetMapLandscape()->Get(); }

std::string CMapWorldTest::Folder(const std::string& name) {
    const std::string path = m_Root + "/" + name;
    // Clears what is below the name too: Folder("preview") followed by Folder("preview/map") keeps
    // the files in preview, while the reverse order deletes map.
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

uint32_t CMapWorldTest::Place(const char* type, float x, float y) {
    const EGL::CEntitiesProps* props = TypeData().Init.EntitiesProps;
    EGL::CEntityCreator creator;
    creator.EntityType = props->GetEntityTypeIDManager()->GetIDByName(type);
    creator.Position = EGL::C2DVector(x, y);
    return Logic().CreateEntity(creator, true);
}

void CMapWorldTest::GiveTheMapTo(int32_t player) {
    EGL::CTerritoryManager& territories = *Logic().GetTerritories();
    const uint32_t territory = territories.CreateTerritory(player, "Whole map", 0xFF3050C0u);
    // One side serves for rows and columns, so the map has to be square.
    const int32_t side = EGL::GetLandscapeSize().HiResX;
    for (int32_t row = 0; row < side; ++row) {
        for (int32_t column = 0; column < side; ++column) territories.SetTerritoryIDAt(territory, column, row);
    }
    territories.Rebuild();
}

std::string CMapWorldTest::SoundPointType() {
    const EGL::CEntitiesProps* props = TypeData().Init.EntitiesProps;
    const Tw::CIDManager* names = props->GetEntityTypeIDManager();
    for (uint32_t type = 1; type <= names->GetNameCount(); ++type) {
        const EGL::CEntityProps* entity = props->GetProps(type);
        // The cast gives null for missing props as well as for other kinds, so both are passed
        // over. The first match wins, and without one the result is an empty string.
        if (dynamic_cast<const EGL::CSoundPointEntityProperties*>(entity) != nullptr) return names->GetName(type).c_str();
    }
    return "";
}

std::vector<std::string> CMapWorldTest::Entities() {
    std::vector<std::string> texts;
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    const Tw::CIDManager* names = TypeData().Init.EntitiesProps->GetEntityTypeIDManager();
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity == nullptr) continue;
        char text[160];
        // One decimal is kept, so x 12.34 reads as 12.3, and entities closer than that can give
        // equal texts.
        snprintf(text, sizeof text, "%s@%.1f,%.1f", names->GetName(entity->EntityType).c_str(),
                 entity->GetPosition().X, entity->GetPosition().Y);
        texts.push_back(text);
    }
    // Sorting makes the result independent of the slots used. It compares text, so "@10.0" comes
    // before "@9.0" for the same type.
    std::sort(texts.begin(), texts.end());
    return texts;
}

}  // namespace MapWorldTest
