#pragma once
// CGUI_MapInfo: the map-info record of the open map (what the map keeps in
// "Info.xml") in a modal property sheet of one of two forms:
//
// - the wizard "Map and Script Wizard": welcome, map parameters, players,
//   diplomacy, start resources and a confirmation page whose box must be
//   ticked before Finish can be pressed;
// - the properties sheet "Map Info": the map parameters alone, with OK,
//   Cancel and Apply.
//
// The sheet edits its own copy of the record, made when it is constructed;
// only when it ends with Finish or OK does the caller take the copy.
// Cancel leaves the caller's record as it was, whatever the pages did to
// the copy.
//
// The map-parameters page (197): name, description, size (a track bar over
// 64 to 1024 in steps of 32; the record stores the position + 1), map type
// (the number of players) and climate zone ("Generic" is not offered).
// Size and climate can be changed only for a new map.  The page writes its
// controls into the copy on every change and on Next; nothing before it is
// initialised.  A map type it does not offer (more than four players) is
// kept as the record has it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EGameLogic/MapInfo/MapInfo.h"
#include "MapEditor/Dialogs/MapInfo/MapInfoPlayerPages.h"
#include "MapEditor/Frame/MainFrameCommands.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Sheets/PropertySheet.h"

namespace Editor {

// The message maps name the window system's BOOL unqualified.
using Platform::Win::BOOL;

inline constexpr int kMapInfoFirstPageId = 204;
inline constexpr int kMapInfoDescriptionPageId = 197;
inline constexpr int kMapInfoLastPageId = 203;
inline constexpr int kMapInfoHeaderBitmap = 204;
inline constexpr int kMapInfoWatermarkBitmap = 219;
inline constexpr int kMapInfoNameId = 1077;
inline constexpr int kMapInfoDescriptionId = 1078;
inline constexpr int kMapInfoSizeTextId = 1091;
inline constexpr int kMapInfoSizeTrackId = 1093;
inline constexpr int kMapInfoClimateId = 1088;
inline constexpr int kMapInfoMapTypeId = 1089;
inline constexpr int kMapInfoPreviewFrameId = 1102;
inline constexpr int kMapInfoConfirmId = 1087;
inline constexpr int kMapInfoMinSize = 64;
inline constexpr int kMapInfoMaxSize = 1024;
inline constexpr int kMapInfoSizeStep = 32;
inline constexpr int kMapInfoPreviewWidth = 90;
inline constexpr int kMapInfoPreviewHeight = 75;
inline constexpr size_t kMapInfoTextChars = 2047;

// The track bar's position for a stored size: clamped, then down to a step.
int MapInfoSizePosition(int32_t size);

class CGUI_MapInfoWizardPageFirst final : public Platform::Win::CPropertyPageImpl<CGUI_MapInfoWizardPageFirst> {
public:
    static constexpr int IDD = kMapInfoFirstPageId;
    CGUI_MapInfoWizardPageFirst();
    int OnSetActive();
};

class CGUI_MapInfoWizardPageLast final : public Platform::Win::CPropertyPageImpl<CGUI_MapInfoWizardPageLast> {
public:
    static constexpr int IDD = kMapInfoLastPageId;
    CGUI_MapInfoWizardPageLast();
    int OnSetActive();

    BEGIN_MSG_MAP(CGUI_MapInfoWizardPageLast)
        COMMAND_HANDLER(kMapInfoConfirmId, Platform::Win::BN_CLICKED, OnConfirm)
        CHAIN_MSG_MAP(Platform::Win::CPropertyPageImpl<CGUI_MapInfoWizardPageLast>)
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnConfirm(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                     Platform::Win::BOOL&);
    void ShowButtons();
};

class CGUI_MapInfoDescription final : public Platform::Win::CPropertyPageImpl<CGUI_MapInfoDescription> {
public:
    static constexpr int IDD = kMapInfoDescriptionPageId;
    CGUI_MapInfoDescription(EGL::CMapInfo* info, bool wizard, bool newMap, const SMapInfoContext& context);

    int OnSetActive();
    int OnWizardNext();
    // Writes the controls into the record (once the page is initialised).
    void Apply();

    BEGIN_MSG_MAP(CGUI_MapInfoDescription)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(Platform::Win::WM_HSCROLL, OnTrack)
        MESSAGE_HANDLER(Platform::Win::WM_PAINT, OnPaint)
        MESSAGE_HANDLER(Platform::Win::WM_COMMAND, OnControlCommand)
        CHAIN_MSG_MAP(Platform::Win::CPropertyPageImpl<CGUI_MapInfoDescription>)
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnTrack(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                   Platform::Win::BOOL&);
    Platform::Win::LRESULT OnPaint(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                   Platform::Win::BOOL&);
    Platform::Win::LRESULT OnControlCommand(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                            Platform::Win::BOOL&);

    EGL::CMapInfo* m_Info;
    bool m_Wizard;
    bool m_NewMap;
    bool m_Initialised = false;
    // The preview at 90 x 75, RGBA bytes, top row first (empty: none).
    std::vector<uint8_t> m_Preview;
};

class CGUI_MapInfo final : public Platform::Win::CPropertySheetImpl<CGUI_MapInfo> {
public:
    CGUI_MapInfo(bool wizard, bool newMap, const EGL::CMapInfo& info, const SMapInfoContext& context);
    const EGL::CMapInfo& GetMapInfo() const { return m_Info; }

private:
    EGL::CMapInfo m_Info;
    CGUI_MapInfoWizardPageFirst m_First;
    CGUI_MapInfoDescription m_Description;
    CGUI_MapInfoPlayer m_Player;
    CGUI_MapInfoDiplomacy m_Diplomacy;
    CGUI_MapInfoResources m_Resources;
    CGUI_MapInfoWizardPageLast m_Last;
};

// The map-info wizard the main frame runs: the sheet on a copy of the
// record, whose result goes into the record only after Finish or OK.  The
// context is asked anew for each run.
class CMapInfoWizard final : public IMapInfoWizard {
public:
    explicit CMapInfoWizard(std::function<SMapInfoContext()> context) : m_Context(std::move(context)) {}
    bool Run(EMapInfoForm form, EGL::CMapInfo& info, Platform::Win::HWND parent) override;

private:
    std::function<SMapInfoContext()> m_Context;
};

}  // namespace Editor
