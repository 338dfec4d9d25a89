// The map document over the sample data: New, Load and Save with their
// backups, border, validation, start positions, animal warning, title and
// cutscenes; the map path in the registry; the "MapEditor" script table and
// the camera types.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Camera/Cutscene/Cutscene.h"
#include "Camera/Cutscene/CutsceneManager.h"
#include "Camera/Cutscene/LogicCutsceneEvents.h"
#include "EDisplay/Services/Display/Display.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/SoundEntities.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Engine/Engine.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/Exploration.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "TwLib/IDManager/IDManager.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Kit/Core/Engine.h"
#include "MapEditor/Document/CameraCallbacks.h"
#include "MapEditor/Document/CrashSave.h"
#include "MapEditor/Document/DocumentCameraSource.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Display/GUIManager.h"
#include "EDisplay/Services/Landscape/DisplayLandscape.h"
#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Landscape/LandscapeFogOfWar.h"
#include "EDisplay/Services/Landscape/LandscapeResources.h"
#include "EDisplay/Services/Landscape/TerrainTextures.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Raster/Raster.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "MapEditor/Document/EditorScriptTable.h"
#include "MapEditor/Document/MapCutscenes.h"
#include "MapEditor/Document/MapEditorDocument.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "Platform/Audio/Audio.h"
#include "Platform/Common/Clock.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/System/Record.h"
#include "Platform/Win/Ui/Messages.h"
#include "Script/Lua/LuaState.h"
#include "Script/Lua/tests/LuaTestSupport.h"
#include "Script/Triggers/EventsTable.h"
#include "Script/Triggers/ScriptTriggerSystem.h"
#include "Sound/Object/Sound.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "TwLib/System/Registry.h"
#include "TwLib/Text/TextSet.h"

namespace MapWorldTest {
namespace {

namespace fs = std::filesystem;
namespace W = Platform::Win;

class CRecordingHost final : public Editor::IDocumentHost {
public:
    void SetTitle(const Tw::CStr& title) override { Title = title.c_str(); }
    void ApplyEllipticBorder() override { Calls.push_back("border"); }
    void ApplyDefaultTemplate(uint32_t climateZone) override {
        Calls.push_back("template " + std::to_string(climateZone));
    }
    void ValidateMap() override { Calls.push_back("validate"); }
    void ResetMapState() override { Calls.push_back("reset"); }
    bool LoadCutscenes(const Tw::CStr& path) override {
        Calls.push_back("load cutscenes");
        return !RealCutscenes || Editor::LoadMapCutscenes(*ECam::GetCutsceneManager(), path);
    }
    bool SaveCutscenes(const Tw::CStr& path) override {
        Calls.push_back("save cutscenes");
        if (RealCutscenes) return Editor::SaveMapCutscenes(*ECam::GetCutsceneManager(), path);
        return CutscenesSave;
    }
    void ClearCutscenes() override {
        if (RealCutscenes) ECam::GetCutsceneManager()->Clear();
    }
    void StartProgress(int32_t steps) override { Calls.push_back("progress " + std::to_string(steps)); }
    void SetProgress(int32_t step) override { Steps.push_back(step); }
    void CloseProgress() override { Calls.push_back("close progress"); }
    std::string Title;
    std::vector<std::string> Calls;
    std::vector<int32_t> Steps;
    bool CutscenesSave = true;
    // The map's cutscenes go through the cutscene manager.
    bool RealCutscenes = false;
};

class MapEditorDocumentTest : public CMapWorldTest {
protected:
    void SetUp() override {
        CMapWorldTest::SetUp();
        const std::string scripts = ScriptsFolder();
        fs::create_directories(scripts + "/mapeditor");
        std::ofstream(scripts + "/mapeditor/mapscript.lua") << "-- default map script\n";
        std::ofstream(scripts + "/mapeditor/localmapscript.lua") << "-- default local map script\n";
        std::ofstream(scripts + "/mapeditor/questsystembehavior.lua") << "QuestDefaultsRan = true\n";
        m_Backups = Folder("backups");
        m_Document = std::make_unique<Editor::MapEditorDocument>(TypeDataInit(), 0, m_Host, m_Backups.c_str());
    }
    void TearDown() override {
        m_Document.reset();
        CMapWorldTest::TearDown();
    }
    // An entity of the type at the position, in the document's logic.
    uint32_t PlaceHere(const char* type, float x, float y) {
        EGL::CEntityCreator creator;
        creator.EntityType = TypeDataInit().EntitiesProps->GetEntityTypeIDManager()->GetIDByName(type);
        creator.Position = EGL::C2DVector(x, y);
        return m_Document->GetWorld().GetGameLogic()->CreateEntity(creator, true);
    }
    EScr::CLuaState& Lua() { return *m_Document->GetWorld().GetScriptState(); }
    std::string Global(const char* expression) {
        Lua().RunString((std::string("ProbeResult = tostring(") + expression + ")").c_str());
        lua_State* L = Lua().GetLua();
        lua_getglobal(L, "ProbeResult");
        std::string text = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }

    W::Drive::Session m_Session;
    CRecordingHost m_Host;
    std::string m_Backups;
    std::unique_ptr<Editor::MapEditorDocument> m_Document;
};

TEST_F(MapEditorDocumentTest, NewMapsAreGenericWithTheDefaultScripts) {
    ASSERT_TRUE(m_Document->NewMap());
    EXPECT_EQ(m_Document->GetMapInfo().SizeX, 65);
    EXPECT_EQ(m_Document->GetMapInfo().SizeY, 65);
    EXPECT_STREQ(m_Document->GetClimateZoneName().c_str(), "Generic");
    EXPECT_STREQ(m_Document->GetMapScript().c_str(), "-- default map script\n");
    EXPECT_STREQ(m_Document->GetLocalMapScript().c_str(), "-- default local map script\n");
    EXPECT_EQ(Global("QuestDefaultsRan"), "true");
    EXPECT_FALSE(m_Document->IsModified());
    EXPECT_EQ(m_Host.Title, "Kelmarsh Map Editor");
    EXPECT_EQ(std::count(m_Host.Calls.begin(), m_Host.Calls.end(), "border"), 0);

    // Only a map above 128 squares gets the border when it is made.
    m_Host.Calls.clear();
    m_Document->NewMap(128);
    EXPECT_EQ(std::count(m_Host.Calls.begin(), m_Host.Calls.end(), "border"), 0);
    m_Document->NewMap(129);
    EXPECT_EQ(std::count(m_Host.Calls.begin(), m_Host.Calls.end(), "border"), 1);
    EXPECT_EQ(std::count_if(m_Host.Calls.begin(), m_Host.Calls.end(),
                            [](const std::string& call) { return call.rfind("template", 0) == 0; }),
              0);
}

// A new map of another climate is filled with that climate's default
// template before its border; an unknown climate makes a "Generic" map.
TEST_F(MapEditorDocumentTest, NewMapsOfAClimateGetItsDefaultTemplate) {
    const Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    const uint32_t asia = zones->GetIDByName("Asia");
    ASSERT_NE(asia, 0u);
    ASSERT_TRUE(m_Document->NewMap(129, asia));
    EXPECT_STREQ(m_Document->GetClimateZoneName().c_str(), "Asia");
    const auto fill = std::find(m_Host.Calls.begin(), m_Host.Calls.end(), "template " + std::to_string(asia));
    ASSERT_NE(fill, m_Host.Calls.end());
    EXPECT_NE(std::find(fill, m_Host.Calls.end(), "border"), m_Host.Calls.end());

    m_Host.Calls.clear();
    ASSERT_TRUE(m_Document->NewMap(65, zones->GetNameCount() + 7));
    EXPECT_STREQ(m_Document->GetClimateZoneName().c_str(), "Generic");
    for (const std::string& call : m_Host.Calls) EXPECT_NE(call.rfind("template", 0), 0u) << call;
}

TEST_F(MapEditorDocumentTest, SaveBacksUpValidatesAndLoadsBack) {
    m_Document->NewMap(128);
    m_Document->GetMapInfo().Name = "Riverlands";
    const std::string map = m_Root + "/riverlands";
    m_Host.Calls.clear();
    m_Document->SetModified(true);
    ASSERT_TRUE(m_Document->SaveMap(map.c_str(), false));
    EXPECT_FALSE(m_Document->IsModified());
    EXPECT_EQ(m_Host.Calls, (std::vector<std::string>{"border", "validate", "progress 7", "close progress",
                                                      "save cutscenes"}));
    EXPECT_EQ(m_Host.Steps, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m_Host.Title, "Kelmarsh Map Editor - " + map + " (128x128, Generic)");
    const Tw::CGUID firstGuid = m_Document->GetMapInfo().GUID;

    // The second save backs the first one up.
    ASSERT_TRUE(m_Document->SaveMap("", false));
    EXPECT_NE(m_Document->GetMapInfo().GUID.GUID, firstGuid.GUID);
    std::vector<std::string> backups;
    for (const auto& entry : fs::directory_iterator(m_Backups)) backups.push_back(entry.path().filename().string());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].rfind("riverlands-", 0), 0u);
    EXPECT_TRUE(fs::exists(fs::path(m_Backups) / backups[0] / "Info.xml"));
    EXPECT_TRUE(fs::exists(fs::path(map) / "MapPreview.png"));  // rebuilt with each save
    EXPECT_GT(m_Document->GetPreviewImage().GetComposed().width, 0u);  // on the editor's template

