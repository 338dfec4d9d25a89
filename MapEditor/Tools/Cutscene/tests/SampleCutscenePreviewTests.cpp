// The cutscene preview on the real logic of the sample map: its cutscene
// plays turn by turn, seeks back through the snapshot, and stopping gives
// the map back as it was.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Camera/Cutscene/CutsceneManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "MapEditor/Document/MapEditorDocument.h"
#include "MapEditor/Document/Testing/NullDocumentHost.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "MapEditor/Tools/Cutscene/CutscenePlayer.h"

namespace MapWorldTest {
namespace {

// The player on a document's logic, as the editor hands it over.
class CDocumentPreviewLogic final : public Editor::ICutscenePlayerLogic {
public:
    CDocumentPreviewLogic(Editor::MapEditorDocument& document, std::string snapshot)
        : m_Document(document), m_Snapshot(std::move(snapshot)) {}
    // The logic's own turn counter is narrowed to the player's signed 32-bit turn, so the test
    // compares the turns the map really ran, not a count kept by the player.
    int32_t GetCurrentTurn() override { return static_cast<int32_t>(Logic().GetCurrentTurn()); }
    void ExecuteTurn() override { Logic().ExecuteTurn(); }
    // ASSERT_TRUE returns from this void method only; the test body runs on after a failed save,
    // though the test is marked as failed.
    void SaveSnapshot() override { ASSERT_TRUE(m_Document.SaveLogicSnapshot(m_Snapshot.c_str())); }
    void RestoreSnapshot() override { EXPECT_TRUE(m_Document.RestoreLogicSnapshot(m_Snapshot.c_str())); }
    void UpdateDisplay(int32_t, float) override {}
    // Looks the logic up through the document on every call, so no logic pointer is held across a
    // snapshot restore. The document must have a map loaded, as the pointer is dereferenced
    // unchecked.
    EGL::CGameLogic& Logic() { return *m_Document.GetWorld().GetGameLogic(); }

private:
    Editor::MapEditorDocument& m_Document;
    std::string m_Snapshot;
};

class SampleCutscenePreviewTest : public CMapWorldTest {
protected:
    // The player is one shared instance and would carry its pointers into the next test. It lets
    // go of the cutscene before the manager that supplied it is cleared, and of the logic before
    // the document goes.
    void TearDown() override {
        Editor::CSupport_CutscenePlayer::Get().SetCutscene(nullptr);
        Editor::CSupport_CutscenePlayer::Get().SetLogic(nullptr);
        ECam::GetCutsceneManager()->Clear();
        m_Document.reset();
        CMapWorldTest::TearDown();
    }
    // Declared before the document, which is built on a reference to it, so that it is destroyed
    // after the document.
    Editor::CNullDocumentHost m_Host;
    std::unique_ptr<Editor::MapEditorDocument> m_Document;
};

TEST_F(SampleCutscenePreviewTest, TheSampleFlightPlaysAndStoppingRestoresTheMap) {
    m_Document = std::make_unique<Editor::MapEditorDocument>(TypeDataInit(), 0, m_Host, Folder("backups").c_str());
    const std::string map = DataRoot() + "/base/shr/maps/sample";
    ASSERT_TRUE(m_Document->LoadMap(map.c_str()));
    ECam::GetCutsceneManager()->LoadCutscenes(map.c_str());
    ECam::CCutscene* flight = ECam::GetCutsceneManager()->FindCutscene("SampleFlight");
    ASSERT_NE(flight, nullptr);
    CDocumentPreviewLogic logic(*m_Document, Folder("temp") + "/Logic");
    // Taken before the first turn runs, as the state that stopping must bring back.
    const std::vector<std::string> before = Entities();

    Editor::CSupport_CutscenePlayer& player = Editor::CSupport_CutscenePlayer::Get();
    player.SetLogic(&logic);
    // The snapshot needs the logic set first and must be saved before playing, since both the
    // backward seek and the stop return to it.
    player.SaveSnapshot();
    player.SetCutscene(flight);
    player.SetState(Editor::CSupport_CutscenePlayer::StatePlaying);
    // Ten turns make a second, so 1.5 seconds run 15 turns.
    player.Update(1.5f);
    EXPECT_EQ(logic.GetCurrentTurn(), 15);
    // Turn 5 lies behind turn 15, and the logic can only run forward: the player restores the
    // snapshot at turn 0 and executes five turns again.
    player.SeekToTurn(5);
    EXPECT_EQ(logic.GetCurrentTurn(), 5);
    player.SetState(Editor::CSupport_CutscenePlayer::StateStopped);
    EXPECT_EQ(logic.GetCurrentTurn(), 0);
    EXPECT_EQ(Entities(), before);
}

}  // namespace
}  // namespace MapWorldTest
