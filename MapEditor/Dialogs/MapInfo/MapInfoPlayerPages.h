#pragma once
// The per-player pages of the map-info wizard, each a property grid over
// its list view, all working on the sheet's copy of the record:
//
// - CGUI_MapInfoPlayer (212): players 1 to 8 with their category (from the
//   script callback "MapEditorCallback_GetPlayerCategoryType"), name, head
//   (a head not in the list shows the first) and AI setting, which only a
//   city (category 0) other than player 1 may change.  Next and Back write
//   the grid into the record.
// - CGUI_MapInfoDiplomacy (339): the relation of every two players, chosen
//   by colour and stored in both directions at once, so the grid stays
//   symmetric.
// - CGUI_MapInfoResources (340): the eleven start goods with their amounts,
//   shared by all players; a negative amount is refused.  Constructing the
//   page removes from the record every start good the goods' ID manager
//   does not know.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MapEditor/Dialogs/MapInfo/ColorControls.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/PropertyGrid/PropertyGrid.h"
#include "Platform/Win/Ui/Sheets/PropertySheet.h"

namespace EGL {
class CMapInfo;
}
namespace EScr {
class CLuaState;
}
namespace Platform::Gfx {
struct Image;
}

namespace Editor {

// The message maps name the window system's BOOL unqualified.
using Platform::Win::BOOL;

// What the pages need of the editor around them.
struct SMapInfoContext {
    // The active add-on (its heads come first in the head list).
    uint32_t AddOn = 0;
    // The document's script state, asked for the players' categories.
    EScr::CLuaState* Script = nullptr;
    // The map's preview picture (null or empty: none shown).
    const Platform::Gfx::Image* Preview = nullptr;
    // The localised text of a key such as "UI_ObjectNames/G_Gold"; empty
    // (or none) when there is no text for it.
    std::function<std::u16string(const std::string& key)> LookupText;
};

inline constexpr int kMapInfoPlayerPageId = 212;
inline constexpr int kMapInfoPlayerGridId = 1183;
inline constexpr int kMapInfoDiplomacyPageId = 339;
inline constexpr int kMapInfoDiplomacyGridId = 1130;
inline constexpr int kMapInfoResourcesPageId = 340;
inline constexpr int kMapInfoResourcesGridId = 1184;
inline constexpr int kMapInfoPlayerCount = 8;

enum EMapInfoPlayerColumn : int { PlayerColumnID = 0, PlayerColumnType, PlayerColumnName, PlayerColumnHead, PlayerColumnAI };

// The heads offered, in order: the add-on's first when one is active.
std::vector<std::u16string> MapInfoHeads(uint32_t addOn);
// The player's category from the script (0 without the function), and its
// label ("City", "Village", "Cloister", "Bandits", "Harbour"; the number
// itself for a category without a label).
int32_t PlayerCategoryOf(EScr::CLuaState* state, int32_t player);
std::u16string PlayerCategoryLabel(int32_t category);

// The diplomacy relations -2 (enemy) to 2 (allied) and their colours
// (0x00BBGGRR); a colour of no relation gives -1.
Platform::Win::COLORREF DiplomacyColorOf(int32_t relation);
int32_t DiplomacyRelationOf(Platform::Win::COLORREF colour);

class CGUI_MapInfoPlayer final : public Platform::Win::CPropertyPageImpl<CGUI_MapInfoPlayer> {
public:
    static constexpr int IDD = kMapInfoPlayerPageId;
    CGUI_MapInfoPlayer(EGL::CMapInfo* info, const SMapInfoContext& context);

    int OnSetActive();
    int OnWizardNext();
    int OnWizardBack();
    void ApplyGrid();

    BEGIN_MSG_MAP(CGUI_MapInfoPlayer)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        CHAIN_MSG_MAP(Platform::Win::CPropertyPageImpl<CGUI_MapInfoPlayer>)
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);

    EGL::CMapInfo* m_Info;
    EScr::CLuaState* m_Script;
    std::vector<std::u16string> m_Heads;
    std::vector<std::u16string> m_AISettings;
    Platform::Win::CPropertyGridCtrl m_Grid;
};

class CGUI_MapInfoDiplomacy final : public Platform::Win::CPropertyPageImpl<CGUI_MapInfoDiplomacy> {
public:
    static constexpr int IDD = kMapInfoDiplomacyPageId;
    explicit CGUI_MapInfoDiplomacy(EGL::CMapInfo* info);

    int OnSetActive();

    BEGIN_MSG_MAP(CGUI_MapInfoDiplomacy)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        NOTIFY_HANDLER(kMapInfoDiplomacyGridId, Platform::Win::PGN_ITEMCHANGED, OnCellChanged)
        NOTIFY_HANDLER(kMapInfoDiplomacyGridId, Platform::Win::NM_CUSTOMDRAW, OnCustomDraw)
        CHAIN_MSG_MAP(Platform::Win::CPropertyPageImpl<CGUI_MapInfoDiplomacy>)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnCellChanged(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnCustomDraw(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);
    int32_t Relation(int32_t player, int32_t towards) const;
    void SetRelation(int32_t player, int32_t towards, int32_t relation);
    // The colour cell of row player, column towards.
    void ShowRelation(int32_t player, int32_t towards);

    EGL::CMapInfo* m_Info;
    Platform::Win::CPropertyGridCtrl m_Grid;
    CColoredStaticCtrl m_Legend[5];
    // The drop-downs of the colour cells: child windows of the page, which
    // go with it.
    std::vector<std::unique_ptr<CColorPickerListCtrl>> m_Pickers;
};

class CGUI_MapInfoResources final : public Platform::Win::CPropertyPageImpl<CGUI_MapInfoResources> {
public:
    static constexpr int IDD = kMapInfoResourcesPageId;
    CGUI_MapInfoResources(EGL::CMapInfo* info, const SMapInfoContext& context);

    int OnSetActive();

    BEGIN_MSG_MAP(CGUI_MapInfoResources)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        NOTIFY_HANDLER(kMapInfoResourcesGridId, Platform::Win::PGN_ITEMCHANGED, OnCellChanged)
        CHAIN_MSG_MAP(Platform::Win::CPropertyPageImpl<CGUI_MapInfoResources>)
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnCellChanged(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);

    EGL::CMapInfo* m_Info;
    std::function<std::u16string(const std::string& key)> m_LookupText;
    Platform::Win::CPropertyGridCtrl m_Grid;
};

}  // namespace Editor
