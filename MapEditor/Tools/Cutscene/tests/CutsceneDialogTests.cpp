// The cutscene editor driven headless through the window model: its lists
// and their refills, new events and their places, the time bar's drags and
// cursor, the view's drags and keys, the preview's camera, the event dialog
// and the helpers; on the cutscene files of a map folder of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Camera/Cutscene/Cutscene.h"
#include "Camera/Cutscene/CutsceneEvent.h"
#include "Camera/Cutscene/CutsceneManager.h"
#include "Camera/Manager/CameraManager.h"
#include "MapEditor/Tools/Cutscene/CutsceneEventDialog.h"
#include "MapEditor/Tools/Cutscene/tests/CutsceneFixtures.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/PropertyList/PropertyList.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/Strings/Utf.h"

namespace {

namespace fs = std::filesystem;
namespace W = Platform::Win;
namespace Drive = Platform::Win::Drive;
using Editor::CSupport_CutscenePlayer;
using Editor::CTool_CutsceneDialog;

// Two cutscenes: "Intro" with a camera key at 0, a text at 30 and a second
// camera key at 60, and "Outro" without events.
const char* const kCutsceneIntro =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n<EventCollection>\r\n"
    "<Event classname=\"ECam::CCutsceneEventCamera\"><EventType>1</EventType><Turn>0</Turn><Name>CAMERA_EVENT</Name>"
    "<PositionX>1000.123456</PositionX><PositionY>2000</PositionY><PositionZ>800</PositionZ><LookAtX>1500</LookAtX>"
    "<LookAtY>2500</LookAtY><LookAtZ>0</LookAtZ><Transition>Camera Linear</Transition><FOV>45</FOV>"
    "<FarClipPlane>100000</FarClipPlane><LookFarAway>true</LookFarAway></Event>\r\n"
    "<Event classname=\"ECam::CCutsceneEventText\"><EventType>2</EventType><Turn>30</Turn><Name>TEXT_EVENT</Name>"
    "<PositionX>0</PositionX><PositionY>0</PositionY><PositionZ>0</PositionZ><LookAtX>0</LookAtX><LookAtY>0</LookAtY>"
    "<LookAtZ>0</LookAtZ><Text>Welcome</Text><TextRaw></TextRaw></Event>\r\n"
    "<Event classname=\"ECam::CCutsceneEventCamera\"><EventType>1</EventType><Turn>60</Turn><Name>CAMERA_EVENT</Name>"
    "<PositionX>3000</PositionX><PositionY>2000</PositionY><PositionZ>900</PositionZ><LookAtX>3500</LookAtX>"
    "<LookAtY>2500</LookAtY><LookAtZ>0</LookAtZ><Transition>Camera Linear</Transition><FOV>50</FOV>"
    "<FarClipPlane>100000</FarClipPlane><LookFarAway>true</LookFarAway></Event>\r\n"
    "</EventCollection>\r\n</root>\r\n";
// An event collection with no events in it. The last turn counts as 0, so the first event added to
// this cutscene lands on turn 50.
const char* const kCutsceneEmpty =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n<EventCollection>\r\n</EventCollection>\r\n</root>\r\n";

// Runs each test on a fresh temporary map folder with a real dialog window. The cutscene manager,
// the cutscene player, the camera manager and the resource language are shared by the whole
// process, so SetUp and TearDown both put them into a known state; otherwise one test's leftovers
// would decide the next one's result.
class CutsceneDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare shown texts such as "Pause" and "RTS", so the language has to be fixed
        // before the dialog is made from its resources.
        W::SetResourceLanguage(W::LANG_ID_ENGLISH_US);
        std::string pattern = (fs::temp_directory_path() / "cutscene-editor-XXXXXX").string();
        // mkdtemp replaces the six X in place, so the buffer must be writable and holds the real
        // folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
        // Binary mode keeps the CR LF pairs of the text as they are. The temporary stream closes
        // at the end of the statement, so the file is complete before LoadCutscenes reads it.
        std::ofstream(m_Folder + "/Intro.cs", std::ios::binary) << kCutsceneIntro;
        std::ofstream(m_Folder + "/Outro.cs", std::ios::binary) << kCutsceneEmpty;
        m_Host.MapPath = Tw::CStr(m_Folder.c_str());
        Manager().Clear();
        Manager().LoadCutscenes(m_Host.MapPath);
        // The host and the logic go in before the dialog is shown and activated: starting the tool
        // already takes a snapshot of the logic, and one test counts it.
        CTool_CutsceneDialog::SetHost(&m_Host);
        CSupport_CutscenePlayer::Get().SetLogic(&m_Logic);
        // Fixes the starting camera, which is what the camera-mode list shows when the dialog
        // opens.
        ECam::GetCameraManager()->SwitchBehaviour(ECam::SlotStrategy, 0.0f);
        m_Dialog.ShowFor(nullptr);
        ASSERT_NE(m_Dialog.m_hWnd, nullptr);
        m_Dialog.Activate();
    }
    void TearDown() override {
        // Leaving the tool stops a running preview and takes the logic back to turn 0, so this
        // comes while the player still has its logic and the dialog its host.
        m_Dialog.Deactivate();
        // GoogleTest runs TearDown even after a failed assertion in SetUp, so the window may not
        // exist here.
        if (m_Dialog.m_hWnd != nullptr) m_Dialog.DestroyWindow();
        CSupport_CutscenePlayer::Get().SetCutscene(nullptr);
        CSupport_CutscenePlayer::Get().SetLogic(nullptr);
        CTool_CutsceneDialog::SetHost(nullptr);
        Manager().Clear();
        ECam::GetCameraManager()->SwitchBehaviour(ECam::SlotStrategy, 0.0f);
        W::SetResourceLanguage(0);
        // With an error code, remove_all reports a failure through it and does not throw out of
        // the teardown.
        std::error_code error;
        fs::remove_all(m_Folder, error);
    }
    static ECam::CCutsceneManager& Manager() { return *ECam::GetCutsceneManager(); }
    Drive::Target Control(int id) { return Drive::Control(m_Dialog, id); }
    std::vector<std::u16string> ListTexts(int id) {
        W::CComboBox list(W::GetDlgItem(m_Dialog, id));
        std::vector<std::u16string> texts;
        for (int i = 0; i < list.GetCount(); ++i) texts.push_back(list.GetLBText(i));
        return texts;
    }
    // The text of the chosen entry, or an empty string when nothing is chosen: GetCurSel is
    // negative then and must not be used as an index.
    std::u16string Chosen(int id) {
        W::CComboBox list(W::GetDlgItem(m_Dialog, id));
        return list.GetCurSel() >= 0 ? list.GetLBText(list.GetCurSel()) : u"";
    }
    // The name dialog answers with the name (or is cancelled).
    static void AnswerName(const char16_t* name) {
        // The answer has to be registered before the click that opens the name dialog, since that
        // click returns only once the modal dialog has closed. The lambda keeps the bare pointer,
        // so the name must live until then; the tests pass string literals.
        Drive::OnModal(183, [name](W::HWND dialog) {
            if (name == nullptr) {
                Drive::Click(Drive::Control(dialog, W::IDCANCEL));
                return;
            }
            Drive::SetText(Drive::Control(dialog, 1067), name);
            Drive::Click(Drive::Control(dialog, W::IDOK));
        });
    }
    // Looks the cutscene up by name on each call and dereferences the result, so it may be used
    // only while a cutscene named "Intro" exists. A test that renames it has to keep its own
    // pointer.
    ECam::CCutscene& Intro() { return *Manager().FindCutscene("Intro"); }
    // Clicks the time bar at a time in the row of an event name.
    void ClickTimeBar(W::UINT message, float time, int row) {
        // One pixel below the row's upper edge, so the point lies inside the row: row 0 gives y =
        // 1.
        const int y = row * m_Dialog.GetTimeBar()->GetTextHeight() + 1;
        Drive::Mouse(*m_Dialog.GetTimeBar(), message, static_cast<int>(time * Editor::kTimeBarPixelsPerUnit), y);
    }
    static bool Input(CTool_CutsceneDialog& tool, uint32_t id, int32_t keyData, int32_t delta = 0) {
        // The event's own coordinates stay 0, 0 in every call. Where the mouse is over the ground
        // is set with Over before the event is sent.
        const Tw::CMouseEvent event(id, keyData, 1, 0, 0, delta);
        return tool.HandleInput(event);
    }
    // Sets the ground point that the next view events find under the mouse. It stays in force
    // until the next call, so a button press without a new Over happens at the previous point.
    static void Over(float x, float y) {
        SurfacePick.X = x;
        SurfacePick.Y = y;
        SurfacePick.Hit = true;
    }

    // Members are destroyed in reverse order: the dialog goes first, while the host, the logic and
    // the window session it relies on still exist. Keep the session first and the dialog last.
    Drive::Session m_Session;
    std::string m_Folder;
    CutsceneFixture::CHost m_Host;
    CutsceneFixture::CCountingLogic m_Logic;
    CTool_CutsceneDialog m_Dialog;
};

