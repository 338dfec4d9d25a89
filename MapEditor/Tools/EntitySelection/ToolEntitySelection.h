#pragma once
// CTool_EntitySelection: tool 1 ("EntitySelect"), which selects entities
// and changes them as a group.  A left click or a rubber band selects (Ctrl
// toggles; the band is drawn while the button is held), a right drag
// moves, Ctrl + right drag clones, Shift + wheel turns, S + wheel scales,
// Backspace deletes, the numeric pad's plus and minus change the level of
// upgradable buildings, and a left double click opens the property dialog
// of the one selected entity.
//
// Every change re-creates the entities: each is described, deleted (but
// when cloning) and made anew from the changed description with undo, and
// the undo history learns the new identifiers.  At most 100 entities are
// moved, cloned, turned or scaled at once.
//
// Its dialog lists the selection, filters what may be selected, selects
// everything, gives the selection a player and shows an entity by number.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "MapEditor/Tools/EntityToolHost.h"
#include "MapEditor/Tools/ToolDialogWindow.h"
#include "Platform/Win/Ui/DialogResize.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"

namespace EGL {
class CEntityCreator;
}

class CTool_EntitySelection;

class CTool_EntitySelectionDialog final : public CToolDialogWindow,
                                          public Platform::Win::CDialogResize<CTool_EntitySelectionDialog> {
public:
    static constexpr int32_t kResource = 327;
    static constexpr int kSelectAllControl = 1032;
    static constexpr int kPlayerControl = 1037;
    static constexpr int kSetPlayerControl = 1034;
    static constexpr int kFilterControl = 1038;
    static constexpr int kEntityIDControl = 1052;
    static constexpr int kShowControl = 1035;
    static constexpr int kListControl = 1054;
    static constexpr int kContextMenu = 180;
    static constexpr int kJumpCommand = 33153;
    static constexpr int kEditCommand = 33154;
    static constexpr int kDeleteCommand = 33155;
    static constexpr int kRemoveCommand = 33156;
    static constexpr int kInvertCommand = 33157;

    // The filter's entries: string and access-category mask.
    struct SFilter {
        uint32_t String;
        uint32_t Mask;
    };
    static const SFilter kFilters[8];

    explicit CTool_EntitySelectionDialog(CTool_EntitySelection& tool)
        : CToolDialogWindow(kResource), m_Tool(tool) {}

    BEGIN_MSG_MAP(CTool_EntitySelectionDialog)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(kSelectAllControl, Platform::Win::BN_CLICKED, OnSelectAll)
        COMMAND_HANDLER(kSetPlayerControl, Platform::Win::BN_CLICKED, OnSetPlayer)
        COMMAND_HANDLER(kShowControl, Platform::Win::BN_CLICKED, OnShow)
        COMMAND_HANDLER(kFilterControl, Platform::Win::CBN_SELCHANGE, OnFilterChanged)
        NOTIFY_HANDLER(kListControl, Platform::Win::LVN_COLUMNCLICK, OnColumnClick)
        NOTIFY_HANDLER(kListControl, Platform::Win::NM_DBLCLK, OnRowDoubleClick)
        NOTIFY_HANDLER(kListControl, Platform::Win::NM_RCLICK, OnRightClick)
        CHAIN_MSG_MAP(Platform::Win::CDialogResize<CTool_EntitySelectionDialog>)
        CHAIN_MSG_MAP(CToolDialogWindow)
    END_MSG_MAP()

    BEGIN_DLGRESIZE_MAP(CTool_EntitySelectionDialog)
        DLGRESIZE_CONTROL(kListControl, Platform::Win::DLSZ_SIZE_X | Platform::Win::DLSZ_SIZE_Y)
    END_DLGRESIZE_MAP()

    // The list again from the selection: one row per valid selected entity.
    void RefreshList();
    // The entities of the list's rows, top to bottom (the selection's
    // valid entities while there is no window).
    std::vector<uint32_t> GetListedEntities() const;
    // The text of a row's column.
    std::u16string GetCellText(int row, int column) const;
    // The entity identifier of the edit's text: its leading decimal number
    // (at most 256 characters are read), 0 without one.
    static uint32_t ReadEntityID(const std::u16string& text);

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnSelectAll(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                       Platform::Win::BOOL&);
    Platform::Win::LRESULT OnSetPlayer(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                       Platform::Win::BOOL&);
    Platform::Win::LRESULT OnShow(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnFilterChanged(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                           Platform::Win::BOOL&);
    Platform::Win::LRESULT OnColumnClick(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnRowDoubleClick(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnRightClick(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);

    CTool_EntitySelection& m_Tool;
    bool m_SortDescending = false;
    int m_SortColumn = 0;
    bool m_Sorted = false;
};

class CTool_EntitySelection final : public ITool {
public:
    enum EMode : int32_t { ModeIdle = 0, ModeBand = 1, ModeMoving = 2, ModeCloning = 3, ModeRotating = 4, ModeScaling = 5 };
    // More selected entities than this are not moved, cloned, turned or
    // scaled.
    static constexpr uint32_t kSelectionLimit = 100;

    CTool_EntitySelection();
    ~CTool_EntitySelection() override;

    void Activate() override;
    void Update(float seconds) override;
    void Render() override;
    bool HandleInput(const Tw::CInputEvent& event) override;
    void OnMapChanged() override;

    CTool_EntitySelectionDialog& GetSelectionDialog() { return m_Dialog; }
    int32_t GetMode() const { return m_Mode; }
    float GetScaleDelta() const { return m_ScaleDelta; }
    // The previews of the running operation, as of the last update.
    const std::vector<SEntityToolPreview>& GetPreviews() const { return m_Previews; }
    bool IsShownInDisplay() const { return m_ShownInDisplay; }

    // The operations of the keys and the dialog, each one undo group.
    void DeleteSelection();
    void ChangeUpgradeLevel(int32_t delta);
    // Every selected entity (last to first) gets the player; those that
    // are not saved with the map leave the selection.
    void SetPlayerOfSelection(int32_t player);
    // Every entity of the map that the filter lets in.
    void SelectAll();
    // The entity becomes the only one selected and the camera goes to it;
    // false for no valid entity.
    bool ShowEntity(uint32_t id);

private:
    using SMovedEntity = std::pair<uint32_t, std::unique_ptr<EGL::CEntityCreator>>;

    bool HandleButtonDown(int32_t keyData, int32_t clicks);
    bool HandleButtonUp(int32_t keyData);
    bool HandleKeyDown(int32_t code);
    bool HandleKeyUp(int32_t code);
    // False, with the limit's message box, above the limit.
    bool IsWithinLimit() const;
    void EndBand();
    void ApplyToSelection(uint32_t id);
    // Begins the group and describes the selected entities (deleting them
    // but when cloning).
    void Start(bool clone);
    void ClearOperation();
    // Where a described entity goes in the running move: false when the
    // place does not fit.
    bool MovedPlacement(const EGL::CEntityCreator& creator, EGL::C2DVector& position, float& angle) const;
    bool TurnedPlacement(const EGL::CEntityCreator& creator, EGL::C2DVector& position, float& angle) const;
    float TurnedScale(const EGL::CEntityCreator& creator) const;
    void FoldWheelIntoScale();
    void FinishMoving();
    void FinishTurning();
    void FinishScaling();
    // Makes the entity anew from the description with undo; the history
    // and the selection follow the new identifier.  0 when none was made.
    uint32_t Recreate(uint32_t oldID, EGL::CEntityCreator& creator, bool replace);

    CTool_EntitySelectionDialog m_Dialog;
    int32_t m_Mode = ModeIdle;
    bool m_Toggle = false;
    bool m_Placement = false;
    float m_BandStartX = 0.0f, m_BandStartY = 0.0f;
    float m_BandEndX = 0.0f, m_BandEndY = 0.0f;
    int32_t m_WheelSteps = 0;
    std::vector<SMovedEntity> m_Moved;
    EGL::C2DVector m_Grab;
    float m_ScaleDelta = 0.0f;
    std::vector<SEntityToolPreview> m_Previews;
    bool m_ShownInDisplay = false;  // the display's entity preview shows m_Previews
};

// The level in an upgradable building's command line: the number of its
// "Logic.SetUpgradableBuildingState(__LOGIC_CREATE_CURRENT_ENTITY_ID,%i,0);"
// statement wherever it stands, 0 without one.
int32_t UpgradeLevelInCommandLine(const std::string& commandLine);
// The command line with that statement giving the level: the statement is
// replaced where it stands (appended when there is none), the rest of the
// script kept.
std::string SetUpgradeLevelInCommandLine(const std::string& commandLine, int32_t level);
