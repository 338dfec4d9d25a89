// The editor for the window test of the map dialogs, with a scripted user
// who does only what the test cannot do on the screen.  The program's
// start-up, main loop and shutdown run on the screen; once the main frame
// is shown, the user opens a copy of the sample map folder from the
// frame's menu and shows the sample's rock through the selection tool (it
// becomes the selection, and the camera looks at it).  Then the person at the screen (the
// test, with XTest) opens the map dialogs from the frame's menus and the
// rock's property dialog with a double click in the 3D view, fills them
// in, saves the map folder from the menu and ends the program (the
// terrain height test strokes the ground with the mouse instead and saves
// before, after and after Undo).  The scripted user answers the folder
// choosers and the get-distance tool's box only: under the test the
// choosers and boxes never show on the screen, so no key typed there
// reaches them.
//
// When the frame is ready, the 3D view's place relative to the frame is
// printed:
//   MapEditor view <x> <y> <width> <height>
// and, relative to the view, where the rock stands and open ground beside
// it where another rock may stand:
//   MapEditor rock at <x> <y> world <x> <y>
//   MapEditor ground at <x> <y> world <x> <y>
// (with the point of the ground under each pixel, in world units)
// and a tree in sight, at its trunk 150 above its foot:
//   MapEditor tree at <x> <y>
// With TW_DIALOG_OBJECTS set, the camera then looks at the west's castle
// instead, and the driver prints two points each where two clicks of the
// road tool lay a road and two clicks of the walls tool (its first type)
// build a wall, for the current player, found by asking the logic at these
// pixels and at the pixels around them, so that a click a pixel off does
// the same (none printed when there are none in sight):
//   MapEditor road from <x> <y> to <x> <y>
//   MapEditor wall from <x> <y> to <x> <y>
// The get-distance tool's message box is answered OK, its text printed;
// the clipboard's text is printed whenever it changes (line breaks as
// "\n"):
//   MapEditor message <text>
//   MapEditor clipboard <text>
// When a dialog opens, its controls are listed on standard output, one line
// each, relative to the dialog's client area:
//   MapEditor dialog <dialog> <template>/<control> <x> <y> <width> <height>
// (a wizard lists every control of all its pages, which share one place),
// then "MapEditor dialog <dialog> ready"; the modeless cutscene editor (182)
// and the groups window (222) are listed the first time they show.  For the
// group generator (221) the row of its entity list that holds the rock's
// type comes first, and for the groups window the first item of its tree
// once it has one (where its label shows):
//   MapEditor dialog 221 row 1135 <row> <rows>
//   MapEditor dialog 222 item <x> <y> <width> <height>
//
//   MapEditor_dialog_driver <the editor's arguments>
//   TW_DIALOG_MAP   the copy of the sample map folder to open
//   TW_DIALOG_SAVE  the folder to save the map to; several, separated by
//                   ';', answer the saves one after the other
//
//   TW_DIALOG_SELECTION  when set, the terrain selection is enabled (as
//                   the copy and paste tool enables it), so a drag of the
//                   left button in the view spans it
//
// The first line starting "MapEditor dialogs:" says what was done; the exit
// code is the editor's, or 3 when the scenario failed.

#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "Camera/Behaviours/BehaviourRTS.h"
#include "Camera/Manager/CameraManager.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "MapEditor/Document/MapEditorDocument.h"
#include "MapEditor/Frame/MainFrame.h"
#include "MapEditor/tests/ScriptedEditor.h"
#include "MapEditor/Tools/Cutscene/ToolCutsceneDialog.h"
#include "MapEditor/Tools/Groups/GroupGenerator.h"
#include "MapEditor/Tools/Groups/ToolGroups.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/EntityPlacer/EntityTypeTree.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/Walls/ToolPlaceWalls.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "MapEditor/Tools/EntitySelection/ToolEntitySelection.h"
#include "MapEditor/Tools/EntityToolHost.h"
#include "MapEditor/Tools/SupportSelectionMark.h"
#include "MapEditor/Tools/SupportTerrainSelection.h"
#include "MapEditor/Tools/ToolManager.h"
#include "Platform/Win/Backends/Null/NullBackend.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/System/Clipboard.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/MessageLoop.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Sheets/PropertySheet.h"
#include "TwLib/Strings/Utf.h"