// Checks the state right after SetUp, before any input: the first entry of the list is current in
// the dialog and in the player, and the controls have their starting values.
TEST_F(CutsceneDialogTest, OpensOnTheFirstCutsceneWithItsRowsAndLists) {
    EXPECT_EQ(ListTexts(Editor::kCutsceneListId), (std::vector<std::u16string>{u"Intro", u"Outro"}));
    EXPECT_EQ(m_Dialog.GetCurrentCutscene(), &Intro());
    EXPECT_EQ(CSupport_CutscenePlayer::Get().GetCutscene(), &Intro());
    EXPECT_EQ(m_Logic.Saved, 1);  // the snapshot of the tool's start
    EXPECT_EQ(ListTexts(Editor::kCutsceneTimeBarModeId), (std::vector<std::u16string>{u"Additive", u"Scale", u"Normal"}));
    EXPECT_EQ(Chosen(Editor::kCutsceneTimeBarModeId), u"Normal");
    EXPECT_EQ(Chosen(Editor::kCutsceneCameraModeId), u"RTS");
    EXPECT_FALSE(ListTexts(Editor::kCutsceneEventTypeListId).empty());
    // These three boxes start checked. Later tests rely on it, because a click only toggles: the
    // first click on one of them turns it off.
    for (const int id : {Editor::kCutsceneExecuteLogicId, Editor::kCutsceneDrawHelperId, Editor::kCutsceneChangeCameraId}) {
        EXPECT_EQ(W::CButton(W::GetDlgItem(m_Dialog, id)).GetCheck(), W::BST_CHECKED) << id;
    }
    // One row per event name (the two camera keys share one), then the
    // labels and the seconds.
    Editor::CTimeBarPositionBand* cameras = m_Dialog.GetBand(u"CAMERA_EVENT");
    ASSERT_NE(cameras, nullptr);
    ASSERT_NE(m_Dialog.GetBand(u"TEXT_EVENT"), nullptr);
    // Two event names give two rows, and the labels and the seconds add one band each: 2 + 2 = 4.
    EXPECT_EQ(m_Dialog.GetTimeBar()->GetBandCount(), 4);
    ASSERT_EQ(cameras->GetMarks().size(), 2u);
    // A time bar unit is ten turns, so the key at turn 60 has its mark at 6.0.
    EXPECT_FLOAT_EQ(cameras->GetMarks()[1].Time, 6.0f);
    EXPECT_EQ(cameras->GetMarks()[1].Label, u"Camera");
    EXPECT_EQ(cameras->GetMode(), Editor::CTimeBarPositionBand::ModeNormal);
    EXPECT_EQ(m_Dialog.GetSelectedEvent(), nullptr);
    // The event dialog shows with the editor, below it: none of the
    // editor's buttons is covered.
    const W::HWND events = Editor::GetCutsceneEventDialog().m_hWnd;
    ASSERT_NE(events, nullptr);
    EXPECT_TRUE(W::IsWindowVisible(events));
    W::RECT editorRect;
    W::RECT eventRect;
    W::GetWindowRect(m_Dialog, &editorRect);
    W::GetWindowRect(events, &eventRect);
    // Equal values are allowed: a window rectangle's bottom is the first row below the window, so
    // the two may touch without overlapping.
    EXPECT_GE(eventRect.top, editorRect.bottom);
    // The event dialog is a window of its own, so hiding and showing the editor has to carry it
    // along both times.
    m_Dialog.Hide();
    EXPECT_FALSE(W::IsWindowVisible(events));
    m_Dialog.ShowFor(nullptr);
    EXPECT_TRUE(W::IsWindowVisible(events));

    // Choosing the other cutscene makes it current for the player too.
    Drive::SelectCombo(Control(Editor::kCutsceneListId), u"Outro");
    EXPECT_EQ(m_Dialog.GetCurrentCutscene(), Manager().FindCutscene("Outro"));
    EXPECT_EQ(CSupport_CutscenePlayer::Get().GetCutscene(), Manager().FindCutscene("Outro"));
    // Without events there are no name rows, and the bands for the labels and the seconds remain.
    EXPECT_EQ(m_Dialog.GetTimeBar()->GetBandCount(), 2);
}

