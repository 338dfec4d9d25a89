/*
 * Creates the tools and their dialogs, keeps one tool current and passes it frames, renders and
 * input. RegisterTools builds the one manager, hooks it into the input handler and registers the
 * tool names; ShutdownTools undoes this. A change of tool runs through SelectTool, which
 * deactivates the old tool before SetCurrentTool activates the new one. Tool IDs index m_Tools
 * directly, while kToolTable is read at ID - 1.
 */
#include "MapEditor/Tools/ToolManager.h"

#include "Camera/Manager/CameraManager.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Settings/ToolDialogPositions.h"
#include "MapEditor/Tools/ToolDisplay.h"
#include "MapEditor/Tools/ToolSet.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/IDManager/IDManager.h"

// The order of the rows sets the IDs: moving a row registers its name under another number.
// CutsceneEditor, for one, has to stay twelfth to match kCutsceneEditorTool.
const std::array<SToolTableEntry, kToolCount> kToolTable = {{
    {"EntitySelect", 300, 210, 327, 32870},
    {"EntityPlacer", 299, 209, 173, 32875},
    {"TerrainType", 302, 211, 196, 32871},
    {"TerrainHeight", 296, 212, 189, 32874},
    {"WaterType", 301, 213, 326, 32872},
    {"WaterHeight", 297, 215, 171, 32873},
    {"Clutter", 317, 318, 238, 32993},
    {"CopyPaste", 295, 305, 172, 32793},
    {"GroupPlacer", 313, 312, 222, 32975},
    {"GetDistance", 304, 324, 0, 32942},
    {"PlaceRoads", 325, 319, 239, 32980},
    {"CutsceneEditor", 0, 0, 0, 32847},
    {"WaterVectors", 328, 322, 0, 32982},
    {"PlaceWalls", 326, 320, 234, 32986},
    {"PlaceWallGates", 327, 321, 328, 32987},
    {"Territory", 316, 315, 236, 32989},
    {"TemplatePainter", 329, 323, 237, 32990},
}};

namespace {

CToolManager* g_ToolManager = nullptr;
// Set only when RegisterTools made the ID manager itself, so one that existed before is not
// deleted at shutdown.
Tw::CIDManager* g_ToolIDs = nullptr;

IToolDialog::SRect ToDialogRect(const SWindowRect& rect) { return {rect.Left, rect.Top, rect.Right, rect.Bottom}; }

}  // namespace

CToolManager::CToolManager(void* parentWindow, const ToolFactory& factory) {
    for (uint32_t id = 1; id <= kToolCount; ++id) m_Tools[id] = factory ? factory(id) : CreateEditorTool(id);
    // A second pass, so every tool exists before the first window is made. The window has to come
    // before SetDefaultPosition, which reads its size.
    for (uint32_t id = 1; id <= kToolCount; ++id) {
        IToolDialog* dialog = m_Tools[id] != nullptr ? m_Tools[id]->GetDialog() : nullptr;
        if (dialog == nullptr) continue;
        dialog->CreateWindowFor(parentWindow);
        dialog->SetDefaultPosition();
    }
    // No rebuild callback can be set yet, so this first activation does not rebuild the landscape.
    // If tool 1 is missing, no tool is current.
    SetCurrentTool(1, false);
}

CToolManager::~CToolManager() {
    // Cleared first so that nothing reached from a tool's destructor finds a current tool that is
    // being deleted.
    m_Current = nullptr;
    for (auto& tool : m_Tools) tool.reset();
}

void* CToolManager::CastToIdentifier(uint32_t interfaceId) {
    // The cast matters: with several bases, the IInputDriven part may lie at another address than
    // the object, and a void pointer can no longer be adjusted.
    return interfaceId == EToolsManager::kInputDrivenId ? static_cast<EToolsManager::IInputDriven*>(this) : nullptr;
}

ITool* CToolManager::GetTool(uint32_t id) const { return id >= 1 && id <= kToolCount ? m_Tools[id].get() : nullptr; }

uint32_t CToolManager::GetCurrentToolID() const {
    if (m_Current == nullptr) return 0;
    for (uint32_t id = 1; id <= kToolCount; ++id) {
        if (m_Tools[id].get() == m_Current) return id;
    }
    return 0;
}

void CToolManager::SelectTool(uint32_t id) {
    ITool* tool = GetTool(id);
    // Checked before anything is switched off, so a missing tool leaves the current one active.
    if (tool == nullptr || tool == m_Current) return;
    DeactivateCurrentTool();
    SetCurrentTool(id, GetConfigManager().Get(ConfigToolDialog) != 0);
}

// Does not deactivate the previous tool; a caller changing tools has to call DeactivateCurrentTool
// first, as SelectTool does. The rebuild runs last, after the tool and its dialog have been
// activated.
void CToolManager::SetCurrentTool(uint32_t id, bool showDialog) {
    ITool* tool = GetTool(id);
    if (tool == nullptr) return;
    m_Current = tool;
    tool->Activate();
    if (IToolDialog* dialog = tool->GetDialog()) {
        dialog->OnToolActivated();
        dialog->Show(showDialog);
    }
    if (m_Rebuild) m_Rebuild();
}