namespace {

namespace W = Platform::Win;

std::vector<std::string> g_Failures;

// The dialog's rectangle of a window, relative to the dialog's client area.
W::RECT DialogDriverPlace(W::HWND dialog, W::HWND window) {
    W::RECT rect{};
    W::GetWindowRect(window, &rect);
    W::POINT corner{rect.left, rect.top};
    W::ScreenToClient(dialog, &corner);
    return W::RECT{corner.x, corner.y, corner.x + rect.Width(), corner.y + rect.Height()};
}

void DialogDriverPrint(int dialogId, int templateId, int controlId, const W::RECT& rect) {
    printf("MapEditor dialog %d %d/%d %d %d %d %d\n", dialogId, templateId, controlId, static_cast<int>(rect.left),
           static_cast<int>(rect.top), static_cast<int>(rect.Width()), static_cast<int>(rect.Height()));
}

// Every control of the dialog; for a property sheet also its own buttons
// and the controls of every page, placed where the pages show.
void DescribeDialog(W::HWND dialog, int dialogId) {
    const W::HWND page = W::CPropertySheetWindow(dialog).GetActivePage();
    const bool sheet = page != nullptr;
    if (sheet) {
        for (int button : {W::IDOK, W::IDCANCEL, W::ID_APPLY_NOW, W::ID_WIZBACK, W::ID_WIZNEXT, W::ID_WIZFINISH}) {
            if (const W::HWND control = W::GetDlgItem(dialog, button)) {
                DialogDriverPrint(dialogId, dialogId, button, DialogDriverPlace(dialog, control));
            }
        }
    }
    const W::RECT origin = sheet ? DialogDriverPlace(dialog, page) : W::RECT{};
    const std::vector<uint32_t> templates =
        sheet ? std::vector<uint32_t>{204, 197, 212, 339, 340, 203} : std::vector<uint32_t>{uint32_t(dialogId)};
    for (uint32_t id : templates) {
        const W::Resources::SDialog* resource = W::Resources::FindDialog(id);
        if (resource == nullptr) continue;
        for (const W::Resources::SDialogControl& control : resource->controls) {
            if (control.id <= 0) continue;
            W::RECT rect{control.x, control.y, control.x + control.cx, control.y + control.cy};
            W::MapDialogRect(sheet ? page : dialog, &rect);
            DialogDriverPrint(dialogId, static_cast<int>(id), control.id,
                              W::RECT{rect.left + origin.left, rect.top + origin.top, rect.right + origin.left,
                                      rect.bottom + origin.top});
        }
    }
    printf("MapEditor dialog %d ready\n", dialogId);
    fflush(stdout);
}

std::string g_RockType;

// The text on one line: line breaks as "\n".
std::string OneLine(std::u16string_view text) {
    std::string line;
    for (const char c : Tw::Utf16ToUtf8(std::u16string(text))) line += c == '\n' ? std::string("\\n") : std::string(1, c);
    return line;
}

// The row of the group generator's entity list that holds the rock's type
// (the list is sorted), and how many rows it has.
void DescribeGeneratorRow(W::HWND dialog) {
    const W::CListBox list(W::GetDlgItem(dialog, CTool_Groups_GeneratorDlg::kEntityList));
    printf("MapEditor dialog %d row %d %d %d\n", CTool_Groups_GeneratorDlg::IDD, CTool_Groups_GeneratorDlg::kEntityList,
           list.FindStringExact(-1, Tw::Utf8ToUtf16(g_RockType)), list.GetCount());
}

// Answers the choosers from the script and the get-distance tool's box,
// and leaves the map dialogs to the person at the screen; any other box or
// menu is a failure.
class CDialogUser final : public W::IHeadlessResponder {
public:
    std::deque<std::u16string> Folders;

