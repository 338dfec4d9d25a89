#pragma once
// CToolManager: owns the editor's seventeen tools (IDs 1 to 17, 0 names
// none), keeps one current, and is the editor's receiver in the input
// chain: an event goes to the supports (the mouse support first), then the
// current tool, then the camera.  It drives the current tool once per frame
// and tells every tool when the map is replaced.
//
// The tools are the editor's own unless a factory is given (tests); a tool
// that is not made (the factory answers null for it) is simply not there:
// selecting it does nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "MapEditor/Shell/GameLoop.h"
#include "MapEditor/Tools/Tool.h"
#include "Tools/Input/InputDriven.h"
#include "TwLib/Core/Object.h"

class ToolDialogPositions;

namespace Tw {
class CIDManager;
}
namespace ECam {
class CCameraManager;
}

inline constexpr uint32_t kToolCount = 17;
inline constexpr uint32_t kToolManagerIDManagerKey = 0x6FFD94E5;
inline constexpr uint32_t kCutsceneEditorTool = 12;

struct SToolTableEntry {
    const char* Name;        // in the "ToolManager" ID manager
    uint32_t NameString;     // 0: the literal "Cutscene"
    uint32_t DescriptionString;
    int32_t DialogResource;  // 0: no dialog
    uint32_t Command;        // the main frame's command
};
// Tools 1 to 17 at index ID - 1.
extern const std::array<SToolTableEntry, kToolCount> kToolTable;

// A receiver of the input chain in front of the tools (the mouse support,
// the terrain brush and selection); answers true to end the dispatch.
class CSupport : public Tw::IObject {
public:
    virtual bool HandleInput(const Tw::CInputEvent& event) = 0;
};

class CToolManager final : public Tw::IObject, public EToolsManager::IInputDriven, public Editor::IEditorTools {
public:
    static constexpr uint32_t kClassId = 0x3B9DD026;
    using ToolFactory = std::function<std::unique_ptr<ITool>(uint32_t id)>;

    // Makes the tools in ID order (the factory's, or without one the
    // editor's seventeen), creates their dialogs' windows with the parent at
    // their default place, and makes tool 1 current, its dialog hidden.
    explicit CToolManager(void* parentWindow, const ToolFactory& factory = {});
    ~CToolManager() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    // The supports offered every event first, in order (not owned).
    void SetSupports(std::vector<CSupport*> supports) { m_Supports = std::move(supports); }
    // The camera the events end with (null: the process's camera manager).
    void SetCameraManager(ECam::CCameraManager* camera) { m_Camera = camera; }
    // The landscape's full blocking rebuild of a tool change (none: nothing).
    void SetLandscapeRebuild(std::function<void()> rebuild) { m_Rebuild = std::move(rebuild); }

    // Null for 0, above 17 and for a tool that is not there.
    ITool* GetTool(uint32_t id) const;
    ITool* GetCurrentTool() const { return m_Current; }
    uint32_t GetCurrentToolID() const;
    // Nothing for 0, a missing tool or the current one; else the current
    // tool goes and the new one comes with its dialog shown by the
    // ToolDialog value.
    void SelectTool(uint32_t id);
    void SetCurrentTool(uint32_t id, bool showDialog);
    void DeactivateCurrentTool();
    void ShowCurrentToolDialog(bool show);
    void PlaceCurrentToolDialog();
    void Update(float seconds) override;
    // The cutscene editor (tool 12) drives the display itself.
    bool IsCutsceneEditorCurrent() const override { return m_Current != nullptr && m_Current == GetTool(kCutsceneEditorTool); }
    void RenderCurrentTool();
    void NotifyMapChanged();

    // Ends at once with true when a newer receiver handled the event.
    bool HandleInput(const Tw::CInputEvent& event, Tw::IObject* handledBy) override;

    // The dialogs' screen rectangles into the settings' positions (tools
    // without a dialog: none); the positions read applied to the dialogs
    // that exist (valid rectangles only, without repaint).
    void StoreDialogPositions(ToolDialogPositions& positions) const;
    void ApplyDialogPositions(const ToolDialogPositions& positions);

private:
    std::array<std::unique_ptr<ITool>, kToolCount + 1> m_Tools;
    ITool* m_Current = nullptr;
    std::vector<CSupport*> m_Supports;
    ECam::CCameraManager* m_Camera = nullptr;
    std::function<void()> m_Rebuild;
};

// Creates the tool manager for the view window, adds it to the input
// handler and registers the tool names in the "ToolManager" ID manager
// (unless it exists).  Replaces a previous manager.
CToolManager* RegisterTools(void* viewWindow, EToolsManager::IInputHandler* input,
                            const CToolManager::ToolFactory& factory = {});
// Takes the manager out of the input handler, deletes it and the ID
// manager, and lets the tools' model preview go.
void ShutdownTools(EToolsManager::IInputHandler* input);
// Null before RegisterTools and after ShutdownTools.
CToolManager* GetToolManager();
