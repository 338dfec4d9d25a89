/*
 * Turns mouse strokes over the terrain into height changes under the brush. HandleInput opens an
 * undo group on button down, then runs ApplyStep for that event and for later moves; ApplyStep
 * picks raise, lower, flatten, noise or smooth from the buttons and modifiers. Those operations
 * take their squares from the brush and their strength or plateau from the dialog, and write
 * through WriteHeight, which records undo and widens the dirty rectangle. Button up and Deactivate
 * rebuild blocking over that rectangle. Activate and Deactivate also restore and save the tool's
 * own brush size and shape, since the brush may be shared.
 */
#include "MapEditor/Tools/TerrainHeight/ToolTerrainHeight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "EGameLogic/Editing/SurfaceEditing.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "Platform/Win/Ui/Controls.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/Strings/Utf.h"

namespace W = Platform::Win;

namespace {

// Trackbar positions, not factors: position 20 is a strength of 0.2. The minimum of 1 keeps the
// strength from reaching zero.
constexpr int kHeightStrengthMin = 1;
constexpr int kHeightStrengthMax = 100;
constexpr int kHeightStrengthStart = 20;
constexpr int32_t kHeightPlateauStart = 2000;
constexpr size_t kHeightPlateauChars = 127;
// Masks off the mouse buttons, so that a comparison with one modifier also demands that the other
// two are up.
constexpr int32_t kHeightModifierBits = Tw::kKeyDataShift | Tw::kKeyDataAlt | Tw::kKeyDataCtrl;

// The cursors of the tool's modes.
constexpr int kHeightCursorArrow = 1;
constexpr int kHeightCursorPick = 2;
constexpr int kHeightCursorNoise = 4;
constexpr int kHeightCursorSmooth = 5;
constexpr int kHeightCursorRaise = 6;

// The 5 x 5 Gaussian, 273 in all.
constexpr int32_t kHeightKernel[5][5] = {
    {1, 4, 7, 4, 1}, {4, 16, 26, 16, 4}, {7, 26, 41, 26, 7}, {4, 16, 26, 16, 4}, {1, 4, 7, 4, 1}};
// Dividing by the kernel's own sum keeps flat ground flat: 25 samples of height h add up to 273 x
// h and give h back.
constexpr int32_t kHeightKernelSum = 273;

bool HeightWrapBrush() { return GetConfigManager().Get(ConfigWrapBrush) != 0; }

// Into 0 .. size - 1, the other side's positions for those beyond an edge.
int32_t HeightWrap(int32_t value, int32_t size) {
    // A map without size would make the modulo below divide by zero.
    if (size <= 0) return value;
    const int32_t wrapped = value % size;
    // The remainder takes the sign of the value, so a negative one needs the size added: with size
    // 100, -3 gives -3 and then 97, while 103 gives 3.
    return wrapped < 0 ? wrapped + size : wrapped;
}

void HeightWrapPosition(int32_t& x, int32_t& y) {
    if (!HeightWrapBrush()) return;
    const SGridSize size = GetHiResGridSize();
    x = HeightWrap(x, size.X);
    y = HeightWrap(y, size.Y);
}

// The brush's box as hi-res positions: the minimum rounded up, the
// maximum down.
void HeightBrushBox(const CSupport_TerrainBrush& brush, int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) {
    // Brush bounds are in world units, 100 to a hi-res square. Bounds of 250 to 730 give positions
    // 3 to 7, those that really lie inside. A brush that falls between two positions gives a
    // maximum below the minimum, which Smooth tests for.
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    brush.GetBounds(x0, y0, x1, y1);
    minX = static_cast<int32_t>(std::ceil(x0 / 100.0f));
    minY = static_cast<int32_t>(std::ceil(y0 / 100.0f));
    maxX = static_cast<int32_t>(std::floor(x1 / 100.0f));
    maxY = static_cast<int32_t>(std::floor(y1 / 100.0f));
}

}  // namespace

// ---------------------------------------------------------------- dialog