    void RunModal(W::HWND dialog, int resourceId) override {
        for (int expected : {197, 204, 337, 223, CTool_Groups_GeneratorDlg::IDD}) {
            if (resourceId == expected) {
                if (resourceId == CTool_Groups_GeneratorDlg::IDD) DescribeGeneratorRow(dialog);
                DescribeDialog(dialog, resourceId);
                return;
            }
        }
        g_Failures.push_back("an unexpected dialog " + std::to_string(resourceId));
        W::EndDialog(dialog, W::IDCANCEL);
    }
    void ModalLeftOpen(W::HWND, int) override {}
    int AnswerMessageBox(W::HWND, std::u16string_view text, std::u16string_view caption, W::UINT) override {
        // The get-distance tool's result is read and taken.
        if (caption == u"Message" && text.substr(0, 10) == u"Distance: ") {
            printf("MapEditor message %s\n", OneLine(text).c_str());
            fflush(stdout);
            return W::IDOK;
        }
        g_Failures.push_back("a message box \"" + Tw::Utf16ToUtf8(caption) + ": " + Tw::Utf16ToUtf8(text) + "\"");
        return W::IDCANCEL;
    }
    int AnswerPopupMenu(W::HMENU, W::UINT, W::POINT, W::HWND) override { return 0; }
    std::optional<std::u16string> AnswerFolderDialog(const W::FolderDialogRequest&) override {
        if (Folders.empty()) {
            g_Failures.push_back("a folder chooser without an answer");
            return std::nullopt;
        }
        std::u16string answer = Folders.front();
        Folders.pop_front();
        return answer;
    }
};

CDialogUser g_User;

// The cutscene editor is modeless: it is described once it shows.
class CCutsceneEditorWatch final : public W::CMessageFilter {
public:
    W::BOOL PreTranslateMessage(W::MSG*) override {
        if (m_Described) return W::FALSE;
        CToolManager* tools = GetToolManager();
        auto* editor =
            tools != nullptr ? dynamic_cast<Editor::CTool_CutsceneDialog*>(tools->GetTool(kCutsceneEditorTool)) : nullptr;
        if (editor != nullptr && editor->m_hWnd != nullptr && W::IsWindowVisible(editor->m_hWnd)) {
            m_Described = true;
            DescribeDialog(editor->m_hWnd, Editor::kCutsceneDialogId);
        }
        return W::FALSE;
    }

private:
    bool m_Described = false;
};

CCutsceneEditorWatch g_CutsceneEditorWatch;

// The groups tool's window is modeless too: described once it shows, and
// the first item of its tree once there is one.
class CGroupsWindowWatch final : public W::CMessageFilter {
public:
    W::BOOL PreTranslateMessage(W::MSG*) override {
        if (m_ItemDescribed) return W::FALSE;
        CToolManager* tools = GetToolManager();
        auto* groups = tools != nullptr ? dynamic_cast<CTool_Groups*>(tools->GetTool(9)) : nullptr;
        const W::HWND window = groups != nullptr ? groups->GetGroupsDialog().m_hWnd : nullptr;
        if (window == nullptr || !W::IsWindowVisible(window)) return W::FALSE;
        if (!m_Described) {
            m_Described = true;
            DescribeDialog(window, CTool_GroupsDialog::kResource);
        }
        const W::CTreeViewCtrl tree(W::GetDlgItem(window, CTool_GroupsDialog::kTreeControl));
        W::RECT label{};
        const W::HTREEITEM first = tree.GetRootItem();
        if (first == nullptr || !tree.GetItemRect(first, &label, W::TRUE)) return W::FALSE;
        W::POINT corner{label.left, label.top};
        W::ClientToScreen(tree.m_hWnd, &corner);
        W::ScreenToClient(window, &corner);
        m_ItemDescribed = true;
        printf("MapEditor dialog %d item %d %d %d %d\n", CTool_GroupsDialog::kResource, static_cast<int>(corner.x),
               static_cast<int>(corner.y), static_cast<int>(label.Width()), static_cast<int>(label.Height()));
        fflush(stdout);
        return W::FALSE;
    }

private:
    bool m_Described = false;
    bool m_ItemDescribed = false;
};

CGroupsWindowWatch g_GroupsWindowWatch;

// The clipboard's text, each time a message finds it changed:
//   MapEditor clipboard <text, line breaks as "\n">
class CClipboardWatch final : public W::CMessageFilter {
public:
    W::BOOL PreTranslateMessage(W::MSG*) override {
        std::u16string text;
        if (!W::OpenClipboard()) return W::FALSE;
        W::GetClipboardText(text);
        W::CloseClipboard();
        if (text != m_Last) {
            m_Last = text;
            printf("MapEditor clipboard %s\n", OneLine(text).c_str());
            fflush(stdout);
        }
        return W::FALSE;
    }

private:
    std::u16string m_Last;
};

CClipboardWatch g_ClipboardWatch;

void PickMenuItem(Editor::CMainFrame& frame, int command) {
    const W::HMENU menu = frame.GetFrameMenu();
    const W::UINT state = menu != nullptr ? W::GetMenuState(menu, command, W::MF_BYCOMMAND) : 0xFFFFFFFF;
    if (state == 0xFFFFFFFF || (state & W::MF_GRAYED) != 0) {
        g_Failures.push_back("menu item " + std::to_string(command) + " missing or disabled");
        return;
    }
    frame.SendMessage(W::WM_COMMAND, static_cast<W::WPARAM>(command));
}

const EGL::CEntity* EntityOfId(uint32_t id) {
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    for (int32_t slot = 1; entities != nullptr && id != 0 && slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity != nullptr && entity->GetID() == id) return entity;
    }
    return nullptr;
}

