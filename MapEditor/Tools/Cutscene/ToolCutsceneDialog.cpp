/*
 * Runs the cutscene editor of the map editor: a dialog that lists the cutscenes, a time bar with
 * marks for the events, and a map tool that drags the selected event and draws its helpers.
 * m_Cutscene is the cutscene being edited, and its events appear as marks in m_Bands, one band for
 * each event name; the selected mark is what the mouse handling, the event dialog and the delete
 * command work on. RebuildTimeBar turns events into marks, and OnMarksChanged carries moved marks
 * back into event turns. Update runs the shared player and then brings the cursor, event dialog
 * and caption in line with it. Because m_Cutscene and the marks are plain pointers, they must be
 * dropped before the cutscene manager deletes or replaces what they point to, which
 * DropStaleCutscene and SetCurrentCutscene(nullptr) are for.
 */
#include "MapEditor/Tools/Cutscene/ToolCutsceneDialog.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "Camera/Core/CameraBehaviour.h"
#include "Camera/Cutscene/Cutscene.h"
#include "Camera/Cutscene/CutsceneEvent.h"
#include "Camera/Cutscene/CutsceneManager.h"
#include "Camera/Manager/CameraManager.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Cutscene/CutsceneEventDialog.h"
#include "MapEditor/Tools/Cutscene/CutscenePlayer.h"
#include "MapEditor/Tools/EnterNameDialog.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/ToolDisplay.h"
#include "MapEditor/Tools/ToolLineList.h"
#include "TwLib/IDManager/IDManager.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Window.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Strings/Utf.h"