CSupport_TerrainBrush& CTool_TerrainHeightDialog::Brush() const {
    return m_Brush != nullptr ? *m_Brush : GetTerrainBrush();
}

// Reads the trackbar itself while the window exists, because dragging it does not update
// m_StrengthPosition; the member answers when there is no window.
float CTool_TerrainHeightDialog::GetStrength() const {
    const int position = m_hWnd != nullptr ? W::CTrackBarCtrl(GetDlgItem(kStrengthControl)).GetPos() : m_StrengthPosition;
    return static_cast<float>(position) / 100.0f;
}

void CTool_TerrainHeightDialog::SetStrength(float strength) {
    // The limits are tested before the cast, so a huge value never reaches the int conversion.
    // 0.257 becomes position 25, 0 becomes 1 and 3.0 becomes 100.
    const double scaled = static_cast<double>(strength) * 100.0;
    const int position = scaled <= kHeightStrengthMin   ? kHeightStrengthMin
                         : scaled >= kHeightStrengthMax ? kHeightStrengthMax
                                                        : static_cast<int>(scaled);
    m_StrengthPosition = position;
    if (m_hWnd != nullptr) W::CTrackBarCtrl(GetDlgItem(kStrengthControl)).SetPos(position);
}

// Parses the text as far as it is a number: "12abc" gives 12, "abc" gives 0 and so -1. A number
// beyond 32 bits, such as 3000000000, is held at INT32_MAX and also answers -1, which Flatten
// takes as nothing to do.
int32_t CTool_TerrainHeightDialog::GetPlateauHeight() const {
    std::u16string text = m_hWnd != nullptr ? GetDlgItemText(kPlateauControl) : m_PlateauText;
    if (text.size() > kHeightPlateauChars) text.resize(kHeightPlateauChars);
    std::string digits;
    // Characters outside ASCII become '?', which ends the number at that place instead of being
    // cut down to some digit by the narrowing.
    for (char16_t c : text) digits += c < 0x80 ? static_cast<char>(c) : '?';
    // As the C library converts: a number too long for 32 bits is the
    // largest one.
    const long long value = std::strtoll(digits.c_str(), nullptr, 10);
    const int32_t height = value > INT32_MAX   ? INT32_MAX
                           : value < INT32_MIN ? INT32_MIN
                                               : static_cast<int32_t>(value);
    return height < 1 || height == INT32_MAX ? -1 : height;
}

void CTool_TerrainHeightDialog::SetPlateauHeight(int32_t height) {
    m_PlateauText = Tw::Utf8ToUtf16(std::to_string(height));
    if (m_hWnd != nullptr) SetDlgItemText(kPlateauControl, m_PlateauText);
}

void CTool_TerrainHeightDialog::OnToolActivated() {
    // Without a window there is no list to fill, and m_ListFilled stays false so that a later
    // activation does it. Once filled, the list is left alone, which keeps the user's selection
    // and avoids double entries.
    if (m_ListFilled || m_hWnd == nullptr) return;
    W::CComboBox list(GetDlgItem(kBrushTypeControl));
    for (const BrushShape& shape : Brush().GetShapes()) {
        std::u16string title = shape.Path;
        // Cuts the path down to a title: "shapes\round.bmp" loses its folder, then its extension,
        // and gets a capital, giving "Round".
        const size_t slash = title.find_last_of(u"\\/");
        if (slash != std::u16string::npos) title.erase(0, slash + 1);
        const size_t dot = title.rfind(u'.');
        if (dot != std::u16string::npos) title.erase(dot);
        if (!title.empty() && title[0] >= u'a' && title[0] <= u'z') title[0] = static_cast<char16_t>(title[0] - 32);
        const int item = list.AddString(title);
        // The shape's index travels with the item, since an item's place in the list need not
        // equal it.
        if (item >= 0) list.SetItemData(item, shape.Index);
    }
    // Falls back to the first item when no item carries index 0, and to no selection when the list
    // is empty.
    int selected = list.GetCount() > 0 ? 0 : -1;
    for (int item = 0; item < list.GetCount(); ++item) {
        if (list.GetItemData(item) == 0) {
            selected = item;
            break;
        }
    }
    // Setting the selection from code sends no CBN_SELCHANGE, so the brush is not touched here;
    // Activate sets its shape.
    if (selected >= 0) list.SetCurSel(selected);
    m_ListFilled = true;
}

