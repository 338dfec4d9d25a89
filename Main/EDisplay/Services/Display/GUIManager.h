#pragma once
// The GUI manager of a development machine: it hosts the in-view dialogs
// (the script console and the tuning dialogs), offers them the window's
// messages and draws them.  The script console is a one-line command edit
// box over the display's script state with a history of ten entries kept
// in the registry.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/InViewGui/InViewGui.h"
#include "TwLib/Events/Signal.h"

namespace EScr {
class CLuaState;
}

namespace ED {

struct SDisplayOptions;

// One in-view dialog as the manager sees it.
class IGUIDialog {
public:
    virtual ~IGUIDialog() = default;
    // True when the dialog handled the message.
    virtual bool MsgProc(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    virtual void Render(float time) = 0;
};

// The dialogs' shared resources (fonts, device objects); it sees messages
// first.
class IGUIResourceManager {
public:
    virtual ~IGUIResourceManager() = default;
    virtual bool MsgProc(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

class IGUIManager {
public:
    virtual ~IGUIManager() = default;
    virtual void Release() { delete this; }
    virtual void Render(float time) = 0;
    virtual IGUIResourceManager* GetDialogResourceManager() = 0;
    // The resource manager first, then each dialog in order; true at the
    // first that handles the message.
    virtual bool MsgProc(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    // Creates the console on first use and flips its visibility.
    virtual void ToggleScriptConsole() = 0;
    // The in-view dialogs' kit (null: none).
    virtual Platform::InViewGui::DialogResourceManager* GetDialogResources() { return nullptr; }
    // The tuning dialog kept under `name` (null: none yet).  An adopted
    // dialog is drawn and offered messages after the others and lives as
    // long as the manager; adopting a name again replaces its dialog.
    virtual IGUIDialog* FindOwnedDialog(const std::string& name) {
        (void)name;
        return nullptr;
    }
    virtual IGUIDialog* AdoptDialog(const std::string& name, std::unique_ptr<IGUIDialog> dialog) {
        (void)name, (void)dialog;
        return nullptr;
    }
};

// The edit box events of the console.
enum EConsoleEvent : uint32_t {
    ConsoleEventString = 0x601,   // Return
    ConsoleEventOlder = 0x603,    // Up
    ConsoleEventNewer = 0x604,    // Down
    ConsoleEventToggle = 0x605,   // the key left of 1
};

inline constexpr size_t kConsoleTextLimit = 1023;
inline constexpr int kConsoleHistoryValues = 10;
inline constexpr const char* kConsoleHistoryValueName = "ScriptConsoleEntry";

// A registry text value (UTF-16, little-endian, up to its terminator) as
// UTF-8, cut at the edit box's limit.
std::string DecodeConsoleHistoryValue(const std::vector<uint8_t>& data);

// The console's commands and history (what the edit box shows is its
// Text()).
class CScriptConsole {
public:
    // Reads "ScriptConsoleEntry0" .. "9" in digit order.
    CScriptConsole();
    // Writes the first ten entries back.
    ~CScriptConsole();
    CScriptConsole(const CScriptConsole&) = delete;
    CScriptConsole& operator=(const CScriptConsole&) = delete;

    // Handles an edit box event; other events are ignored.
    void OnEvent(uint32_t event);
    void SetText(const std::string& text);
    const std::string& Text() const { return m_Text; }
    bool IsVisible() const { return m_Visible; }
    void Toggle();
    const std::deque<std::string>& History() const { return m_History; }
    int GetHistoryPosition() const { return m_Position; }

    // The command the text runs: "+..." becomes a call of
    // GUI.SendScriptCommand with "<>" replaced by the selected entity.
    static std::string RewriteCommand(const std::string& text, uint32_t selectedEntity);

private:
    void Submit();
    void ShowEntry();

    std::string m_Text;
    std::deque<std::string> m_History;
    int m_Position = -1;
    bool m_Visible = false;
};

// The display's script state, in which the console runs its commands
// (null: none).
EScr::CLuaState* GetDisplayScriptState();
void SetDisplayScriptState(EScr::CLuaState* state);

// The console's dialog: fonts 1 "Comic Sans MS" (24, 400) and 2 "Courier
// New" (16, 400), the edit box 100 at (0, 0) of 800 × 35, hidden at
// creation; the edit box's events drive the console.
class CScriptConsoleDialog final : public IGUIDialog {
public:
    explicit CScriptConsoleDialog(Platform::InViewGui::DialogResourceManager* resources);
    bool MsgProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void Render(float time) override;
    // Flips the console and the dialog's visibility.
    void Toggle();

    CScriptConsole& Console() { return m_Console; }
    Platform::InViewGui::Dialog& Dialog() { return m_Dialog; }
    Platform::InViewGui::EditBox* EditBox() const { return m_EditBox; }

    enum : int { EditBoxID = 100 };

private:
    static void OnEvent(uint32_t event, int controlID, Platform::InViewGui::Control* control, void* context);
    void ShowConsoleText();

    CScriptConsole m_Console;
    Platform::InViewGui::Dialog m_Dialog;
    Platform::InViewGui::EditBox* m_EditBox = nullptr;
};

class CGUIManager final : public IGUIManager {
public:
    // The signals are the engine's device signals (null: none).
    CGUIManager(Platform::Gfx::IDevice* device = nullptr, Tw::CSignal0* deviceLost = nullptr,
                Tw::CSignal0* deviceReset = nullptr);
    ~CGUIManager() override;
    void Render(float time) override;
    IGUIResourceManager* GetDialogResourceManager() override { return m_Resources; }
    bool MsgProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void ToggleScriptConsole() override;

    // Borrowed; the dialogs are offered messages in the order added.
    void SetResourceManager(IGUIResourceManager* resources) { m_Resources = resources; }
    void AddDialog(IGUIDialog* dialog) { m_Dialogs.push_back(dialog); }
    CScriptConsole* GetScriptConsole() const { return m_Console != nullptr ? &m_Console->Console() : nullptr; }
    CScriptConsoleDialog* GetScriptConsoleDialog() const { return m_Console.get(); }
    Platform::InViewGui::DialogResourceManager* GetDialogResources() override { return &m_DialogResources; }
    IGUIDialog* FindOwnedDialog(const std::string& name) override;
    IGUIDialog* AdoptDialog(const std::string& name, std::unique_ptr<IGUIDialog> dialog) override;

    void OnDeviceLost() { m_DialogResources.OnLostDevice(); }
    void OnDeviceReset() { m_DialogResources.OnResetDevice(); }

private:
    class CResources final : public IGUIResourceManager {
    public:
        explicit CResources(Platform::InViewGui::DialogResourceManager& resources) : m_Resources(resources) {}
        bool MsgProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
            return m_Resources.MsgProc(nullptr, message, wParam, lParam);
        }

    private:
        Platform::InViewGui::DialogResourceManager& m_Resources;
    };

    Platform::InViewGui::DialogResourceManager m_DialogResources;
    CResources m_OwnResources{m_DialogResources};
    IGUIResourceManager* m_Resources = &m_OwnResources;
    std::vector<IGUIDialog*> m_Dialogs;
    std::unique_ptr<CScriptConsoleDialog> m_Console;
    std::map<std::string, std::unique_ptr<IGUIDialog>> m_Owned;
    Tw::CSignal0* m_DeviceLost;
    Tw::CSignal0* m_DeviceReset;
};

IGUIManager* CreateGUIManager(const SDisplayOptions& options);
// The display's GUI manager (null without display globals or off a
// development machine).
IGUIManager* GetDisplayGUIManager();

}  // namespace ED