    m_Document->NewMap();
    m_Host.Calls.clear();
    ASSERT_TRUE(m_Document->LoadMap(map.c_str()));
    EXPECT_STREQ(m_Document->GetMapInfo().Name.c_str(), "Riverlands");
    EXPECT_EQ(m_Document->GetMapInfo().SizeX, 128);
    EXPECT_STREQ(m_Document->GetMapPath().c_str(), map.c_str());
    EXPECT_EQ(m_Host.Calls, (std::vector<std::string>{"load cutscenes", "reset"}));
}

TEST_F(MapEditorDocumentTest, FailedSavesAndLoadsAreReported) {
    m_Document->NewMap();
    // Cutscenes that are not written fail the save and keep "modified".
    m_Host.CutscenesSave = false;
    m_Document->SetModified(true);
    EXPECT_FALSE(m_Document->SaveMap((m_Root + "/cut").c_str(), false));
    EXPECT_TRUE(m_Document->IsModified());

    // A map that cannot be written: the file where its folder should go.
    std::ofstream(m_Root + "/blocked") << "not a folder";
    m_Host.Calls.clear();
    EXPECT_FALSE(m_Document->SaveMap((m_Root + "/blocked/inner").c_str(), false));
    EXPECT_EQ(m_Host.Calls.back(), "close progress");
    EXPECT_TRUE(m_Document->IsModified());
    // ... and the document stays where it was (the cutscene failure above
    // came after the map was written, so that path is kept).
    EXPECT_EQ(std::string(m_Document->GetMapPath().c_str()), m_Root + "/cut");

    // A map that does not read: a new map instead.
    m_Document->GetMapInfo().Name = "kept?";
    EXPECT_FALSE(m_Document->LoadMap((m_Root + "/nothing-here").c_str()));
    EXPECT_EQ(m_Document->GetMapInfo().SizeX, 65);
    EXPECT_TRUE(m_Document->GetMapInfo().Name.IsEmpty());
    EXPECT_TRUE(m_Document->GetMapPath().IsEmpty());
}

TEST_F(MapEditorDocumentTest, TheMapsCutscenesAreSavedAndLoadedWithItsFolder) {
    ECam::CCutsceneManager& cutscenes = *ECam::GetCutsceneManager();
    cutscenes.Clear();
    m_Host.RealCutscenes = true;
    m_Document->NewMap();
    ASSERT_TRUE(cutscenes.CreateCutscene("Intro"));
    auto* script = new ECam::CCutsceneEventScript();
    script->Script = "IntroRan = true";
    script->SetTurn(12);
    cutscenes.FindCutscene("Intro")->AddEvent(script);
    const std::string map = m_Root + "/with-cutscenes";
    ASSERT_TRUE(m_Document->SaveMap(map.c_str(), false));
    EXPECT_TRUE(fs::exists(map + "/Intro.cs"));
    // A second save keeps the cutscene files (the map goes into a new folder).
    ASSERT_TRUE(m_Document->SaveMap("", false));
    EXPECT_TRUE(fs::exists(map + "/Intro.cs"));

    cutscenes.Clear();
    ASSERT_TRUE(m_Document->LoadMap(map.c_str()));
    ECam::CCutscene* intro = cutscenes.FindCutscene("Intro");
    ASSERT_NE(intro, nullptr);
    ASSERT_EQ(intro->GetEventCount(), 1u);
    EXPECT_EQ(intro->GetEvent(0)->GetTurn(), 12);

    // A cutscene file that does not read leaves the map loaded and its file
    // in place; a cutscene that cannot be written fails the save.
    std::ofstream(map + "/Broken.cs") << "<root><EventCollection>";
    ASSERT_TRUE(m_Document->LoadMap(map.c_str()));
    EXPECT_TRUE(fs::exists(map + "/Broken.cs"));
    // A name that would leave the folder is never created; a folder where
    // the file would go cannot be written over.
    EXPECT_FALSE(cutscenes.CreateCutscene("../outside"));
    fs::create_directories(map + "/Blocked.cs");
    ASSERT_TRUE(cutscenes.CreateCutscene("Blocked"));
    m_Document->SetModified(true);
    EXPECT_FALSE(m_Document->SaveMap("", false));
    EXPECT_TRUE(m_Document->IsModified());
    EXPECT_FALSE(fs::exists(m_Root + "/outside.cs"));
    cutscenes.Clear();

    // A new map starts without them, so saving it writes none of the old
    // map's cutscenes into its folder.
    ASSERT_TRUE(m_Document->NewMap());
    EXPECT_TRUE(cutscenes.GetCutscenes().empty());
    const std::string fresh = m_Root + "/fresh-map";
    ASSERT_TRUE(m_Document->SaveMap(fresh.c_str(), false));
    EXPECT_FALSE(fs::exists(fresh + "/Intro.cs"));
}

TEST_F(MapEditorDocumentTest, ACreateEventPlacesItsEntityOnTheMap) {
    m_Document->NewMap();
    EGL::CCutsceneEventEntityCreate create;
    create.TypeID = TypeDataInit().EntitiesProps->GetEntityTypeIDManager()->GetIDByName("A_Deer");
    create.SetName("newcomer");
    // Beyond the edge it is pulled back onto the 64 x 64 squares.
    create.SetPosition({-500, 1.0e7f, 0});
    EXPECT_EQ(create.GetPosition().x, 1.0f);
    EXPECT_EQ(create.GetPosition().y, 6400.0f);
    create.SetPosition({1500, 2500, 0});
    create.SetLookAt({1500, 3500, 0});
    create.Execute();
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    ASSERT_NE(entities, nullptr);
    const uint32_t id = entities->GetEntityIDByScriptName("newcomer");
    ASSERT_NE(id, 0u);
    EGL::CEntity* entity = EGL::FindCutsceneEntity("newcomer");
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetPosition().X, 1500.0f);
}

