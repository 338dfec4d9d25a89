#pragma once
// CTool_CutsceneDialog: tool 12, named "Cutscene", and at the same time the
// cutscene editor's modeless dialog (182).  The map maker creates, names,
// loads and saves the map's cutscenes, places and times their events on the
// time bar (one row per event name), edits the selected event's values in
// the event dialog, moves its position and look-at in the 3D view and
// previews the cutscene with the game logic running.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MapEditor/Tools/Cutscene/TimeBarCtrl.h"
#include "MapEditor/Tools/Tool.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"
#include "TwLib/Strings/Str.h"

namespace ECam {
class CCutscene;
class CCutsceneEvent;
}  // namespace ECam

namespace Editor {

inline constexpr int kCutsceneDialogId = 182;
inline constexpr int kCutsceneListId = 1083;
inline constexpr int kCutsceneAddId = 1050;
inline constexpr int kCutsceneDeleteId = 1051;
inline constexpr int kCutsceneRenameId = 1144;
inline constexpr int kCutsceneLoadId = 1052;
inline constexpr int kCutsceneSaveId = 1053;
inline constexpr int kCutsceneUpdateId = 1150;
inline constexpr int kCutscenePlayId = 1145;
inline constexpr int kCutsceneStopId = 1149;
inline constexpr int kCutsceneChangeCameraId = 1088;
inline constexpr int kCutsceneEventTypeListId = 1147;
inline constexpr int kCutsceneEventAddId = 1148;
inline constexpr int kCutsceneEventDeleteId = 1054;
inline constexpr int kCutsceneExecuteLogicId = 1087;
inline constexpr int kCutsceneTimeBarModeId = 1146;
inline constexpr int kCutsceneCameraModeId = 1082;
inline constexpr int kCutsceneUpdateCameraId = 1055;
inline constexpr int kCutsceneDrawHelperId = 1089;
inline constexpr int kCutsceneDrawHelper2Id = 1090;
inline constexpr int kCutsceneTimeBarId = 2000;
// New events go this many turns after the cutscene's last one.
inline constexpr int32_t kCutsceneNewEventGap = 50;
inline constexpr Platform::Win::COLORREF kCutsceneMarkColour = 0x0041B400;

// What the cutscene editor needs of the editor around it.
class ICutsceneEditorHost {
public:
    virtual ~ICutsceneEditorHost() = default;
    // The map folder the cutscenes are loaded from and saved into (empty
    // while the map has none).
    virtual Tw::CStr GetMapPath() = 0;
    virtual float GetTerrainHeight(float x, float y) = 0;
    // The window that becomes active again when the preview starts.
    virtual Platform::Win::HWND GetMainFrame() = 0;
};

// A line of the helpers drawn into the 3D view.
struct SCutsceneHelperLine {
    Platform::Gfx::Vec3 From;
    Platform::Gfx::Vec3 To;
    uint32_t Colour = 0;  // 0xAARRGGBB
};
// A helper model placed at an event.
struct SCutsceneHelperModel {
    const ECam::CCutsceneEvent* Event = nullptr;
    bool Camera = false;
    bool Selected = false;
    Platform::Gfx::Vec3 Position;
    Platform::Gfx::Vec3 LookAt;
};
struct SCutsceneHelpers {
    std::vector<SCutsceneHelperLine> Lines;
    std::vector<SCutsceneHelperModel> Models;
};
// The helpers of a cutscene: a model for each event away from (0, 0, 0),
// the camera path, its lines to the ground (red below the ground) and,
// with the view directions, towards the look-at; the current turn's
// camera in magenta.
SCutsceneHelpers BuildCutsceneHelpers(const ECam::CCutscene& cutscene, const ECam::CCutsceneEvent* selected,
                                      bool viewDirections, int32_t currentTurn, ICutsceneEditorHost& host);

// Frees the helpers' lines before the kit stops.
void ReleaseCutsceneHelpers();

class CTool_CutsceneDialog final : public ITool, public Platform::Win::CDialogImpl<CTool_CutsceneDialog> {
public:
    static constexpr int IDD = kCutsceneDialogId;

    CTool_CutsceneDialog();
    ~CTool_CutsceneDialog() override;

    // The editor around the tool (not owned; none: no map folder, flat
    // ground, no frame to return to).
    static void SetHost(ICutsceneEditorHost* host);

    // The window, made once as a modeless child of the parent, and shown.
    void ShowFor(Platform::Win::HWND parent);
    void Hide();

    void Activate() override;
    void Deactivate() override;
    void Update(float seconds) override;
    void Render() override;
    bool HandleInput(const Tw::CInputEvent& event) override;
    // The list follows the map's cutscenes.
    void OnMapChanged() override;

    ECam::CCutscene* GetCurrentCutscene() const { return m_Cutscene; }
    // The event of the first band (in event-name order) with a selected
    // mark.
    ECam::CCutsceneEvent* GetSelectedEvent() const;
    CTimeBarCtrl* GetTimeBar() const { return m_TimeBar.get(); }
    // The band of an event name; null when no event has it.
    CTimeBarPositionBand* GetBand(const std::u16string& name) const;
    // Selects the event's mark (as a click on it does).
    void SelectEvent(const ECam::CCutsceneEvent* event);
    // What Render draws now.
    SCutsceneHelpers CollectHelpers() const;
    void RebuildTimeBar();