W::LRESULT CTool_TerrainHeightDialog::OnInitDialog(W::UINT, W::WPARAM, W::LPARAM, W::BOOL&) {
    W::CTrackBarCtrl strength(GetDlgItem(kStrengthControl));
    // The range goes in before the position, so that the position is judged against the tool's
    // limits.
    strength.SetRange(kHeightStrengthMin, kHeightStrengthMax);
    strength.SetPos(kHeightStrengthStart);
    m_StrengthPosition = kHeightStrengthStart;
    SetPlateauHeight(kHeightPlateauStart);
    return W::TRUE;
}

W::LRESULT CTool_TerrainHeightDialog::OnBrushTypeChanged(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    W::CComboBox list(GetDlgItem(kBrushTypeControl));
    const int item = list.GetCurSel();
    // GetCurSel answers a negative value when nothing is selected, and then the brush keeps its
    // shape.
    if (item >= 0) Brush().SetShape(static_cast<uint32_t>(list.GetItemData(item)));
    return 0;
}

// ------------------------------------------------------------------ tool

CTool_TerrainHeight::CTool_TerrainHeight(CSupport_TerrainBrush* brush)
    : ITool(296, 212, &m_Dialog), m_Dialog(brush), m_Brush(brush), m_SavedSize(Brush().GetSize()) {}

CSupport_TerrainBrush& CTool_TerrainHeight::Brush() const { return m_Brush != nullptr ? *m_Brush : GetTerrainBrush(); }

