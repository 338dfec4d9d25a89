/*
 * Runs a script console inside an in-view edit box and passes drawing and window messages to a
 * list of dialogs. Edit box events reach the console dialog's static callback, which moves text
 * between the box and the console; the console rewrites the command, runs it in the shared script
 * state and keeps the history, newest first. The manager creates the console on first use. Its
 * dialog list holds plain pointers beside the owning ones, so an entry must leave the list before
 * its dialog is destroyed.
 */
#include "EDisplay/Services/Display/GUIManager.h"

#include <algorithm>

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Display/SmallServices.h"
#include "EDisplay/Services/Display/DisplayOptions.h"
#include "Platform/Common/Utf16.h"
#include "Platform/Kit/Core/Engine.h"
#include "TwRwExt/Engine/Engine.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/System/Registry.h"

namespace ED {

namespace {

// Borrowed: nothing here deletes it, so whoever sets it must set null before the state goes away.
// Submit skips running the command while it is null.
EScr::CLuaState* g_ScriptState = nullptr;

std::string HistoryValueName(int digit) { return kConsoleHistoryValueName + std::to_string(digit); }

// A history value of any length, cut at the edit box's limit (the
// registry's text reader stops at shorter values).
bool ReadHistoryValue(int digit, std::string& entry) {
    // A copy, since the path is extended below. The separator is added only when the key does not
    // already end in one.
    Tw::CStr key = Tw::GetEngineRegistryKey();
    if (key.GetLength() == 0) return false;
    if (key[key.GetLength() - 1] != '\\') key.Append("\\");
    key.Append("Development");
    Tw::SRegistryValue value;
    // A value of another registry type counts as missing, because its bytes would not be text.
    if (!Tw::GetRegistryStore().QueryValue(Tw::RegistryHiveCurrentUser, key, HistoryValueName(digit).c_str(), value) ||
        value.kind != Tw::RegistryValueString) {
        return false;
    }
    entry = DecodeConsoleHistoryValue(value.data);
    return true;
}

// The text as a Lua string literal's body.
std::string EscapeLuaString(const std::string& text) {
    // The result stands between double quotes, so a bare quote would end the literal early: a"b
    // becomes a\"b. A zero byte has to be escaped too, as the finished command is handed on as a C
    // string and would be cut there.
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0': out += "\\0"; break;
            default: out += c;
        }
    }
    return out;
}

// Gives 0 when there is no logic, no list or no selection, so "<>" in a command then becomes 0.
uint32_t FirstSelectedEntity() {
    const CGlobalsLogicEx* logic = GetGlobalsLogic();
    if (logic == nullptr || logic->SelectionLists[0] == nullptr || logic->SelectionLists[0]->GetIDs().empty()) return 0;
    return logic->SelectionLists[0]->GetIDs().front();
}

}  // namespace