uint32_t EntityNamed(const char* name) {
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    for (int32_t slot = 1; entities != nullptr && slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity != nullptr && entity->Name == name) return entity->GetID();
    }
    return 0;
}

// The pixel of the named entity's foot in the 3D view; false when it is not
// in sight.
bool EntityOnScreen(uint32_t id, int& x, int& y) {
    const EGL::CEntity* entity = EntityOfId(id);
    if (entity == nullptr) return false;
    const SGridPoint square = WorldToGridRounded(entity->Position, 0);
    float sx = 0.0f, sy = 0.0f;
    if (!EntityToolWorldToScreen(entity->Position.X, entity->Position.Y,
                                 static_cast<float>(GetTerrainHeight(square.X, square.Y)), sx, sy)) {
        return false;
    }
    x = static_cast<int>(sx);
    y = static_cast<int>(sy);
    return true;
}

// The trunk of the tree nearest the view's middle, clear of the view's
// edges and of the help panel; false when no tree is in sight.
bool TreeOnScreen(int width, int height, int& x, int& y) {
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    float best = 1e30f;
    for (int32_t slot = 1; entities != nullptr && slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity == nullptr || !IsSpeedTreeType(entity->EntityType)) continue;
        const SGridPoint square = WorldToGridRounded(entity->Position, 0);
        float sx = 0.0f, sy = 0.0f;
        if (!EntityToolWorldToScreen(entity->Position.X, entity->Position.Y,
                                     static_cast<float>(GetTerrainHeight(square.X, square.Y)) + 150.0f, sx, sy) ||
            sx < 60.0f || sx > static_cast<float>(width - 60) || sy < 40.0f || sy > static_cast<float>(height - 60) ||
            (sx > static_cast<float>(width - 250) && sy > static_cast<float>(height - 110))) {
            continue;
        }
        const float d = std::hypot(sx - static_cast<float>(width) / 2.0f, sy - static_cast<float>(height) / 2.0f);
        if (d < best) best = d, x = static_cast<int>(sx), y = static_cast<int>(sy);
    }
    return best < 1e30f;
}