namespace Editor {

namespace W = Platform::Win;
using Platform::Gfx::Vec3;

namespace {

// Set through SetHost and never deleted here, so the host must outlive its use or be replaced by a
// null pointer first. Read it through CutsceneHost, which copes with null.
ICutsceneEditorHost* g_CutsceneEditorHost = nullptr;

constexpr int32_t kCutsceneKeyBackspace = 8;
constexpr int32_t kCutsceneWheelStep = 20;
constexpr uint32_t kCutsceneWhite = 0xFFFFFFFF;
constexpr uint32_t kCutsceneBlue = 0xFF0000FF;
constexpr uint32_t kCutsceneRed = 0xFFFF0000;
constexpr uint32_t kCutscenePurple = 0xFF800080;
constexpr uint32_t kCutsceneMagenta = 0xFFFF00FF;
// Seconds in one turn, as the float that EvaluateCamera is given in each call here.
constexpr float kCutsceneTurnSeconds = static_cast<float>(CSupport_CutscenePlayer::kSecondsPerTurn);

// The editor without a host: no map folder, flat ground, no frame.
class CCutsceneNoHost final : public ICutsceneEditorHost {
public:
    Tw::CStr GetMapPath() override { return Tw::CStr(); }
    float GetTerrainHeight(float, float) override { return 0; }
    W::HWND GetMainFrame() override { return nullptr; }
};

// Never returns a null host, so callers use the result without a test. The fallback is made on the
// first call and shared afterwards.
ICutsceneEditorHost& CutsceneHost() {
    static CCutsceneNoHost none;
    return g_CutsceneEditorHost != nullptr ? *g_CutsceneEditorHost : none;
}

// One row of a mode combo box. Number is stored as the row's item data and read back on selection,
// so the handlers depend neither on the text nor on the row order.
struct SCutsceneMode {
    const char16_t* Text;
    int Number;
};
constexpr SCutsceneMode kTimeBarModes[] = {{u"Additive", CTimeBarPositionBand::ModeAdditive},
                                          {u"Scale", CTimeBarPositionBand::ModeScale},
                                          {u"Normal", CTimeBarPositionBand::ModeNormal}};
constexpr SCutsceneMode kCameraModes[] = {
    {u"FreeView", ECam::SlotFreeView}, {u"Cutscene", ECam::SlotCutscene}, {u"RTS", ECam::SlotStrategy}};

// Accepts null and answers false for it, which lets OnUpdateCamera pass the selection without a
// test of its own.
bool IsCameraEvent(const ECam::CCutsceneEvent* event) {
    return event != nullptr && event->GetClassIdentifier() == ECam::CCutsceneEventCamera::kClassId;
}

// An exact comparison: an event moved by even a tiny amount on one axis no longer counts as being
// at the origin.
bool IsAtOrigin(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Adds a vertical line from p to the terrain below or above it. x and y span the ground and z is
// the height, so only z differs between the two ends.
void AddGroundLine(SCutsceneHelpers& helpers, const Vec3& p, uint32_t colour, ICutsceneEditorHost& host) {
    helpers.Lines.push_back({p, Vec3{p.x, p.y, host.GetTerrainHeight(p.x, p.y)}, colour});
}

CToolLineList& CutsceneHelperLines() {
    // Never destroyed: its atomic goes with ReleaseCutsceneHelpers before
    // the kit stops.
    static CToolLineList* lines = new CToolLineList();
    return *lines;
}

}  // namespace

// Works out lines and models without drawing anything; Render does the drawing. The models keep
// plain pointers to the events, so the result is good only while the cutscene keeps those events.
SCutsceneHelpers BuildCutsceneHelpers(const ECam::CCutscene& cutscene, const ECam::CCutsceneEvent* selected,
                                      bool viewDirections, int32_t currentTurn, ICutsceneEditorHost& host) {
    SCutsceneHelpers helpers;
    for (uint32_t i = 0; i < cutscene.GetEventCount(); ++i) {
        const ECam::CCutsceneEvent* event = cutscene.GetEvent(i);
        // An event still at its default place has no helper.
        if (IsAtOrigin(event->GetPosition())) continue;
        const bool camera = IsCameraEvent(event);
        if (camera) {
            Vec3 position = event->GetPosition();
            Vec3 lookAt = event->GetLookAt();
            // Evaluated at the event's own turn, so the blue and white lines start where the
            // cutscene's camera is at that time, while the model below is placed at the event's
            // stored position.
            cutscene.EvaluateCamera(position, lookAt, CSupport_CutscenePlayer::TimeOf(event->GetTurn()),
                                    kCutsceneTurnSeconds);
            AddGroundLine(helpers, position, kCutsceneBlue, host);
            helpers.Lines.push_back({position, lookAt, kCutsceneWhite});
        }
        helpers.Models.push_back({event, camera, event == selected, event->GetPosition(), event->GetLookAt()});
    }
    // The camera path, a point every turn.
    std::vector<Vec3> path;
    const int32_t last = cutscene.GetLastTurn();
    // The last turn itself is not sampled. With a last turn of 3, turns 0, 1 and 2 give three
    // points and two path segments; with a last turn of 0 there is no path at all.
    for (int32_t turn = 0; turn < last; ++turn) {
        Vec3 position{0, 0, 0};
        Vec3 lookAt{0, 0, 0};
        cutscene.EvaluateCamera(position, lookAt, CSupport_CutscenePlayer::TimeOf(turn), kCutsceneTurnSeconds);
        const float ground = host.GetTerrainHeight(position.x, position.y);
        // The line to the ground turns red where the camera is below the terrain, for example at
        // height 90 over ground at 120. At exactly ground height it stays blue.
        helpers.Lines.push_back({position, Vec3{position.x, position.y, ground},
                                 position.z < ground ? kCutsceneRed : kCutsceneBlue});
        if (viewDirections) {
            const Vec3 d{lookAt.x - position.x, lookAt.y - position.y, lookAt.z - position.z};
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            // Skips a look-at that practically coincides with the position: it has no direction,
            // and the division below would blow up.
            if (length > 1e-6f) {
                // Scales every view direction to 1000 units whatever the distance to the look-at.
                // A distance of 250 gives k = 4, a distance of 4000 gives k = 0.25.
                const float k = 1000.0f / length;
                helpers.Lines.push_back(
                    {position, Vec3{position.x + d.x * k, position.y + d.y * k, position.z + d.z * k}, kCutscenePurple});
            }
        }
        path.push_back(position);
    }
    // Starts at 1 because each segment needs the point before it, so an empty path or a single
    // point adds nothing.
    for (size_t i = 1; i < path.size(); ++i) helpers.Lines.push_back({path[i - 1], path[i], kCutsceneWhite});
    Vec3 now{0, 0, 0};
    Vec3 nowLookAt{0, 0, 0};
    cutscene.EvaluateCamera(now, nowLookAt, CSupport_CutscenePlayer::TimeOf(currentTurn), kCutsceneTurnSeconds);
    // The current turn gets its own magenta ground line, added last and present even when the path
    // is empty.
    AddGroundLine(helpers, now, kCutsceneMagenta, host);
    return helpers;
}

CTool_CutsceneDialog::CTool_CutsceneDialog() : ITool(std::u16string(u"Cutscene"), 0) {}

// The event dialog and m_Bands let go of their pointers before the time bar goes, since the bands
// were created for that bar. The window is destroyed only if it still exists.
CTool_CutsceneDialog::~CTool_CutsceneDialog() {
    GetCutsceneEventDialog().SetEvent(nullptr);
    m_Bands.clear();
    m_TimeBar.reset();
    if (m_hWnd != nullptr && W::IsWindow(m_hWnd)) DestroyWindow();
}

void CTool_CutsceneDialog::SetHost(ICutsceneEditorHost* host) { g_CutsceneEditorHost = host; }

// Creates the window on the first call, or again if it was destroyed in the meantime; otherwise
// the existing one is just shown. OnInitDialog creates the event dialog, so both rectangles can be
// read once Create has returned.
void CTool_CutsceneDialog::ShowFor(W::HWND parent) {
    if (m_hWnd == nullptr || !W::IsWindow(m_hWnd)) {
        Create(parent);
        // The event dialog starts below the editor, where it covers none of
        // its buttons.
        CTool_CutsceneEventStandard& events = GetCutsceneEventDialog();
        W::RECT editor;
        W::RECT event;
        if (m_hWnd != nullptr && events.m_hWnd != nullptr && GetWindowRect(&editor) && events.GetWindowRect(&event)) {
            // Only the place changes and the size is kept. An editor whose lower edge is at 600
            // puts the top of the event dialog at 600, with the left edges aligned.
            events.SetWindowPos(nullptr, editor.left, editor.bottom, event.Width(), event.Height(),
                                W::SWP_NOZORDER | W::SWP_NOACTIVATE);
        }
    }
    if (m_hWnd != nullptr) ShowWindow(W::SW_SHOW);
}

void CTool_CutsceneDialog::Hide() {
    if (m_hWnd != nullptr && W::IsWindow(m_hWnd)) ShowWindow(W::SW_HIDE);
}

// Without a window every box counts as unchecked, so CollectHelpers yields nothing until the
// dialog exists.
bool CTool_CutsceneDialog::IsChecked(int id) const {
    return m_hWnd != nullptr && W::CButton(GetDlgItem(id)).GetCheck() == W::BST_CHECKED;
}

// ---- tool -------------------------------------------------------------------

void CTool_CutsceneDialog::DropStaleCutscene() {
    if (m_Cutscene == nullptr) return;
    // Compares addresses only and never reads through m_Cutscene, which may already point to a
    // deleted cutscene here.
    for (const auto& [name, cutscene] : ECam::GetCutsceneManager()->GetCutscenes()) {
        if (cutscene.get() == m_Cutscene) return;
    }
    // The map's cutscenes were replaced (a map opened or made): nothing of
    // the old one may be touched again.
    m_Cutscene = nullptr;
    GetCutsceneEventDialog().SetEvent(nullptr);
    // Emptied before RebuildTimeBar, which otherwise would look up the selected event among marks
    // of the old cutscene.
    m_Bands.clear();
    CSupport_CutscenePlayer::Get().SetCutscene(nullptr);
    RebuildTimeBar();
}

void CTool_CutsceneDialog::OnMapChanged() {
    DropStaleCutscene();
    // A hidden dialog is left alone, because Activate fills the list again anyway.
    if (m_hWnd != nullptr && IsWindowVisible()) FillCutsceneList(Tw::CStr());
}

void CTool_CutsceneDialog::Activate() {
    DropStaleCutscene();
    CSupport_CutscenePlayer::Get().SaveSnapshot();
    // Shows the behaviour the camera already has in the combo box; the camera itself is not
    // switched.
    if (ECam::CCameraManager* camera = ECam::GetCameraManager()) SelectCameraModeOf(camera->GetActiveBehaviour());
    FillCutsceneList(Tw::CStr());
    // FillCutsceneList rebuilds the bar only when the current cutscene changes. This call covers
    // the case where it stays the same but its events may have changed.
    RebuildTimeBar();
}

void CTool_CutsceneDialog::Deactivate() {
    DropStaleCutscene();
    // The event dialog holds no event while nothing edits (the map may be
    // replaced before the tool comes back).
    GetCutsceneEventDialog().SetEvent(nullptr);
    CSupport_CutscenePlayer::Get().SetState(CSupport_CutscenePlayer::StateStopped);
    // Hands the view back to the strategy camera, whichever mode was chosen in the dialog or set
    // by OnPlay.
    if (ECam::CCameraManager* camera = ECam::GetCameraManager()) camera->SwitchBehaviour(ECam::SlotStrategy, 0.0f);
}

void CTool_CutsceneDialog::Update(float seconds) {
    DropStaleCutscene();
    CSupport_CutscenePlayer& player = CSupport_CutscenePlayer::Get();
    // The player moves on first, so the cursor and the caption below show the turn just reached
    // and not the one before. With no logic the turn counts as 0.
    player.Update(seconds);
    const int32_t turn = player.GetLogic() != nullptr ? player.GetLogic()->GetCurrentTurn() : 0;
    if (m_TimeBar != nullptr) m_TimeBar->SetCursorTime(CSupport_CutscenePlayer::TimeOf(turn));
    // This is how the event dialog follows the selection in the time bar: it is handed the
    // selected event on every update, or null when no mark is selected.
    GetCutsceneEventDialog().SetEvent(GetSelectedEvent());
    if (m_hWnd == nullptr) return;
    const bool playing = player.GetState() == CSupport_CutscenePlayer::StatePlaying;
    W::SetWindowText(GetDlgItem(kCutscenePlayId), playing ? u"Pause" : u"Play");
    // The longest result has 48 characters: 36 before the number, 11 for the lowest 32-bit value
    // with its sign, and the closing bracket. 96 bytes therefore always hold it.
    char caption[96];
    std::snprintf(caption, sizeof caption, "Cutscene Editor (current game turn: %i)", turn);
    SetWindowText(Tw::Utf8ToUtf16(caption));
}

// Returns an empty set when no cutscene is chosen or helper drawing is switched off. The second
// check box adds only the view direction lines.
SCutsceneHelpers CTool_CutsceneDialog::CollectHelpers() const {
    if (m_Cutscene == nullptr || !IsChecked(kCutsceneDrawHelperId)) return {};
    CSupport_CutscenePlayer& player = CSupport_CutscenePlayer::Get();
    const int32_t turn = player.GetLogic() != nullptr ? player.GetLogic()->GetCurrentTurn() : 0;
    return BuildCutsceneHelpers(*m_Cutscene, GetSelectedEvent(), IsChecked(kCutsceneDrawHelper2Id), turn,
                                CutsceneHost());
}

void CTool_CutsceneDialog::Render() {
    const SCutsceneHelpers helpers = CollectHelpers();
    std::vector<SToolLine> lines;
    lines.reserve(helpers.Lines.size());
    for (const SCutsceneHelperLine& line : helpers.Lines) {
        lines.push_back({line.From.x, line.From.y, line.From.z, line.To.x, line.To.y, line.To.z, line.Colour});
    }
    // Called even when there are no lines, and ahead of the model test below, because lines need
    // no model IDs.
    CutsceneHelperLines().DrawLines(lines);
    const SToolDisplay& display = GetToolDisplay();
    if (display.ModelIDs == nullptr) return;
    const uint32_t cameraModel = display.ModelIDs->GetIDByName("XD_Camera");
    const uint32_t otherModel = display.ModelIDs->GetIDByName("XD_CoordinateEntity");
    for (const SCutsceneHelperModel& model : helpers.Models) {
        // Facing its look-at; the selected one a tenth larger and drawn as
        // the preview of a place that is not valid.
        RenderModelPreviewLookingAt(model.Camera ? cameraModel : otherModel,
                                    {model.Position.x, model.Position.y, model.Position.z},
                                    {model.LookAt.x, model.LookAt.y, model.LookAt.z}, model.Selected ? 1.1f : 1.0f,
                                    !model.Selected);
    }
}

// The list is made on first use, so a call before anything was drawn creates it and then releases
// it.
void ReleaseCutsceneHelpers() {
    CutsceneHelperLines().SetVisible(ERwTools::RenderableHidden);
    CutsceneHelperLines().Release(true);
}

// The right button drags the selected event's position and the left button its look-at. Button
// presses, Backspace and a wheel turn made during a position drag or with Shift return true; mouse
// moves and button releases return false even when they change something.
bool CTool_CutsceneDialog::HandleInput(const Tw::CInputEvent& event) {
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    const auto* key = dynamic_cast<const Tw::CKeyEvent*>(&event);
    switch (event.GetEventId()) {
        case Tw::EventMouseButtonDown:
            if (mouse == nullptr) return false;
            if ((mouse->m_KeyData & Tw::kMouseButtonRight) != 0) {
                // Remembers where the drag starts on the ground, so that the first move adds a
                // difference and the event does not jump to the cursor.
                m_LastGroundX = SurfacePick.X;
                m_LastGroundY = SurfacePick.Y;
                m_PositionDrag = true;
                return true;
            }
            if ((mouse->m_KeyData & Tw::kMouseButtonLeft) != 0) {
                m_LookAtDrag = true;
                return true;
            }
            return false;
        case Tw::EventMouseButtonUp:
            if (mouse == nullptr) return false;
            if ((mouse->m_KeyData & Tw::kMouseButtonRight) != 0) m_PositionDrag = false;
            if ((mouse->m_KeyData & Tw::kMouseButtonLeft) != 0) m_LookAtDrag = false;
            return false;
        case Tw::EventMouseMove: {
            ECam::CCutsceneEvent* selected = GetSelectedEvent();
            if (selected == nullptr) return false;
            const float x = SurfacePick.X;
            const float y = SurfacePick.Y;
            bool changed = false;
            if (m_LookAtDrag) {
                // The look-at goes straight to the picked point and takes its height from the
                // terrain, unlike the position, which moves by differences and keeps its height.
                selected->SetLookAt({x, y, CutsceneHost().GetTerrainHeight(x, y)});
                changed = true;
            }
            if (m_PositionDrag) {
                const Vec3& p = selected->GetPosition();
                // Moves by the distance since the last event. With the last point at (100, 200)
                // and the pick now at (130, 190), the position changes by +30 and -10. The
                // remembered point must follow each time, or the same distance would be added
                // again.
                selected->SetPosition({p.x + (x - m_LastGroundX), p.y + (y - m_LastGroundY), p.z});
                m_LastGroundX = x;
                m_LastGroundY = y;
                changed = true;
            }
            if (changed) RefreshEventDialog();
            return false;
        }
        case Tw::EventMouseWheel: {
            ECam::CCutsceneEvent* selected = GetSelectedEvent();
            if (mouse == nullptr || selected == nullptr) return false;
            // The size of the wheel movement does not matter, only its sign: a delta of 120 or 360
            // both give +20, and anything not above zero gives -20.
            const float step = mouse->m_Delta > 0 ? kCutsceneWheelStep : -kCutsceneWheelStep;
            // The two tests are independent. With the right button and Shift both held, one wheel
            // step moves the position and the look-at together.
            if (m_PositionDrag) {
                const Vec3& p = selected->GetPosition();
                selected->SetPosition({p.x, p.y, p.z + step});
            }
            if ((mouse->m_KeyData & Tw::kKeyDataShift) != 0) {
                const Vec3& l = selected->GetLookAt();
                selected->SetLookAt({l.x, l.y, l.z + step});
            }
            RefreshEventDialog();
            return m_PositionDrag || (mouse->m_KeyData & Tw::kKeyDataShift) != 0;
        }
        case Tw::EventKeyDown:
            // Compares only the low 16 bits, so flags stored above them do not keep Backspace from
            // being recognised.
            if (key == nullptr || (key->m_KeyData & 0xFFFF) != kCutsceneKeyBackspace) return false;
            DeleteSelectedEvent();
            return true;
        default:
            return false;
    }
}

// ---- time bar ---------------------------------------------------------------

ECam::CCutsceneEvent* CTool_CutsceneDialog::GetSelectedEvent() const {
    // Owner is the event that RebuildTimeBar stored in the mark. The first band with a selection
    // decides, so code that selects a mark should clear the other bands first, as SelectEvent
    // does.
    for (const auto& [name, band] : m_Bands) {
        if (const STimeBarMark* mark = band->GetSelected()) return static_cast<ECam::CCutsceneEvent*>(mark->Owner);
    }
    return nullptr;
}

// Uses find and not the index operator, which would insert a null band that the loops over m_Bands
// then call into.
CTimeBarPositionBand* CTool_CutsceneDialog::GetBand(const std::u16string& name) const {
    const auto found = m_Bands.find(name);
    return found != m_Bands.end() ? found->second : nullptr;
}

// Clears every band first, so that null means no selection and otherwise at most one mark stays
// selected. The mark is found by its time within the band of the event's name.
void CTool_CutsceneDialog::SelectEvent(const ECam::CCutsceneEvent* event) {
    for (auto& [name, band] : m_Bands) band->ClearSelection();
    if (event == nullptr) return;
    if (CTimeBarPositionBand* band = GetBand(Tw::Utf8ToUtf16(event->GetName().c_str()))) {
        band->SelectNearest(CSupport_CutscenePlayer::TimeOf(event->GetTurn()));
    }
}

// Throws the bar away and builds it anew from the events of m_Cutscene, keeping the selection
// where the event still exists. Band pointers taken before the call must not be used after it.
void CTool_CutsceneDialog::RebuildTimeBar() {
    // Fetched before the bands go, and afterwards only compared by address. An event of another
    // cutscene matches nothing, so the selection is then simply lost.
    const ECam::CCutsceneEvent* remembered = GetSelectedEvent();
    m_Bands.clear();
    m_TimeBar.reset();
    if (m_hWnd == nullptr) return;
    m_TimeBar = std::make_unique<CTimeBarCtrl>();
    W::RECT client;
    GetClientRect(&client);
    // A strip 40 pixels high along the lower edge: a client height of 300 gives a bar from 260 to
    // 300.
    m_TimeBar->Create(m_hWnd, W::RECT{0, client.bottom - 40, client.right, client.bottom}, {}, CTimeBarCtrl::kStyle,
                      CTimeBarCtrl::kExStyle, kCutsceneTimeBarId);
    if (m_Cutscene != nullptr) {
        for (uint32_t i = 0; i < m_Cutscene->GetEventCount(); ++i) {
            ECam::CCutsceneEvent* event = m_Cutscene->GetEvent(i);
            const std::u16string name = Tw::Utf8ToUtf16(event->GetName().c_str());
            // A reference to the map's own slot. The first event with a name finds null there, and
            // assigning the new band also stores it for later events of that name.
            CTimeBarPositionBand*& band = m_Bands[name];
            if (band == nullptr) {
                band = new CTimeBarPositionBand(m_TimeBar.get(), kCutsceneMarkColour, CTimeBarPositionBand::ModeNormal);
                // Holds only while the combo box has no selection; otherwise the loop at the end
                // of the method sets the chosen mode.
                band->SetMode(CTimeBarPositionBand::ModeAdditive);
                m_TimeBar->AddBand(band);
            }
            const float time = CSupport_CutscenePlayer::TimeOf(event->GetTurn());
            band->AddMark({time, Tw::Utf8ToUtf16(event->GetTypeName().c_str()), event});
            if (event == remembered) band->SelectNearest(time);
        }
    }
    // These two bands are not entered in m_Bands, so the loops for selection and mode leave them
    // alone.
    m_TimeBar->AddBand(new CTimeBarLabelBand(m_TimeBar.get()));
    m_TimeBar->AddBand(new CTimeBarSecondBand(m_TimeBar.get()));
    m_TimeBar->Layout();
    m_TimeBar->PlaceAtBottom(true);
    // New bands know nothing of the user's choice, so the mode picked in the combo box is applied
    // to them again.
    W::CComboBox modes(GetDlgItem(kCutsceneTimeBarModeId));
    const int chosen = modes.GetCurSel();
    if (chosen >= 0) {
        for (auto& [name, band] : m_Bands) band->SetMode(static_cast<int>(modes.GetItemData(chosen)));
    }
}

// ---- dialog -----------------------------------------------------------------

void CTool_CutsceneDialog::RefreshEventDialog() {
    CTool_CutsceneEventStandard& dialog = GetCutsceneEventDialog();
    // Rereads the event's values after they were changed on the map or in the time bar, provided
    // the dialog holds an event.
    if (dialog.GetEvent() != nullptr) dialog.Refresh();
}

// A behaviour that is not among the rows leaves the combo box as it is.
void CTool_CutsceneDialog::SelectCameraModeOf(int behaviour) {
    W::CComboBox modes(GetDlgItem(kCutsceneCameraModeId));
    for (int i = 0; i < modes.GetCount(); ++i) {
        if (static_cast<int>(modes.GetItemData(i)) == behaviour) modes.SetCurSel(i);
    }
}

// Fills the list from the manager and makes the picked entry current. With Intro and Outro in the
// list, asking for Outro picks row 1, while an empty or unknown name falls back to row 0. An empty
// list gives -1 and so no current cutscene.
void CTool_CutsceneDialog::FillCutsceneList(const Tw::CStr& select) {
    if (m_hWnd == nullptr) return;
    W::CComboBox list(GetDlgItem(kCutsceneListId));
    list.ResetContent();
    for (const auto& [name, cutscene] : ECam::GetCutsceneManager()->GetCutscenes()) {
        list.AddString(Tw::Utf8ToUtf16(name.c_str()));
    }
    int index = select.IsEmpty() ? -1 : list.FindStringExact(-1, Tw::Utf8ToUtf16(select.c_str()));
    if (index < 0 && list.GetCount() > 0) index = 0;
    list.SetCurSel(index);
    const ECam::CCutscene* before = m_Cutscene;
    // Looks the cutscene up by the text of the row, so the order in the list need not match the
    // manager's.
    ECam::CCutscene* chosen =
        index >= 0 ? ECam::GetCutsceneManager()->FindCutscene(Tw::Utf16ToUtf8(list.GetLBText(index)).c_str()) : nullptr;
    if (chosen != before) SetCurrentCutscene(chosen);
}

// Passing the cutscene that is already current does nothing, not even a rebuild. Otherwise
// m_Cutscene has to be set before RebuildTimeBar, which reads its events from there.
void CTool_CutsceneDialog::SetCurrentCutscene(ECam::CCutscene* cutscene) {
    if (cutscene == m_Cutscene) return;
    m_Cutscene = cutscene;
    GetCutsceneEventDialog().SetEvent(nullptr);
    RebuildTimeBar();
    CSupport_CutscenePlayer::Get().SetCutscene(cutscene);
}

void CTool_CutsceneDialog::DeleteSelectedEvent() {
    ECam::CCutsceneEvent* selected = GetSelectedEvent();
    if (m_Cutscene == nullptr || selected == nullptr) return;
    // The dialog and the selection let go of the event before it is removed, so RebuildTimeBar
    // finds no remembered event and makes marks only for those that remain.
    GetCutsceneEventDialog().SetEvent(nullptr);
    for (auto& [name, band] : m_Bands) band->ClearSelection();
    m_Cutscene->RemoveEvent(selected);
    RebuildTimeBar();
}

// Returns false and leaves name untouched unless the prompt ends with 1, the OK result. The text
// is not checked here; the cutscene manager accepts or refuses it.
bool CTool_CutsceneDialog::AskName(std::u16string& name) {
    CHelper_EnterNameDlg dialog(u"Name");
    if (dialog.DoModal(m_hWnd) != 1) return false;
    name = dialog.GetName();
    return true;
}

W::LRESULT CTool_CutsceneDialog::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    CTool_CutsceneEventStandard& events = GetCutsceneEventDialog();
    events.Create(m_hWnd);
    if (events.m_hWnd != nullptr) events.ShowWindow(W::SW_SHOW);
    W::CComboBox timeBarModes(GetDlgItem(kCutsceneTimeBarModeId));
    for (const SCutsceneMode& mode : kTimeBarModes) {
        timeBarModes.SetItemData(timeBarModes.AddString(mode.Text), static_cast<uintptr_t>(mode.Number));
    }
    // Finds the row by its text, so the default does not depend on the order of the table or the
    // list.
    timeBarModes.SetCurSel(timeBarModes.FindStringExact(-1, u"Normal"));
    W::CComboBox cameraModes(GetDlgItem(kCutsceneCameraModeId));
    for (const SCutsceneMode& mode : kCameraModes) {
        cameraModes.SetItemData(cameraModes.AddString(mode.Text), static_cast<uintptr_t>(mode.Number));
    }
    W::CComboBox types(GetDlgItem(kCutsceneEventTypeListId));
    std::vector<Tw::CStr> names;
    ECam::ListEventTypeNames(names);
    for (const Tw::CStr& name : names) types.AddString(Tw::Utf8ToUtf16(name.c_str()));
    if (types.GetCount() > 0) types.SetCurSel(0);
    W::CButton(GetDlgItem(kCutsceneExecuteLogicId)).SetCheck(W::BST_CHECKED);
    // Sets the player to match the box checked above; later changes arrive through OnExecuteLogic.
    CSupport_CutscenePlayer::Get().SetExecuteLogic(true);
    W::CButton(GetDlgItem(kCutsceneDrawHelperId)).SetCheck(W::BST_CHECKED);
    W::CButton(GetDlgItem(kCutsceneChangeCameraId)).SetCheck(W::BST_CHECKED);
    // Comes after the mode combo box is filled, because RebuildTimeBar reads the selected mode
    // from it.
    FillCutsceneList(Tw::CStr());
    RebuildTimeBar();
    return W::TRUE;
}

W::LRESULT CTool_CutsceneDialog::OnSize(UINT, WPARAM, LPARAM, BOOL& handled) {
    // Size messages can come before the bar exists, hence both tests.
    if (m_TimeBar != nullptr && m_TimeBar->m_hWnd != nullptr) m_TimeBar->PlaceAtBottom(true);
    handled = W::FALSE;
    return 0;
}

// Shows and hides the event dialog along with the editor, so Hide and ShowFor need to handle only
// one window.
W::LRESULT CTool_CutsceneDialog::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
    CTool_CutsceneEventStandard& events = GetCutsceneEventDialog();
    if (events.m_hWnd != nullptr) events.ShowWindow(wParam != 0 ? W::SW_SHOW : W::SW_HIDE);
    handled = W::FALSE;
    return 0;
}

