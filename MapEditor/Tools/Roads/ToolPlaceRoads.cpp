/*
 * Turns clicks into chains of road segments and deletes roads. Clicks, mouse moves and rendering
 * go through GetCandidate, which reads SurfacePick instead of the event and asks the game's GUI
 * interface for a usable point, so the pick has to be up to date before the tool gets the event.
 * m_StartPlaced decides what a click means and which question GetCandidate asks. The dialog
 * supplies the player and the kind of road, and changes to the map run through the undo functions.
 */
#include "MapEditor/Tools/Roads/ToolPlaceRoads.h"

#include <cmath>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Roads/Road.h"
#include "EDisplay/Services/Overlays/RoadRegions.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/ToolDisplay.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/IDManager/IDManager.h"

namespace W = Platform::Win;

namespace {

// Other bits of the key data are masked off, so HandleInput can compare for equality: left alone
// matches, left with right held does not.
constexpr int32_t kRoadsButtonBits = Tw::kMouseButtonLeft | Tw::kMouseButtonRight | Tw::kMouseButtonMiddle;
constexpr const char* kRoadsMarkerModel = "XD_CoordinateEntity";

EGL::IGUIInterface* RoadsGUI() {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    return logic != nullptr ? logic->GetGUIInterface() : nullptr;
}

// World / 100, halves up.
int32_t RoadsHiRes(float value) { return static_cast<int32_t>(std::floor(value / 100.0f + 0.5f)); }

void RoadsRenderMarker(const EGL::C2DVector& at) {
    const SToolDisplay& display = GetToolDisplay();
    if (display.ModelIDs == nullptr) return;
    ITool::RenderModelPreviewAt(display.ModelIDs->GetIDByName(kRoadsMarkerModel), at.X, at.Y, 0.0f, true);
}

}  // namespace

// ---------------------------------------------------------------- dialog

bool CTool_PlaceRoadsDialog::IsChecked(int control, bool fallback) const {
    // With a window the button itself is the truth; the fallback counts only while there is none.
    return m_hWnd != nullptr ? IsDlgButtonChecked(control) == W::BST_CHECKED : fallback;
}

void CTool_PlaceRoadsDialog::Check(int control, bool checked) {
    if (m_hWnd != nullptr) CheckDlgButton(control, checked ? W::BST_CHECKED : W::BST_UNCHECKED);
}

bool CTool_PlaceRoadsDialog::IsTrail() const { return IsChecked(kTrailControl, m_Trail); }

int32_t CTool_PlaceRoadsDialog::GetPlayer() const {
    return IsChecked(kPlayerZeroControl, m_PlayerZero) ? 0 : GetToolPlayer();
}

// Sets the member as well as both buttons, so the choice holds with or without a window.
void CTool_PlaceRoadsDialog::SetTrail(bool trail) {
    m_Trail = trail;
    Check(kTrailControl, trail);
    Check(kRoadControl, !trail);
}

void CTool_PlaceRoadsDialog::SetUsePlayerZero(bool zero) {
    m_PlayerZero = zero;
    Check(kPlayerZeroControl, zero);
}

W::LRESULT CTool_PlaceRoadsDialog::OnInitDialog(W::UINT, W::WPARAM, W::LPARAM, W::BOOL&) {
    // A new window starts on roads whatever m_Trail held before, while the player choice is
    // carried over from its member.
    SetTrail(false);
    SetUsePlayerZero(m_PlayerZero);
    return W::TRUE;
}

// The two kinds are kept apart by hand.
W::LRESULT CTool_PlaceRoadsDialog::OnTrailClicked(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    m_Trail = IsTrail();
    Check(kRoadControl, !m_Trail);
    return 0;
}

W::LRESULT CTool_PlaceRoadsDialog::OnRoadClicked(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    // Without a window the fallback !m_Trail is negated back, so m_Trail keeps its value.
    m_Trail = !IsChecked(kRoadControl, !m_Trail);
    Check(kTrailControl, m_Trail);
    return 0;
}

// ------------------------------------------------------------------ tool

CTool_PlaceRoads::CTool_PlaceRoads() : ITool(325, 319, &m_Dialog) {}

void CTool_PlaceRoads::Activate() {
    // A start left from an earlier use would make the first click build a segment from it.
    m_StartPlaced = false;
    GetConfigManager().Set(ConfigDrawRoads, 1);
    Editor::MarkDrawSettingsChanged();
    GetTerrainBrush().SetVisible(ERwTools::RenderableHidden);
}

void CTool_PlaceRoads::Deactivate() {
    GetTerrainBrush().SetVisible(ERwTools::RenderableHidden);
    // Blanking m_Preview does not reach the display by itself; ShowPreview has to pass it on, or
    // the last segment would stay in view.
    m_Preview = SPreview();
    ShowPreview();
}

void CTool_PlaceRoads::ShowPreview() const {
    ED::ShowRoadPreview(m_Preview.Shown, m_Preview.Trail, m_Preview.Start.X, m_Preview.Start.Y, m_Preview.End.X,
                        m_Preview.End.Y, m_Preview.Valid);
}

