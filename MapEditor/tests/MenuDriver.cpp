// The editor with a scripted user.  The program's own start-up, main loop
// and shutdown run on the screen (wxWidgets on the X display the test
// started); once the main frame is shown, the user opens the sample map
// folder from the frame's menu, saves it as a map archive from the File
// menu and opens that archive from the File menu again.  The folder and
// file choosers are answered by the script (TW_TEST_UI=1 hands them to the
// headless responder); any other box or dialog fails the run.
//
//   MapEditor_menu_driver <the editor's arguments>
//   TW_MENU_SAMPLE_MAP  the sample map folder on the disk
//   TW_MENU_ARCHIVE     the archive to write
//
// The first line starting "MapEditor menu:" says what was found; the exit
// code is the editor's, or 3 when the scenario failed.

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "MapEditor/Document/MapEditorDocument.h"
#include "MapEditor/Frame/MainFrame.h"
#include "MapEditor/tests/ScriptedEditor.h"
#include "Platform/Win/Backends/Null/NullBackend.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/Strings/Utf.h"

namespace {

namespace W = Platform::Win;

std::vector<std::string> g_Failures;

// Answers the choosers from the script; everything else is unexpected.
class CScriptedUser final : public W::IHeadlessResponder {
public:
    std::deque<std::u16string> Files;
    std::deque<std::u16string> Folders;

    void RunModal(W::HWND dialog, int resourceId) override {
        g_Failures.push_back("an unexpected dialog " + std::to_string(resourceId));
        W::EndDialog(dialog, W::IDCANCEL);
    }
    void ModalLeftOpen(W::HWND, int) override {}
    int AnswerMessageBox(W::HWND, std::u16string_view text, std::u16string_view caption, W::UINT) override {
        g_Failures.push_back("a message box \"" + Tw::Utf16ToUtf8(caption) + ": " + Tw::Utf16ToUtf8(text) + "\"");
        return W::IDCANCEL;
    }
    int AnswerPopupMenu(W::HMENU, W::UINT, W::POINT, W::HWND) override { return 0; }
    std::optional<std::u16string> AnswerFileDialog(const W::FileDialogRequest&) override { return Next(Files); }
    std::optional<std::u16string> AnswerFolderDialog(const W::FolderDialogRequest&) override { return Next(Folders); }

private:
    std::optional<std::u16string> Next(std::deque<std::u16string>& answers) {
        if (answers.empty()) {
            g_Failures.push_back("a chooser without an answer");
            return std::nullopt;
        }
        std::u16string answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// The open map: its entities (type and position) and the logic's checksum.
struct SMapState {
    std::string Path;
    std::vector<std::string> Entities;
    uint32_t Checksum = 0;
    bool operator==(const SMapState& other) const { return Entities == other.Entities && Checksum == other.Checksum; }
};

SMapState MapState() {
    SMapState state;
    Editor::MapEditorDocument* document = Editor::GetDocument();
    if (document == nullptr) return state;
    state.Path = document->GetMapPath().c_str();
    document->GetWorld().GetGameLogic()->ComputeStateChecksum(&state.Checksum);
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    for (int32_t slot = 1; entities != nullptr && slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity == nullptr) continue;
        char text[96];
        snprintf(text, sizeof text, "%u@%.1f,%.1f", entity->EntityType, entity->GetPosition().X, entity->GetPosition().Y);
        state.Entities.push_back(text);
    }
    return state;
}

// The command as the user picks it from the frame's menu: the item must be
// there and enabled.
void PickMenuItem(Editor::CMainFrame& frame, int command) {
    const W::HMENU menu = frame.GetFrameMenu();
    const W::UINT state = menu != nullptr ? W::GetMenuState(menu, command, W::MF_BYCOMMAND) : 0xFFFFFFFF;
    if (state == 0xFFFFFFFF || (state & W::MF_GRAYED) != 0) {
        g_Failures.push_back("menu item " + std::to_string(command) + " missing or disabled");
        return;
    }
    frame.SendMessage(W::WM_COMMAND, static_cast<W::WPARAM>(command));
}

CScriptedUser g_User;

void RunScenario(Editor::CMainFrame& frame) {
    const char* sample = getenv("TW_MENU_SAMPLE_MAP");
    const char* archive = getenv("TW_MENU_ARCHIVE");
    if (sample == nullptr || archive == nullptr) {
        g_Failures.push_back("TW_MENU_SAMPLE_MAP and TW_MENU_ARCHIVE are needed");
    } else {
        g_User.Folders.push_back(Tw::Utf8ToUtf16(sample));
        PickMenuItem(frame, Editor::CmdOpenFolder);
        const SMapState opened = MapState();
        g_User.Files.push_back(Tw::Utf8ToUtf16(archive));
        PickMenuItem(frame, Editor::CmdFileSaveAs);
        g_User.Files.push_back(Tw::Utf8ToUtf16(archive));
        PickMenuItem(frame, Editor::CmdFileOpen);
        const SMapState reopened = MapState();
        if (opened.Path != sample) g_Failures.push_back("the sample map did not open: \"" + opened.Path + "\"");
        if (!std::filesystem::is_regular_file(archive)) g_Failures.push_back("no archive was written");
        if (reopened.Path != archive) g_Failures.push_back("the archive did not open: \"" + reopened.Path + "\"");
        if (!(reopened == opened)) g_Failures.push_back("the reopened map differs from the sample map");
        if (opened.Entities.empty()) g_Failures.push_back("the sample map has no entities");
        printf("MapEditor menu: sample map opened (%zu entities, checksum 0x%08X), saved as \"%s\", reopened "
               "(%zu entities, checksum 0x%08X).\n",
               opened.Entities.size(), opened.Checksum, archive, reopened.Entities.size(), reopened.Checksum);
    }
    fflush(stdout);
    // Closed as a user closes it.
    frame.PostMessage(W::WM_CLOSE);
}

}  // namespace

int main(int argc, char** argv) {
    return RunScriptedEditor(argc, argv, g_User, RunScenario, g_Failures, "MapEditor menu");
}