// A new event's turn is the cutscene's last turn plus the gap of 50. Its position and look-at come
// from the last event, and a camera key takes its field of view from the current camera.
TEST_F(CutsceneDialogTest, NewEventsFollowTheLastTurnWithTheLastPlaceAndTheCamerasFieldOfView) {
    // An empty cutscene: the first event at turn 50, at its default place,
    // so without a helper.
    Drive::SelectCombo(Control(Editor::kCutsceneListId), u"Outro");
    Drive::SelectCombo(Control(Editor::kCutsceneEventTypeListId), u"Text");
    Drive::Click(Control(Editor::kCutsceneEventAddId));
    ECam::CCutscene& outro = *Manager().FindCutscene("Outro");
    ASSERT_EQ(outro.GetEventCount(), 1u);
    EXPECT_EQ(outro.GetEvent(0)->GetTurn(), 50);
    // The new event still sits at (0, 0, 0), and helper models are left out for events at the
    // origin.
    EXPECT_TRUE(m_Dialog.CollectHelpers().Models.empty());

    Drive::SelectCombo(Control(Editor::kCutsceneListId), u"Intro");
    Drive::SelectCombo(Control(Editor::kCutsceneEventTypeListId), u"Camera Event");
    Drive::Click(Control(Editor::kCutsceneEventAddId));
    ASSERT_EQ(Intro().GetEventCount(), 4u);
    const ECam::CCutsceneEvent* added = Intro().GetEvent(3);
    // The last event is at turn 60, so the new one goes to 60 + 50 = 110. It is also last in the
    // cutscene's order, which is why index 3 finds it.
    EXPECT_EQ(added->GetTurn(), 110);
    EXPECT_FLOAT_EQ(added->GetPosition().x, 3000.0f);
    EXPECT_FLOAT_EQ(added->GetLookAt().y, 2500.0f);
    const auto* camera = dynamic_cast<const ECam::CCutsceneEventCamera*>(added);
    ASSERT_NE(camera, nullptr);
    // The last key's own field of view is 50. The new key is compared with the camera manager's
    // value, not with that one.
    EXPECT_FLOAT_EQ(camera->FOV, ECam::GetCameraManager()->GetFieldOfView());
    ASSERT_NE(m_Dialog.GetBand(u"CAMERA_EVENT"), nullptr);
    // The new key shares its name with the two others, so it becomes a third mark in their row and
    // no new row appears.
    EXPECT_EQ(m_Dialog.GetBand(u"CAMERA_EVENT")->GetMarks().size(), 3u);
}

