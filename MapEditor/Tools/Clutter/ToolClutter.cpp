/*
 * Turns mouse strokes into placing or deleting clutter inside the terrain brush's bounds. A button
 * press sets the mode, opens an undo group and saves the clutter state; that press and the moves
 * after it go through Apply, which reads type, density and tint from the dialog at that moment,
 * and a release returns to idle. The dialog fills its type list by the map's climate on activation
 * and keeps the density as a trackbar position, which the wheel also changes. The brush may be the
 * process's shared one, so its size is saved on deactivation and put back on activation.
 */
#include "MapEditor/Tools/Clutter/ToolClutter.h"

#include <algorithm>

#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EditingForwards.h"
#include "MapEditor/Tools/Editing/MapSurfaceData.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "Platform/Win/Ui/CommonDialogs/CommonDialogs.h"
#include "Platform/Win/Ui/Controls.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Utf.h"

namespace W = Platform::Win;

namespace {

constexpr const char* kClutterGenericClimate = "Generic";
constexpr int32_t kClutterModifierBits = Tw::kKeyDataShift | Tw::kKeyDataAlt | Tw::kKeyDataCtrl;
// The rectangle mode of the clutter forwards.
constexpr int32_t kClutterDeleteRectangle = 0;

// An absent manager or an invalid climate number gives an empty name, for which IsOfferedIn offers
// no types.
std::string ClutterClimateName(uint32_t climate) {
    const Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    return zones != nullptr && zones->IsValidID(climate) ? std::string(zones->GetName(climate).c_str()) : std::string();
}

}  // namespace

// ---------------------------------------------------------------- dialog

std::string CTool_ClutterDialog::ClimateCode(const std::string& climate) {
    static const std::pair<const char*, const char*> codes[] = {{"SouthEurope", "SE"}, {"MiddleEurope", "ME"},
                                                                {"NorthEurope", "NE"}, {"NorthAfrica", "NA"},
                                                                {"Asia", "AS"}};
    for (const auto& [name, code] : codes) {
        if (climate == name) return code;
    }
    return {};
}

// The code must be a prefix of the type's name: on a map of "Asia" a name beginning with "AS" is
// offered and one beginning with "ME" is not. A climate without a code is refused explicitly,
// because an empty code would match any name.
bool CTool_ClutterDialog::IsOfferedIn(const std::string& clutterName, const std::string& climate) {
    if (climate == kClutterGenericClimate) return true;
    const std::string code = ClimateCode(climate);
    return !code.empty() && clutterName.compare(0, code.size(), code) == 0;
}

float CTool_ClutterDialog::GetDensity() const {
    int position = m_Position;
    int maximum = kDensityMax;
    if (m_hWnd != nullptr) {
        const W::CTrackBarCtrl bar(GetDlgItem(kDensityControl));
        position = bar.GetPos();
        maximum = bar.GetRangeMax();
    }
    // Position 50 of 100 gives 0.5 x 0.99 + 0.01 = 0.505, and position 0 still gives 0.01. A range
    // of 0 would divide by zero, so it gives the lowest density instead.
    return maximum > 0 ? static_cast<float>(position) / static_cast<float>(maximum) * 0.99f + 0.01f : 0.01f;
}

void CTool_ClutterDialog::SetDensity(float density) {
    const int maximum = m_hWnd != nullptr ? W::CTrackBarCtrl(GetDlgItem(kDensityControl)).GetRangeMax() : kDensityMax;
    const double scaled = static_cast<double>(maximum) * static_cast<double>(density);
    // The fraction is cut off, so 0.505 becomes position 50 again. Comparing before the cast keeps
    // values far outside 1..100 from overflowing the int.
    m_Position = scaled <= 1.0 ? 1 : scaled >= 100.0 ? 100 : static_cast<int>(scaled);
    if (m_hWnd != nullptr) W::CTrackBarCtrl(GetDlgItem(kDensityControl)).SetPos(m_Position);
}

uint32_t CTool_ClutterDialog::GetClutterType() const {
    if (m_hWnd == nullptr) return 0;
    const W::CComboBox list(GetDlgItem(kTypeControl));
    const int item = list.GetCurSel();
    return item >= 0 ? static_cast<uint32_t>(list.GetItemData(item)) : 0;
}

void CTool_ClutterDialog::OnToolActivated() {
    if (m_hWnd == nullptr) return;
    W::CComboBox list(GetDlgItem(kTypeControl));
    const uint32_t climate = GetMapClimateZone();
    // The count is tested as well because m_Climate starts at 0: a first activation on climate 0
    // would otherwise leave the list unfilled.
    if (climate != m_Climate || list.GetCount() == 0) {
        list.ResetContent();
        const std::string climateName = ClutterClimateName(climate);
        if (const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kClutterIDManagerKey)) {
            for (uint32_t id = 1; id < types->GetNumberOfIDs(); ++id) {
                if (!types->IsValidID(id)) continue;
                const std::string name = types->GetName(id).c_str();
                if (!IsOfferedIn(name, climateName)) continue;
                const int item = list.AddString(Tw::Utf8ToUtf16(name));
                // The ID travels as item data, so GetClutterType does not depend on where the list
                // puts the entry. A negative index means the entry was not added.
                if (item >= 0) list.SetItemData(item, id);
            }
        }
        m_Climate = climate;
    }
    // This runs for a kept list too, so the choice returns to the first entry on activation. With
    // an empty list nothing is chosen and GetClutterType answers 0.
    list.SetCurSel(0);
}