std::string DecodeConsoleHistoryValue(const std::vector<uint8_t>& data) {
    // Halving the size drops an odd last byte. The bytes 41 00 42 00 00 00 give three units, and
    // the search for the terminator leaves "AB"; data without a terminator is used whole.
    std::u16string text(data.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (const size_t end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
    // The limit counts UTF-16 units here, so the UTF-8 result can have more bytes than that.
    if (text.size() > kConsoleTextLimit) text.resize(kConsoleTextLimit);
    return Platform::Utf16ToUtf8(text);
}

EScr::CLuaState* GetDisplayScriptState() { return g_ScriptState; }
void SetDisplayScriptState(EScr::CLuaState* state) { g_ScriptState = state; }

// Missing values leave no gap: if only 0 and 2 exist, they become history entries 0 and 1.
// Appending in digit order keeps the newest entry in front.
CScriptConsole::CScriptConsole() {
    for (int digit = 0; digit < kConsoleHistoryValues; ++digit) {
        std::string entry;
        if (ReadHistoryValue(digit, entry)) m_History.push_back(entry);
    }
}

CScriptConsole::~CScriptConsole() {
    const Tw::CStr& key = Tw::GetEngineRegistryKey();
    // Stops at the shorter of the history and the ten values. With three entries only values 0 to
    // 2 are written and the others stay as they are.
    for (int digit = 0; digit < kConsoleHistoryValues && digit < static_cast<int>(m_History.size()); ++digit) {
        Tw::WriteRegistryString(Tw::RegistryScopeCurrentUser, key.c_str(), "Development",
                                HistoryValueName(digit).c_str(), m_History[digit].c_str());
    }
}

void CScriptConsole::SetText(const std::string& text) {
    m_Text = text.size() > kConsoleTextLimit ? text.substr(0, kConsoleTextLimit) : text;
}

// Text without a leading "+" runs unchanged. With entity 17 selected, "+Foo(<>)" becomes
// GUI.SendScriptCommand("Foo(17)").
std::string CScriptConsole::RewriteCommand(const std::string& text, uint32_t selectedEntity) {
    if (text.empty() || text[0] != '+') return text;
    std::string rest = text.substr(1);
    const std::string id = std::to_string(selectedEntity);
    // The search goes on behind the inserted number, so each pair is replaced once and the loop
    // ends.
    for (size_t at = rest.find("<>"); at != std::string::npos; at = rest.find("<>", at + id.size())) {
        rest.replace(at, 2, id);
    }
    return "GUI.SendScriptCommand(\"" + EscapeLuaString(rest) + "\")";
}

void CScriptConsole::Submit() {
    const std::string text = m_Text;
    const std::string command = RewriteCommand(text, FirstSelectedEntity());
    if (EScr::CLuaState* state = GetDisplayScriptState()) state->RunString(command.c_str());
    // The history takes the text as typed, not the rewritten command, so a recalled "<>" stands
    // for the entity selected at that later time. Only a repeat of the newest entry is left out;
    // an older duplicate is stored again.
    if (m_History.empty() || m_History.front() != text) m_History.push_front(text);
    m_Text.clear();
    m_Position = -1;
}

// A position outside the history, either -1 or the history's size, stands for the empty line.
void CScriptConsole::ShowEntry() {
    if (m_Position >= 0 && m_Position < static_cast<int>(m_History.size())) {
        m_Text = m_History[m_Position];
    } else {
        m_Text.clear();
    }
}

void CScriptConsole::Toggle() {
    // Position size means that no entry is chosen yet, so the next step to an older entry starts
    // at the newest one, index 0. The text itself is left alone.
    m_Position = m_History.empty() ? -1 : static_cast<int>(m_History.size());
    m_Visible = !m_Visible;
}

void CScriptConsole::OnEvent(uint32_t event) {
    const int size = static_cast<int>(m_History.size());
    switch (event) {
        case ConsoleEventString:
            Submit();
            break;
        case ConsoleEventOlder:
            if (size == 0) break;
            // With three entries, repeated steps go to 0, 1 and 2 and then stay at 2, showing the
            // oldest again.
            if (m_Position < 0 || m_Position >= size) {
                m_Position = 0;
            } else if (m_Position + 1 < size) {
                ++m_Position;
            }
            ShowEntry();
            break;
        case ConsoleEventNewer:
            // Going newer from index 0, or with no entry chosen, ends at -1, which empties the
            // line.
            if (m_Position > 0 && m_Position < size) {
                --m_Position;
            } else {
                m_Position = -1;
            }
            ShowEntry();
            break;
        case ConsoleEventToggle:
            Toggle();
            break;
        default:
            break;
    }
}

CScriptConsoleDialog::CScriptConsoleDialog(Platform::InViewGui::DialogResourceManager* resources) {
    m_Dialog.Init(resources, false);
    // The callback is static, so this object travels as its context and must stay at the same
    // address while the dialog can send events.
    m_Dialog.SetCallback(&CScriptConsoleDialog::OnEvent, this);
    m_Dialog.SetFont(1, u"Comic Sans MS", 24, 400);
    m_Dialog.SetFont(2, u"Courier New", 16, 400);
    m_Dialog.AddEditBox(EditBoxID, u"", 0, 0, 800, 35, false, &m_EditBox);
    m_Dialog.SetVisible(false);
}

bool CScriptConsoleDialog::MsgProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return m_Dialog.MsgProc(nullptr, message, wParam, lParam);
}

void CScriptConsoleDialog::Render(float time) { m_Dialog.OnRender(time); }

void CScriptConsoleDialog::Toggle() {
    m_Console.Toggle();
    m_Dialog.SetVisible(m_Console.IsVisible());
}

void CScriptConsoleDialog::ShowConsoleText() {
    if (m_EditBox != nullptr) m_EditBox->SetText(Platform::Utf8ToUtf16(m_Console.Text()));
}

void CScriptConsoleDialog::OnEvent(uint32_t event, int controlID, Platform::InViewGui::Control*, void* context) {
    auto* self = static_cast<CScriptConsoleDialog*>(context);
    if (controlID != EditBoxID || self->m_EditBox == nullptr) return;
    switch (event) {
        case ConsoleEventString:
            // The typed text has to reach the console before the event, because Submit runs the
            // console's copy. Submit then clears that copy, and showing it empties the box.
            self->m_Console.SetText(Platform::Utf16ToUtf8(self->m_EditBox->GetText()));
            self->m_Console.OnEvent(event);
            self->ShowConsoleText();
            break;
        case ConsoleEventOlder:
        case ConsoleEventNewer:
            self->m_Console.OnEvent(event);
            self->ShowConsoleText();
            break;
        case ConsoleEventToggle:
            self->m_Console.OnEvent(event);
            // The console owns the visible flag; the dialog only follows it, here and in Toggle.
            self->m_Dialog.SetVisible(self->m_Console.IsVisible());
            break;
        default:
            break;
    }
}

// The device is handed over before the signals are connected, and the closing reset call brings
// the resources up without waiting for a signal.
CGUIManager::CGUIManager(Platform::Gfx::IDevice* device, Tw::CSignal0* deviceLost, Tw::CSignal0* deviceReset)
    : m_DeviceLost(deviceLost), m_DeviceReset(deviceReset) {
    m_DialogResources.OnCreateDevice(device);
    if (m_DeviceLost != nullptr) Tw::Connect(*m_DeviceLost, this, &CGUIManager::OnDeviceLost);
    if (m_DeviceReset != nullptr) Tw::Connect(*m_DeviceReset, this, &CGUIManager::OnDeviceReset);
    m_DialogResources.OnResetDevice();
}

CGUIManager::~CGUIManager() {
    // The console saves its history as it goes; the tuning dialogs leave
    // with their manager.
    m_Dialogs.clear();
    m_Owned.clear();
    m_Console.reset();
    m_DialogResources.OnLostDevice();
    // Disconnected before the final destroy call, so that no device signal reaches this object
    // afterwards.
    if (m_DeviceLost != nullptr) Tw::DisconnectSlotsOf(*m_DeviceLost, this);
    if (m_DeviceReset != nullptr) Tw::DisconnectSlotsOf(*m_DeviceReset, this);
    m_DialogResources.OnDestroyDevice();
}

void CGUIManager::Render(float time) {
    for (IGUIDialog* dialog : m_Dialogs) dialog->Render(time);
}

bool CGUIManager::MsgProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (m_Resources != nullptr && m_Resources->MsgProc(message, wParam, lParam)) return true;
    for (IGUIDialog* dialog : m_Dialogs) {
        if (dialog->MsgProc(message, wParam, lParam)) return true;
    }
    return false;
}