TEST_F(MapEditorDocumentTest, ACreateEventReadFromAFileStillPlacesItsEntityOnTheMap) {
    m_Document->NewMap();
    const std::string path = m_Root + "/stray.cs";
    {
        ECam::CCutscene written;
        auto* create = new EGL::CCutsceneEventEntityCreate();
        create->TypeID = TypeDataInit().EntitiesProps->GetEntityTypeIDManager()->GetIDByName("A_Deer");
        create->SetName("stray");
        create->SetPosition({1500, 2500, 0});
        written.AddEvent(create);
        ASSERT_TRUE(written.Save(path.c_str()));
    }
    // The file puts it far beyond the 64 x 64 squares.
    std::string xml;
    {
        std::ifstream in(path, std::ios::binary);
        xml.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    xml = std::regex_replace(xml, std::regex("<PositionX>[^<]*<"), "<PositionX>-500<");
    xml = std::regex_replace(xml, std::regex("<PositionY>[^<]*<"), "<PositionY>10000000<");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << xml;
    ECam::CCutscene read;
    read.Load(path.c_str());
    ASSERT_EQ(read.GetEventCount(), 1u);
    EXPECT_EQ(read.GetEvent(0)->GetPosition().x, -500.0f);
    read.GetEvent(0)->Execute();
    EGL::CEntity* entity = EGL::FindCutsceneEntity("stray");
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetPosition().X, 1.0f);
    EXPECT_EQ(entity->GetPosition().Y, 6400.0f);
}

TEST_F(MapEditorDocumentTest, AnimalsAboveTheMaximumWarnButCowsAndSheepNeverCount) {
    m_Document->NewMap();
    m_Document->SetMaxAnimals(2);
    PlaceHere("A_Deer", 500, 500);
    PlaceHere("A_Wolf", 900, 900);
    for (const char* farm : {"A_X_Cow01", "A_X_Sheep01", "A_X_Sheep02"}) PlaceHere(farm, 1500, 1500);
    EXPECT_EQ(m_Document->CheckAnimalCount(), 2);  // at the maximum: no box
    EXPECT_TRUE(W::GetRecord().messageBoxes.empty());
    PlaceHere("A_Deer", 2000, 2500);
    W::Drive::ExpectMessageBox(u"3 Animals Found", W::IDOK);
    EXPECT_EQ(m_Document->CheckAnimalCount(), 3);
    ASSERT_EQ(W::GetRecord().messageBoxes.size(), 1u);
    EXPECT_EQ(W::GetRecord().messageBoxes[0].caption, u"Kelmarsh Map Editor");
    EXPECT_EQ(W::GetRecord().messageBoxes[0].text,
              u"Too many Animals on the map.\n\n3 Animals Found\n\nWe recommend only to place 2 Animals for "
              u"performance reasons.");
}

TEST(StartPositionTest, StorehousesTurnIntoStartPositions) {
    EGL::C2DVector position;
    ASSERT_TRUE(Editor::StartPositionFromStorehouse({3250, 3250}, 6500, 6500, position));  // the centre stays
    EXPECT_NEAR(position.X, 0.5f, 1e-6f);
    EXPECT_NEAR(position.Y, 0.5f, 1e-6f);
    ASSERT_TRUE(Editor::StartPositionFromStorehouse({6500, 3250}, 6500, 6500, position));
    EXPECT_NEAR(position.X, 0.5f + 0.5f * 0.70710678f, 1e-5f);
    EXPECT_NEAR(position.Y, 1.0f - (0.5f + 0.5f * 0.70710678f), 1e-5f);
    EXPECT_FALSE(Editor::StartPositionFromStorehouse({100, 100}, 0, 6500, position));
}

// --- backups ---

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Root = fs::path(::testing::TempDir()) / ("backup-test-" + std::to_string(::getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "map" / "sub");
        std::ofstream(m_Root / "map" / "Info.xml") << "info";
        std::ofstream(m_Root / "map" / "sub" / "deep.txt") << "not copied";
    }
    void TearDown() override { fs::remove_all(m_Root); }
    fs::path m_Root;
};

TEST_F(BackupTest, TheOldestBackupsGoAndOtherEntriesStay) {
    const fs::path backups = m_Root / "backups";
    // Ten backups, listed in no particular order; the oldest is of another map.
    const std::vector<std::string> names = {"map-2024.05.01_10.00.00", "other-2023.01.01_00.00.00",
                                            "map-2024.05.02_10.00.00", "map-2024.05.03_10.00.00",
                                            "map-2024.05.04_10.00.00", "map-2024.05.05_10.00.00",
                                            "map-2024.05.06_10.00.00", "map-2024.05.07_10.00.00",
                                            "map-2024.05.08_10.00.00", "zz-2024.04.30_09.59.59"};
    for (const std::string& name : names) fs::create_directories(backups / name);
    fs::create_directories(backups / "CrashSave-notes");
    std::ofstream(backups / "readme.txt") << "keep me";

    const std::time_t now = 1715000000;  // 2024-05-06 12:53:20 UTC
    const std::string made = Editor::BackupMapFolder((m_Root / "map").string(), backups.string(), now);
    EXPECT_EQ(fs::path(made).filename(), "map-2024.05.06_12.53.20");
    EXPECT_TRUE(fs::exists(fs::path(made) / "Info.xml"));
    EXPECT_FALSE(fs::exists(fs::path(made) / "sub"));
    EXPECT_FALSE(fs::exists(backups / "other-2023.01.01_00.00.00"));
    EXPECT_TRUE(fs::exists(backups / "zz-2024.04.30_09.59.59"));  // the second oldest stays
    EXPECT_TRUE(fs::exists(backups / "readme.txt"));
    EXPECT_TRUE(fs::exists(backups / "CrashSave-notes"));
    int count = 0;
    for (const auto& entry : fs::directory_iterator(backups)) {
        std::tm time{};
        if (Editor::ParseBackupName(entry.path().filename().string(), time)) ++count;
    }
    EXPECT_EQ(count, 10);
}

TEST(BackupNameTest, OnlyBackupNamesParse) {
    std::tm time{};
    EXPECT_TRUE(Editor::ParseBackupName("my-map-2009.03.05_14.07.09", time));
    EXPECT_EQ(time.tm_year, 109);
    EXPECT_EQ(time.tm_min, 7);
    for (const char* name : {"map", "map-2009.03.05", "-2009.03.05_14.07.09", "map-2009.13.05_14.07.09",
                             "map-2009.03.05_14.07.09x", "map-2009.03.05_24.07.09"}) {
        EXPECT_FALSE(Editor::ParseBackupName(name, time)) << name;
    }
}

// --- the map path in the registry ---

class CMemoryRegistry final : public Tw::IRegistryStore {
public:
    bool QueryValue(Tw::ERegistryHive hive, const Tw::CStr& key, const Tw::CStr& name,
                    Tw::SRegistryValue& value) override {
        auto it = Values.find(Key(hive, key, name));
        if (it == Values.end()) return false;
        value = it->second;
        return true;
    }
    bool SetValue(Tw::ERegistryHive hive, const Tw::CStr& key, const Tw::CStr& name,
                  const Tw::SRegistryValue& value) override {
        Values[Key(hive, key, name)] = value;
        return true;
    }
    bool KeyExists(Tw::ERegistryHive, const Tw::CStr&) override { return true; }
    bool CreateKey(Tw::ERegistryHive, const Tw::CStr&) override { return true; }
    static std::string Key(Tw::ERegistryHive hive, const Tw::CStr& key, const Tw::CStr& name) {
        return std::to_string(hive) + "|" + key.c_str() + "|" + name.c_str();
    }
    std::map<std::string, Tw::SRegistryValue> Values;
};