// m_Current still points at the tool afterwards, until SetCurrentTool replaces it.
void CToolManager::DeactivateCurrentTool() {
    if (m_Current == nullptr) return;
    m_Current->Deactivate();
    if (IToolDialog* dialog = m_Current->GetDialog()) dialog->Show(false);
}

void CToolManager::ShowCurrentToolDialog(bool show) {
    if (m_Current != nullptr && m_Current->GetDialog() != nullptr) m_Current->GetDialog()->Show(show);
}

void CToolManager::PlaceCurrentToolDialog() {
    if (m_Current != nullptr && m_Current->GetDialog() != nullptr) m_Current->GetDialog()->PlaceAtSavedPosition(true);
}

void CToolManager::Update(float seconds) {
    if (m_Current != nullptr) m_Current->Update(seconds);
}

void CToolManager::RenderCurrentTool() {
    if (m_Current != nullptr) m_Current->Render();
}

void CToolManager::NotifyMapChanged() {
    for (uint32_t id = 1; id <= kToolCount; ++id) {
        if (m_Tools[id] != nullptr) m_Tools[id]->OnMapChanged();
    }
}

bool CToolManager::HandleInput(const Tw::CInputEvent& event, Tw::IObject* handledBy) {
    if (handledBy != nullptr) return true;
    for (CSupport* support : m_Supports) {
        if (support != nullptr && support->HandleInput(event)) return true;
    }
    if (m_Current != nullptr && m_Current->HandleInput(event)) return true;
    // Looked up for each event, so a process camera manager that is created or replaced later is
    // found. Without a camera the event counts as not handled.
    ECam::CCameraManager* camera = m_Camera != nullptr ? m_Camera : ECam::GetCameraManager();
    return camera != nullptr && camera->HandleInput(event);
}

// A made tool without a dialog or window has its entry cleared. The rectangles stored are screen
// coordinates, not the owner-relative ones of GetSavedRect.
void CToolManager::StoreDialogPositions(ToolDialogPositions& positions) const {
    for (uint32_t id = 1; id <= kToolCount; ++id) {
        IToolDialog* dialog = m_Tools[id] != nullptr ? m_Tools[id]->GetDialog() : nullptr;
        IToolDialog::SRect rect;
        if (dialog == nullptr || !dialog->GetScreenRect(rect)) {
            // A tool that is not made keeps what the file held for it.
            if (m_Tools[id] != nullptr) positions.Set(id, std::nullopt);
            continue;
        }
        SWindowRect stored;
        stored.Left = rect.Left;
        stored.Top = rect.Top;
        stored.Right = rect.Right;
        stored.Bottom = rect.Bottom;
        positions.Set(id, stored);
    }
}

void CToolManager::ApplyDialogPositions(const ToolDialogPositions& positions) {
    for (uint32_t id = 1; id <= kToolCount; ++id) {
        IToolDialog* dialog = m_Tools[id] != nullptr ? m_Tools[id]->GetDialog() : nullptr;
        const std::optional<SWindowRect>& position = positions.Get(id);
        if (dialog == nullptr || !position.has_value()) continue;
        const IToolDialog::SRect rect = ToDialogRect(*position);
        // Goes straight to MoveTo because the position is in screen coordinates; the dialog's
        // owner-relative saved rectangle stays as it was.
        if (rect.IsValid()) dialog->MoveTo(rect, false);
    }
}

CToolManager* RegisterTools(void* viewWindow, EToolsManager::IInputHandler* input,
                            const CToolManager::ToolFactory& factory) {
    if (g_ToolManager != nullptr) ShutdownTools(input);
    // The global is set only after the constructor returns, so a tool calling GetToolManager while
    // it is created or first activated gets null.
    g_ToolManager = new CToolManager(viewWindow, factory);
    if (input != nullptr) input->AddInputDriven(g_ToolManager);
    if (Tw::GetIDManagerByKey(kToolManagerIDManagerKey) == nullptr) {
        g_ToolIDs = new Tw::CIDManager(kToolManagerIDManagerKey, "ToolManager");
        for (uint32_t id = 1; id <= kToolCount; ++id) g_ToolIDs->RegisterID(kToolTable[id - 1].Name, id);
    }
    return g_ToolManager;
}

void ShutdownTools(EToolsManager::IInputHandler* input) {
    // The input handler has to let go of the manager before it is deleted, or it would keep a
    // dangling pointer.
    if (input != nullptr && g_ToolManager != nullptr) input->RemoveInputDriven(g_ToolManager);
    CToolManager* manager = g_ToolManager;
    // Cleared before the delete, so a dialog's OnClose during destruction finds no manager and
    // does nothing.
    g_ToolManager = nullptr;
    delete manager;
    delete g_ToolIDs;
    g_ToolIDs = nullptr;
    ReleaseToolModelPreview();
}

CToolManager* GetToolManager() { return g_ToolManager; }
