// The game logic's saved state: the sixteen files, reading them back into a
// fresh logic with an equal checksum, the refusals, the snapshot archive,
// and the checksum itself.

#include <filesystem>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/GameLogic/LogicSnapshot.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "EGameLogic/MapLoader/MapProps.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Testing/TestSupport.h"

namespace MapTest {
namespace {

namespace fs = std::filesystem;
using Tw::Testing::MessageOf;

// The tests compare the recorded names with this list, so the order counts as well as the set. The
// landscape is the eleventh entry, which is why a save refused there has stored ten files.
const std::vector<std::string> kSaveOrder = {
    "GlobalWeatherHandlerEx.bin", "GlobalPlayerManagerEx.bin", "GlobalGameLogic.bin",
    "GlobalRoadItemMgr.bin",      "GlobalMilMetaFormationMgr.bin", "GlobalEntityItemMgr.bin",
    "GlobalEffectItemMgr.bin",    "LocalLuaState.bin",         "GlobalLuaState.bin",
    "GlobalGameInfo.bin",         "GlobalLandscape.bin",       "GlobalWaterFlow.bin",
    "GlobalTriggerSystem.bin",    "LocalTriggerSystem.bin",    "GlobalTerritoryMgr.bin",
    "GlobalClutterRegionArray.bin"};

// The state checksum's CRC computed bit by bit from the polynomial, to check
// the table-driven one against.
uint32_t BitwiseCrc(uint32_t crc, const std::vector<uint32_t>& values) {
    // Each word goes in with its lowest byte first, and each byte enters at the top of the
    // register, which then shifts left. From 0xFFFFFFFF the single word 0x00010001 is fed as 01 00
    // 01 00 and gives 0xC9708610.
    for (uint32_t value : values) {
        for (int byte = 0; byte < 4; ++byte) {
            crc ^= ((value >> (8 * byte)) & 0xFFu) << 24;
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    // There is no final inversion, so a result can be passed back in as the start value to go on
    // with more words.
    return crc;
}

// "bin1" with the lean flag, "bin1" without it, or XML.
std::string FormOf(const std::string& bytes) {
    if (bytes.compare(0, 5, "<?xml") == 0) return "xml";
    // The length is checked before the byte at index 8 is read. "bin1 broken" has the right start
    // but only 11 bytes, so it counts as "other", as does an empty string.
    if (bytes.size() >= 12 && bytes.compare(0, 4, "bin1") == 0) return bytes[8] == 1 ? "lean" : "binary";
    return "other";
}

// An entity that saves the logic from inside the turn.
class CSavingEntity final : public EGL::CEntity {
public:
    // The entity properties name this id as their class, and the factory then builds this type in
    // place of the usual entity.
    static constexpr uint32_t kClassId = 0x7E571031u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Runs while the logic is executing its turn, which is the one moment when a save must be
    // refused. The sink is local, so whatever the save stored is counted before it goes away.
    void ExecuteTurn() override {
        CRecordingSink sink;
        SavedInTurn = EGL::GetGameLogic()->Save(sink, true, false) ? 1 : 0;
        StoredInTurn = static_cast<int>(sink.Names.size());
    }
    // The results are static because the factory makes the object and the test has no typed
    // pointer to it. The start value -1 means that no turn of such an entity has run, which keeps
    // that case apart from 0, a save that was refused.
    static inline int SavedInTurn = -1;
    static inline int StoredInTurn = -1;
};
// Without the registration the factory could not turn the class id into an object.
TW_REGISTER_CLASS(CSavingEntity, CSavingEntity::kClassId);

class CSaveTest : public CMapTest {
protected:
    // A loaded fixture map with entities, a territory of its own, a script
    // value and a few turns run.
    void MakeRunningMap() {
        // An ASSERT that fails in here leaves only this method; the calling test goes on.
        const std::string root = TestFolder();
        // Three entities come from the map file and one more is created below, hence the 4 items
        // the tests expect after a load. "Rock1" has a script name, so the lookup by name can be
        // checked too.
        WriteMapFolder(root + "/fixture",
                       "<E T=\"D_Rock\" Pl=\"1\" N=\"Rock1\" O=\"45\"><P X=\"1000\" Y=\"1500\"/></E>"
                       "<E T=\"D_Rock\" Pl=\"2\" O=\"0\"><P X=\"4000\" Y=\"2500\"/></E>"
                       "<E T=\"B_Tower\" Pl=\"1\" O=\"0\"><P X=\"2000\" Y=\"2000\"/></E>");
        MountFolder(root);
        Create();
        ASSERT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));
        EGL::CEntityCreator creator;
        creator.EntityType = kRockType;
        creator.Position = EGL::C2DVector(3000.0f, 3000.0f);
        ASSERT_NE(m_Logic->CreateEntity(creator, true), 0u);
        // The table nested inside a table checks that the script state is saved in depth and not
        // only in its top level.
        Run("SavedValue = 'kept' SavedTable = {1, 2, {three = 3}}");
        // A count that a fresh clutter part would not have, so finding 77 again proves that its
        // file was read.
        Clutter()->Count = 77;
        for (int i = 0; i < 5; ++i) m_Logic->ExecuteTurn();
        m_Logic->GetRandom16("test").Step();
    }
};

// Saves the same state three times, lean, as XML and lean again, and checks the names, the form of
// each file and the root elements.
TEST_F(CSaveTest, SixteenFilesInTheirOrderFormsAndBlocks) {
    MakeRunningMap();
    CRecordingSink lean;
    ASSERT_TRUE(SaveToMemory(lean, true));
    EXPECT_EQ(lean.Names, kSaveOrder);
    CRecordingSink xml;
    ASSERT_TRUE(SaveToMemory(xml, false));
    EXPECT_EQ(xml.Names, kSaveOrder);
    // The files written after larger ones carry nothing of those.
    CRecordingSink leanAgain;
    ASSERT_TRUE(SaveToMemory(leanAgain, true));
    // Equal bytes also show that the two saves in between left the state itself unchanged.
    EXPECT_EQ(leanAgain.Files, lean.Files);

    const struct {
        const char* file;
        // Null marks the two files that have no XML form. They are written as binary without the
        // lean flag whichever form is asked for.
        const char* root;  // of the XML form
        const char* leanForm;
        const char* xmlForm;
    } files[] = {
        {"GlobalWeatherHandlerEx.bin", "WeatherHandlerEx", "lean", "xml"},
        {"GlobalPlayerManagerEx.bin", "PlayerManagerEx", "lean", "xml"},
        {"GlobalGameLogic.bin", "GameLogic", "lean", "xml"},
        {"GlobalRoadItemMgr.bin", "root", "lean", "xml"},
        {"GlobalMilMetaFormationMgr.bin", "root", "lean", "xml"},
        {"GlobalEntityItemMgr.bin", "root", "lean", "xml"},
        {"GlobalEffectItemMgr.bin", "root", "lean", "xml"},
        {"LocalLuaState.bin", "root", "lean", "xml"},
        {"GlobalLuaState.bin", "root", "lean", "xml"},
        {"GlobalGameInfo.bin", "GameInfo", "lean", "xml"},
        {"GlobalLandscape.bin", nullptr, "binary", "binary"},
        {"GlobalWaterFlow.bin", nullptr, "binary", "binary"},
        {"GlobalTriggerSystem.bin", "ScriptTriggerSystem", "lean", "xml"},
        {"LocalTriggerSystem.bin", "ScriptTriggerSystem", "lean", "xml"},
        {"GlobalTerritoryMgr.bin", "TerritoryManager", "lean", "xml"},
        {"GlobalClutterRegionArray.bin", "ClutterRegionArray", "lean", "xml"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        EXPECT_EQ(FormOf(lean.Files[f.file]), f.leanForm);
        EXPECT_EQ(FormOf(xml.Files[f.file]), f.xmlForm);
        if (f.root != nullptr) {
            // The search includes the closing bracket, so the opening tag must stand there without
            // attributes.
            EXPECT_NE(xml.Files[f.file].find(std::string("<") + f.root + ">"), std::string::npos);
        }
    }
    const std::string& logic = xml.Files["GlobalGameLogic.bin"];
    // The map properties carry their class name in the tag, so the element is searched for
    // together with it.
    EXPECT_NE(logic.find("<MapProps classname=\"EGL::CMapProps\">"), std::string::npos) << logic;
    EXPECT_NE(logic.find("<EntityLifeTimeCRC>"), std::string::npos);
    EXPECT_NE(xml.Files["GlobalTerritoryMgr.bin"].find("<TerritoryManager>"), std::string::npos);
}

TEST_F(CSaveTest, LoadingIntoAFreshLogicGivesTheSameState) {
    for (bool form : {true, false}) {
        SCOPED_TRACE(form ? "lean binary" : "XML");
        MakeRunningMap();
        // A meta formation in the second slot, the first one free.
        m_Logic->CreateMetaFormation();
        // Destroying the first formation leaves a gap before the second. A load that filled slots
        // from the front would give the survivor another id, and the lookup by its old id below
        // would fail.
        const uint32_t formation = m_Logic->CreateMetaFormation();
        EGL::CMilMetaFormationManager::Get()->DestroyMetaFormation(0x10001u);
        // The target gives the formation something of its own to compare after the load.
        EGL::CMilMetaFormationManager::Get()->GetMilMetaFormationByID(formation)->SetTarget({3000, 1000}, 2.0f);
        // Both forms keep when shallow water last flooded and dried.
        auto* seasons = dynamic_cast<EGL::CSeasonsHandler*>(m_Logic->GetSeasonsHandler());
        ASSERT_NE(seasons, nullptr);
        seasons->LastFloodTurn = 3;
        seasons->LastFloodFreeTurn = 4;
        // All values to compare are taken after the last change to the state and before Destroy,
        // since the logic and its managers are gone afterwards.
        const uint32_t before = Checksum();
        const uint32_t lifetime = m_Logic->GetEntityLifeTimeCRC();
        const uint32_t seed = m_Logic->GetRNG().Seed;
        const uint32_t rock = EGL::GetEntityManager()->GetEntityIDByScriptName("Rock1");
        CRecordingSink sink;
        ASSERT_TRUE(SaveToMemory(sink, form));
        Destroy();
        // The script state outlives the logic, so its values are cleared here. Finding them again
        // later can then only be the work of the load.
        Run("SavedValue = nil SavedTable = nil");
        MountSampleData();

        Create();
        ServeSavedState(sink);
        // Emptied so that the events found below are the ones the load posts.
        m_Queue.Posted.clear();
        ASSERT_TRUE(m_Logic->Load("ignored", false));
        EXPECT_EQ(Checksum(), before);
        EXPECT_EQ(m_Logic->GetEntityLifeTimeCRC(), lifetime);
        EXPECT_EQ(m_Logic->GetRNG().Seed, seed);
        EXPECT_EQ(m_Logic->GetCurrentTurn(), 5u);
        // Three entities from the map file and the one created afterwards.
        EXPECT_EQ(EGL::GetEntityManager()->GetNumberOfItems(), 4);
        EXPECT_EQ(EGL::GetEntityManager()->GetEntityIDByScriptName("Rock1"), rock);
        const EGL::CMilMetaFormation* restored =
            EGL::CMilMetaFormationManager::Get()->GetMilMetaFormationByID(formation);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->TargetPos, EGL::C2DVector(3000, 1000));
        // Only the survivor is back; the slot of the destroyed formation stays free.
        EXPECT_EQ(EGL::CMilMetaFormationManager::Get()->GetNumberOfItems(), 1);
        const EGL::CEntity* entity = EGL::GetEntityManager()->LookupEntityByID(rock);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->GetPosition(), EGL::C2DVector(1000.0f, 1500.0f));
        EXPECT_EQ(Global("SavedValue"), "kept");
        Run("Third = SavedTable[3].three");
        EXPECT_EQ(Global("Third"), "3");
        EXPECT_EQ(m_Logic->GetMapProps()->NumberOfPlayer, 2);
        EXPECT_TRUE(m_Logic->GetPlayers()->DoesPlayerExist(2));
        EXPECT_FALSE(m_Logic->GetPlayers()->DoesPlayerExist(3));
        // The territory at (40, 40) belongs to player 2 in the fixture, so the grid of ids and the
        // owners must both have been read.
        EXPECT_EQ(m_Logic->GetTerritories()->GetTerritoryPlayerID(m_Logic->GetTerritories()->GetTerritoryIDAt(40, 40)), 2);
        EXPECT_EQ(m_Logic->GetMapLandscape()->Get().GetHiResHeightAtCell(EGL::CGridPosition(3, 2)), 2032);
        EXPECT_EQ(Clutter()->Count, 77u);
        // Destroy ended the old handler's life, so the pointer is fetched anew from the fresh
        // logic.
        seasons = dynamic_cast<EGL::CSeasonsHandler*>(m_Logic->GetSeasonsHandler());
        ASSERT_NE(seasons, nullptr);
        EXPECT_EQ(seasons->LastFloodTurn, 3);
        EXPECT_EQ(seasons->LastFloodFreeTurn, 4);
        // A successful load posts exactly one event.
        EXPECT_EQ(m_Queue.Posted, std::vector<uint32_t>{0x23003u});
        EXPECT_TRUE(m_Logic->IsBetweenTurns());

        // Both logics run on alike.
        m_Logic->ExecuteTurn();
        EXPECT_EQ(m_Logic->GetCurrentTurn(), 6u);
        // The logic and the file systems serving the saved files are dropped, so the second form
        // starts from nothing.
        Destroy();
        Tw::SetLogicFileSystems(nullptr, nullptr);
    }
}

// A script's tables nested far deeper than the save's forms can nest do
// not make the save fail; they load back whole.
TEST_F(CSaveTest, ASaveSucceedsWithTablesNestedAnyDepth) {
    for (bool form : {true, false}) {
        SCOPED_TRACE(form ? "lean binary" : "XML");
        MakeRunningMap();
        // Each step hangs a new table under the field n of the last one, which gives 1,000 links
        // and 1,001 tables.
        Run("Chain = {} local t = Chain for i = 1, 1000 do t.n = {} t = t.n end");
        CRecordingSink sink;
        ASSERT_TRUE(SaveToMemory(sink, form));
        Destroy();
        // Cleared for the same reason as the script values in the test above: the chain must come
        // out of the file.
        Run("Chain = nil");
        MountSampleData();
        Create();
        ServeSavedState(sink);
        ASSERT_TRUE(m_Logic->Load("ignored", false));
        // Counts the links from Chain down to the first table without n, so a chain cut short
        // anywhere gives less than 1000.
        Run("Depth = 0 local t = Chain while t.n do Depth, t = Depth + 1, t.n end");
        EXPECT_EQ(Global("Depth"), "1000");
        Destroy();
        Tw::SetLogicFileSystems(nullptr, nullptr);
    }
}

// The territories read back are the ones written, not made anew from the
// grid: saved again at once they give the same file, on a loaded map and on
// a new one (whose neutral territory a fresh computation would box smaller),
// so a logic read from a snapshot goes on like the one that wrote it.
TEST_F(CSaveTest, TheTerritoriesReadAreTheOnesWritten) {
    for (bool newMap : {false, true}) {
        SCOPED_TRACE(newMap ? "new map" : "loaded map");
        if (newMap) {
            Create();
            // A new map needs no fixture folder and has no entities; its territories are those the
            // logic makes by itself.
            m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
        } else {
            MakeRunningMap();
        }
        CRecordingSink written;
        ASSERT_TRUE(SaveToMemory(written));
        Destroy();
        MountSampleData();
        Create();
        ServeSavedState(written);
        ASSERT_TRUE(m_Logic->Load("ignored", false));
        // Saved with no turn in between, so a difference can only come from writing and reading.
        CRecordingSink again;
        ASSERT_TRUE(SaveToMemory(again));
        // Two files that are both missing or empty would compare as equal, so the first one must
        // hold something.
        EXPECT_FALSE(written.Files["GlobalTerritoryMgr.bin"].empty());
        // Compared inside EXPECT_TRUE, so a mismatch does not print the bytes of both files.
        EXPECT_TRUE(again.Files["GlobalTerritoryMgr.bin"] == written.Files["GlobalTerritoryMgr.bin"]);
        Destroy();
        Tw::SetLogicFileSystems(nullptr, nullptr);
    }
}

// A load that stops halfway answers false and does not undo the parts already read, so the caller
// is left with a partly filled logic.
TEST_F(CSaveTest, ASetWithoutTheTerritoriesStopsAfterTheEarlierParts) {
    MakeRunningMap();
    CRecordingSink sink;
    ASSERT_TRUE(SaveToMemory(sink));
    Destroy();
    Run("SavedValue = nil");
    Create();
    ServeSavedState(sink);
    m_SavedState.Erase("GlobalTerritoryMgr.bin");
    m_Queue.Posted.clear();
    EXPECT_FALSE(m_Logic->Load("ignored", false));
    // Script states, game info, landscape, item managers, players and
    // triggers were read; the logic's own block was not.
    EXPECT_EQ(Global("SavedValue"), "kept");
    // The turn is back although the logic's own block was not read; it belongs to what the earlier
    // files bring.
    EXPECT_EQ(m_Logic->GetCurrentTurn(), 5u);
    ASSERT_NE(m_Logic->GetMapLandscape(), nullptr);
    EXPECT_EQ(m_Logic->GetMapLandscape()->Get().GetSizeX(), 65);
    EXPECT_EQ(EGL::GetEntityManager()->GetNumberOfItems(), 4);
    ASSERT_NE(m_Logic->GetPlayers(), nullptr);
    EXPECT_TRUE(m_Logic->GetPlayers()->DoesPlayerExist(2));
    // The map properties are part of the logic's own block, so they are still missing.
    EXPECT_EQ(m_Logic->GetMapProps(), nullptr);
    // The event that reports a load is posted only when the whole set was read.
    EXPECT_TRUE(m_Queue.Posted.empty());
}

TEST_F(CSaveTest, BadSavedStatesAreRefused) {
    MakeRunningMap();
    CRecordingSink sink;
    ASSERT_TRUE(SaveToMemory(sink));
    // A logic that holds a map is no fresh logic.
    ServeSavedState(sink);
    // MessageOf gives "<no exception>" when nothing is thrown, so this demands that loading over a
    // running map throws instead of answering false.
    EXPECT_NE(MessageOf([&] { m_Logic->Load("ignored", false); }), "<no exception>");
    Destroy();

    for (const char* file : {"GlobalEntityItemMgr.bin", "GlobalLandscape.bin", "GlobalGameLogic.bin",
                             "GlobalPlayerManagerEx.bin"}) {
        SCOPED_TRACE(file);
        Create();
        ServeSavedState(sink);
        // Cut short (a file error: false) and garbled (a reading error).
        m_SavedState.Set(file, "bin1 broken");
        // Starts as true, so that only an answer from Load can make it false.
        bool loaded = true;
        EXPECT_EQ(MessageOf([&] { loaded = m_Logic->Load("ignored", false); }), "<no exception>");
        EXPECT_FALSE(loaded);
        Destroy();
        Create();
        std::string garbled = sink.Files[file];
        // The first 12 bytes stay as they are, so the file still passes for the right form and the
        // damage is met in its content. After them every seventh byte is changed: 12, 19, 26 and
        // so on.
        for (size_t i = 12; i < garbled.size(); i += 7) garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
        m_SavedState.Set(file, garbled);
        loaded = true;
        const std::string message = MessageOf([&] { loaded = m_Logic->Load("ignored", false); });
        // Where the damage is noticed depends on which bytes it hits, so an exception and a false
        // answer are both accepted. Only a load that claims success fails the test.
        EXPECT_TRUE(message != "<no exception>" || !loaded) << message;
        Destroy();
        Tw::SetLogicFileSystems(nullptr, nullptr);
    }
}

TEST_F(CSaveTest, SavingInsideATurnOrIntoASinkThatRefusesAnswersFalse) {
    // Set before the map is made, so that the rocks are built as saving entities and the turns run
    // there already try to save.
    m_Props[kRockType]->Class = CSavingEntity::kClassId;
    MakeRunningMap();
    // The value 0 says that the save was tried and refused; -1 would mean that no saving entity
    // ever had its turn.
    EXPECT_EQ(CSavingEntity::SavedInTurn, 0);
    EXPECT_EQ(CSavingEntity::StoredInTurn, 0);
    // Rocks created from here on are plain entities again.
    m_Props[kRockType]->Class = 0;

    CRecordingSink refusing;
    refusing.Refuse = "GlobalLandscape.bin";
    EXPECT_FALSE(SaveToMemory(refusing));
    // The ten files before the landscape were stored. The refused one is not among the names, and
    // nothing after it was offered.
    EXPECT_EQ(refusing.Names.size(), 10u);

    // No map, nothing to save.
    Destroy();
    Create();
    CRecordingSink empty;
    EXPECT_FALSE(SaveToMemory(empty));
    EXPECT_TRUE(empty.Names.empty());
}

TEST_F(CSaveTest, ASnapshotArchiveRestoresTheLogicAndAFailedOneKeepsTheOldArchive) {
    MakeRunningMap();
    const std::string archive = TestFolder() + "/snapshot.s5x";
    ASSERT_TRUE(EGL::WriteLogicSnapshot(*m_Logic, archive.c_str()));
    const std::string written = Tw::Testing::ReadFileBytes(archive);
    const uint32_t before = Checksum();

    // A snapshot taken inside a turn fails and leaves the archive alone.
    m_Props[kRockType]->Class = CSavingEntity::kClassId;
    // The values are static and may still hold a result from an earlier test. Without the reset
    // the check for 0 below could pass though no save was tried.
    CSavingEntity::SavedInTurn = -1;
    EGL::CEntityCreator creator;
    creator.EntityType = kRockType;
    creator.Position = EGL::C2DVector(100.0f, 100.0f);
    // Created after the archive was written, so it is in neither the archive nor the checksum
    // taken before. The restored logic therefore has 4 entities and not 5.
    const uint32_t saver = m_Logic->CreateEntity(creator, true);
    // The class is put back as soon as this one entity exists; the object keeps the type it was
    // built with.
    m_Props[kRockType]->Class = 0;
    ASSERT_NE(saver, 0u);
    class CSnapshotInTurn final : public EGL::ISaveSink {
    public:
        bool Store(const char*, Tw::CMemoryStream&) override { return true; }
    };
    m_Logic->ExecuteTurn();
    EXPECT_EQ(CSavingEntity::SavedInTurn, 0);
    EXPECT_EQ(Tw::Testing::ReadFileBytes(archive), written);
    // Reading a state needs a fresh logic, so the running one has to go first.
    Destroy();

    Create();
    ASSERT_TRUE(EGL::ReadLogicSnapshot(*m_Logic, archive.c_str()));
    EXPECT_EQ(Checksum(), before);
    EXPECT_EQ(EGL::GetEntityManager()->GetNumberOfItems(), 4);
    // The archive is no longer mounted.
    EXPECT_EQ(Tw::GetFileSystemMgr()->OpenFile(EGL::kIDManagerFileName, Tw::OpenQuiet | 0x113u), nullptr);
}

TEST_F(CSaveTest, TheChecksumOfAnEmptyLogicByHand) {
    Create();
    const uint32_t seed = m_Logic->GetRNG().Seed;
    // Highest slot 0, lifetime CRC, the effects' highest slot 0, 0
    // entities, the seed and turn 0; no players.
    EXPECT_EQ(Checksum(), BitwiseCrc(0xFFFFFFFFu, {0u, 0xFFFFFFFFu, 0u, 0u, seed, 0u}));
}

// The lifetime CRC records the history of ids, not the present set of entities, so it can tell two
// logics apart that hold the same entities now.
TEST_F(CSaveTest, CreatingAndDeletingAnEntityChangesTheLifetimeCRCTwice) {
    Create();
    m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
    const uint32_t untouched = Checksum();
    EGL::CEntityCreator creator;
    creator.EntityType = kRockType;
    creator.Position = EGL::C2DVector(500.0f, 500.0f);
    const uint32_t id = m_Logic->CreateEntity(creator, true);
    // The first entity of a new map has this id, which the fixed CRC value below relies on.
    ASSERT_EQ(id, 0x00010001u);
    EXPECT_EQ(m_Logic->GetEntityLifeTimeCRC(), 0xC9708610u);
    EXPECT_EQ(m_Logic->GetEntityLifeTimeCRC(), BitwiseCrc(0xFFFFFFFFu, {id}));
    EGL::GetEntityManager()->LookupEntityByID(id)->Delete(false);
    // Deleting feeds in the same id a second time, and does so at once, before the queued objects
    // are removed.
    EXPECT_EQ(m_Logic->GetEntityLifeTimeCRC(), BitwiseCrc(0xFFFFFFFFu, {id, id}));
    m_Logic->DeleteQueuedObjects();
    EXPECT_EQ(EGL::GetEntityManager()->GetNumberOfItems(), 0);
    // No entity is left, yet the checksum differs from the one of the untouched map, since the
    // lifetime CRC is one of its words.
    EXPECT_NE(Checksum(), untouched);
}

// The checksum's walk over the entities stops before the highest used slot, so a change to the
// entity there goes unnoticed until a higher slot is taken.
TEST_F(CSaveTest, TheEntityInTheHighestUsedSlotIsLeftOut) {
    Create();
    m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
    EGL::CEntityCreator creator;
    creator.EntityType = kRockType;
    creator.Position = EGL::C2DVector(500.0f, 500.0f);
    // The slots are filled in the order of creation, so the second entity is the one in the
    // highest slot.
    EGL::CEntity* lower = EGL::GetEntityManager()->LookupEntityByID(m_Logic->CreateEntity(creator, true));
    EGL::CEntity* highest = EGL::GetEntityManager()->LookupEntityByID(m_Logic->CreateEntity(creator, true));
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(highest, nullptr);
    const uint32_t before = Checksum();
    // The position is written directly, so nothing but the entity's own data changes.
    highest->Position = EGL::C2DVector(900.0f, 900.0f);
    EXPECT_EQ(Checksum(), before);
    // The same move on the lower entity is the counter-check: positions do enter the checksum, and
    // only the slot made the difference.
    lower->Position = EGL::C2DVector(900.0f, 900.0f);
    EXPECT_NE(Checksum(), before);
}

}  // namespace
}  // namespace MapTest