void CGUIManager::ToggleScriptConsole() {
    // Until the first call there is no console and its history is not read. A new dialog starts
    // hidden, so the toggle below shows it.
    if (m_Console == nullptr) {
        m_Console = std::make_unique<CScriptConsoleDialog>(&m_DialogResources);
        m_Dialogs.push_back(m_Console.get());
    }
    m_Console->Toggle();
}

IGUIDialog* CGUIManager::FindOwnedDialog(const std::string& name) {
    const auto it = m_Owned.find(name);
    return it != m_Owned.end() ? it->second.get() : nullptr;
}

IGUIDialog* CGUIManager::AdoptDialog(const std::string& name, std::unique_ptr<IGUIDialog> dialog) {
    if (dialog == nullptr) return nullptr;
    std::unique_ptr<IGUIDialog>& slot = m_Owned[name];
    // The old dialog's plain pointer must leave the list before the assignment below deletes the
    // dialog. The replacement goes to the end of the list, not to the old place.
    if (slot != nullptr) m_Dialogs.erase(std::remove(m_Dialogs.begin(), m_Dialogs.end(), slot.get()), m_Dialogs.end());
    slot = std::move(dialog);
    m_Dialogs.push_back(slot.get());
    return slot.get();
}

IGUIManager* GetDisplayGUIManager() {
    const CGlobalsBaseEx* base = GetGlobalsBase();
    return base != nullptr ? base->GUIManager : nullptr;
}

IGUIManager* CreateGUIManager(const SDisplayOptions& options) {
    // A null engine or one of another class gives null here, and the manager then runs without
    // device signals. The caller owns the result.
    auto* engine = dynamic_cast<TwRw::CEngine*>(options.Engine);
    return new CGUIManager(Platform::Kit::Engine::GetDevice(), engine != nullptr ? &engine->m_DeviceLost : nullptr,
                           engine != nullptr ? &engine->m_DeviceRestored : nullptr);
}

}  // namespace ED
