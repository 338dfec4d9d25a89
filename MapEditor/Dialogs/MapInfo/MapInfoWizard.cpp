/*
 * Assembles the map-info sheet, runs it and handles its welcome, map parameter and confirmation
 * pages. Run gathers the context and builds a sheet around a copy of the caller's record; the
 * pages edit that copy, which goes back to the caller if the sheet ends with result 1. The
 * parameter page loads its controls in OnInitDialog and stores them in Apply, which stays inactive
 * until loading is complete. The confirmation page holds Finish back until its box is ticked.
 */
#include "MapEditor/Dialogs/MapInfo/MapInfoWizard.h"

#include <algorithm>

#include "EGameLogic/Props/ClimateZoneModels.h"
#include "MapEditor/Dialogs/DialogValues.h"
#include "MapEditor/Shell/ShellServices.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Paint.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Utf.h"

namespace Editor {

using namespace Platform::Win;

namespace {

constexpr UINT kWizardCaption = 233;
constexpr UINT kPropertiesCaption = 309;
constexpr UINT kPropertiesPageTitle = 247;
// The position in this list plus 1 is the record's MaxPlayers, so the first label stands for 1 and
// the fourth for 4.
constexpr UINT kMapTypeLabels[] = {116, 117, 118, 119};
constexpr const char* kGenericClimate = "Generic";
constexpr int kSizeLineStep = 32;
constexpr int kSizePageStep = 128;

// The preview resampled to 90 x 75 RGBA pixels; empty without a picture.
std::vector<uint8_t> ResampledPreview(const Platform::Gfx::Image* preview) {
    // The empty result is what OnPaint tests to leave the preview out. A picture with no width or
    // height is treated like none.
    if (preview == nullptr || preview->width == 0 || preview->height == 0) return {};
    Platform::Kit::Image* source = Platform::Kit::Image::FromGfx(preview->ToRgba());
    Platform::Kit::Image* target = Platform::Kit::Image::Create(kMapInfoPreviewWidth, kMapInfoPreviewHeight, 32);
    std::vector<uint8_t> pixels;
    if (source != nullptr && target != nullptr && target->AllocatePixels() != nullptr &&
        Platform::Kit::Image::Resample(target, source) != nullptr) {
        const uint8_t* bytes = target->GetPixels();
        // The pixels are copied out while the target image still exists, as it is destroyed below.
        pixels.assign(bytes, bytes + static_cast<size_t>(target->GetStride()) * kMapInfoPreviewHeight);
    }
    // Reached after success and failure alike, so whichever of the two images was created is
    // released.
    if (source != nullptr) Platform::Kit::Image::Destroy(source);
    if (target != nullptr) Platform::Kit::Image::Destroy(target);
    return pixels;
}

}  // namespace

// Clamps first and then rounds down to a whole step by integer division. Since rounding comes
// last, the result stays in range only while the minimum is itself a multiple of the step.
int MapInfoSizePosition(int32_t size) {
    const int clamped = std::clamp<int32_t>(size, kMapInfoMinSize, kMapInfoMaxSize);
    return clamped / kMapInfoSizeStep * kMapInfoSizeStep;
}

// ----------------------------------------------------- welcome and confirm

CGUI_MapInfoWizardPageFirst::CGUI_MapInfoWizardPageFirst() {
    SetTitle(kWizardCaption);
    // Hides the header band that the wizard's inner pages show with their title and subtitle.
    m_psp.dwFlags |= PSP_HIDEHEADER;
}

int CGUI_MapInfoWizardPageFirst::OnSetActive() {
    GetPropertySheet().SetWizardButtons(PSWIZB_NEXT);
    return 0;
}

CGUI_MapInfoWizardPageLast::CGUI_MapInfoWizardPageLast() {
    SetTitle(kWizardCaption);
    m_psp.dwFlags |= PSP_HIDEHEADER;
}

// Sets the buttons from the state of the box. The disabled variant keeps Finish visible but
// greyed, so the user sees what the box unlocks.
void CGUI_MapInfoWizardPageLast::ShowButtons() {
    const bool confirmed = IsDlgButtonChecked(kMapInfoConfirmId) == BST_CHECKED;
    GetPropertySheet().SetWizardButtons(PSWIZB_BACK | (confirmed ? PSWIZB_FINISH : PSWIZB_DISABLEDFINISH));
}

int CGUI_MapInfoWizardPageLast::OnSetActive() {
    // Clears the box on each visit, so going back and returning asks for confirmation again.
    // Setting it from code sends no click, hence the direct call to ShowButtons afterwards.
    CheckDlgButton(kMapInfoConfirmId, BST_UNCHECKED);
    ShowButtons();
    return 0;
}

LRESULT CGUI_MapInfoWizardPageLast::OnConfirm(WORD, WORD, HWND, BOOL&) {
    ShowButtons();
    return 0;
}

// ------------------------------------------------------- map parameters

CGUI_MapInfoDescription::CGUI_MapInfoDescription(EGL::CMapInfo* info, bool wizard, bool newMap,
                                                 const SMapInfoContext& context)
    : m_Info(info), m_Wizard(wizard), m_NewMap(newMap), m_Preview(ResampledPreview(context.Preview)) {
    SetTitle(wizard ? kWizardCaption : kPropertiesPageTitle);
    if (wizard) {
        SetHeaderTitle(LoadResourceString(245));
        SetHeaderSubTitle(LoadResourceString(246));
    }
}

LRESULT CGUI_MapInfoDescription::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    SetDlgItemText(kMapInfoNameId, Tw::Utf8ToUtf16(m_Info->Name.c_str()));
    SetDlgItemText(kMapInfoDescriptionId, Tw::Utf8ToUtf16(m_Info->Desc.c_str()));
    CTrackBarCtrl track(GetDlgItem(kMapInfoSizeTrackId));
    track.SetRange(kMapInfoMinSize, kMapInfoMaxSize);
    track.SetLineSize(kSizeLineStep);
    track.SetPageSize(kSizePageStep);
    track.SetTicFreq(kMapInfoSizeStep);
    // The stored size is one more than a track position, and rounding down takes that one off
    // again.
    const int position = MapInfoSizePosition(m_Info->SizeX);
    track.SetPos(position);
    SetDlgItemText(kMapInfoSizeTextId, FormatDecimal(position));
    track.EnableWindow(m_NewMap ? TRUE : FALSE);
    ::Platform::Win::EnableWindow(GetDlgItem(kMapInfoSizeTextId), m_NewMap ? TRUE : FALSE);

