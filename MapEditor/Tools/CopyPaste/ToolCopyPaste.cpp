/*
 * Lifts a rectangle of the map into a CCopyBuffer and sets it down elsewhere, or moves it through
 * pattern files. The tool has two states: a left release with a valid selection fills the buffer
 * and goes from selecting to holding, a right release pastes while holding, and Escape goes back.
 * The dialog's layers, height mode and rotation are read at the moment of the paste. Its file
 * commands work on the tool's one buffer, so opening a pattern or saving the whole map replaces
 * what the mouse copied. Holding does not imply data, which is why drawing and saving ask
 * HoldsData first.
 */
#include "MapEditor/Tools/CopyPaste/ToolCopyPaste.h"

#include <algorithm>

#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainSelection.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "Platform/Win/Ui/CommonDialogs/CommonDialogs.h"
#include "Platform/Win/Ui/Controls.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Strings/Utf.h"

namespace W = Platform::Win;

namespace {

constexpr int32_t kCopyPasteEscape = 27;
// The height modes' strings, in the order they are added.
constexpr uint32_t kCopyPasteModeStrings[] = {289, 290, 291};
// The index is the number of quarter turns; OnInitDialog stores it as the entry's item data, so
// the order must stay.
constexpr const char16_t* kCopyPasteRotations[] = {u"Rotation 0", u"Rotation 90", u"Rotation 180", u"Rotation 270"};

// One folder for the whole process. A dialog takes its copy in OnInitDialog, so a later change
// does not reach a window that is already initialised.
std::string& CopyPastePatternFolder() {
    static std::string folder;
    return folder;
}

// Cuts at the last separator of either kind and drops it: "maps/a.bin" gives "maps", a bare
// "a.bin" gives an empty string.
std::string CopyPasteFolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// ---------------------------------------------------------------- dialog

void CTool_CopyPasteDialog::SetPatternFolder(const std::string& folder) { CopyPastePatternFolder() = folder; }

uint32_t CTool_CopyPasteDialog::GetLayers() const {
    uint32_t layers = CCopyBuffer::kLayerAlways;
    const struct {
        int Control;
        uint32_t Layer;
    } boxes[] = {{kPasteTexturesControl, CCopyBuffer::kLayerTerrainTypes},
                 {kPasteHeightControl, CCopyBuffer::kLayerTerrainHeights},
                 {kPasteEntitiesControl, CCopyBuffer::kLayerEntities},
                 {kPasteClutterControl, CCopyBuffer::kLayerClutter}};
    for (const auto& box : boxes) {
        // Without a window each box counts as checked, which gives 0x08 | 0x01 | 0x02 | 0x04 |
        // 0x10 = 0x1F.
        if (m_hWnd == nullptr || IsDlgButtonChecked(box.Control) == static_cast<W::UINT>(W::BST_CHECKED)) {
            layers |= box.Layer;
        }
    }
    return layers;
}

int32_t CTool_CopyPasteDialog::GetHeightMode() const {
    if (m_hWnd == nullptr) return CCopyBuffer::HeightRelative;
    W::CComboBox list(GetDlgItem(kHeightModeControl));
    const int item = list.GetCurSel();
    // The mode comes from the item data, not the position, so it stays right if the list sorts its
    // strings. No selection (a negative index) falls back to the relative mode.
    return item >= 0 ? static_cast<int32_t>(list.GetItemData(item)) : CCopyBuffer::HeightRelative;
}

int32_t CTool_CopyPasteDialog::GetRotation() const {
    if (m_hWnd == nullptr) return 0;
    W::CComboBox list(GetDlgItem(kRotationControl));
    const int item = list.GetCurSel();
    return item >= 0 ? static_cast<int32_t>(list.GetItemData(item)) : 0;
}

W::LRESULT CTool_CopyPasteDialog::OnInitDialog(W::UINT, W::WPARAM, W::LPARAM, W::BOOL&) {
    for (const int box : {kPasteTexturesControl, kPasteHeightControl, kPasteEntitiesControl, kPasteClutterControl}) {
        CheckDlgButton(box, W::BST_CHECKED);
    }
    W::CComboBox modes(GetDlgItem(kHeightModeControl));
    for (int32_t mode = 0; mode < 3; ++mode) {
        const int item = modes.AddString(Editor::LoadResourceString(kCopyPasteModeStrings[mode]));
        // AddString answers the entry's index, or a negative value on failure, for which there is
        // no entry to attach the mode to.
        if (item >= 0) modes.SetItemData(item, static_cast<uintptr_t>(mode));
    }
    modes.SetCurSel(0);
    W::CComboBox rotations(GetDlgItem(kRotationControl));
    for (int32_t turns = 0; turns < 4; ++turns) {
        const int item = rotations.AddString(kCopyPasteRotations[turns]);
        if (item >= 0) rotations.SetItemData(item, static_cast<uintptr_t>(turns));
    }
    rotations.SetCurSel(0);
    m_SaveFolder = m_OpenFolder = CopyPastePatternFolder();
    return W::TRUE;
}

std::string CTool_CopyPasteDialog::ChooseFile(bool open) {
    // A pattern is saved under a new name as often as over an old one.
    const W::DWORD flags = open ? W::OFN_HIDEREADONLY | W::OFN_NOCHANGEDIR | W::OFN_PATHMUSTEXIST |
                                      W::OFN_FILEMUSTEXIST | W::OFN_LONGNAMES
                                : W::OFN_HIDEREADONLY | W::OFN_NOCHANGEDIR | W::OFN_PATHMUSTEXIST |
                                      W::OFN_LONGNAMES | W::OFN_OVERWRITEPROMPT;
    // The filter is a list of strings closed by an empty one; the literal's own terminator
    // supplies the second zero at its end.
    W::CFileDialog dialog(open, u"BIN", nullptr, flags,
                          u"Bin File\0*.bin\0",
                          W::GetActiveWindow());
    // Must outlive DoModal, since lpstrInitialDir only points into this string.
    const std::u16string folder = Tw::Utf8ToUtf16(open ? m_OpenFolder : m_SaveFolder);
    if (!folder.empty()) dialog.m_ofn.lpstrInitialDir = folder.c_str();
    if (dialog.DoModal(W::GetActiveWindow()) != W::IDOK) return {};
    const std::string path = Tw::Utf16ToUtf8(dialog.m_szFileName);
    // Runs after an open as well as a save, so the next save starts beside the pattern last
    // chosen, while m_OpenFolder keeps its value from OnInitDialog.
    m_SaveFolder = CopyPasteFolderOf(path);
    return path;
}

bool CTool_CopyPasteDialog::OpenPattern() {
    const std::string path = ChooseFile(true);
    if (path.empty()) return false;
    m_Tool.LoadPattern(path);
    return true;
}

bool CTool_CopyPasteDialog::SavePattern() {
    const std::string path = ChooseFile(false);
    if (path.empty()) return false;
    m_Tool.SavePattern(path);
    return true;
}

// Borrows the tool's buffer for the map: a pattern held before is lost, even when the file dialog
// is cancelled, because the copy is made first and the buffer is cleared in either case.
bool CTool_CopyPasteDialog::SaveMapAsPattern() {
    CCopyBuffer& buffer = m_Tool.GetBuffer();
    buffer.CopyWholeMap();
    const bool chosen = SavePattern();
    buffer.Clear();
    return chosen;
}

bool CTool_CopyPasteDialog::PastePatternIntoMap() {
    // True only means that a file was chosen. If reading it failed, the buffer is empty and Paste
    // below has nothing to write.
    if (!OpenPattern()) return false;
    CCopyBuffer& buffer = m_Tool.GetBuffer();
    const SGridSize cells = GetLowResGridSize();
    // The target is in low-res cells, so a grid of 256 by 200 gives 128, 100. The water layers
    // have no check box and are added here; with all four boxes checked the layers are 0x1F | 0x40
    // | 0x80 = 0xDF.
    buffer.Paste(cells.X / 2, cells.Y / 2,
                 GetLayers() | CCopyBuffer::kLayerWaterTypes | CCopyBuffer::kLayerWaterHeights, GetHeightMode(),
                 GetRotation(), 0);
    buffer.Clear();
    return true;
}

W::LRESULT CTool_CopyPasteDialog::OnOpen(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    OpenPattern();
    return 0;
}
W::LRESULT CTool_CopyPasteDialog::OnSave(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    SavePattern();
    return 0;
}
W::LRESULT CTool_CopyPasteDialog::OnSaveMap(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    SaveMapAsPattern();
    return 0;
}
W::LRESULT CTool_CopyPasteDialog::OnPasteIntoMap(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    PastePatternIntoMap();
    return 0;
}

// ------------------------------------------------------------------ tool

CTool_CopyPaste::CTool_CopyPaste(CSupport_TerrainSelection* selection)
    : ITool(295, 305, &m_Dialog), m_Dialog(*this), m_Selection(selection) {}

// Looked up on each call, so a tool built without a selection does not fetch the shared one until
// it is needed.
CSupport_TerrainSelection& CTool_CopyPaste::Selection() const {
    return m_Selection != nullptr ? *m_Selection : GetTerrainSelection();
}

// Leaves the buffer alone: after Escape or a new activation the last pattern can still be saved,
// though it is no longer drawn or pasted until the state is holding again.
void CTool_CopyPaste::SetState(int32_t state) {
    m_State = state;
    if (state == StateSelecting) {
        Selection().Clear();
        Selection().SetEnabled(1);
    } else {
        Selection().SetEnabled(0);
    }
    Selection().SetOverlayOption(true);
}

void CTool_CopyPaste::Activate() { SetState(StateSelecting); }

// m_State keeps its value here; Activate resets it to selecting.
void CTool_CopyPaste::Deactivate() { Selection().SetEnabled(0); }

void CTool_CopyPaste::Render() {
    // The state can be holding with an empty buffer, after a failed load or once a file command
    // has cleared it.
    if (m_State != StateHolding || !m_Buffer.HoldsData()) return;
    ITerrainSelectionOverlay* overlay = Selection().GetOverlay();
    if (overlay == nullptr) return;
    CCopyBuffer::SPoint minimum, maximum;
    // Worked out anew on each call from the current pick and the dialog's rotation, so the outline
    // follows both the mouse and a changed rotation.
    m_Buffer.GetPasteOutline(SurfacePick.LowResX, SurfacePick.LowResY, m_Dialog.GetRotation(), minimum, maximum);
    overlay->Draw(STerrainSelectionRect{minimum.X, minimum.Y, maximum.X, maximum.Y},
                  CSupport_TerrainSelection::kOverlayColour);
}

bool CTool_CopyPaste::HandleInput(const Tw::CInputEvent& event) {
    if (event.GetEventId() == Tw::EventKeyUp) {
        const auto* key = dynamic_cast<const Tw::CKeyEvent*>(&event);
        // Only the low 16 bits are compared with the key code; other keys are left unhandled.
        if (key == nullptr || (key->m_KeyData & 0xFFFF) != kCopyPasteEscape) return false;
        SetState(StateSelecting);
        return true;
    }
    if (event.GetEventId() != Tw::EventMouseButtonUp) return false;
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    if (mouse == nullptr) return false;
    // Tested before the right button, so an event carrying both bits counts as a left release. It
    // is consumed even when nothing valid is selected.
    if ((mouse->m_KeyData & Tw::kMouseButtonLeft) != 0) {
        if (m_State == StateSelecting && Selection().IsValid()) {
            int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
            Selection().GetCellRect(minX, minY, maxX, maxY);
            const SGridSize cells = GetLowResGridSize();
            // The far corner is exclusive, so the grid size itself is a legal value: with 64
            // cells, 70 becomes 64 and -3 becomes 0. The inner max keeps the upper bound from
            // falling below 0, for which std::clamp is undefined.
            auto clampX = [&](int32_t x) { return std::clamp(x, 0, std::max(cells.X, 0)); };
            auto clampY = [&](int32_t y) { return std::clamp(y, 0, std::max(cells.Y, 0)); };
            m_Buffer.Copy(clampX(minX), clampY(minY), clampX(maxX), clampY(maxY));
            SetState(StateHolding);
        }
        return true;
    }
    if ((mouse->m_KeyData & Tw::kMouseButtonRight) != 0) {
        if (m_State == StateHolding) {
            const SGridSize cells = GetLowResGridSize();
            // A target is a cell, not a corner, so the last legal value is one less than above: 63
            // with 64 cells. For an empty grid the max turns the bound -1 into 0.
            const int32_t x = std::clamp(SurfacePick.LowResX, 0, std::max(cells.X - 1, 0));
            const int32_t y = std::clamp(SurfacePick.LowResY, 0, std::max(cells.Y - 1, 0));
            m_Buffer.Paste(x, y, m_Dialog.GetLayers(), m_Dialog.GetHeightMode(), m_Dialog.GetRotation(), 0);
            ClearUndoHistory();
        }
        MarkMapModified();
        return true;
    }
    return false;
}

bool CTool_CopyPaste::LoadPattern(const std::string& diskPath) {
    // Set before reading, so the selection is switched off whether or not the load succeeds. After
    // a failure the tool holds an empty buffer until Escape, another load or a new activation.
    SetState(StateHolding);
    std::string error;
    if (m_Buffer.Load(diskPath, &error)) return true;
    Editor::EditorMessageBox(Tw::Utf8ToUtf16("The pattern could not be read: " + error), u"File Error",
                             W::MB_OK | W::MB_ICONERROR);
    return false;
}

bool CTool_CopyPaste::SavePattern(const std::string& diskPath) {
    if (!m_Buffer.HoldsData()) return false;
    // Save reports failure by throwing. Catching it here keeps a Tw::CException from passing
    // through the dialog's window message handlers, which call this through the save commands.
    try {
        m_Buffer.Save(diskPath);
        return true;
    } catch (const Tw::CException& e) {
        // The path goes to the log only; the message box shows just the reason.
        Tw::LogPrintf("The pattern %s could not be saved: %s\n", diskPath.c_str(), e.GetMessage().c_str());
        Editor::EditorMessageBox(
            Tw::Utf8ToUtf16(std::string("An error has occurred while saving the file: ") + e.GetMessage().c_str()),
            u"File Error", W::MB_OK);
        return false;
    }
}