W::LRESULT CTool_CutsceneDialog::OnCutsceneChosen(WORD, WORD, HWND, BOOL&) {
    W::CComboBox list(GetDlgItem(kCutsceneListId));
    const int index = list.GetCurSel();
    // With no row selected this passes null, which empties the time bar and takes the cutscene
    // from the player.
    SetCurrentCutscene(
        index >= 0 ? ECam::GetCutsceneManager()->FindCutscene(Tw::Utf16ToUtf8(list.GetLBText(index)).c_str()) : nullptr);
    return 0;
}

W::LRESULT CTool_CutsceneDialog::OnAdd(WORD, WORD, HWND, BOOL&) {
    std::u16string name;
    if (!AskName(name)) return 0;
    const Tw::CStr text(Tw::Utf16ToUtf8(name).c_str());
    // A name that exists already is no error: creation is skipped and the existing cutscene
    // becomes the current one. The message appears only when creation fails.
    if (ECam::GetCutsceneManager()->FindCutscene(text) == nullptr &&
        !ECam::GetCutsceneManager()->CreateCutscene(text)) {
        EditorMessageBox(u"A cutscene's name must be a file name: no \\, /, :, \"..\", control characters or device "
                         u"names.",
                         u"Error", W::MB_OK | W::MB_ICONERROR);
        return 0;
    }
    FillCutsceneList(text);
    return 0;
}