// Open ground beside the entity where another of its type may stand: its
// pixel in the view, well apart from the entity and clear of the view's
// edges and of the help panel in its lower right corner.  False when no
// such place is found.
bool FreeGroundBeside(uint32_t id, int width, int height, int& x, int& y) {
    EGL::CEntityCreator entity;
    int atX = 0, atY = 0;
    if (!FillCreatorFromEntity(entity, id) || !EntityOnScreen(id, atX, atY)) return false;
    const float directions[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const float distance : {1000.0f, 1400.0f, 800.0f, 1800.0f, 2400.0f}) {
        for (const auto& direction : directions) {
            const EGL::C2DVector place = entity.Position + EGL::C2DVector(direction[0] * distance, direction[1] * distance);
            if (!CanPlaceEntity(entity.EntityType, EntityToolCurrentPlayer(), place.X, place.Y, 0.0f, true)) continue;
            const SGridPoint square = WorldToGridRounded(place, 0);
            float sx = 0.0f, sy = 0.0f;
            if (!EntityToolWorldToScreen(place.X, place.Y, static_cast<float>(GetTerrainHeight(square.X, square.Y)), sx,
                                         sy)) {
                continue;
            }
            const bool inside = sx > 100.0f && sx < static_cast<float>(width - 120) && sy > 100.0f &&
                                sy < static_cast<float>(height * 3 / 4 - 60);
            if (!inside || std::abs(sx - static_cast<float>(atX)) + std::abs(sy - static_cast<float>(atY)) < 200.0f) {
                continue;
            }
            x = static_cast<int>(sx);
            y = static_cast<int>(sy);
            return true;
        }
    }
    return false;
}

// The camera's step of the view's next frame, taken now with no time
// passing, so that pixels found now are where the view will draw them.
void TakeCameraStep() {
    if (ECam::CCameraManager* camera = ECam::GetCameraManager()) {
        if (auto* strategy = dynamic_cast<ECam::CCameraBehaviourRTS*>(camera->GetBehaviour(ECam::SlotStrategy))) {
            const double now = strategy->State().LastTime;
            camera->Update(0, static_cast<float>(now), now);
        }
    }
}

// A pixel and what the view's pick finds under it.
struct SObjectPoint {
    int X = 0, Y = 0;
    EGL::C2DVector World;
};

// The offsets a click may land at around the pixel aimed at.
constexpr int kObjectSlack[][2] = {{0, 0}, {-3, -3}, {3, -3}, {-3, 3}, {3, 3}};

bool PickObjectPoint(int x, int y, SObjectPoint& point) {
    float wx = 0.0f, wy = 0.0f;
    if (!GetDisplayMousePicker().Pick(x, y, kPickSurface, wx, wy)) return false;
    point = {x, y, EGL::C2DVector(wx, wy)};
    return true;
}

// Pairs of pixels in the view, clear of its edges (where the camera
// scrolls), of the help panel and of each other by 120 to 600 pixels; the
// first pair for which `accepts` holds with either point at any offset.
template <class Accepts>
bool FindObjectPair(int width, int height, Accepts&& accepts, SObjectPoint& from, SObjectPoint& to) {
    const int reach[][2] = {{160, 0},  {-160, 0},  {0, 120},   {0, -120},  {130, 100}, {-130, 100}, {130, -100},
                            {-130, -100}, {300, 0}, {-300, 0}, {0, 220},  {0, -220},  {450, 0},   {-450, 0},
                            {400, 250},  {-400, 250}, {600, 0}, {-600, 0}};
    const auto inside = [&](int x, int y) { return x > 100 && x < width - 260 && y > 100 && y < height * 3 / 4 - 60; };
    for (int y = 110; y < height * 3 / 4 - 60; y += 24) {
        for (int x = 110; x < width - 260; x += 24) {
            for (const auto& step : reach) {
                if (!inside(x + step[0], y + step[1])) continue;
                // Each point off by the slack while the other is aimed at.
                bool all = true;
                for (size_t at = 0; at < 2 * std::size(kObjectSlack) - 1 && all; ++at) {
                    const auto& a = at < std::size(kObjectSlack) ? kObjectSlack[at] : kObjectSlack[0];
                    const auto& b = at < std::size(kObjectSlack) ? kObjectSlack[0] : kObjectSlack[at + 1 - std::size(kObjectSlack)];
                    SObjectPoint p, q;
                    all = PickObjectPoint(x + a[0], y + a[1], p) &&
                          PickObjectPoint(x + step[0] + b[0], y + step[1] + b[1], q) && accepts(p.World, q.World);
                }
                if (!all) continue;
                PickObjectPoint(x, y, from);
                PickObjectPoint(x + step[0], y + step[1], to);
                return true;
            }
        }
    }
    return false;
}