TEST(MapPathTest, StoredPathsAreKeptUpToTheirLimit) {
    CMemoryRegistry registry;
    Tw::IRegistryStore* previous = Tw::SetRegistryStore(&registry);
    EXPECT_STREQ(Editor::GetMapPath("fallback").c_str(), "fallback");
    ASSERT_TRUE(Editor::SetMapPath("/home/maker/Maps/Riverlands"));
    EXPECT_STREQ(Editor::GetMapPath("fallback").c_str(), "/home/maker/Maps/Riverlands");
    const std::string longest(1024, 'a');
    Editor::SetMapPath(longest.c_str());
    EXPECT_EQ(Editor::GetMapPath("fallback").View(), longest);
    Editor::SetMapPath((longest + "a").c_str());
    EXPECT_STREQ(Editor::GetMapPath("fallback").c_str(), "fallback");
    Tw::SRegistryValue expandable;
    registry.QueryValue(Tw::RegistryHiveCurrentUser, Editor::kMapPathKey, "MapPath", expandable);
    expandable.kind = 2;
    expandable.data = {'/', 0, 'm', 0, 0, 0};
    registry.SetValue(Tw::RegistryHiveCurrentUser, Editor::kMapPathKey, "MapPath", expandable);
    EXPECT_STREQ(Editor::GetMapPath("fallback").c_str(), "/m");
    Tw::SRegistryValue dword;
    dword.kind = Tw::RegistryValueDword;
    dword.data = {1, 0, 0, 0};
    registry.SetValue(Tw::RegistryHiveCurrentUser, Editor::kMapPathKey, "MapPath", dword);
    EXPECT_STREQ(Editor::GetMapPath("fallback").c_str(), "fallback");
    Tw::SetRegistryStore(previous);
}

// --- the script table ---

TEST_F(MapEditorDocumentTest, TheScriptTableAnswersFromTheDocument) {
    m_Document->NewMap();
    m_Document->GetMapInfo().Name = "Riverlands";
    Platform::ManualClock clock(0, 1236262029);  // 2009-03-05 14:07:09 UTC
    Platform::ScopedClock scoped(clock);
    EXPECT_EQ(Global("MapEditor.GetSystemTimeDateString()"), "(2009.03.05) (14'07''09)");
    EXPECT_EQ(Global("MapEditor.GetMapName()"), "Riverlands");
    EXPECT_EQ(Global("MapEditor.GetClimateZone()"), "Generic");
    EXPECT_EQ(Global("MapEditor.GetGameExtraNo()"), "0");
    EXPECT_EQ(Global("MapEditor.GetStringTableText('menu/none')"), "");  // no text set
    fs::create_directories(ScriptsFolder() + "/text/en/editor");
    std::ofstream(ScriptsFolder() + "/text/en/editor/menu.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><item id=\"Quest\"><string>Qu\xC3\xAAte</string></item></root>\n";
    Tw::CTextSet texts;
    texts.Load("en", "editor", nullptr);
    Editor::SetEditorTextSet(&texts);
    EXPECT_EQ(Global("MapEditor.GetStringTableText('menu/quest')"), "Qu\xC3\xAAte");  // back in UTF-8
    EXPECT_EQ(Global("MapEditor.GetStringTableText('menu/unknown')"), "");
    Editor::SetEditorTextSet(nullptr);
    Lua().RunString("MapEditor.SetMaxAnimals(12.7)");
    EXPECT_EQ(m_Document->GetMaxAnimals(), 12);
    // Numbers a map script may hand that have no integer: ignored or held.
    Lua().RunString("MapEditor.SetMaxAnimals(0/0) MapEditor.SetMaxAnimals(1/0)");
    EXPECT_EQ(m_Document->GetMaxAnimals(), 12);
    Lua().RunString("MapEditor.SetMaxAnimals(1e10)");
    EXPECT_EQ(m_Document->GetMaxAnimals(), INT32_MAX);

    // After the entries the editor's own script made (from number 5 on).
    std::map<uint32_t, std::string> expected = Editor::GetScriptFunctionMenu();
    const uint32_t first = static_cast<uint32_t>(expected.size()) + 5;
    // The sample editor script lists the display's in-view dialogs.
    EXPECT_EQ(expected.count(5) != 0 ? expected.at(5) : std::string(), "ToggleScatteringDialog");
    Lua().RunString("Called = '' function First() Called = Called .. 'first' end "
                    "MapEditor.RegisterFunction('First') MapEditor.RegisterFunction('Second') "
                    "MapEditor.RegisterFunction('Third')");
    expected.insert({{first, "First"}, {first + 1, "Second"}, {first + 2, "Third"}});
    EXPECT_EQ(Editor::GetScriptFunctionMenu(), expected);
    W::Drive::AnswerPopupMenu(first);
    EXPECT_EQ(Editor::ShowScriptFunctionMenu(nullptr), first);
    EXPECT_EQ(Global("Called"), "first");
    W::Drive::AnswerPopupMenu(0);
    EXPECT_EQ(Editor::ShowScriptFunctionMenu(nullptr), 0u);
}

// The script menu is kept by the host: a script that registers more than
// the state's host memory limit gets only what fits (the resident size
// shows the rest was never copied); a new document frees it again.
TEST_F(MapEditorDocumentTest, TheScriptMenuIsBoundedByTheHostMemoryLimit) {
    // The editor's own script has registered its few short entries.
    const size_t own = Editor::GetScriptFunctionMenu().size();
    const uint64_t before = EScrTest::ResidentBytes();
    Lua().RunString("local name = string.rep('x', 2^20) for i = 1, 512 do MapEditor.RegisterFunction(name) end");
    EXPECT_LT(EScrTest::ResidentBytes(), before + (uint64_t{256} << 20));
    const size_t kept = Editor::GetScriptFunctionMenu().size() - own;
    EXPECT_GT(kept, 0u);
    EXPECT_LE(kept, EScr::kDefaultScriptHostMemoryLimit >> 20);
    Lua().RunString("MapEditor.RegisterFunction(string.rep('y', 2^20))");
    EXPECT_EQ(Editor::GetScriptFunctionMenu().size(), own + kept);
    Editor::RegisterEditorScriptTable(&Lua());
    EXPECT_TRUE(Editor::GetScriptFunctionMenu().empty());
    Lua().RunString("MapEditor.RegisterFunction('Small')");
    EXPECT_EQ(Editor::GetScriptFunctionMenu().size(), 1u);
}

// Camera-type callbacks a map defines run like triggers: a failing one is
// reported; one that a script limit stops is reported, switched off (the
// others go on) and the triggers it requested go with it; a new map
// switches it on again.
TEST_F(MapEditorDocumentTest, CameraTypeCallbacksAreReportedAndSwitchedOffLikeTriggers) {
    m_Document->NewMap();
    EScr::SScriptLimits limits = Lua().GetScriptLimits();
    limits.m_InstructionBudget = 1000000;
    Lua().SetScriptLimits(limits);
    Lua().RunString(
        "g_DisplayScriptErrors = true Calls = 0 Log = '' "
        "function Noop() end "
        "function MapEditorCallback_IngameCamera_InitParams() Calls = Calls + 1 "
        "  Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_TURN, nil, 'Noop', 1) while true do end end "
        "function MapEditorCallback_IngameLighting_InitParams() local noLight = nil noLight() end "
        "function MapEditorCallback_SettingChange() Log = Log .. 'setting,' end");
    ASSERT_EQ(Global("type(Trigger)"), "table");
    EScr::CLuaStateSpecificTriggerSystem* triggers = EScr::GetScriptTriggerSystem()->GetStateSystem(&Lua());
    const auto liveTriggers = [triggers] {
        size_t live = 0;
        for (uint32_t id : triggers->GetTriggerIDs()) live += triggers->FindTrigger(id)->IsMarkedForDeletion() ? 0 : 1;
        return live;
    };
    const size_t triggersBefore = liveTriggers();
    m_Notify.Boxes.clear();
    Editor::SelectCameraType(Editor::CameraTypeInGame);
    ASSERT_EQ(m_Notify.Boxes.size(), 2u);
    EXPECT_NE(m_Notify.Boxes[0].find("script stopped: instruction budget exhausted"), std::string::npos)
        << m_Notify.Boxes[0];
    EXPECT_NE(m_Notify.Boxes[1].find("noLight"), std::string::npos) << m_Notify.Boxes[1];
    EXPECT_EQ(Global("Log"), "setting,");
    EXPECT_EQ(liveTriggers(), triggersBefore);
    // Switched off: not called again; the failing one is still called.
    m_Notify.Boxes.clear();
    Editor::SelectCameraType(Editor::CameraTypeInGame);
    EXPECT_EQ(Global("Calls"), "1");
    ASSERT_EQ(m_Notify.Boxes.size(), 1u);
    EXPECT_NE(m_Notify.Boxes[0].find("noLight"), std::string::npos);
    EXPECT_EQ(Global("Log"), "setting,setting,");
    // A new map switches it on again.
    m_Document->NewMap();
    Lua().RunString("function MapEditorCallback_IngameCamera_InitParams() Calls = Calls + 1 end");
    Editor::SelectCameraType(Editor::CameraTypeInGame);
    EXPECT_EQ(Global("Calls"), "2");
    Editor::SelectCameraType(Editor::CameraTypeNormal);
}

TEST_F(MapEditorDocumentTest, CameraTypesRunTheirCallbacksInOrder) {
    Lua().RunString(
        "Log = '' "
        "function MapEditorCallback_IngameCamera_InitParams() Log = Log .. 'camera,' end "
        "function MapEditorCallback_IngameLighting_InitParams() Log = Log .. 'lighting,' end "
        "function MapEditorCallback_SettingChange() Log = Log .. 'setting' end");
    Editor::SelectCameraType(Editor::CameraTypeInGame);
    EXPECT_EQ(Global("Log"), "camera,lighting,setting");
    EXPECT_EQ(Editor::GetCameraType(), Editor::CameraTypeInGame);
    // Missing callbacks are skipped; unknown types do nothing.
    Lua().RunString("Log = ''");
    Editor::SelectCameraType(Editor::CameraTypeTopView);
    EXPECT_EQ(Global("Log"), "setting");
    Editor::SelectCameraType(7);
    EXPECT_EQ(Editor::GetCameraType(), Editor::CameraTypeTopView);
    EXPECT_EQ(Global("Log"), "setting");
    Editor::SelectCameraType(Editor::CameraTypeNormal);
}

}  // namespace
}  // namespace MapWorldTest