// Mouse messages sent to the time bar come back to the dialog as notifications, which change event
// turns for a left drag and move the player for the right button.
TEST_F(CutsceneDialogTest, DraggingMarksRetimesTheirEventsAndTheCursorSeeks) {
    // Row 0 is CAMERA_EVENT (the rows follow the event names' order).
    Drive::SelectCombo(Control(Editor::kCutsceneTimeBarModeId), u"Additive");
    ClickTimeBar(W::WM_LBUTTONDOWN, 6.0f, 0);
    // The pointer is taken before the drag, so the checks follow this event whatever index it has
    // afterwards.
    ECam::CCutsceneEvent* second = Intro().GetEvent(2);
    EXPECT_EQ(m_Dialog.GetSelectedEvent(), second);
    ClickTimeBar(W::WM_MOUSEMOVE, 7.5f, 0);
    ClickTimeBar(W::WM_LBUTTONUP, 7.5f, 0);
    // Dropped at 7.5, the mark gives turn 7.5 * 10 = 75. The earlier key in the same row stays at
    // 0, and the cutscene's last turn grows from 60 to 75.
    EXPECT_EQ(second->GetTurn(), 75);
    EXPECT_EQ(Intro().GetEvent(0)->GetTurn(), 0);
    EXPECT_EQ(Intro().GetLastTurn(), 75);
    // The event dialog shows the selected event from the next frame on.
    m_Dialog.Update(0.0f);
    EXPECT_EQ(Editor::GetCutsceneEventDialog().GetEvent(), second);

    // The cursor: the player seeks there, and back through the snapshot.
    ClickTimeBar(W::WM_RBUTTONDOWN, 4.0f, 0);
    ClickTimeBar(W::WM_RBUTTONUP, 4.0f, 0);
    // Time 4.0 is turn 40, reached by running the logic forward.
    EXPECT_EQ(m_Logic.Turn, 40);
    ClickTimeBar(W::WM_RBUTTONDOWN, 1.0f, 0);
    ClickTimeBar(W::WM_RBUTTONUP, 1.0f, 0);
    EXPECT_EQ(m_Logic.Turn, 10);
    // The logic can't run backwards: to get from turn 40 to turn 10 the player restores the
    // snapshot and runs ten turns from there. One restore after both seeks shows that the forward
    // seek needed none.
    EXPECT_EQ(m_Logic.Restored, 1);
    // The cursor and the window title follow the player in Update, not in the click itself.
    m_Dialog.Update(0.0f);
    EXPECT_FLOAT_EQ(m_Dialog.GetTimeBar()->GetCursorTime(), 1.0f);
    EXPECT_EQ(W::GetWindowText(m_Dialog), u"Cutscene Editor (current game turn: 10)");
}