// On false neither output is written, so callers set `valid` to false beforehand. True only means
// there is a point; it can still come with `valid` false.
bool CTool_PlaceRoads::GetCandidate(EGL::C2DVector& candidate, bool& valid) const {
    EGL::IGUIInterface* gui = RoadsGUI();
    if (gui == nullptr) return false;
    const int32_t player = m_Dialog.GetPlayer();
    const bool trail = m_Dialog.IsTrail();
    const EGL::C2DVector mouse(SurfacePick.X, SurfacePick.Y);
    if (!gui->IsPositionInWorld(mouse.X, mouse.Y)) return false;
    int32_t code = 0;
    if (m_StartPlaced) {
        if (!gui->IsPositionInWorld(m_Start.X, m_Start.Y)) return false;
        float x = 0.0f, y = 0.0f;
        // The end is what the logic wrote to x and y, not the mouse point. It is returned even
        // when refused, so the preview can show an invalid segment.
        valid = gui->CheckRoadPlacement(player, trail, mouse.X, mouse.Y, x, y, m_Start.X, m_Start.Y, -1.0f, code);
        candidate = EGL::C2DVector(x, y);
        return true;
    }
    // The mouse point stands unless the logic finds a road position for it, which then replaces
    // it.
    candidate = mouse;
    float x = 0.0f, y = 0.0f;
    if (gui->FindNearestRoadPosition(player, trail, mouse.X, mouse.Y, x, y, -1.0f, code)) {
        candidate = EGL::C2DVector(x, y);
    }
    // A start is only tested against the hi-res grid, after rounding: X = 1250 gives floor(12.5 +
    // 0.5) = cell 13.
    valid = GetHiResGridSize().Contains(RoadsHiRes(candidate.X), RoadsHiRes(candidate.Y));
    return true;
}

void CTool_PlaceRoads::Render() {
    if (m_StartPlaced) RoadsRenderMarker(m_Start);
    EGL::C2DVector candidate;
    bool valid = false;
    // A refused end gets no marker, though the preview still shows its segment.
    if (GetCandidate(candidate, valid) && valid) RoadsRenderMarker(candidate);
}

bool CTool_PlaceRoads::HandleInput(const Tw::CInputEvent& event) {
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    if (mouse == nullptr) return false;
    const int32_t buttons = mouse->m_KeyData & kRoadsButtonBits;
    switch (event.GetEventId()) {
        case Tw::EventMouseButtonDown: {
            EGL::C2DVector candidate;
            bool valid = false;
            if (buttons == Tw::kMouseButtonLeft) {
                // A click without a valid point is consumed but changes nothing, and a chain in
                // progress stays open.
                if (!GetCandidate(candidate, valid) || !valid) return true;
                if (m_StartPlaced) {
                    // Each segment opens its own undo group, so a chain is undone segment by
                    // segment.
                    BeginUndoGroup();
                    CreateRoadWithUndo(m_Dialog.GetPlayer(), m_Start, candidate, m_Dialog.IsTrail());
                    // The end becomes the next start and m_StartPlaced stays true: clicks at A, B
                    // and C build A-B and B-C.
                    m_Start = candidate;
                    // The old preview still runs from the previous start, so it is hidden until
                    // the next mouse move works out a new one.
                    m_Preview.Shown = false;
                    ShowPreview();
                    MarkMapModified();
                } else {
                    // The first click only remembers the point; the map is untouched, so there is
                    // no undo group and no modified mark.
                    m_Start = candidate;
                    m_StartPlaced = true;
                }
                return true;
            }
            if (buttons == Tw::kMouseButtonRight) {
                // Ending a chain takes precedence over deleting, so while one is open it takes a
                // second right click to delete a road.
                if (m_StartPlaced) {
                    m_Preview = SPreview();
                    ShowPreview();
                    m_StartPlaced = false;
                    return true;
                }
                if (!GetCandidate(candidate, valid) || !valid) return true;
                BeginUndoGroup();
                // The cell comes from the candidate, not the mouse, so a click beside a road
                // counts for the road position found.
                const uint32_t road = EGL::FindRoadAtCell(RoadsHiRes(candidate.X), RoadsHiRes(candidate.Y));
                if (road != 0 && IsRoadDeletable(road)) {
                    DeleteRoadWithUndo(road);
                    MarkMapModified();
                }
                return true;
            }
            return false;
        }
        case Tw::EventMouseMove: {
            // Without a start there is nothing to preview, and with the middle button held the
            // move is left to other handlers.
            if ((buttons & Tw::kMouseButtonMiddle) != 0 || !m_StartPlaced) return false;
            m_Preview = SPreview();
            EGL::C2DVector candidate;
            bool valid = false;
            // GetCandidate starts x and y at 0, so an end of exactly (0, 0) is taken as no answer
            // and the preview stays blank.
            if (GetCandidate(candidate, valid) && std::fabs(candidate.X) + std::fabs(candidate.Y) > 1e-10f) {
                m_Preview.Shown = true;
                m_Preview.Trail = m_Dialog.IsTrail();
                m_Preview.Start = m_Start;
                m_Preview.End = candidate;
                m_Preview.Valid = valid;
            }
            // Called in either case, so a move without a usable end also hides the segment shown
            // before.
            ShowPreview();
            return true;
        }
        default:
            return false;
    }
}