W::LRESULT CTool_CutsceneDialog::OnDelete(WORD, WORD, HWND, BOOL&) {
    if (EditorMessageBox(u"Do you really want to delete the selected cutscene?", u"Delete Cutscene",
                         W::MB_YESNOCANCEL) != W::IDYES) {
        return 0;
    }
    W::CComboBox list(GetDlgItem(kCutsceneListId));
    const int index = list.GetCurSel();
    if (index < 0) return 0;
    // The name is taken before the list is filled again, as the row is gone after that.
    const Tw::CStr name(Tw::Utf16ToUtf8(list.GetLBText(index)).c_str());
    // Takes the cutscene away from the time bar, event dialog and player before the manager
    // deletes it.
    SetCurrentCutscene(nullptr);
    ECam::GetCutsceneManager()->DeleteCutscene(name);
    FillCutsceneList(Tw::CStr());
    return 0;
}

W::LRESULT CTool_CutsceneDialog::OnRename(WORD, WORD, HWND, BOOL&) {
    W::CComboBox list(GetDlgItem(kCutsceneListId));
    const int index = list.GetCurSel();
    if (index < 0) return 0;
    std::u16string name;
    if (!AskName(name)) return 0;
    const Tw::CStr oldName(Tw::Utf16ToUtf8(list.GetLBText(index)).c_str());
    const Tw::CStr newName(Tw::Utf16ToUtf8(name).c_str());
    // A refused name changes nothing in the dialog: the current cutscene and the list stay as they
    // were.
    if (!ECam::GetCutsceneManager()->RenameCutscene(oldName, newName)) {
        EditorMessageBox(u"The cutscene cannot take this name: it exists already or is no file name.", u"Error",
                         W::MB_OK | W::MB_ICONERROR);
        return 0;
    }
    SetCurrentCutscene(nullptr);
    FillCutsceneList(Tw::CStr());
    return 0;
}