// The key starts at position (1000.123456, 2000, 800) with its look-at at (1500, 2500, 0). The
// expected values below add up from there, so the order of the steps matters.
TEST_F(CutsceneDialogTest, TheViewMovesTheSelectedEventAndBackspaceDeletesIt) {
    ECam::CCutsceneEvent* first = Intro().GetEvent(0);
    m_Dialog.SelectEvent(first);
    ASSERT_EQ(m_Dialog.GetSelectedEvent(), first);
    // Right drag: the position follows the ground point's change.
    Over(100, 100);
    EXPECT_TRUE(Input(m_Dialog, Tw::EventMouseButtonDown, Tw::kMouseButtonRight));
    Over(130, 90);
    Input(m_Dialog, Tw::EventMouseMove, 0);
    Over(140, 95);
    Input(m_Dialog, Tw::EventMouseMove, 0);
    // The drag adds the differences between ground points, not the points themselves: x gains 30
    // and 10, y loses 10 and gains 5, which makes 1040.123456 and 1995. The event keeps its
    // distance from the mouse and doesn't jump to it.
    EXPECT_FLOAT_EQ(first->GetPosition().x, 1040.123456f);
    EXPECT_FLOAT_EQ(first->GetPosition().y, 1995.0f);
    // The wheel lifts the position during the drag, the look-at with Shift.
    Input(m_Dialog, Tw::EventMouseWheel, 0, 120);
    // One wheel notch of 120 is 20 units of height: 800 becomes 820.
    EXPECT_FLOAT_EQ(first->GetPosition().z, 820.0f);
    Input(m_Dialog, Tw::EventMouseButtonUp, Tw::kMouseButtonRight);
    // The button is up again, so the wheel no longer moves the position. With Shift it lowers the
    // look-at from 0 to -20, and no drag is needed for that.
    Input(m_Dialog, Tw::EventMouseWheel, Tw::kKeyDataShift, -120);
    EXPECT_FLOAT_EQ(first->GetPosition().z, 820.0f);
    EXPECT_FLOAT_EQ(first->GetLookAt().z, -20.0f);
    // Left drag: the look-at goes onto the ground under the mouse.
    EXPECT_TRUE(Input(m_Dialog, Tw::EventMouseButtonDown, Tw::kMouseButtonLeft));
    Over(600, 400);
    Input(m_Dialog, Tw::EventMouseMove, 0);
    Input(m_Dialog, Tw::EventMouseButtonUp, Tw::kMouseButtonLeft);
    // Unlike the position, the look-at takes over the ground point itself: x becomes 600, and the
    // height comes from the ground too, so the -20 of the wheel is gone.
    EXPECT_FLOAT_EQ(first->GetLookAt().x, 600.0f);
    EXPECT_FLOAT_EQ(first->GetLookAt().z, 40.0f);
    // A move after the button is released must change nothing, which shows that the release ended
    // the drag.
    Over(900, 900);
    Input(m_Dialog, Tw::EventMouseMove, 0);
    EXPECT_FLOAT_EQ(first->GetLookAt().x, 600.0f);

    const Tw::CKeyEvent backspace(Tw::EventKeyDown, 8);
    EXPECT_TRUE(m_Dialog.HandleInput(backspace));
    // From here on the event no longer belongs to the cutscene, so its pointer must not be used
    // again. The text and the second camera key remain.
    EXPECT_EQ(Intro().GetEventCount(), 2u);
    EXPECT_EQ(m_Dialog.GetSelectedEvent(), nullptr);
    EXPECT_EQ(m_Dialog.GetBand(u"CAMERA_EVENT")->GetMarks().size(), 1u);
    // Without a selection neither deletes.
    EXPECT_TRUE(m_Dialog.HandleInput(backspace));
    Drive::Click(Control(Editor::kCutsceneEventDeleteId));
    EXPECT_EQ(Intro().GetEventCount(), 2u);
    // Index 0 is now the text event at turn 30, since the first camera key is gone.
    m_Dialog.SelectEvent(Intro().GetEvent(0));
    Drive::Click(Control(Editor::kCutsceneEventDeleteId));
    EXPECT_EQ(Intro().GetEventCount(), 1u);
}

// Counts the helpers for a path from turn 0 to turn 60 and then switches the two helper boxes. The
// numbers depend on the turns in the Intro text, so a change there changes them.
TEST_F(CutsceneDialogTest, HelpersOnlyForEventsAwayFromTheOrigin) {
    m_Dialog.SelectEvent(Intro().GetEvent(2));
    Editor::SCutsceneHelpers helpers = m_Dialog.CollectHelpers();
    // The text event stays at (0, 0, 0).
    ASSERT_EQ(helpers.Models.size(), 2u);
    EXPECT_TRUE(helpers.Models[0].Camera);
    EXPECT_FALSE(helpers.Models[0].Selected);
    // Models skip the text event, so event 2 of the cutscene is model 1.
    EXPECT_TRUE(helpers.Models[1].Selected);
    // Each camera key's ground and view lines, a ground line and a path
    // piece per turn of the path, the current turn's ground line.
    EXPECT_EQ(helpers.Lines.size(), 2u * 2u + 60u + 59u + 1u);
    // The current turn's line is added last, which is how it is found here.
    EXPECT_EQ(helpers.Lines.back().Colour, 0xFFFF00FFu);
    Drive::Click(Control(Editor::kCutsceneDrawHelper2Id));
    // View directions add one line for each of the 60 path points, 184 in all. The struct
    // collected earlier is a copy and keeps its 124.
    EXPECT_EQ(m_Dialog.CollectHelpers().Lines.size(), helpers.Lines.size() + 60u);
    Drive::Click(Control(Editor::kCutsceneDrawHelperId));
    EXPECT_TRUE(m_Dialog.CollectHelpers().Lines.empty());
}