namespace MapWorldTest {
namespace {

class CDocumentEngine final : public TwRw::IEngine {
public:
    void GetScreenSize(int32_t* width, int32_t* height, int32_t* depth) override {
        *width = 128, *height = 128, *depth = 32;
    }
};

// The real display over the document with the landscape the editor's
// start-up installs (the kit started by the test), let go again at the
// end.
class CDocumentDisplay {
public:
    CDocumentDisplay(Editor::MapEditorDocument& document, const ED::CTerrainProps* terrain) : m_Document(document) {
        m_Landscape.Terrain = terrain;
        ED::InstallDisplayLandscape(&m_Landscape);
        ED::SDisplayOptions options;
        options.Engine = &m_Engine;
        m_Display = std::make_unique<ED::CDisplay>(options);
        document.SetLandscapeSource(&m_Landscape);
        document.SetDisplay(m_Display.get());
    }
    ~CDocumentDisplay() {
        m_Document.SetDisplay(nullptr);
        m_Document.SetLandscapeSource(nullptr);
        m_Display.reset();
        ED::InstallDisplayLandscape(nullptr);
    }
    ED::CDisplay& Display() { return *m_Display; }

private:
    Editor::MapEditorDocument& m_Document;
    ED::SDisplayLandscapeSource m_Landscape;
    CDocumentEngine m_Engine;
    std::unique_ptr<ED::CDisplay> m_Display;
};

// The display's camera at (x, y, z) looking straight down (null without one).
Platform::Kit::Camera* LookDownAt(float x, float y, float z) {
    Platform::Kit::Camera* camera = Editor::GetDisplayRenderCamera();
    if (camera == nullptr || camera->GetFrame() == nullptr) return camera;
    Platform::Kit::Frame* frame = camera->GetFrame();
    Platform::Kit::Matrix* m = frame->GetMatrix();
    m->at = {0, 0, -1};
    m->up = {0, 1, 0};
    m->right = {-1, 0, 0};
    m->pos = {x, y, z};
    frame->UpdateObjects();
    return camera;
}

// The real display and the sound object follow the document's logic
// through New, Load (good and refused) and the snapshot's restore: each
// step makes the display's sound interface anew, and the sound object
// hears through the new one (its listener asks it on every idle pass).
TEST_F(MapEditorDocumentTest, TheDisplayAndTheSoundFollowTheDocumentsLogic) {
    ASSERT_TRUE(Platform::Kit::Testing::StartKit());
    Platform::Audio::Install(Platform::Audio::CreateVirtual());
    {
        ESnd::SSoundConfig config;
        config.UserConfigPath = Folder("sound") + "/Sound.xml";
        ESnd::CSound sound(config);
        CDocumentEngine engine;
        ED::SDisplayOptions options;
        options.Engine = &engine;
        ED::CDisplay display(options);
        const auto hearsTheMap = [&](const char* step) {
            EXPECT_TRUE(display.IsAttached()) << step;
            ASSERT_NE(display.GetSoundInterface(), nullptr) << step;
            EXPECT_EQ(sound.GetDisplaySoundInterface(), display.GetSoundInterface()) << step;
            EXPECT_EQ(sound.GetLogicSoundInterface(), m_Document->GetWorld().GetGameLogic()->GetSoundInterface())
                << step;
            // The idle pass's listener update.
            const float listener[15] = {100, 200, 3000, 0, 0, -1, 0, 1, 0};
            sound.UpdateListener(listener);
            sound.Update(0, 0.1f);
        };
        m_Document->SetDisplay(&display);
        hearsTheMap("attached");
        m_Document->NewMap(33);
        hearsTheMap("new map");
        EXPECT_FALSE(m_Document->LoadMap((m_Root + "/missing").c_str()));
        hearsTheMap("refused map");
        ASSERT_TRUE(m_Document->LoadMap((DataRoot() + "/base/shr/maps/sample").c_str()));
        hearsTheMap("sample map");
        const std::string snapshot = Folder("snapshot") + "/Logic";
        ASSERT_TRUE(m_Document->SaveLogicSnapshot(snapshot.c_str()));
        m_Document->RestoreLogicSnapshot(snapshot.c_str());
        hearsTheMap("snapshot");
        display.Update(0, 0.1f, 0.1, true);
        display.RenderMainView(0.1f);
        m_Document->SetDisplay(nullptr);
        EXPECT_FALSE(display.IsAttached());
        EXPECT_EQ(sound.GetDisplaySoundInterface(), nullptr);
        EXPECT_EQ(sound.GetLogicSoundInterface(), nullptr);
    }
    Platform::Audio::Install(nullptr);
    Platform::Kit::Testing::ShutKitDown();
}

// A display set to wait is attached by the next map the document loads, or
// when asked, and only once.
TEST_F(MapEditorDocumentTest, AWaitingDisplayIsAttachedByTheNextMapOrWhenAsked) {
    ASSERT_TRUE(Platform::Kit::Testing::StartKit());
    {
        CDocumentEngine engine;
        ED::SDisplayOptions options;
        options.Engine = &engine;
        ED::CDisplay display(options);
        m_Document->SetDisplay(&display, false);
        EXPECT_FALSE(display.IsAttached());
        ASSERT_TRUE(m_Document->LoadMap((DataRoot() + "/base/shr/maps/sample").c_str()));
        EXPECT_TRUE(display.IsAttached());
        // Attaching makes the display's sound interface anew: asking again
        // leaves the attached display as it is.
        const void* attached = display.GetSoundInterface();
        m_Document->EnsureDisplayAttached();
        EXPECT_EQ(display.GetSoundInterface(), attached);

        m_Document->SetDisplay(&display, false);
        EXPECT_FALSE(display.IsAttached());
        m_Document->EnsureDisplayAttached();
        EXPECT_TRUE(display.IsAttached());
        m_Document->SetDisplay(nullptr);
        m_Document->EnsureDisplayAttached();
        EXPECT_FALSE(display.IsAttached());
    }
    Platform::Kit::Testing::ShutKitDown();
}

// The sample map's sound points are heard from its entities (started when
// the map makes them, stopped when they are deleted) and from its sound-point
// file, tagged for the forest and frozen-water steps; the same from the map
// saved as an archive, whose file is read while the archive is mounted.
TEST_F(MapEditorDocumentTest, TheMapsSoundPointsAreHeardFromItsFolderAndItsArchive) {
    Platform::Audio::Install(Platform::Audio::CreateVirtual());
    {
        ESnd::SSoundConfig config;
        config.UserConfigPath = Folder("sound") + "/Sound.xml";
        ESnd::CSound sound(config);
        ASSERT_FALSE(sound.IsDisabled());
        // The document's logic posts its sound events to the sound object.
        m_Document.reset();
        EGL::SGameLogicInit init = TypeDataInit();
        init.Sound = &sound;
        m_Document = std::make_unique<Editor::MapEditorDocument>(init, 0, m_Host, m_Backups.c_str());
        const auto soundPoints = [] {
            std::set<int32_t> ids;
            EGL::CEntityManager* entities = EGL::GetEntityManager();
            for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
                if (dynamic_cast<EGL::CSoundPointEntity*>(entities->GetSlot(slot).Item) != nullptr) {
                    ids.insert(static_cast<int32_t>(entities->GetSlot(slot).Item->GetID()));
                }
            }
            return ids;
        };
        const auto heard = [&](const char* map) {
            EXPECT_EQ(soundPoints().size(), 3u) << map;
            EXPECT_EQ(sound.GetEventSoundPoints(), soundPoints()) << map;
            EXPECT_EQ(sound.GetMapSoundPoints().size(), 3u) << map;
            for (const uint32_t handle : sound.GetMapSoundPoints()) EXPECT_NE(handle, 0u) << map;
            // Each is playing in the library, the file's points and the entities'.
            CSndSystem* library = GetSndSystem();
            ASSERT_NE(library, nullptr) << map;
            for (const uint32_t handle : sound.GetMapSoundPoints())
                EXPECT_NE(library->soundPoint.GetElement(handle), nullptr) << map;
            for (const int32_t id : sound.GetEventSoundPoints())
                EXPECT_EQ(library->soundPoint.FindByOwner("SoundPoint_" + std::to_string(id)).size(), 1u) << map;
            EXPECT_EQ(sound.GetForestSoundPoints().size(), 2u) << map;
            EXPECT_EQ(sound.GetFreezableSoundPoints().size(), 1u) << map;
            std::vector<uint32_t> music;
            m_Document->GetWorld().GetGameLogic()->GetSoundInterface()->GetLocationSoundEntityIDs(music);
            EXPECT_EQ(music.size(), 1u) << map;
        };
        ASSERT_TRUE(m_Document->LoadMap((DataRoot() + "/base/shr/maps/sample").c_str()));
        heard("folder");
        const std::string archive = m_Root + "/sample.kmmap";
        ASSERT_TRUE(m_Document->SaveMap(archive.c_str(), true));
        ASSERT_TRUE(m_Document->LoadMap(archive.c_str()));
        heard("archive");
        // A new library (the sound options) hears the archive's file again
        // though the archive is no longer mounted.
        sound.Reinit();
        heard("archive after a reinit");
        // The cutscene preview's snapshot: the old logic's sound points stop
        // with it, the restored ones start again.
        const std::string snapshot = Folder("snapshot") + "/Logic";
        ASSERT_TRUE(m_Document->SaveLogicSnapshot(snapshot.c_str()));
        m_Document->RestoreLogicSnapshot(snapshot.c_str());
        EXPECT_EQ(sound.GetEventSoundPoints(), soundPoints());
        EXPECT_EQ(sound.GetEventSoundPoints().size(), 3u);

        // A deleted sound point stops; a new map keeps none of the old ones.
        const int32_t gone = *soundPoints().begin();
        EGL::GetEntityManager()->LookupEntityByID(static_cast<uint32_t>(gone))->Delete(false);
        EXPECT_EQ(sound.GetEventSoundPoints().count(gone), 0u);
        EXPECT_EQ(sound.GetEventSoundPoints().size(), 2u);
        m_Document->NewMap(33);
        EXPECT_TRUE(sound.GetEventSoundPoints().empty());
        EXPECT_TRUE(sound.GetMapSoundPoints().empty());
        m_Document.reset();
    }
    Platform::Audio::Install(nullptr);
}

}  // namespace
}  // namespace MapWorldTest