W::LRESULT CTool_CutsceneDialog::OnLoad(WORD, WORD, HWND, BOOL&) {
    const Tw::CStr path = CutsceneHost().GetMapPath();
    // Lets go of the current cutscene first, since loading may replace the objects the manager
    // holds.
    SetCurrentCutscene(nullptr);
    try {
        ECam::GetCutsceneManager()->LoadCutscenes(path);
    } catch (const Tw::CException& error) {
        // A read error is only logged. The list is still filled below with whatever the manager
        // holds after the failure.
        Tw::LogPrintf("A cutscene of %s could not be read: %s\n", path.c_str(), error.GetMessage().c_str());
    }
    FillCutsceneList(Tw::CStr());
    RebuildTimeBar();
    return 0;
}

W::LRESULT CTool_CutsceneDialog::OnSave(WORD, WORD, HWND, BOOL&) {
    const Tw::CStr path = CutsceneHost().GetMapPath();
    // Without a map folder there is nowhere to write to, so nothing is saved and no message
    // appears.
    if (path.IsEmpty()) return 0;
    if (!ECam::GetCutsceneManager()->SaveCutscenes(path)) {
        EditorMessageBox(u"Can't save one or more cutscenes! \nProbably you have to check out.", u"Error", W::MB_OK);
    }
    return 0;
}