// The change-camera box decides at the click on Play whether the cutscene camera takes over. The
// same button plays, pauses and resumes.
TEST_F(CutsceneDialogTest, PlayTakesTheCutsceneCameraOnlyWhenAsked) {
    Drive::Click(Control(Editor::kCutsceneChangeCameraId));  // off
    Drive::Click(Control(Editor::kCutscenePlayId));
    EXPECT_EQ(ECam::GetCameraManager()->GetActiveBehaviour(), ECam::SlotStrategy);
    EXPECT_EQ(CSupport_CutscenePlayer::Get().GetState(), CSupport_CutscenePlayer::StatePlaying);
    m_Dialog.Update(0.5f);
    // The preview runs ten turns a second, so half a second is 5 turns. While paused, the same
    // step adds none.
    EXPECT_EQ(m_Logic.Turn, 5);
    // The button's text changes in Update, so it is read after a frame and not straight after the
    // click.
    EXPECT_EQ(W::GetWindowText(W::GetDlgItem(m_Dialog, Editor::kCutscenePlayId)), u"Pause");
    Drive::Click(Control(Editor::kCutscenePlayId));
    EXPECT_EQ(CSupport_CutscenePlayer::Get().GetState(), CSupport_CutscenePlayer::StatePaused);
    m_Dialog.Update(0.5f);
    EXPECT_EQ(m_Logic.Turn, 5);
    EXPECT_EQ(W::GetWindowText(W::GetDlgItem(m_Dialog, Editor::kCutscenePlayId)), u"Play");

    Drive::Click(Control(Editor::kCutsceneChangeCameraId));  // on again
    Drive::Click(Control(Editor::kCutscenePlayId));
    EXPECT_EQ(ECam::GetCameraManager()->GetActiveBehaviour(), ECam::SlotCutscene);
    EXPECT_EQ(Chosen(Editor::kCutsceneCameraModeId), u"Cutscene");
    // Stop goes back to turn 0, whereas Pause kept turn 5.
    Drive::Click(Control(Editor::kCutsceneStopId));
    EXPECT_EQ(m_Logic.Turn, 0);
    // The camera-mode list and Update Camera switch the behaviour.
    Drive::SelectCombo(Control(Editor::kCutsceneCameraModeId), u"RTS");
    EXPECT_EQ(ECam::GetCameraManager()->GetActiveBehaviour(), ECam::SlotStrategy);
    // Update Camera needs a camera key. With the text event selected, the strategy camera chosen
    // just before stays active.
    m_Dialog.SelectEvent(Intro().GetEvent(1));  // the text: no camera key
    Drive::Click(Control(Editor::kCutsceneUpdateCameraId));
    EXPECT_EQ(ECam::GetCameraManager()->GetActiveBehaviour(), ECam::SlotStrategy);
    m_Dialog.SelectEvent(Intro().GetEvent(0));
    Drive::Click(Control(Editor::kCutsceneUpdateCameraId));
    EXPECT_EQ(ECam::GetCameraManager()->GetActiveBehaviour(), ECam::SlotFreeView);
    EXPECT_EQ(Chosen(Editor::kCutsceneCameraModeId), u"FreeView");
    // Leaving the tool stops the preview and returns to the strategy camera.
    Drive::Click(Control(Editor::kCutscenePlayId));
    m_Dialog.Update(0.3f);
    // TearDown calls Deactivate once more after this, so it has to bear a second call.
    m_Dialog.Deactivate();
    EXPECT_EQ(m_Logic.Turn, 0);
    EXPECT_EQ(ECam::GetCameraManager()->GetActiveBehaviour(), ECam::SlotStrategy);
}