namespace MapWorldTest {
namespace {

// A preview runs turns; restoring the snapshot brings back turn 0 with the
// same entities under their numbers.
TEST_F(MapEditorDocumentTest, ASnapshotTakesTheLogicBackToTurnZero) {
    m_Document->NewMap();
    const uint32_t deer = PlaceHere("A_Deer", 800, 900);
    ASSERT_NE(deer, 0u);
    const std::vector<std::string> before = Entities();
    const std::string snapshot = Folder("temp") + "/Logic";
    ASSERT_TRUE(m_Document->SaveLogicSnapshot(snapshot.c_str()));
    EGL::CGameLogic* logic = m_Document->GetWorld().GetGameLogic();
    for (int i = 0; i < 3; ++i) logic->ExecuteTurn();
    EXPECT_EQ(logic->GetCurrentTurn(), 3u);
    ASSERT_TRUE(m_Document->RestoreLogicSnapshot(snapshot.c_str()));
    logic = m_Document->GetWorld().GetGameLogic();
    EXPECT_EQ(logic->GetCurrentTurn(), 0u);
    EXPECT_EQ(Entities(), before);
    EXPECT_NE(EGL::GetEntityManager()->LookupEntityByID(deer), nullptr);

    // A snapshot that is not there: an empty logic, not a half-read one.
    EXPECT_FALSE(m_Document->RestoreLogicSnapshot((m_Root + "/no-such-snapshot").c_str()));
    EXPECT_TRUE(Entities().empty());
}

}  // namespace
}  // namespace MapWorldTest