W::LRESULT CTool_CutsceneDialog::OnUpdate(WORD, WORD, HWND, BOOL&) {
    // Bands follow the events' names and marks their turns as they were at the last rebuild, so
    // this brings in changes made to the events since then.
    RebuildTimeBar();
    return 0;
}

// One button for both: it pauses while playing, and starts or resumes from any other state. Update
// changes its caption to match.
W::LRESULT CTool_CutsceneDialog::OnPlay(WORD, WORD, HWND, BOOL&) {
    CSupport_CutscenePlayer& player = CSupport_CutscenePlayer::Get();
    if (player.GetState() == CSupport_CutscenePlayer::StatePlaying) {
        player.SetState(CSupport_CutscenePlayer::StatePaused);
        return 0;
    }
    if (IsChecked(kCutsceneChangeCameraId)) {
        // The camera is switched before playback starts, and only if the box is checked; otherwise
        // the cutscene plays while the view stays in its current mode.
        if (ECam::CCameraManager* camera = ECam::GetCameraManager()) camera->SwitchBehaviour(ECam::SlotCutscene, 0.0f);
        SelectCameraModeOf(ECam::SlotCutscene);
    }
    player.SetState(CSupport_CutscenePlayer::StatePlaying);
    // Moves activation from the dialog to the main frame, if the host has one.
    if (W::HWND frame = CutsceneHost().GetMainFrame()) W::SetActiveWindow(frame);
    return 0;
}