// An edit in the event dialog must write back the one value that was changed. The list shows
// shortened numbers, so writing back all of them would damage values the user never touched.
TEST_F(CutsceneDialogTest, TheEventDialogEditsOnlyTheChosenValue) {
    ECam::CCutsceneEvent* first = Intro().GetEvent(0);
    m_Dialog.SelectEvent(first);
    m_Dialog.Update(0.0f);
    Editor::CTool_CutsceneEventStandard& events = Editor::GetCutsceneEventDialog();
    ASSERT_NE(events.m_hWnd, nullptr);
    W::CPropertyListCtrl list(W::GetDlgItem(events, Editor::kCutsceneEventListId));
    std::vector<std::u16string> names;
    for (int i = 0; i < list.GetCount(); ++i) {
        // Category headings are list items too, so they are skipped to leave just the editable
        // values.
        if (list.GetItemKind(list.GetProperty(i)) != W::PROPKIND_CATEGORY) names.push_back(list.GetItemName(list.GetProperty(i)));
    }
    // What the camera key offers (its transition is an ID and not listed).
    EXPECT_EQ(names, (std::vector<std::u16string>{u"FOV", u"FarClipPlane", u"LookAtX", u"LookAtY", u"LookAtZ",
                                                  u"LookFarAway", u"PositionX", u"PositionY", u"PositionZ"}));
    EXPECT_EQ(list.GetItemValue(list.FindProperty(u"PositionX"), 64), u"1000.12");
    // The window handle is kept because an edit rebuilds the time bar with a new window. For the
    // same reason a time bar pointer or handle should be fetched again after an edit.
    const W::HWND before = m_Dialog.GetTimeBar()->m_hWnd;
    Drive::SetProperty(Drive::Control(events, Editor::kCutsceneEventListId), u"FOV", u"60");
    const auto* camera = dynamic_cast<const ECam::CCutsceneEventCamera*>(first);
    EXPECT_FLOAT_EQ(camera->FOV, 60.0f);
    // Had the whole list been written back, the position would now be 1000.12.
    EXPECT_FLOAT_EQ(first->GetPosition().x, 1000.123456f);  // not the shown "1000.12"
    EXPECT_NE(m_Dialog.GetTimeBar()->m_hWnd, before);        // the owner's Update rebuilt it
    Drive::SetProperty(Drive::Control(events, Editor::kCutsceneEventListId), u"LookFarAway", u"False");
    EXPECT_FALSE(camera->LookFarAway);
    // The text event offers its texts only.
    m_Dialog.SelectEvent(Intro().GetEvent(1));
    // The list is filled again for the new event in Update. The control itself stays, so the
    // wrapper made above can still be used.
    m_Dialog.Update(0.0f);
    EXPECT_NE(list.FindProperty(u"Text"), nullptr);
    EXPECT_EQ(list.FindProperty(u"PositionX"), nullptr);
}