// A road the road tool lays from the first point to the second: the start
// it finds near the first, and a segment the logic accepts from there
// towards the second that is more than 600 long.
bool RoadOnScreen(int width, int height, SObjectPoint& from, SObjectPoint& to) {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    EGL::IGUIInterface* gui = logic != nullptr ? logic->GetGUIInterface() : nullptr;
    if (gui == nullptr) return false;
    const int32_t player = GetToolPlayer();
    const auto accepts = [&](const EGL::C2DVector& p, const EGL::C2DVector& q) {
        if (!gui->IsPositionInWorld(p.X, p.Y) || !gui->IsPositionInWorld(q.X, q.Y)) return false;
        EGL::C2DVector start = p;
        float x = 0.0f, y = 0.0f;
        int32_t code = 0;
        if (gui->FindNearestRoadPosition(player, false, p.X, p.Y, x, y, -1.0f, code)) start = EGL::C2DVector(x, y);
        if (!gui->CheckRoadPlacement(player, false, q.X, q.Y, x, y, start.X, start.Y, -1.0f, code)) return false;
        return EGL::C2DVector(x, y).GetDistance(start) > 600.0f;
    };
    return FindObjectPair(width, height, accepts, from, to);
}

// A wall of the walls tool's first type from the first point to the
// second, whose start and plan the logic accepts, away from the road.
bool WallOnScreen(int width, int height, const EGL::C2DVector& road, SObjectPoint& from, SObjectPoint& to) {
    CToolManager* tools = GetToolManager();
    auto* walls = tools != nullptr ? dynamic_cast<CTool_PlaceWalls*>(tools->GetTool(14)) : nullptr;
    if (walls == nullptr) return false;
    walls->GetWallsDialog().Fill();
    if (walls->GetWallsDialog().GetEntries().empty()) return false;
    EGL::CWallPlan plan;
    plan.IgnoreCost = true;
    plan.BuildImmediately = true;
    plan.SetSegmentType(walls->GetWallsDialog().GetEntries().front().Type);
    plan.PlayerId = GetToolPlayer();
    int refused[3] = {}, accepted = 0, codes[32] = {};
    const auto accepts = [&](const EGL::C2DVector& p, const EGL::C2DVector& q) {
        if (p.GetDistance(road) < 800.0f || q.GetDistance(road) < 800.0f) return ++refused[0], false;
        plan.SetStartPosition(p);
        if (!plan.IsStartValid()) return ++refused[1], false;
        plan.SetEndPosition(q);
        plan.RecalculateSegments();
        const int32_t code = plan.Check();
        if (code != 0) {
            ++codes[code & 31];
            return ++refused[2], false;
        }
        return ++accepted, true;
    };
    if (FindObjectPair(width, height, accepts, from, to)) return true;
    printf("MapEditor wall refused: %d near the road, %d starts, %d plans, %d accepted\n", refused[0], refused[1],
           refused[2], accepted);
    for (int code = 0; code < 32; ++code) {
        if (codes[code] != 0) printf("MapEditor wall code %d: %d\n", code, codes[code]);
    }
    return false;
}