W::LRESULT CTool_CutsceneDialog::OnStop(WORD, WORD, HWND, BOOL&) {
    CSupport_CutscenePlayer::Get().SetState(CSupport_CutscenePlayer::StateStopped);
    return 0;
}

W::LRESULT CTool_CutsceneDialog::OnExecuteLogic(WORD, WORD, HWND, BOOL&) {
    CSupport_CutscenePlayer::Get().SetExecuteLogic(IsChecked(kCutsceneExecuteLogicId));
    return 0;
}

W::LRESULT CTool_CutsceneDialog::OnCameraMode(WORD, WORD, HWND, BOOL&) {
    W::CComboBox modes(GetDlgItem(kCutsceneCameraModeId));
    const int index = modes.GetCurSel();
    ECam::CCameraManager* camera = ECam::GetCameraManager();
    if (index < 0 || camera == nullptr) return 0;
    const int behaviour = static_cast<int>(modes.GetItemData(index));
    // Choosing the mode that is already active does not switch the camera again.
    if (behaviour != camera->GetActiveBehaviour()) camera->SwitchBehaviour(behaviour, 0.0f);
    return 0;
}

W::LRESULT CTool_CutsceneDialog::OnTimeBarMode(WORD, WORD, HWND, BOOL&) {
    W::CComboBox modes(GetDlgItem(kCutsceneTimeBarModeId));
    const int index = modes.GetCurSel();
    if (index < 0) return 0;
    for (auto& [name, band] : m_Bands) band->SetMode(static_cast<int>(modes.GetItemData(index)));
    return 0;
}