    CComboBox mapType(GetDlgItem(kMapInfoMapTypeId));
    for (UINT label : kMapTypeLabels) mapType.AddString(LoadResourceString(label));
    // MaxPlayers of 1 selects entry 0. A value outside the list leaves the box without a
    // selection, which Apply then recognises.
    mapType.SetCurSel(m_Info->MaxPlayers - 1);

    CComboBox climate(GetDlgItem(kMapInfoClimateId));
    const Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    // Starts at 1 because 0 is what Apply stores for no zone. Skipped names make list positions
    // differ from zone IDs, so both directions go through the name.
    for (uint32_t id = 1; zones != nullptr && id < zones->GetNumberOfIDs(); ++id) {
        const Tw::CStr& name = zones->GetName(id);
        if (!name.IsEmpty() && name != kGenericClimate) climate.AddString(Tw::Utf8ToUtf16(name.c_str()));
    }
    // The first entry is the fallback; it stays selected if the record's zone is invalid or not
    // listed, as with Generic.
    climate.SetCurSel(0);
    if (zones != nullptr && zones->IsValidID(m_Info->ClimateZone)) {
        const int index = climate.FindStringExact(-1, Tw::Utf8ToUtf16(zones->GetName(m_Info->ClimateZone).c_str()));
        if (index >= 0) climate.SetCurSel(index);
    }
    climate.EnableWindow(m_NewMap ? TRUE : FALSE);
    // Must come last. Filling the text fields can send change notifications, and an Apply at that
    // point would overwrite the record from controls not yet loaded.
    m_Initialised = true;
    return TRUE;
}

void CGUI_MapInfoDescription::Apply() {
    if (!m_Initialised) return;
    // The text is cut before the conversion, so the limit applies to the entered text and not to
    // its UTF-8 bytes.
    m_Info->Name = Tw::Utf16ToUtf8(LimitChars(GetDlgItemText(kMapInfoNameId), kMapInfoTextChars)).c_str();
    m_Info->Desc = Tw::Utf16ToUtf8(LimitChars(GetDlgItemText(kMapInfoDescriptionId), kMapInfoTextChars)).c_str();
    // Maps are square and one larger than the slider position: 512 would be stored as 513 in both
    // directions.
    const int size = CTrackBarCtrl(GetDlgItem(kMapInfoSizeTrackId)).GetPos() + 1;
    m_Info->SizeX = size;
    m_Info->SizeY = size;
    // A map type the list does not offer stays as the record has it.
    const int mapType = CComboBox(GetDlgItem(kMapInfoMapTypeId)).GetCurSel();
    if (mapType >= 0) m_Info->MaxPlayers = mapType + 1;
    const CComboBox climate(GetDlgItem(kMapInfoClimateId));
    const Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    const int chosen = climate.GetCurSel();
    // Looks the zone up by its displayed name. Without an ID manager or a selection the record
    // gets zone 0.
    m_Info->ClimateZone =
        zones != nullptr && chosen >= 0 ? zones->GetIDByName(Tw::Utf16ToUtf8(climate.GetLBText(chosen)).c_str()) : 0;
}