void CTool_TerrainHeight::GetDirtyRect(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const {
    minX = m_DirtyMinX;
    minY = m_DirtyMinY;
    maxX = m_DirtyMaxX;
    maxY = m_DirtyMaxY;
}

// Puts back the size and shape that the last Deactivate saved. On first use these are the brush's
// size at construction and shape 0. Terrain drawing is switched on as well, because the tool works
// on visible ground.
void CTool_TerrainHeight::Activate() {
    m_Applying = false;
    GetConfigManager().Set(ConfigDrawTerrain, 1);
    Editor::MarkDrawSettingsChanged();
    Brush().SetSize(m_SavedSize);
    Brush().SetShape(m_SavedShape);
    Brush().SetVisible(ERwTools::RenderableShown);
    Editor::SetEditorCursor(kHeightCursorRaise);
}

void CTool_TerrainHeight::Deactivate() {
    const SGridSize size = GetHiResGridSize();
    // The rectangle starts at the picked position, which need not lie in the map, so it is brought
    // inside before the rebuild. The inner max keeps the upper limit at 0 or more for an empty
    // map, as std::clamp needs limits in order.
    m_DirtyMinX = std::clamp(m_DirtyMinX, 0, std::max(size.X - 1, 0));
    m_DirtyMinY = std::clamp(m_DirtyMinY, 0, std::max(size.Y - 1, 0));
    m_DirtyMaxX = std::clamp(m_DirtyMaxX, 0, std::max(size.X - 1, 0));
    m_DirtyMaxY = std::clamp(m_DirtyMaxY, 0, std::max(size.Y - 1, 0));
    m_Applying = false;
    // Size and shape must be read before SelectDefaultShape, or the default shape would be
    // remembered in place of the user's.
    m_SavedSize = Brush().GetSize();
    m_SavedShape = Brush().GetShape();
    Brush().SelectDefaultShape();
    Brush().SetVisible(ERwTools::RenderableHidden);
    RebuildDirtyBlocking();
    Editor::SetEditorCursor(kHeightCursorArrow);
}

void CTool_TerrainHeight::RebuildDirtyBlocking() { RebuildBlocking(m_DirtyMinX, m_DirtyMinY, m_DirtyMaxX, m_DirtyMaxY); }

bool CTool_TerrainHeight::HandleInput(const Tw::CInputEvent& event) {
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    const auto* key = dynamic_cast<const Tw::CKeyEvent*>(&event);
    switch (event.GetEventId()) {
        case Tw::EventMouseButtonDown: {
            if (mouse == nullptr || (mouse->m_KeyData & (Tw::kMouseButtonLeft | Tw::kMouseButtonRight)) == 0) {
                return false;
            }
            // Starts a new dirty rectangle as a single point, scaling the low-res pick by 4 to
            // hi-res units; WriteHeight widens it from there. This has to come before the first
            // ApplyStep, as does BeginUndoGroup, so that the first change belongs to this stroke.
            m_DirtyMinX = m_DirtyMaxX = SurfacePick.LowResX * 4;
            m_DirtyMinY = m_DirtyMaxY = SurfacePick.LowResY * 4;
            m_Applying = true;
            BeginUndoGroup();
            int32_t x = SurfacePick.HiResX;
            int32_t y = SurfacePick.HiResY;
            HeightWrapPosition(x, y);
            // The height is taken once, at the press and before any change, so Alt + right keeps
            // offering this height however far the mouse then moves.
            m_PickedHeight = GetTerrainHeight(x, y);
            m_PickedInside = GetHiResGridSize().Contains(x, y);
            ApplyStep(mouse->m_KeyData);
            return true;
        }
        case Tw::EventMouseMove:
            if (!m_Applying || mouse == nullptr) return false;
            ApplyStep(mouse->m_KeyData);
            return true;
        case Tw::EventMouseButtonUp:
            // The release of any button ends the stroke, even if the other is still held.
            if (!m_Applying) return false;
            RebuildDirtyBlocking();
            m_Applying = false;
            return true;
        case Tw::EventMouseWheel:
            if (mouse == nullptr || (mouse->m_KeyData & kHeightModifierBits) != (Tw::kKeyDataShift | Tw::kKeyDataCtrl)) {
                return false;
            }
            // A delta of 120 is a step of 0.1, and a positive one lowers the strength: 0.20
            // becomes 0.10. SetStrength holds the result within the trackbar's range.
            m_Dialog.SetStrength(m_Dialog.GetStrength() - static_cast<float>(mouse->m_Delta) / 1200.0f);
            return true;
        case Tw::EventKeyDown:
        case Tw::EventKeyUp: {
            if (key == nullptr) return false;
            const int32_t modifiers = key->m_KeyData & kHeightModifierBits;
            int cursor = kHeightCursorRaise;
            // The cursor wants exactly one modifier; any combination shows the raise cursor.
            // ApplyStep is looser and takes the first match in its own order.
            if (modifiers == Tw::kKeyDataShift) {
                cursor = kHeightCursorSmooth;
            } else if (modifiers == Tw::kKeyDataAlt) {
                cursor = kHeightCursorPick;
            } else if (modifiers == Tw::kKeyDataCtrl) {
                cursor = kHeightCursorNoise;
            }
            Editor::SetEditorCursor(cursor);
            // Raising and lowering scale with each square's weight, while the other modes ignore
            // it, so the brush display switches with the mode.
            Brush().SetBinaryDisplay(cursor != kHeightCursorRaise);
            // Key events are left unhandled even though the cursor changed, so others can still
            // act on them.
            return false;
        }
        default:
            return false;
    }
}

void CTool_TerrainHeight::ApplyStep(int32_t keyData) {
    const bool left = (keyData & Tw::kMouseButtonLeft) != 0;
    const bool right = (keyData & Tw::kMouseButtonRight) != 0;
    const bool shift = (keyData & Tw::kKeyDataShift) != 0;
    const bool ctrl = (keyData & Tw::kKeyDataCtrl) != 0;
    const bool alt = (keyData & Tw::kKeyDataAlt) != 0;
    // Wrap setting, grid size and height source are fetched once here for ReadHeight and
    // WriteHeight, which run for every square and rely on these members being fresh.
    m_StepWrap = HeightWrapBrush();
    m_StepGrid = GetHiResGridSize();
    const EGL::CLandscape* landscape = EditedTerrain() != nullptr ? EditedMapLandscape() : nullptr;
    m_StepHeights = landscape != nullptr ? landscape->GetTerrainHiRes() : nullptr;
    uint32_t changed = 0;
    // The order decides mixed input: Shift beats Ctrl, and both beat Alt, but only with the left
    // button. With the right button Shift and Ctrl have no effect, so it still lowers. With both
    // buttons and no modifier the right one wins.
    if (left && shift) {
        changed = Smooth();
    } else if (left && ctrl) {
        changed = Noise();
    } else if (alt) {
        if (left) {
            changed = Flatten();
        } else {
            m_Dialog.SetPlateauHeight(m_PickedHeight);
        }
    } else if (right) {
        changed = RaiseOrLower(-1);
    } else if (!left) {
        // A move with no button held, and no Alt, ends the stroke, so later moves are ignored
        // until the next press.
        m_Applying = false;
    } else {
        changed = RaiseOrLower(1);
    }
    if (changed > 0) MarkMapModified();
}

int32_t CTool_TerrainHeight::ReadHeight(int32_t x, int32_t y) const {
    if (m_StepWrap) x = HeightWrap(x, m_StepGrid.X), y = HeightWrap(y, m_StepGrid.Y);
    // Without a direct height source the read goes through the editing access, one square at a
    // time.
    if (m_StepHeights == nullptr) return GetTerrainHeight(x, y);
    return m_StepGrid.Contains(x, y) ? m_StepHeights->GetHeight(x, y) : -1;
}

// Expects an open undo group. The dirty rectangle grows by the wrapped position, so a brush across
// an edge widens it to nearly the whole map: with width 100, writes at 98 and 1 give 1 to 98. A
// position outside the map changes nothing and answers false.
bool CTool_TerrainHeight::WriteHeight(int32_t x, int32_t y, int32_t height) {
    if (m_StepWrap) x = HeightWrap(x, m_StepGrid.X), y = HeightWrap(y, m_StepGrid.Y);
    if (!m_StepGrid.Contains(x, y)) return false;
    SetTerrainHeightWithUndo(x, y, height);
    m_DirtyMinX = std::min(m_DirtyMinX, x);
    m_DirtyMinY = std::min(m_DirtyMinY, y);
    m_DirtyMaxX = std::max(m_DirtyMaxX, x);
    m_DirtyMaxY = std::max(m_DirtyMaxY, y);
    return true;
}

// Moves each square by sign x weight x strength x kRaiseScale, rounded to the nearest whole unit.
// At strength 0.2 a weight of 1 gives 6 and a weight of 0.5 gives 3, while 0.05 gives 0.3 and so
// no change. A square outside the map reads as -1 and is then refused by WriteHeight.
uint32_t CTool_TerrainHeight::RaiseOrLower(int32_t sign) {
    std::vector<SWeightedSquare> squares;
    Brush().CollectWeightedSquares(squares);
    const float strength = m_Dialog.GetStrength();
    uint32_t changed = 0;
    for (const SWeightedSquare& square : squares) {
        const float amount = static_cast<float>(sign) * square.Weight * strength * static_cast<float>(kRaiseScale);
        const int32_t delta = static_cast<int32_t>(std::floor(amount + 0.5f));
        const int32_t old = ReadHeight(square.X, square.Y);
        const int32_t height = old + delta;
        // Ground that would reach 0 stays as it is.
        if (height > 0 && height != old && WriteHeight(square.X, square.Y, height)) ++changed;
    }
    return changed;
}

uint32_t CTool_TerrainHeight::Flatten() {
    const int32_t plateau = m_Dialog.GetPlateauHeight();
    if (plateau == -1) return 0;
    std::vector<SWeightedSquare> squares;
    Brush().CollectWeightedSquares(squares);
    uint32_t changed = 0;
    for (const SWeightedSquare& square : squares) {
        // Every square goes straight to the plateau, whatever its weight or the strength. Squares
        // already there are skipped, which keeps them out of the undo group and the count.
        if (ReadHeight(square.X, square.Y) != plateau && WriteHeight(square.X, square.Y, plateau)) ++changed;
    }
    return changed;
}

uint32_t CTool_TerrainHeight::Noise() {
    const float diameter = Brush().GetDiameter();
    std::vector<SWeightedSquare> squares;
    Brush().CollectWeightedSquares(squares);
    uint32_t changed = 0;
    for (const SWeightedSquare& square : squares) {
        // The brush's diameter sets the size of the noise; strength and weight play no part. A
        // draw of 0.75 with diameter 500 gives (750 - 500) / 50 = 5. The cast below drops the
        // fraction, so a delta between -1 and 1 changes nothing.
        const float delta = (Editor::RandomUnit() * 2.0f * diameter - diameter) / 50.0f;
        const int32_t old = ReadHeight(square.X, square.Y);
        const int32_t height = old + static_cast<int32_t>(delta);
        if (height != old && WriteHeight(square.X, square.Y, height)) ++changed;
    }
    return changed;
}

// Works in two passes: it copies the heights under the brush to a buffer, then averages from that
// copy. Reading live heights instead would let squares already smoothed in this step affect their
// neighbours, and the result would depend on the squares' order.
uint32_t CTool_TerrainHeight::Smooth() {
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    HeightBrushBox(Brush(), minX, minY, maxX, maxY);
    if (maxX < minX || maxY < minY) return 0;
    // The box includes both ends and needs two more squares on either side for the kernel:
    // positions 10 to 14 give 9 columns, covering 8 to 16.
    const int32_t columns = maxX - minX + 5;
    const int32_t rows = maxY - minY + 5;
    m_SmoothingBuffer.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    EGL::ISurfaceEditing* terrain = EditedTerrain();
    const SGridSize size = GetHiResGridSize();
    if (terrain == nullptr || size.X <= 0 || size.Y <= 0) return 0;
    const bool wrap = HeightWrapBrush();
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            int32_t x = minX - 2 + column;
            int32_t y = minY - 2 + row;
            if (wrap) {
                x = HeightWrap(x, size.X);
                y = HeightWrap(y, size.Y);
            } else {
                // Without wrapping, the edge squares are repeated outwards, so the kernel always
                // finds 25 heights and the border is not pulled towards an outside value.
                x = std::clamp(x, 0, size.X - 1);
                y = std::clamp(y, 0, size.Y - 1);
            }
            m_SmoothingBuffer[static_cast<size_t>(row) * columns + column] = terrain->GetHeight(x, y);
        }
    }
    std::vector<SWeightedSquare> squares;
    Brush().CollectWeightedSquares(squares);
    const float strength = m_Dialog.GetStrength();
    uint32_t changed = 0;
    for (const SWeightedSquare& square : squares) {
        const int32_t column = square.X - minX + 2;
        const int32_t row = square.Y - minY + 2;
        // Drops squares outside the brush's box; for the others, reads up to two squares away stay
        // within the buffer.
        if (column < 2 || row < 2 || column >= columns - 2 || row >= rows - 2) continue;
        int32_t sum = 0;
        for (int32_t dy = -2; dy <= 2; ++dy) {
            for (int32_t dx = -2; dx <= 2; ++dx) {
                sum += m_SmoothingBuffer[static_cast<size_t>(row + dy) * columns + column + dx] *
                       kHeightKernel[dy + 2][dx + 2];
            }
        }
        const int32_t old = m_SmoothingBuffer[static_cast<size_t>(row) * columns + column];
        const int32_t average = sum / kHeightKernelSum;
        // Strength is the share of the way to the average: from 900 towards 1000 at 0.2 the step
        // is 20. The fraction is cut off, so a difference of 4 gives 0.8 and the square stays,
        // which means repeated steps stop short of perfectly even ground.
        const int32_t step = static_cast<int32_t>(static_cast<float>(average - old) * strength);
        if (step != 0 && WriteHeight(square.X, square.Y, old + step)) ++changed;
    }
    return changed;
}