// Adds an event of the chosen type behind the last one, starting from that event's position and
// look-at so that it appears next to it. In an empty cutscene it keeps the values it was created
// with.
W::LRESULT CTool_CutsceneDialog::OnEventAdd(WORD, WORD, HWND, BOOL&) {
    if (m_Cutscene == nullptr) return 0;
    W::CComboBox types(GetDlgItem(kCutsceneEventTypeListId));
    const int index = types.GetCurSel();
    if (index < 0) return 0;
    ECam::CCutsceneEvent* event = ECam::CreateEventByTypeName(Tw::Utf16ToUtf8(types.GetLBText(index)).c_str());
    if (event == nullptr) return 0;
    const bool hadEvents = m_Cutscene->GetEventCount() > 0;
    // The last event and the last turn are both read before AddEvent; afterwards the new event
    // could be taken for the last one.
    const ECam::CCutsceneEvent* last = hadEvents ? m_Cutscene->LastEvent(ECam::EventKindAny) : nullptr;
    const int32_t turn = m_Cutscene->GetLastTurn() + kCutsceneNewEventGap;
    if (last != nullptr) {
        event->SetPosition(last->GetPosition());
        event->SetLookAt(last->GetLookAt());
    }
    m_Cutscene->AddEvent(event);
    // Follows AddEvent because retiming also puts the event in its place in the cutscene's order,
    // which requires it to be part of it.
    m_Cutscene->RetimeEvent(event, turn);
    if (auto* camera = dynamic_cast<ECam::CCutsceneEventCamera*>(event)) {
        // A new camera event takes over the field of view the camera has at this moment.
        if (ECam::CCameraManager* manager = ECam::GetCameraManager()) camera->FOV = manager->GetFieldOfView();
    }
    RebuildTimeBar();
    return 0;
}

W::LRESULT CTool_CutsceneDialog::OnEventDelete(WORD, WORD, HWND, BOOL&) {
    DeleteSelectedEvent();
    return 0;
}

// Moves the free view camera to the selected camera event; the event itself is not changed.
W::LRESULT CTool_CutsceneDialog::OnUpdateCamera(WORD, WORD, HWND, BOOL&) {
    const ECam::CCutsceneEvent* selected = GetSelectedEvent();
    ECam::CCameraManager* camera = ECam::GetCameraManager();
    if (!IsCameraEvent(selected) || camera == nullptr) return 0;
    if (ECam::ICameraBehaviour* freeView = camera->GetBehaviour(ECam::SlotFreeView)) {
        const Vec3& p = selected->GetPosition();
        const Vec3& l = selected->GetLookAt();
        // Placed before the switch below, so the free view already stands at the event when it
        // becomes active.
        freeView->SetPosition(p.x, p.y, p.z);
        freeView->SetLookAt(l.x, l.y, l.z);
    }
    camera->SwitchBehaviour(ECam::SlotFreeView, 0.0f);
    SelectCameraModeOf(ECam::SlotFreeView);
    return 0;
}

// Closing only hides the window, so its contents survive and ShowFor can show the same window
// again.
W::LRESULT CTool_CutsceneDialog::OnClose(WORD, WORD, HWND, BOOL&) {
    Hide();
    return 0;
}

// Writes the times of a changed band back to the events. The bar is not rebuilt here, since that
// would destroy the control that is sending this notification.
W::LRESULT CTool_CutsceneDialog::OnMarksChanged(int, W::NMHDR* header, BOOL&) {
    const auto* notify = reinterpret_cast<const STimeBarNotify*>(header);
    auto* band = dynamic_cast<CTimeBarPositionBand*>(notify->Band);
    if (band == nullptr || m_Cutscene == nullptr) return 0;
    // A copy: retiming reorders the cutscene, not the band.
    const std::vector<STimeBarMark> marks = band->GetMarks();
    for (const STimeBarMark& mark : marks) {
        auto* event = static_cast<ECam::CCutsceneEvent*>(mark.Owner);
        const int32_t turn = CSupport_CutscenePlayer::TurnOf(mark.Time);
        // Marks whose time still falls on the event's turn are skipped, so only events that really
        // moved are retimed.
        if (event != nullptr && turn != event->GetTurn()) {
            m_Cutscene->RetimeEvent(event, turn);
            RefreshEventDialog();
        }
    }
    return 0;
}

W::LRESULT CTool_CutsceneDialog::OnCursorSet(int, W::NMHDR* header, BOOL&) {
    const auto* notify = reinterpret_cast<const STimeBarNotify*>(header);
    // Only the player is moved. The next Update sets the cursor from the player's turn, so a click
    // between two turns ends up on a whole turn.
    CSupport_CutscenePlayer::Get().SeekToTurn(CSupport_CutscenePlayer::TurnOf(notify->Time));
    return 0;
}

}  // namespace Editor