int CGUI_MapInfoDescription::OnSetActive() {
    // The plain properties sheet has no Back and Next buttons to set.
    if (m_Wizard) GetPropertySheet().SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return 0;
}

int CGUI_MapInfoDescription::OnWizardNext() {
    // Moving the slider does not store the size in OnTrack, so it is taken over here at the
    // latest.
    Apply();
    return 0;
}

// Snaps the slider to whole steps while it moves and shows the result beside it. Scroll messages
// of other controls are passed on by clearing handled.
LRESULT CGUI_MapInfoDescription::OnTrack(UINT, WPARAM, LPARAM lParam, BOOL& handled) {
    CTrackBarCtrl track(GetDlgItem(kMapInfoSizeTrackId));
    if (reinterpret_cast<HWND>(lParam) != track.m_hWnd) {
        handled = FALSE;
        return 0;
    }
    const int position = MapInfoSizePosition(track.GetPos());
    track.SetPos(position);
    SetDlgItemText(kMapInfoSizeTextId, FormatDecimal(position));
    return 0;
}

LRESULT CGUI_MapInfoDescription::OnControlCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
    switch (LOWORD(wParam)) {
        case kMapInfoNameId:
        case kMapInfoDescriptionId:
        case kMapInfoClimateId:
        case kMapInfoMapTypeId:
        case kMapInfoSizeTextId:
        case kMapInfoSizeTrackId:
            // The notification code is not looked at, so any command from these controls stores
            // the whole page.
            Apply();
            return 0;
        default:
            handled = FALSE;
            return 0;
    }
}

// BeginPaint and EndPaint are called even without a preview, because they mark the window as
// painted; otherwise Windows would keep sending paint messages.
LRESULT CGUI_MapInfoDescription::OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(m_hWnd, &paint);
    if (dc != nullptr && !m_Preview.empty()) {
        RECT frame{};
        ::Platform::Win::GetWindowRect(GetDlgItem(kMapInfoPreviewFrameId), &frame);
        // The frame's rectangle arrives in screen coordinates, while the device context draws in
        // those of the page.
        ScreenToClient(&frame);
        BITMAPINFO info;
        info.bmiHeader.biWidth = kMapInfoPreviewWidth;
        info.bmiHeader.biHeight = -kMapInfoPreviewHeight;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_BITFIELDS;
        info.bmiHeader.biSizeImage = static_cast<DWORD>(m_Preview.size());
        // The masks name red, green and blue in that order. Red sits in the lowest byte, as in the
        // RGBA preview, whereas a plain 32-bit bitmap would have blue there.
        info.bmiColors[0] = 0x000000FFu;
        info.bmiColors[1] = 0x0000FF00u;
        info.bmiColors[2] = 0x00FF0000u;
        StretchDIBits(dc, frame.left, frame.top, frame.Width(), frame.Height(), 0, 0, kMapInfoPreviewWidth,
                      kMapInfoPreviewHeight, m_Preview.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    EndPaint(m_hWnd, &paint);
    return 0;
}

// ---------------------------------------------------------------- sheet

CGUI_MapInfo::CGUI_MapInfo(bool wizard, bool newMap, const EGL::CMapInfo& info, const SMapInfoContext& context)
    : m_Info(info),
      m_Description(&m_Info, wizard, newMap, context),
      m_Player(&m_Info, context),
      m_Diplomacy(&m_Info),
      m_Resources(&m_Info, context) {
    // The pages were given the address of m_Info, and the resources page already edits its goods
    // while being constructed. The record must therefore stay declared before the pages, as
    // members are initialised in order of declaration.
    if (wizard) {
        SetTitle(LoadResourceString(kWizardCaption));
        SetWizardMode();
        SetHeader(kMapInfoHeaderBitmap);
        SetWatermark(kMapInfoWatermarkBitmap);
        // The order of this list is the order in which Next walks through the pages.
        for (CPropertyPageBase* page : std::initializer_list<CPropertyPageBase*>{
                 &m_First, &m_Description, &m_Player, &m_Diplomacy, &m_Resources, &m_Last}) {
            AddPage(page);
        }
    } else {
        SetTitle(LoadResourceString(kPropertiesCaption));
        // The other pages are constructed but not added, so goods unknown to the ID manager leave
        // the copy in this form too.
        AddPage(&m_Description);
    }
}

bool CMapInfoWizard::Run(EMapInfoForm form, EGL::CMapInfo& info, HWND parent) {
    const SMapInfoContext context = m_Context ? m_Context() : SMapInfoContext{};
    CGUI_MapInfo sheet(form != EMapInfoForm::Properties, form == EMapInfoForm::NewMapWizard, info, context);
    // Any result other than 1 leaves the caller's record untouched, as the edits went into the
    // sheet's copy.
    if (sheet.DoModal(parent) != 1) return false;
    info = sheet.GetMapInfo();
    return true;
}

}  // namespace Editor