namespace MapWorldTest {
namespace {

int g_PreviousFilterCalls = 0;
int CountingFilter(const Tw::SCrashFilterInfo&) { return ++g_PreviousFilterCalls; }

// A crash saves the map into a dated folder of its own, which the next
// backup leaves alone, and hands the crash on.
TEST_F(MapEditorDocumentTest, ACrashSavesTheMapBesideTheBackupsAndHandsTheCrashOn) {
    m_Document->NewMap();
    const Tw::CrashFilter before = Tw::SetCrashFilter(&CountingFilter);
    // Whatever fails below, the later tests find the filters as they were.
    struct SRestore {
        Tw::CrashFilter filter;
        ~SRestore() {
            Editor::RemoveCrashSave();
            Tw::SetCrashFilter(filter);
        }
    } restore{before};
    Editor::InstallCrashSave();
    W::Drive::ExpectMessageBox(u"CrashSave created in backup dir, good luck!", W::IDOK);
    Tw::GetCrashFilter()(Tw::SCrashFilterInfo{});
    EXPECT_EQ(g_PreviousFilterCalls, 1);
    ASSERT_EQ(W::GetRecord().messageBoxes.size(), 1u);
    EXPECT_EQ(W::GetRecord().messageBoxes[0].caption, u"Editor");
    std::vector<fs::path> saves;
    for (const auto& entry : fs::directory_iterator(m_Backups)) saves.push_back(entry.path());
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].filename().string().rfind("CrashSave_", 0), 0u);
    EXPECT_TRUE(fs::exists(saves[0] / "Info.xml"));

    // Ten backups later the crash save is still there.
    const std::string map = Folder("crashmap");
    std::ofstream(map + "/Info.xml") << "x";
    for (int i = 0; i < 12; ++i) Editor::BackupMapFolder(map, m_Backups, 1700000000 + i);
    EXPECT_TRUE(fs::exists(saves[0]));

    Editor::RemoveCrashSave();
    EXPECT_EQ(Tw::GetCrashFilter(), &CountingFilter);
}

}  // namespace
}  // namespace MapWorldTest

namespace MapWorldTest {
namespace {

float LogicHeight(EGL::CLandscape& terrain, float x, float y) {
    return static_cast<float>(terrain.GetHeightAtPosition(EGL::C2DVector(x, y)));
}

EGL::CLandscape& DocumentTerrain(Editor::MapEditorDocument& document) {
    return *document.GetWorld().GetGameLogic()->GetLandscape()->GetTerrainLandscape();
}

// Without a display the cameras read the document's logic: the map's
// extent and heights, the entities' placements; a new map replaces them.
TEST_F(MapEditorDocumentTest, TheCameraSourceAnswersForTheDocumentsCurrentMap) {
    Editor::CDocumentCameraSource source(*m_Document);
    Editor::CCameraCallbacks callbacks;
    callbacks.SetSource(&source);
    ASSERT_TRUE(m_Document->LoadMap((DataRoot() + "/base/shr/maps/sample").c_str()));
    EGL::CLandscape& terrain = DocumentTerrain(*m_Document);
    float width = 0, height = 0;
    callbacks.GetMapExtent(width, height);
    EXPECT_FLOAT_EQ(width, static_cast<float>(terrain.GetSizeX() - 1) * 100.0f);
    EXPECT_FLOAT_EQ(height, static_cast<float>(terrain.GetSizeY() - 1) * 100.0f);
    ASSERT_GT(width, 0.0f);
    // A raised spot on dry ground west of the river, so that heights of 0
    // everywhere cannot pass.
    const EGL::C2DVector hill(width * 0.25f, height * 0.5f);
    ASSERT_TRUE(m_Document->GetWorld().GetGameLogic() != nullptr);
    terrain.SetHeightInArea(hill, EGL::C2DVector(-300, -300), EGL::C2DVector(300, 300), 0.0f, 700);
    ASSERT_EQ(LogicHeight(terrain, hill.X, hill.Y), 700.0f);
    for (const EGL::C2DVector& point : {hill, EGL::C2DVector(100, 100), EGL::C2DVector(width * 0.5f, height * 0.5f),
                                        EGL::C2DVector(width - 100, height - 200)}) {
        EXPECT_EQ(callbacks.GetTerrainHeight(point.X, point.Y), LogicHeight(terrain, point.X, point.Y))
            << point.X << "," << point.Y;
    }
    // Outside the map the edge answers; a position that is no number is 0.
    EXPECT_EQ(callbacks.GetTerrainHeight(-500, height * 0.25f), LogicHeight(terrain, 0, height * 0.25f));
    EXPECT_EQ(callbacks.GetTerrainHeight(std::nanf(""), 100), 0.0f);

    // An entity on the hill: its placement, its angle in degrees and the
    // ground under it.
    EGL::CEntityCreator creator;
    creator.EntityType = TypeDataInit().EntitiesProps->GetEntityTypeIDManager()->GetIDByName("D_Rock");
    creator.Position = hill;
    creator.Orientation = 1.5707964f;
    const uint32_t id = m_Document->GetWorld().GetGameLogic()->CreateEntity(creator, true);
    ASSERT_NE(id, 0u);
    float x = 0, y = 0, z = 0, orientation = 0, entityHeight = 0, second = 0, eye = 0;
    ASSERT_TRUE(callbacks.GetEntityCameraInfo(id, x, y, z, orientation, entityHeight, second, eye));
    EXPECT_FLOAT_EQ(x, hill.X);
    EXPECT_FLOAT_EQ(y, hill.Y);
    EXPECT_FLOAT_EQ(z, 700.0f);
    EXPECT_NEAR(orientation, 90.0f, 1e-3f);
    EXPECT_FALSE(callbacks.GetEntityCameraInfo(id + 1000, x, y, z, orientation, entityHeight, second, eye));
    // No display: nothing to pick.
    EXPECT_FALSE(source.PickGround(64, 64, x, y, z));

    // A new map of another size: its extent and its flat ground, and the
    // old map's entity is gone.
    ASSERT_TRUE(m_Document->NewMap(33));
    callbacks.GetMapExtent(width, height);
    EXPECT_FLOAT_EQ(width, 3200.0f);
    EXPECT_FLOAT_EQ(height, 3200.0f);
    EXPECT_EQ(callbacks.GetTerrainHeight(hill.X * 0.1f, hill.Y * 0.1f),
              LogicHeight(DocumentTerrain(*m_Document), hill.X * 0.1f, hill.Y * 0.1f));
    float angle = 0;
    EXPECT_FALSE(source.GetLogicPlacement(id, x, y, angle));
}

}  // namespace
}  // namespace MapWorldTest