    BEGIN_MSG_MAP(CTool_CutsceneDialog)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(Platform::Win::WM_SIZE, OnSize)
        MESSAGE_HANDLER(Platform::Win::WM_SHOWWINDOW, OnShowWindow)
        COMMAND_HANDLER(kCutsceneListId, Platform::Win::CBN_SELCHANGE, OnCutsceneChosen)
        COMMAND_ID_HANDLER(kCutsceneAddId, OnAdd)
        COMMAND_ID_HANDLER(kCutsceneDeleteId, OnDelete)
        COMMAND_ID_HANDLER(kCutsceneRenameId, OnRename)
        COMMAND_ID_HANDLER(kCutsceneLoadId, OnLoad)
        COMMAND_ID_HANDLER(kCutsceneSaveId, OnSave)
        COMMAND_ID_HANDLER(kCutsceneUpdateId, OnUpdate)
        COMMAND_ID_HANDLER(kCutscenePlayId, OnPlay)
        COMMAND_ID_HANDLER(kCutsceneStopId, OnStop)
        COMMAND_ID_HANDLER(kCutsceneExecuteLogicId, OnExecuteLogic)
        COMMAND_HANDLER(kCutsceneCameraModeId, Platform::Win::CBN_SELCHANGE, OnCameraMode)
        COMMAND_HANDLER(kCutsceneTimeBarModeId, Platform::Win::CBN_SELCHANGE, OnTimeBarMode)
        COMMAND_ID_HANDLER(kCutsceneEventAddId, OnEventAdd)
        COMMAND_ID_HANDLER(kCutsceneEventDeleteId, OnEventDelete)
        COMMAND_ID_HANDLER(kCutsceneUpdateCameraId, OnUpdateCamera)
        COMMAND_ID_HANDLER(Platform::Win::IDCANCEL, OnClose)
        NOTIFY_HANDLER(kCutsceneTimeBarId, TimeBarMarksChanged, OnMarksChanged)
        NOTIFY_HANDLER(kCutsceneTimeBarId, TimeBarCursorSet, OnCursorSet)
    END_MSG_MAP()

private:
    using UINT = Platform::Win::UINT;
    using WPARAM = Platform::Win::WPARAM;
    using LPARAM = Platform::Win::LPARAM;
    using LRESULT = Platform::Win::LRESULT;
    using WORD = Platform::Win::WORD;
    using HWND = Platform::Win::HWND;
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCutsceneChosen(WORD, WORD, HWND, BOOL&);
    LRESULT OnAdd(WORD, WORD, HWND, BOOL&);
    LRESULT OnDelete(WORD, WORD, HWND, BOOL&);
    LRESULT OnRename(WORD, WORD, HWND, BOOL&);
    LRESULT OnLoad(WORD, WORD, HWND, BOOL&);
    LRESULT OnSave(WORD, WORD, HWND, BOOL&);
    LRESULT OnUpdate(WORD, WORD, HWND, BOOL&);
    LRESULT OnPlay(WORD, WORD, HWND, BOOL&);
    LRESULT OnStop(WORD, WORD, HWND, BOOL&);
    LRESULT OnExecuteLogic(WORD, WORD, HWND, BOOL&);
    LRESULT OnCameraMode(WORD, WORD, HWND, BOOL&);
    LRESULT OnTimeBarMode(WORD, WORD, HWND, BOOL&);
    LRESULT OnEventAdd(WORD, WORD, HWND, BOOL&);
    LRESULT OnEventDelete(WORD, WORD, HWND, BOOL&);
    LRESULT OnUpdateCamera(WORD, WORD, HWND, BOOL&);
    LRESULT OnClose(WORD, WORD, HWND, BOOL&);
    LRESULT OnMarksChanged(int, Platform::Win::NMHDR*, BOOL&);
    LRESULT OnCursorSet(int, Platform::Win::NMHDR*, BOOL&);

    // Refills the cutscene list; the entry of the name (else the first)
    // is selected and made current.
    void FillCutsceneList(const Tw::CStr& select);
    void SetCurrentCutscene(ECam::CCutscene* cutscene);
    void DeleteSelectedEvent();
    // Forgets a current cutscene that the manager no longer holds.
    void DropStaleCutscene();
    void SelectCameraModeOf(int behaviour);
    // The name the user typed in the name dialog; false on Cancel.
    bool AskName(std::u16string& name);
    bool IsChecked(int id) const;
    void RefreshEventDialog();

    std::unique_ptr<CTimeBarCtrl> m_TimeBar;
    ECam::CCutscene* m_Cutscene = nullptr;
    std::map<std::u16string, CTimeBarPositionBand*> m_Bands;
    bool m_LookAtDrag = false;
    bool m_PositionDrag = false;
    float m_LastGroundX = 0;
    float m_LastGroundY = 0;
};

}  // namespace Editor