W::LRESULT CTool_ClutterDialog::OnInitDialog(W::UINT, W::WPARAM, W::LPARAM, W::BOOL&) {
    W::CTrackBarCtrl density(GetDlgItem(kDensityControl));
    density.SetRange(0, kDensityMax);
    density.SetPos(kDensityStart);
    m_Position = kDensityStart;
    return W::TRUE;
}

W::LRESULT CTool_ClutterDialog::OnColour(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    // COLORREF holds red in its lowest byte while the tint holds blue there: tint 0xFF112233
    // becomes COLORREF 0x00332211, and the way back below swaps the bytes again.
    const W::COLORREF current =
        W::RGB(static_cast<W::BYTE>(m_Tint >> 16), static_cast<W::BYTE>(m_Tint >> 8), static_cast<W::BYTE>(m_Tint));
    W::CColorDialog dialog(current, 0, m_hWnd);
    if (dialog.DoModal(m_hWnd) != W::IDOK) return 0;
    const W::COLORREF chosen = dialog.GetColor();
    const uint32_t red = chosen & 0xFFu;
    const uint32_t green = (chosen >> 8) & 0xFFu;
    const uint32_t blue = (chosen >> 16) & 0xFFu;
    // The dialog's colour has no alpha, so the tint's alpha byte is set to 0xFF.
    m_Tint = 0xFF000000u | (red << 16) | (green << 8) | blue;
    return 0;
}

// ------------------------------------------------------------------ tool

CTool_Clutter::CTool_Clutter(CSupport_TerrainBrush* brush)
    : ITool(317, 318, &m_Dialog), m_Brush(brush), m_SavedSize(Brush().GetSize()) {}

CSupport_TerrainBrush& CTool_Clutter::Brush() const { return m_Brush != nullptr ? *m_Brush : GetTerrainBrush(); }

void CTool_Clutter::Activate() {
    m_Mode = ModeIdle;
    GetConfigManager().Set(ConfigDrawClutter, 1);
    Editor::MarkDrawSettingsChanged();
    Brush().SetSize(m_SavedSize);
    Brush().SetVisible(ERwTools::RenderableShown);
}

void CTool_Clutter::Deactivate() {
    m_Mode = ModeIdle;
    m_SavedSize = Brush().GetSize();
    Brush().SetVisible(ERwTools::RenderableHidden);
}

bool CTool_Clutter::HandleInput(const Tw::CInputEvent& event) {
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    if (mouse == nullptr) return false;
    switch (event.GetEventId()) {
        case Tw::EventMouseButtonDown:
            if ((mouse->m_KeyData & Tw::kMouseButtonLeft) != 0) {
                m_Mode = ModePlacing;
            } else if ((mouse->m_KeyData & Tw::kMouseButtonRight) != 0) {
                m_Mode = ModeDeleting;
            } else {
                return false;
            }
            // The group is opened first and the state saved before the first change, so the undo
            // step holds the clutter as it was before the stroke. Moves save nothing further.
            BeginUndoGroup();
            SaveClutterStateWithUndo();
            Apply();
            // The press goes on to the rest of the input chain.
            return false;
        case Tw::EventMouseMove:
            if (m_Mode == ModeIdle) return false;
            Apply();
            return true;
        case Tw::EventMouseButtonUp:
            // Releasing either button ends the stroke, whichever one began it.
            if ((mouse->m_KeyData & (Tw::kMouseButtonLeft | Tw::kMouseButtonRight)) == 0) return false;
            m_Mode = ModeIdle;
            return true;
        case Tw::EventMouseWheel:
            if ((mouse->m_KeyData & kClutterModifierBits) != (Tw::kKeyDataShift | Tw::kKeyDataCtrl)) return false;
            // A wheel delta of 120 changes the density by 0.1: from 0.505 (position 50) to 0.405,
            // which SetDensity cuts to position 40. Positive deltas lower it.
            m_Dialog.SetDensity(m_Dialog.GetDensity() - static_cast<float>(mouse->m_Delta) / 1200.0f);
            return true;
        default:
            return false;
    }
}

void CTool_Clutter::Apply() {
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    Brush().GetBounds(minX, minY, maxX, maxY);
    // Stops when the brush has no extent in either direction; bounds that are flat in just one
    // direction still go on.
    if (minX == maxX && minY == maxY) return;
    const EGL::C2DVector minimum(minX, minY);
    const EGL::C2DVector maximum(maxX, maxY);
    if (m_Mode == ModePlacing) {
        // Without a type there is nothing to place: clutter of no type would
        // have no name to be saved by.
        const uint32_t type = m_Dialog.GetClutterType();
        if (type == 0) return;
        PlaceClutter(type, minimum, maximum, m_Dialog.GetDensity(), m_Dialog.GetTint());
    } else if (m_Mode == ModeDeleting) {
        DeleteClutter(minimum, maximum, kClutterDeleteRectangle);
    }
    MarkMapModified();
}