void RunScenario(Editor::CMainFrame& frame) {
    const char* map = getenv("TW_DIALOG_MAP");
    const char* save = getenv("TW_DIALOG_SAVE");
    if (map == nullptr || save == nullptr) {
        g_Failures.push_back("TW_DIALOG_MAP and TW_DIALOG_SAVE are needed");
        fflush(stdout);
        frame.PostMessage(W::WM_CLOSE);
        return;
    }
    g_User.Folders.push_back(Tw::Utf8ToUtf16(map));
    PickMenuItem(frame, Editor::CmdOpenFolder);
    if (W::CMessageLoop* loop = W::g_Module.GetMessageLoop()) {
        loop->AddMessageFilter(&g_CutsceneEditorWatch);
        loop->AddMessageFilter(&g_GroupsWindowWatch);
        loop->AddMessageFilter(&g_ClipboardWatch);
    }
    // The folder choosers of the menu's Save Folder.
    for (std::string rest = save;;) {
        const size_t end = rest.find(';');
        g_User.Folders.push_back(Tw::Utf8ToUtf16(rest.substr(0, end)));
        if (end == std::string::npos) break;
        rest.erase(0, end + 1);
    }
    // Every kind may be selected, as the selection tool's filter "All".
    CSupport_SelectionMark& selection = GetSelectionMark();
    selection.SetCategoryFilter(0xBFFFEu);
    const uint32_t rock = EntityNamed("CliffRock");
    if (const EGL::CEntity* entity = EntityOfId(rock)) {
        g_RockType = GetLogicEntityTypeTreeSource().GetTypeName(entity->EntityType);
    }
    CToolManager* tools = GetToolManager();
    auto* selectionTool = tools != nullptr ? dynamic_cast<CTool_EntitySelection*>(tools->GetTool(1)) : nullptr;
    if (rock == 0 || selectionTool == nullptr || !selectionTool->ShowEntity(rock) || !selection.Contains(rock)) {
        g_Failures.push_back("the sample map's CliffRock cannot be selected");
    }
    if (getenv("TW_DIALOG_SELECTION") != nullptr) {
        GetTerrainSelection().Clear();
        GetTerrainSelection().SetEnabled(1);
        GetTerrainSelection().SetOverlayOption(true);
    }
    W::RECT frameRect{}, viewRect{};
    W::GetWindowRect(frame, &frameRect);
    W::GetWindowRect(frame.GetView(), &viewRect);
    printf("MapEditor view %d %d %d %d\n", static_cast<int>(viewRect.left - frameRect.left),
           static_cast<int>(viewRect.top - frameRect.top), static_cast<int>(viewRect.Width()),
           static_cast<int>(viewRect.Height()));
    // The camera looks at the rock from above and behind it: the rock
    // stands below the view's middle.  The view follows the camera at its
    // next frame; the camera's step of that frame is taken now, with no time
    // passing, so that the rock's pixel is where the view will draw it.
    TakeCameraStep();
    // Each pixel with the point of the ground the view finds under it.
    const auto printPoint = [](const char* what, int x, int y) {
        SObjectPoint point;
        PickObjectPoint(x, y, point);
        printf("MapEditor %s at %d %d world %.1f %.1f\n", what, x, y, point.World.X, point.World.Y);
    };
    int rockX = 0, rockY = 0;
    if (EntityOnScreen(rock, rockX, rockY)) printPoint("rock", rockX, rockY);
    int groundX = 0, groundY = 0;
    if (FreeGroundBeside(rock, static_cast<int>(viewRect.Width()), static_cast<int>(viewRect.Height()), groundX,
                         groundY)) {
        printPoint("ground", groundX, groundY);
    }
    int treeX = 0, treeY = 0;
    if (TreeOnScreen(static_cast<int>(viewRect.Width()), static_cast<int>(viewRect.Height()), treeX, treeY)) {
        printf("MapEditor tree at %d %d\n", treeX, treeY);
    }
    if (getenv("TW_DIALOG_OBJECTS") != nullptr) {
        // The camera moves on to the west's castle, in player 1's land.
        const uint32_t castle = EntityNamed("WestCastle");
        if (castle == 0 || selectionTool == nullptr || !selectionTool->ShowEntity(castle)) {
            g_Failures.push_back("the sample map's WestCastle cannot be shown");
        }
        TakeCameraStep();
        const int width = static_cast<int>(viewRect.Width()), height = static_cast<int>(viewRect.Height());
        SObjectPoint from, to;
        EGL::C2DVector road(-1e6f, -1e6f);
        if (RoadOnScreen(width, height, from, to)) {
            printf("MapEditor road from %d %d to %d %d\n", from.X, from.Y, to.X, to.Y);
            road = (from.World + to.World) * 0.5f;
        }
        if (WallOnScreen(width, height, road, from, to)) {
            printf("MapEditor wall from %d %d to %d %d\n", from.X, from.Y, to.X, to.Y);
        }
    }
    Editor::MapEditorDocument* document = Editor::GetDocument();
    printf("MapEditor dialogs: map \"%s\" opened as \"%s\", rock %u selected.\n", map,
           document != nullptr ? document->GetMapPath().c_str() : "", rock);
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    return RunScriptedEditor(argc, argv, g_User, RunScenario, g_Failures, "MapEditor dialogs");
}
