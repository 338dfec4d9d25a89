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
// choosers only: under the test the choosers and boxes never show on the
// screen, so no key typed there reaches them.
//
// When the frame is ready, the 3D view's place relative to the frame is
// printed:
//   MapEditor view <x> <y> <width> <height>
// and, relative to the view, where the rock stands and open ground beside
// it where another rock may stand:
//   MapEditor rock at <x> <y>
//   MapEditor ground at <x> <y>
// and a tree in sight, at its trunk 150 above its foot:
//   MapEditor tree at <x> <y>
// When a dialog opens, its controls are listed on standard output, one line
// each, relative to the dialog's client area:
//   MapEditor dialog <dialog> <template>/<control> <x> <y> <width> <height>
// (a wizard lists every control of all its pages, which share one place),
// then "MapEditor dialog <dialog> ready"; the modeless cutscene editor (182)
// is listed the first time it shows.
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
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/EntitySelection/ToolEntitySelection.h"
#include "MapEditor/Tools/EntityToolHost.h"
#include "MapEditor/Tools/SupportSelectionMark.h"
#include "MapEditor/Tools/SupportTerrainSelection.h"
#include "MapEditor/Tools/ToolManager.h"
#include "Platform/Win/Backends/Null/NullBackend.h"
#include "Platform/Win/Resources/Resources.h"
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

// Answers the choosers from the script and leaves the map dialogs to the
// person at the screen; any other box or menu is a failure.
class CDialogUser final : public W::IHeadlessResponder {
public:
    std::deque<std::u16string> Folders;

    void RunModal(W::HWND dialog, int resourceId) override {
        for (int expected : {197, 204, 337, 223}) {
            if (resourceId == expected) {
                DescribeDialog(dialog, resourceId);
                return;
            }
        }
        g_Failures.push_back("an unexpected dialog " + std::to_string(resourceId));
        W::EndDialog(dialog, W::IDCANCEL);
    }
    void ModalLeftOpen(W::HWND, int) override {}
    int AnswerMessageBox(W::HWND, std::u16string_view text, std::u16string_view caption, W::UINT) override {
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

void PickMenuItem(Editor::CMainFrame& frame, int command) {
    const W::HMENU menu = frame.GetFrameMenu();
    const W::UINT state = menu != nullptr ? W::GetMenuState(menu, command, W::MF_BYCOMMAND) : 0xFFFFFFFF;
    if (state == 0xFFFFFFFF || (state & W::MF_GRAYED) != 0) {
        g_Failures.push_back("menu item " + std::to_string(command) + " missing or disabled");
        return;
    }
    frame.SendMessage(W::WM_COMMAND, static_cast<W::WPARAM>(command));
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
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    for (int32_t slot = 1; entities != nullptr && slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity == nullptr || entity->GetID() != id) continue;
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
    return false;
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
    if (W::CMessageLoop* loop = W::g_Module.GetMessageLoop()) loop->AddMessageFilter(&g_CutsceneEditorWatch);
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
    if (ECam::CCameraManager* camera = ECam::GetCameraManager()) {
        if (auto* strategy = dynamic_cast<ECam::CCameraBehaviourRTS*>(camera->GetBehaviour(ECam::SlotStrategy))) {
            const double now = strategy->State().LastTime;
            camera->Update(0, static_cast<float>(now), now);
        }
    }
    int rockX = 0, rockY = 0;
    if (EntityOnScreen(rock, rockX, rockY)) printf("MapEditor rock at %d %d\n", rockX, rockY);
    int groundX = 0, groundY = 0;
    if (FreeGroundBeside(rock, static_cast<int>(viewRect.Width()), static_cast<int>(viewRect.Height()), groundX,
                         groundY)) {
        printf("MapEditor ground at %d %d\n", groundX, groundY);
    }
    int treeX = 0, treeY = 0;
    if (TreeOnScreen(static_cast<int>(viewRect.Width()), static_cast<int>(viewRect.Height()), treeX, treeY)) {
        printf("MapEditor tree at %d %d\n", treeX, treeY);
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