namespace MapWorldTest {
namespace {

// The ground's fog of war is the exploration of the player chosen in the
// player box: on the sample map player 2 has explored a patch of its
// territory in the east (squares there are lit), player 1 has explored
// nothing (the squares of its territory in the west stay at the never-seen
// luminance; squares of no territory are black).
TEST_F(MapEditorDocumentTest, TheFogOfWarShowsTheChosenPlayersExploration) {
    ASSERT_TRUE(Platform::Kit::Testing::StartKit());
    {
        CDocumentDisplay shown(*m_Document, TypeDataProps().GetTerrainPropsMgr()->GetDisplayTerrainProps());
        ED::CDisplay& display = shown.Display();
        ASSERT_TRUE(m_Document->LoadMap((DataRoot() + "/base/shr/maps/sample").c_str()));
        EGL::CPlayerManager* players = m_Document->GetWorld().GetGameLogic()->GetPlayers();
        EGL::CPlayerExplorationHandler* second = players->GetExplorationHandler(2);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(players->GetExplorationHandler(1), nullptr);
        const std::vector<EGL::SExplorationCircle> patch{{190, 80, 3, false}};
        second->DrawCircleRange(patch, 0, 1);
        second->PublishWorkMap();
        // The camera high above the map's middle sees both territories.
        ASSERT_NE(LookDownAt(12800, 9600, 24000), nullptr);
        auto* parts = dynamic_cast<ED::CDisplayLandscape*>(ED::GetGlobalsLogic()->LandscapeParts.get());
        ASSERT_NE(parts, nullptr);
        auto* fog = dynamic_cast<ED::CLandscapeFogOfWar*>(parts->GetFogOfWar());
        ASSERT_NE(fog, nullptr);
        // The texel of a square: the texture holds the window of the regions
        // (32 x 32 squares) in view.
        const auto texel = [&](int32_t x, int32_t y) {
            const ED::CVisibleCellSet& cells = *ED::GetGlobalsBase()->MainVisibleCells;
            x -= 32 * cells.MinColumn();
            y -= 32 * cells.MinRow();
            Platform::Kit::Raster* raster = fog->GetFogTexture(fog->GetSizeIndex());
            Platform::ComPtr<Platform::Gfx::ITexture> texture;
            raster->GetD3DTexture()->QueryInterface(Platform::Gfx::IID_ITexture,
                                                    reinterpret_cast<void**>(texture.ReleaseAndGetAddressOf()));
            auto* device = Platform::Gfx::Recording::Device::From(Platform::Kit::Engine::GetDevice());
            return device->Texels(texture.Get(), 0)[size_t(y) * raster->GetStride() + x];
        };
        float t = 0.1f;
        const auto frame = [&] {
            display.Update(1, t, t, true);
            display.RenderMainView(t);
            t += 0.1f;
        };
        frame();  // the first frame gives the view its clip planes
        for (const int32_t player : {2, 1, 2}) {
            m_Document->SetCurrentPlayer(player);
            frame();
            EXPECT_EQ(ED::GetGlobalsLogic()->ViewingPlayer, static_cast<uint32_t>(player));
            EXPECT_EQ(fog->GetFogData(), players->GetExplorationHandler(player)) << player;
            EXPECT_EQ(texel(190, 80), player == 2 ? 255 : 32) << player;
            EXPECT_EQ(texel(50, 100), 32) << player << ": the west, unexplored by both";
        }
    }
    Platform::Kit::Testing::ShutKitDown();
}

// The document's script state is the display's: its "Display" table is
// there and the script console runs its commands in it.
TEST_F(MapEditorDocumentTest, TheDisplayTableLivesInTheDocumentsScriptState) {
    EXPECT_EQ(ED::GetDisplayScriptState(), &Lua());
    for (const char* name : {"SaveScreenshot", "SetRenderFogOfWar", "GetTerrainHeight", "SetEffectOption",
                             "ToggleScriptConsole", "AddColorSet"}) {
        EXPECT_EQ(Global((std::string("type(Display.") + name + ")").c_str()), "function") << name;
    }
    // No display: a number is still due.
    EXPECT_EQ(Global("Display.GetTerrainHeight(100, 100)"), "0");
    m_Document.reset();
    EXPECT_EQ(ED::GetDisplayScriptState(), nullptr);
}

// With the display the cameras read its landscape: the ray through the
// middle of the view of a camera looking straight down meets the ground
// below the camera, on the map the document shows now.
TEST_F(MapEditorDocumentTest, TheCameraSourcePicksTheDisplayedGround) {
    ASSERT_TRUE(Platform::Kit::Testing::StartKit());
    {
        CDocumentDisplay shown(*m_Document, TypeDataProps().GetTerrainPropsMgr()->GetDisplayTerrainProps());
        ED::CDisplay& display = shown.Display();
        Editor::CDocumentCameraSource source(*m_Document);
        ASSERT_TRUE(m_Document->LoadMap((DataRoot() + "/base/shr/maps/sample").c_str()));
        for (int32_t size : {0, 33}) {
            if (size != 0) ASSERT_TRUE(m_Document->NewMap(size));
            EGL::CLandscape& terrain = DocumentTerrain(*m_Document);
            float width = 0, height = 0;
            source.GetMapExtent(width, height);
            EXPECT_FLOAT_EQ(width, static_cast<float>(terrain.GetSizeX() - 1) * 100.0f) << size;
            const EGL::C2DVector spot(width * 0.5f, height * 0.25f);
            terrain.SetHeightInArea(spot, EGL::C2DVector(-300, -300), EGL::C2DVector(300, 300), 0.0f, 600);
            display.AttachLogic(nullptr);
            m_Document->SetDisplay(&display);
            // The frame's lists reach the landscape's own fog of war.
            ASSERT_NE(ED::GetGlobalsLogic(), nullptr);
            EXPECT_NE(ED::GetGlobalsLogic()->FogOfWar, nullptr) << size;
            EXPECT_FLOAT_EQ(source.GetTerrainHeight(spot.X, spot.Y), 600.0f) << size;
            EXPECT_FLOAT_EQ(source.GetTerrainHeight(100, 100), LogicHeight(terrain, 100, 100)) << size;
            // The "Display" table of the editor's script state (in which the
            // console runs) reads the same ground, clamped into the map.
            EXPECT_EQ(Global(("Display.GetTerrainHeight(" + std::to_string(spot.X) + ", " +
                              std::to_string(spot.Y) + ")").c_str()),
                      "600")
                << size;
            EXPECT_EQ(Global("Display.GetTerrainHeight(-5000, -5000) == Display.GetTerrainHeight(0, 0)"), "true");
            // Reloading the terrain textures draws the terrain anew.
            auto* parts = dynamic_cast<ED::CDisplayLandscape*>(ED::GetGlobalsLogic()->LandscapeParts.get());
            ASSERT_NE(parts, nullptr);
            const uint32_t version = parts->GetResources().GetTerrainTextures().GetVersion();
            Lua().RunString("Display.ReloadAllTerrainTextures()");
            EXPECT_EQ(parts->GetResources().GetTerrainTextures().GetVersion(), version + 1) << size;
            Platform::Kit::Camera* camera = LookDownAt(spot.X, spot.Y, 5000);
            ASSERT_NE(camera, nullptr);
            ASSERT_NE(camera->GetFrame(), nullptr);
            ASSERT_NE(camera->GetRaster(), nullptr);
            float x = 0, y = 0, z = 0;
            ASSERT_TRUE(source.PickGround(camera->GetRaster()->GetWidth() * 0.5f,
                                          camera->GetRaster()->GetHeight() * 0.5f, x, y, z))
                << size;
            EXPECT_NEAR(x, spot.X, 50.0f) << size;
            EXPECT_NEAR(y, spot.Y, 50.0f) << size;
            EXPECT_NEAR(z, 600.0f, 1.0f) << size;
            // A ray from the camera straight down meets the same ground;
            // one that stays above the map meets nothing.
            EXPECT_TRUE(source.PickRay(spot.X, spot.Y, 5000, spot.X, spot.Y, -50, x, y, z));
            EXPECT_NEAR(z, 600.0f, 1.0f) << size;
            EXPECT_FALSE(source.PickRay(spot.X, spot.Y, 5000, spot.X + 10, spot.Y, 4000, x, y, z));
        }
    }
    Platform::Kit::Testing::ShutKitDown();
}

}  // namespace
}  // namespace MapWorldTest