// Works through the list's buttons in one go, each step starting from the cutscenes the previous
// one left. Message box answers, like names, are set up before the click that asks for them.
TEST_F(CutsceneDialogTest, AddRenameDeleteLoadAndSaveRefillTheList) {
    AnswerName(u"Battle");
    Drive::Click(Control(Editor::kCutsceneAddId));
    EXPECT_EQ(ListTexts(Editor::kCutsceneListId), (std::vector<std::u16string>{u"Battle", u"Intro", u"Outro"}));
    EXPECT_EQ(Chosen(Editor::kCutsceneListId), u"Battle");
    EXPECT_EQ(m_Dialog.GetCurrentCutscene(), Manager().FindCutscene("Battle"));
    // An existing name (any case) only refills; a name that is no file name
    // is refused with a message; Cancel does nothing.
    AnswerName(u"intro");
    // "intro" matches "Intro" without regard to case, so the count stays at 3 and the existing
    // cutscene becomes the chosen one.
    Drive::Click(Control(Editor::kCutsceneAddId));
    EXPECT_EQ(Manager().GetCutscenes().size(), 3u);
    EXPECT_EQ(Chosen(Editor::kCutsceneListId), u"Intro");
    // Cutscene names become file names in the map folder, so a name with path parts in it must not
    // be accepted.
    AnswerName(u"..\\escape");
    Drive::ExpectMessageBox(u"file name", W::IDOK);
    Drive::Click(Control(Editor::kCutsceneAddId));
    AnswerName(nullptr);
    Drive::Click(Control(Editor::kCutsceneAddId));
    EXPECT_EQ(Manager().GetCutscenes().size(), 3u);

    // Rename moves the chosen cutscene, then the first entry is current.
    Drive::SelectCombo(Control(Editor::kCutsceneListId), u"Intro");
    ECam::CCutscene* intro = &Intro();
    AnswerName(u"Opening");
    Drive::Click(Control(Editor::kCutsceneRenameId));
    EXPECT_EQ(ListTexts(Editor::kCutsceneListId), (std::vector<std::u16string>{u"Battle", u"Opening", u"Outro"}));
    // Renaming keeps the object and changes its name, so pointers to the cutscene stay valid.
    // "Intro" finds nothing any more, hence the pointer taken before.
    EXPECT_EQ(Manager().FindCutscene("Opening"), intro);
    EXPECT_EQ(Chosen(Editor::kCutsceneListId), u"Battle");
    // "OUTRO" differs from "Outro" just in case, and that already counts as taken; the two would
    // be the same file on a file system that ignores case.
    AnswerName(u"OUTRO");
    Drive::ExpectMessageBox(u"exists already", W::IDOK);
    Drive::SelectCombo(Control(Editor::kCutsceneListId), u"Opening");
    Drive::Click(Control(Editor::kCutsceneRenameId));
    EXPECT_EQ(Manager().FindCutscene("Opening"), intro);

    // Delete asks; only Yes deletes.
    Drive::SelectCombo(Control(Editor::kCutsceneListId), u"Outro");
    Drive::ExpectMessageBox(u"Do you really want to delete the selected cutscene?", W::IDNO);
    Drive::Click(Control(Editor::kCutsceneDeleteId));
    EXPECT_NE(Manager().FindCutscene("Outro"), nullptr);
    Drive::ExpectMessageBox(u"Do you really want to delete the selected cutscene?", W::IDYES);
    Drive::Click(Control(Editor::kCutsceneDeleteId));
    EXPECT_EQ(ListTexts(Editor::kCutsceneListId), (std::vector<std::u16string>{u"Battle", u"Opening"}));
    EXPECT_EQ(Chosen(Editor::kCutsceneListId), u"Battle");

    // Save writes the cutscenes there are and removes the files of the
    // renamed and deleted ones; Load then finds the same.
    Drive::Click(Control(Editor::kCutsceneSaveId));
    EXPECT_TRUE(fs::exists(m_Folder + "/Battle.cs"));
    EXPECT_TRUE(fs::exists(m_Folder + "/Opening.cs"));
    EXPECT_FALSE(fs::exists(m_Folder + "/Intro.cs"));
    EXPECT_FALSE(fs::exists(m_Folder + "/Outro.cs"));
    AnswerName(u"Unsaved");
    Drive::Click(Control(Editor::kCutsceneAddId));
    // Load replaces what is in memory with the folder's files, so the cutscene added after the
    // save is lost. The renamed one comes back with its 3 events.
    Drive::Click(Control(Editor::kCutsceneLoadId));
    EXPECT_EQ(ListTexts(Editor::kCutsceneListId), (std::vector<std::u16string>{u"Battle", u"Opening"}));
    EXPECT_EQ(Manager().FindCutscene("Opening")->GetEventCount(), 3u);
    EXPECT_EQ(m_Dialog.GetCurrentCutscene(), Manager().FindCutscene("Battle"));

    // Without a map folder Save does nothing.
    m_Host.MapPath = Tw::CStr();
    AnswerName(u"Nowhere");
    Drive::Click(Control(Editor::kCutsceneAddId));
    // Message boxes were already recorded earlier in this test, so the count before the click is
    // compared with the count after it: the save gives no message here, not even an error.
    const size_t boxes = Drive::Recorded().messageBoxes.size();
    Drive::Click(Control(Editor::kCutsceneSaveId));
    EXPECT_EQ(Drive::Recorded().messageBoxes.size(), boxes);
    EXPECT_FALSE(fs::exists(m_Folder + "/Nowhere.cs"));
}

TEST_F(CutsceneDialogTest, AFailedSaveSaysSoAndKeepsTheCutscenes) {
    // The parent folder doesn't exist either, so no file can be created under this path.
    m_Host.MapPath = Tw::CStr((m_Folder + "/missing/folder").c_str());
    Drive::ExpectMessageBox(u"Can't save one or more cutscenes!", W::IDOK);
    Drive::Click(Control(Editor::kCutsceneSaveId));
    EXPECT_EQ(Manager().GetCutscenes().size(), 2u);
    // Neither of the two cutscenes can be written, yet there is one message for the whole save and
    // not one per file.
    EXPECT_EQ(Drive::Recorded().messageBoxes.size(), 1u);
}

// The dialog, the player and the event dialog all hold plain pointers to objects the manager owns.
// After the manager is cleared, these have to be dropped without being followed.
TEST_F(CutsceneDialogTest, ReplacedCutscenesAreNeverTouchedAgain) {
    m_Dialog.SelectEvent(Intro().GetEvent(0));
    // Update passes the selected event to the event dialog, so that dialog holds a pointer of its
    // own when the cutscenes go.
    m_Dialog.Update(0.0f);
    // A map opened while the tool is current replaces the cutscenes.
    Manager().Clear();
    m_Dialog.OnMapChanged();
    EXPECT_EQ(m_Dialog.GetCurrentCutscene(), nullptr);
    EXPECT_EQ(CSupport_CutscenePlayer::Get().GetCutscene(), nullptr);
    EXPECT_EQ(Editor::GetCutsceneEventDialog().GetEvent(), nullptr);
    // Leaving and entering the tool again with no cutscenes has to work, with nothing to select
    // and an empty list.
    m_Dialog.Deactivate();
    m_Dialog.Activate();
    EXPECT_TRUE(ListTexts(Editor::kCutsceneListId).empty());
}

}  // namespace
