/*
 * Loads the sample map into a fresh world for each test and turns the edited world back into bytes
 * that can be compared. SetUp reads the map and empties the history; TearDown empties it again and
 * switches recording on. In between, a test calls Idle between its operations and Save to collect
 * the written files in a memory sink. Two saves are compared as maps from file name to bytes, and
 * DifferingFiles names the mismatches.
 */
#include "MapEditor/Tools/Undo/tests/UndoMapTest.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "MapEditor/Files/MapFileSink.h"
#include "MapEditor/Files/MapFiles.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Streams/MemoryStream.h"

namespace UndoMapTest {
namespace {

class CMemoryMapSink final : public IMapFileSink {
public:
    void Store(const char* name, Tw::CMemoryStream& bytes) override {
        if (std::string(name) == "Info.xml") return;
        // Pointer and size are passed, so a zero byte does not cut the file short.
        Files[name] = std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
    }
    void Commit() override {}
    SSavedMap Files;
};

}  // namespace

std::string DifferingFiles(const SSavedMap& a, const SSavedMap& b) {
    std::string names;
    for (const auto& [name, bytes] : a) {
        const auto other = b.find(name);
        if (other == b.end() || other->second != bytes) names += name + " ";
    }
    // The first loop cannot see files that only b has; they are added here, so no name comes
    // twice.
    for (const auto& [name, bytes] : b) {
        if (a.find(name) == a.end()) names += name + " ";
    }
    return names;
}

void CUndoMapTest::SetUp() {
    CMapWorldTest::SetUp();
    // As the editor makes its world: no territory claims of buildings.
    EGL::SGameLogicInit init = TypeDataInit();
    init.TerritoryClaimsOff = 1;
    m_World = std::make_unique<MapWorld>(init, 0);
    const std::string sample = DataRoot() + "/base/shr/maps/sample";
    EGL::CMapInfo info;
    Tw::CStr mapScript, localScript, questScript;
    ASSERT_TRUE(m_World->ReadMap(sample.c_str(), info, mapScript, localScript, questScript)) << sample;
    ClearUndoHistory();
}

void CUndoMapTest::TearDown() {
    ClearUndoHistory();
    // The setting is not the fixture's own: left off by one test, it would carry over into the
    // next.
    SetActionRecordingEnabled(true);
    CMapWorldTest::TearDown();
}

SSavedMap CUndoMapTest::Save() {
    // Objects queued for deletion must be gone first, or the save could still hold them.
    Idle();
    // The blocking, which the territories' border pins follow, is the
    // landscape's to refresh (the editor does when a tool is chosen): the
    // map compared is the one of the data the history changes.
    Landscape().RebuildAll();
    CMemoryMapSink sink;
    EGL::CMapInfo info;
    SMapScripts scripts;
    WriteMapFiles(Logic(), sink, info, m_World->GetKeys(), &scripts, nullptr, {});
    return sink.Files;
}

void CUndoMapTest::Idle() { Logic().DeleteQueuedObjects(); }

uint32_t CUndoMapTest::Type(const char* name) {
    const uint32_t type = TypeDataInit().EntitiesProps->GetEntityTypeIDManager()->GetIDByName(name);
    EXPECT_NE(type, 0u) << name;
    return type;
}

void CUndoMapTest::MakeLake(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, int32_t depth) {
    CActionRecordingPause pause;
    const EGL::CTerrainHiRes& ground = *Landscape().GetTerrainHiRes();
    int32_t highest = 0;
    // A low-res cell spans four hi-res steps, both edges included: cells 6 to 10 read x 24 to 44.
    for (int32_t y = minY * 4; y <= maxY * 4 + 4; ++y) {
        for (int32_t x = minX * 4; x <= maxX * 4 + 4; ++x) highest = std::max<int32_t>(highest, ground.GetHeight(x, y));
    }
    const int32_t height = highest + depth;
    for (int32_t y = minY; y <= maxY; ++y) {
        for (int32_t x = minX; x <= maxX; ++x) SetWaterHeightWithUndo(x, y, height);
    }
    Landscape().RebuildAll();
}

}  // namespace UndoMapTest
