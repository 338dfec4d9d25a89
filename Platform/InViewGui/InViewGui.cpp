/*
 * Runs small dialogs inside a view: a Dialog owns its controls, reacts to window messages and
 * draws itself as coloured quads. Input enters at Dialog::MsgProc, which handles the mouse by hit
 * test and capture and hands keys to an edit box; the resulting changes reach the owner through
 * SendEvent and its callback. OnRender gathers all controls and their text into one vertex list
 * for a single draw call. It needs a manager from Init that holds a device which is not lost.
 */
#include "Platform/InViewGui/InViewGui.h"

#include <algorithm>

#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Win/Ui/Messages.h"

namespace Platform::InViewGui {

namespace {

// ASCII 32 .. 126: five rows of three cells, one octal digit a row.
constexpr const char* kGlyphs[95] = {
    "00000", "22202", "55000", "57575", "36736", "51245", "25257", "22000", "12221", "42224", "05250", "02720",
    "00024", "00700", "00002", "11244", "75557", "26227", "71747", "71717", "55711", "74717", "74757", "71111",
    "75757", "75717", "02020", "02024", "12421", "07070", "42124", "71202", "75547", "25755", "65656", "34443",
    "65556", "74647", "74644", "34553", "55755", "72227", "11153", "55655", "44447", "57555", "65555", "25552",
    "65644", "25563", "65655", "34216", "72222", "55557", "55552", "55575", "55255", "55222", "71247", "64446",
    "44211", "32223", "25000", "00007", "42000", "03553", "44656", "03443", "11353", "03743", "12724", "35316",
    "44655", "20222", "10116", "45655", "62227", "07755", "00655", "00252", "06564", "03531", "00644", "03216",
    "27223", "00553", "00552", "00577", "00525", "55316", "07247", "32623", "22222", "62326", "03600"};

// Must match FVF_XYZRHW | FVF_DIFFUSE, which OnRender gives to SetFVF: four floats, then a 32-bit
// colour, 20 bytes in all. Moving or adding a field would make the device misread the vertices.
struct SQuadVertex {
    float x, y, z, rhw;
    uint32_t colour;
};

// The top byte is alpha: 0xC0 is 192 of 255, so frames, buttons and tracks let about a quarter of
// the view show through, while the thumb and the text are opaque.
constexpr uint32_t kFrameColour = 0xC0202020u;
constexpr uint32_t kButtonColour = 0xC0484848u;
constexpr uint32_t kTrackColour = 0xC0707070u;
constexpr uint32_t kThumbColour = 0xFFD8D8D8u;
constexpr uint32_t kTextColour = 0xFFFFFFFFu;

void AddRect(std::vector<SQuadVertex>& out, float x0, float y0, float x1, float y1, uint32_t colour) {
    const SQuadVertex a{x0, y0, 0.0f, 1.0f, colour}, b{x1, y0, 0.0f, 1.0f, colour}, c{x0, y1, 0.0f, 1.0f, colour},
        d{x1, y1, 0.0f, 1.0f, colour};
    out.insert(out.end(), {a, b, c, c, b, d});
}

// The text's lit cells as quads, cells of height / 5 pixels, smaller where
// the text would run past `width`.
void AddText(std::vector<SQuadVertex>& out, std::u16string_view text, float x, float y, int height, float width) {
    float cell = static_cast<float>(height) / 5.0f;
    // A character takes four cells, three for the glyph and one as a gap. With height 10 a cell is
    // 2 pixels; 20 characters in a width of 120 bring it down to 120 / 80 = 1.5.
    if (!text.empty() && width > 0.0f) cell = std::min(cell, width / (4.0f * static_cast<float>(text.size())));
    // The floor of one pixel wins over the width, so a very long text still runs past it.
    cell = std::max(1.0f, cell);
    for (char16_t character : text) {
        for (int row = 0; row < 5; ++row) {
            const uint8_t bits = GlyphRow(character, row);
            for (int column = 0; column < 3; ++column) {
                // Bit 4 is the left cell, 2 the middle and 1 the right, so a digit 5 lights left
                // and right.
                if ((bits & (4 >> column)) == 0) continue;
                const float px = x + cell * static_cast<float>(column), py = y + cell * static_cast<float>(row);
                AddRect(out, px, py, px + cell, py + cell, kTextColour);
            }
        }
        x += cell * 4.0f;
    }
}

}  // namespace

// A character outside 32 to 126 shows as a question mark and a row outside 0 to 4 is blank, which
// keeps both table indexes in range.
uint8_t GlyphRow(char16_t character, int row) {
    if (row < 0 || row > 4) return 0;
    const char16_t index = character >= 32 && character <= 126 ? character - 32 : u'?' - 32;
    return static_cast<uint8_t>(kGlyphs[index][row] - '0');
}

// Gives the number of quads AddText adds for the same text, one per lit cell; the text's size and
// place do not affect it.
size_t CountGlyphQuads(std::u16string_view text) {
    size_t count = 0;
    for (char16_t character : text) {
        for (int row = 0; row < 5; ++row) {
            const uint8_t bits = GlyphRow(character, row);
            count += ((bits >> 2) & 1) + ((bits >> 1) & 1) + (bits & 1);
        }
    }
    return count;
}

Result DialogResourceManager::OnCreateDevice(Gfx::IDevice* device) {
    m_Device = device;
    m_Lost = false;
    return device != nullptr ? S_OK : E_FAIL;
}

Result DialogResourceManager::OnResetDevice() {
    m_Lost = false;
    return m_Device != nullptr ? S_OK : E_FAIL;
}

// Only the flag changes. The device pointer stays, so that OnResetDevice can bring drawing back
// without being given it again; until then Dialog::OnRender returns E_FAIL.
void DialogResourceManager::OnLostDevice() { m_Lost = true; }

void DialogResourceManager::OnDestroyDevice() { m_Device = nullptr; }

bool DialogResourceManager::MsgProc(Win::HWND, Win::UINT, Win::WPARAM, Win::LPARAM) { return false; }

// Sends no event, so code can set the value without its own callback running. The clamp needs
// m_Min <= m_Max, which SetRange keeps.
void Slider::SetValue(int value) { m_Value = std::clamp(value, m_Min, m_Max); }

// A reversed range collapses to its minimum: (10, 3) becomes 10 to 10. The current value is pulled
// into the new range, also without an event.
void Slider::SetRange(int minimum, int maximum) {
    m_Min = minimum;
    m_Max = std::max(minimum, maximum);
    m_Value = std::clamp(m_Value, m_Min, m_Max);
}

// `x` is in dialog coordinates, like X. Points beyond either end give the end value, and adding
// 0.5 before the cut rounds to the nearest step: with X 100, Width 200 and range 0 to 10, x = 150
// gives 0.25 * 10 + 0.5 = 3. The first test avoids a division by zero width.
int Slider::ValueAt(int x) const {
    if (Width <= 0 || m_Max == m_Min) return m_Min;
    const double fraction = std::clamp(static_cast<double>(x - X) / static_cast<double>(Width), 0.0, 1.0);
    return m_Min + static_cast<int>(fraction * static_cast<double>(m_Max - m_Min) + 0.5);
}

Result Static::SetText(std::u16string_view text) {
    m_Text = text;
    return S_OK;
}

void EditBox::SetText(std::u16string_view text, bool) {
    m_Text = text.substr(0, std::min(text.size(), kEditBoxMaxChars));
}

// True means the key is used up. Letters give false here, as their text comes through HandleChar.
// The box must already belong to a dialog, since m_Dialog is used without a check.
bool EditBox::HandleKey(uint32_t virtualKey) {
    switch (virtualKey) {
        case Win::VK_RETURN:
            m_Dialog->SendEvent(EVENT_EDITBOX_STRING, this);
            return true;
        case Win::VK_UP:
            m_Dialog->SendEvent(EVENT_EDITBOX_HISTORY_OLDER, this);
            return true;
        case Win::VK_DOWN:
            m_Dialog->SendEvent(EVENT_EDITBOX_HISTORY_NEWER, this);
            return true;
        case Win::VK_OEM_3:
            m_Dialog->SendEvent(EVENT_EDITBOX_TOGGLE, this);
            return true;
        case Win::VK_BACK:
            // Backspace in an empty box is still used up, but nothing changed, so no event is
            // sent.
            if (!m_Text.empty()) {
                m_Text.pop_back();
                m_Dialog->SendEvent(EVENT_EDITBOX_CHANGE, this);
            }
            return true;
        default:
            return false;
    }
}

// Windows reports these keys as WM_CHAR as well as WM_KEYDOWN. Here they count as handled without
// any effect, or one press would act twice; other control characters return false. A full box
// swallows further characters without an event.
bool EditBox::HandleChar(char16_t character) {
    // Return, backspace and the toggle key come as keys.
    if (character < 32 || character == u'`') return character == u'\r' || character == u'\b' || character == u'`';
    if (m_Text.size() >= kEditBoxMaxChars) return true;
    m_Text.push_back(character);
    m_Dialog->SendEvent(EVENT_EDITBOX_CHANGE, this);
    return true;
}

// Takes the dialog out of the manager's list, which would otherwise keep a dangling pointer; if it
// was never registered nothing is removed. The manager has to outlive the dialog.
Dialog::~Dialog() {
    if (m_Manager == nullptr) return;
    auto& dialogs = m_Manager->Dialogs();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
}

// The manager is kept even when the dialog is not registered, as OnRender gets the device from it.
void Dialog::Init(DialogResourceManager* manager, bool registerDialog) {
    m_Manager = manager;
    if (manager != nullptr && registerDialog) manager->Dialogs().push_back(this);
}

void Dialog::SetCallback(Callback callback, void* context) {
    m_Callback = callback;
    m_Context = context;
}

// Growing the list fills the slots below `index` with default fonts. OnRender reads slot 1 for its
// text height.
Result Dialog::SetFont(uint32_t index, std::u16string_view face, int height, int weight) {
    if (index > 63) return E_INVALIDARG;
    if (m_Fonts.size() <= index) m_Fonts.resize(index + 1);
    m_Fonts[index] = Font{std::u16string(face), height, weight};
    return S_OK;
}

const Font* Dialog::GetFont(uint32_t index) const { return index < m_Fonts.size() ? &m_Fonts[index] : nullptr; }

// The dialog owns the control from here on. `created` is filled before the move and stays valid,
// because moving a unique_ptr does not move the object. IDs are not checked for duplicates; Find
// returns the first match.
template <class T>
Result Dialog::Add(std::unique_ptr<T> control, int id, int x, int y, int w, int h, T** created) {
    control->m_ID = id, control->m_Dialog = this;
    control->X = x, control->Y = y, control->Width = w, control->Height = h;
    if (created != nullptr) *created = control.get();
    m_Controls.push_back(std::move(control));
    return S_OK;
}

Result Dialog::AddStatic(int id, std::u16string_view text, int x, int y, int w, int h, bool, Static** created) {
    auto control = std::make_unique<Static>();
    control->SetText(text);
    return Add(std::move(control), id, x, y, w, h, created);
}

Result Dialog::AddEditBox(int id, std::u16string_view text, int x, int y, int w, int h, bool, EditBox** created) {
    auto control = std::make_unique<EditBox>();
    control->SetText(text);
    return Add(std::move(control), id, x, y, w, h, created);
}

Result Dialog::AddButton(int id, std::u16string_view text, int x, int y, int w, int h, uint32_t, bool,
                         Button** created) {
    auto control = std::make_unique<Button>();
    control->m_Text = text;
    return Add(std::move(control), id, x, y, w, h, created);
}

Result Dialog::AddCheckBox(int id, std::u16string_view text, int x, int y, int w, int h, bool checked, uint32_t, bool,
                           CheckBox** created) {
    auto control = std::make_unique<CheckBox>();
    control->m_Text = text;
    control->m_Checked = checked;
    return Add(std::move(control), id, x, y, w, h, created);
}

Result Dialog::AddSlider(int id, int x, int y, int w, int h, int minimum, int maximum, int value, bool,
                         Slider** created) {
    auto control = std::make_unique<Slider>();
    // The range comes first, or the value would be clamped to the range a new slider starts with.
    control->SetRange(minimum, maximum);
    control->SetValue(value);
    return Add(std::move(control), id, x, y, w, h, created);
}

Control* Dialog::Find(int id) {
    for (auto& control : m_Controls) {
        if (control->GetID() == id) return control.get();
    }
    return nullptr;
}

Static* Dialog::GetStatic(int id) { return dynamic_cast<Static*>(Find(id)); }
EditBox* Dialog::GetEditBox(int id) { return dynamic_cast<EditBox*>(Find(id)); }
Button* Dialog::GetButton(int id) { return dynamic_cast<Button*>(Find(id)); }
CheckBox* Dialog::GetCheckBox(int id) { return dynamic_cast<CheckBox*>(Find(id)); }
Slider* Dialog::GetSlider(int id) { return dynamic_cast<Slider*>(Find(id)); }

// The topmost control that takes the mouse under a point of the dialog.
Control* Dialog::ControlAt(int x, int y) {
    // Goes backwards because OnRender draws in list order, so the control added last lies on top.
    // The right and bottom edges are left out, so two controls that touch do not share a pixel.
    for (auto it = m_Controls.rbegin(); it != m_Controls.rend(); ++it) {
        Control* control = it->get();
        if (dynamic_cast<Static*>(control) != nullptr) continue;
        if (x >= control->X && x < control->X + control->Width && y >= control->Y && y < control->Y + control->Height)
            return control;
    }
    return nullptr;
}

// Without a focus on an edit box the first one gets the keys, so typing works before any click.
EditBox* Dialog::FocusedEditBox() {
    if (m_Focus != 0) {
        if (EditBox* box = GetEditBox(m_Focus)) return box;
    }
    for (auto& control : m_Controls) {
        if (auto* box = dynamic_cast<EditBox*>(control.get())) return box;
    }
    return nullptr;
}

// Runs the callback at once, inside this call, so callers have to update their own state first.
// Without a callback the event is dropped.
void Dialog::SendEvent(uint32_t event, Control* control) {
    if (m_Callback != nullptr) m_Callback(event, control != nullptr ? control->GetID() : 0, control, m_Context);
}

bool Dialog::MouseMessage(Win::UINT message, Win::LPARAM lParam) {
    const int x = Win::GET_X_LPARAM(lParam) - m_X, y = Win::GET_Y_LPARAM(lParam) - m_Y;
    if (message == Win::WM_LBUTTONDOWN) {
        Control* control = ControlAt(x, y);
        if (control == nullptr) return false;
        // Keeps the ID and not a pointer, and looks the control up again at each later message; 0
        // stands for no capture.
        m_Captured = control->GetID();
        if (auto* slider = dynamic_cast<Slider*>(control)) {
            const int value = slider->ValueAt(x);
            if (value != slider->m_Value) {
                slider->m_Value = value;
                SendEvent(EVENT_SLIDER_VALUE_CHANGED, slider);
            }
        } else if (dynamic_cast<EditBox*>(control) != nullptr) {
            m_Focus = control->GetID();
            m_Captured = 0;
        }
        return true;
    }
    Control* captured = m_Captured != 0 ? Find(m_Captured) : nullptr;
    if (captured == nullptr) return false;
    auto* slider = dynamic_cast<Slider*>(captured);
    if (message == Win::WM_MOUSEMOVE) {
        if (slider != nullptr) {
            // A captured slider follows the mouse even outside its rectangle, with ValueAt holding
            // it at the ends. An event goes out only when the value changes.
            const int value = slider->ValueAt(x);
            if (value != slider->m_Value) {
                slider->m_Value = value;
                SendEvent(EVENT_SLIDER_VALUE_CHANGED, slider);
            }
        }
        return true;
    }
    // The release: a button or check box acts when the mouse is still on it.
    m_Captured = 0;
    // Letting go elsewhere cancels the click. The check box flips before its event, so the
    // callback reads the new state.
    if (slider == nullptr && ControlAt(x, y) == captured) {
        if (auto* box = dynamic_cast<CheckBox*>(captured)) {
            box->m_Checked = !box->m_Checked;
            SendEvent(EVENT_CHECKBOX_CHANGED, box);
        } else if (dynamic_cast<Button*>(captured) != nullptr) {
            SendEvent(EVENT_BUTTON_CLICKED, captured);
        }
    }
    return true;
}

// Returns true when the message is used up. A hidden dialog takes nothing and drops a running
// capture, so that a drag does not go on once it is shown again.
bool Dialog::MsgProc(Win::HWND, Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam) {
    if (!m_Visible) {
        m_Captured = 0;
        return false;
    }
    if (message == Win::WM_LBUTTONDOWN || message == Win::WM_LBUTTONUP || message == Win::WM_MOUSEMOVE)
        return MouseMessage(message, lParam);
    EditBox* box = FocusedEditBox();
    if (box == nullptr) return false;
    if (message == Win::WM_KEYDOWN) return box->HandleKey(static_cast<uint32_t>(wParam));
    if (message == Win::WM_CHAR) return box->HandleChar(static_cast<char16_t>(wParam));
    return false;
}

Result Dialog::OnRender(float) {
    if (!m_Visible) return S_OK;
    Gfx::IDevice* device = m_Manager != nullptr ? m_Manager->GetDevice() : nullptr;
    if (device == nullptr || m_Manager->IsDeviceLost()) return E_FAIL;
    std::vector<SQuadVertex> vertices;
    // Half the height of font 1, or 10 pixels when that slot is missing or its height is not
    // positive.
    const int textHeight = m_Fonts.size() > 1 && m_Fonts[1].Height > 0 ? m_Fonts[1].Height / 2 : 10;
    for (auto& control : m_Controls) {
        const float x = static_cast<float>(m_X + control->X), y = static_cast<float>(m_Y + control->Y);
        const float w = static_cast<float>(control->Width), h = static_cast<float>(control->Height);
        std::u16string text;
        float textX = x + 4.0f;
        if (auto* box = dynamic_cast<EditBox*>(control.get())) {
            AddRect(vertices, x, y, x + w, y + h, kFrameColour);
            text = box->GetText();
        } else if (auto* label = dynamic_cast<Static*>(control.get())) {
            text = label->GetText();
        } else if (auto* button = dynamic_cast<Button*>(control.get())) {
            AddRect(vertices, x, y, x + w, y + h, kButtonColour);
            text = button->GetText();
        } else if (auto* check = dynamic_cast<CheckBox*>(control.get())) {
            // A box as high as the control less a margin, filled when checked.
            const float side = std::max(4.0f, h - 8.0f);
            AddRect(vertices, x, y + 4.0f, x + side, y + 4.0f + side, kButtonColour);
            // With a height of 24 the box is 16 pixels a side, and the mark is inset by 3 on each
            // edge, which leaves 10.
            if (check->GetChecked()) AddRect(vertices, x + 3.0f, y + 7.0f, x + side - 3.0f, y + side + 1.0f, kThumbColour);
            text = check->GetText();
            textX = x + side + 6.0f;
        } else if (auto* slider = dynamic_cast<Slider*>(control.get())) {
            // The track across the middle and the thumb at the value.
            AddRect(vertices, x, y + h * 0.5f - 2.0f, x + w, y + h * 0.5f + 2.0f, kTrackColour);
            int minimum = 0, maximum = 0;
            slider->GetRange(minimum, maximum);
            // The reverse of ValueAt. An empty range puts the thumb at the left end instead of
            // dividing by zero.
            const float fraction = maximum > minimum ? static_cast<float>(slider->GetValue() - minimum) /
                                                           static_cast<float>(maximum - minimum)
                                                     : 0.0f;
            const float thumb = x + fraction * w;
            AddRect(vertices, thumb - 4.0f, y + 2.0f, thumb + 4.0f, y + h - 2.0f, kThumbColour);
            continue;
        }
        AddText(vertices, text, textX, y + 4.0f, textHeight, x + w - textX);
    }
    if (vertices.empty()) return S_OK;
    // Whatever the view drew before: no depth, culling, alpha test, fog,
    // stencil, scissor or clipping; the vertices' colour as it stands.
    device->SetRenderState(Gfx::RS_ZENABLE, 0);
    // These states are not put back afterwards, so whatever draws next has to set its own.
    // Blending is what makes the alpha of the frame colours count.
    device->SetRenderState(Gfx::RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(Gfx::RS_SRCBLEND, Gfx::BLEND_SRCALPHA);
    device->SetRenderState(Gfx::RS_DESTBLEND, Gfx::BLEND_INVSRCALPHA);
    device->SetRenderState(Gfx::RS_CULLMODE, Gfx::CULL_NONE);
    device->SetRenderState(Gfx::RS_ALPHATESTENABLE, 0);
    device->SetRenderState(Gfx::RS_FOGENABLE, 0);
    device->SetRenderState(Gfx::RS_LIGHTING, 0);
    device->SetRenderState(Gfx::RS_STENCILENABLE, 0);
    device->SetRenderState(Gfx::RS_SCISSORTESTENABLE, 0);
    device->SetRenderState(Gfx::RS_CLIPPLANEENABLE, 0);
    device->SetRenderState(Gfx::RS_COLORWRITEENABLE, 0xF);
    device->SetTextureStageState(0, Gfx::TSS_COLOROP, Gfx::TOP_SELECTARG1);
    device->SetTextureStageState(0, Gfx::TSS_COLORARG1, Gfx::TA_DIFFUSE);
    device->SetTextureStageState(0, Gfx::TSS_ALPHAOP, Gfx::TOP_SELECTARG1);
    device->SetTextureStageState(0, Gfx::TSS_ALPHAARG1, Gfx::TA_DIFFUSE);
    device->SetTextureStageState(1, Gfx::TSS_COLOROP, Gfx::TOP_DISABLE);
    device->SetTexture(0, nullptr);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    // XYZRHW positions are already screen pixels, so no transform applies to them; the null
    // shaders above select the fixed pipeline.
    device->SetFVF(Gfx::FVF_XYZRHW | Gfx::FVF_DIFFUSE);
    return device->DrawPrimitiveUP(Gfx::PT_TRIANGLELIST, static_cast<uint32_t>(vertices.size() / 3), vertices.data(),
                                   sizeof(SQuadVertex));
}

namespace Test {

// Goes through MsgProc, so the length limit and events apply as for real typing, and a hidden
// dialog ignores it.
void Type(Dialog& dialog, int id, std::u16string_view text) {
    dialog.Focus(id);
    for (char16_t character : text) dialog.MsgProc(nullptr, Win::WM_CHAR, character, 0);
}

void Key(Dialog& dialog, uint32_t virtualKey) {
    dialog.MsgProc(nullptr, Win::WM_KEYDOWN, virtualKey, 0);
    dialog.MsgProc(nullptr, Win::WM_KEYUP, virtualKey, 0);
}

// Presses and releases at the middle of the first control with the ID; an unknown ID does nothing.
// The dialog's position is added because MouseMessage subtracts it. The usual hit test applies, so
// a control lying on top at that point gets the click instead.
void Click(Dialog& dialog, int id) {
    for (size_t i = 0; i < dialog.GetControlCount(); ++i) {
        const Control* control = dialog.GetControlAt(i);
        if (control->GetID() != id) continue;
        const Win::LPARAM at = Win::MakePointLParam(dialog.GetX() + control->X + control->Width / 2,
                                                    dialog.GetY() + control->Y + control->Height / 2);
        dialog.MsgProc(nullptr, Win::WM_LBUTTONDOWN, 0, at);
        dialog.MsgProc(nullptr, Win::WM_LBUTTONUP, 0, at);
        return;
    }
}

// Without `raiseEvent` the value is set directly and the callback does not run. Otherwise the
// mouse path is used, which sends an event only if the value changes.
void SetSlider(Dialog& dialog, int id, int value, bool raiseEvent) {
    Slider* slider = dialog.GetSlider(id);
    if (slider == nullptr) return;
    if (!raiseEvent) {
        slider->SetValue(value);
        return;
    }
    int minimum = 0, maximum = 0;
    slider->GetRange(minimum, maximum);
    const int span = std::max(maximum - minimum, 1);
    // The reverse of ValueAt: value 7 in a range of 0 to 10 on a width of 200 gives an offset of
    // 140, which ValueAt turns back into 7. A span of at least 1 avoids a division by zero.
    const int x = slider->X + static_cast<int>(static_cast<double>(std::clamp(value, minimum, maximum) - minimum) *
                                                   static_cast<double>(slider->Width) / span +
                                               0.5);
    const Win::LPARAM at = Win::MakePointLParam(dialog.GetX() + x, dialog.GetY() + slider->Y + slider->Height / 2);
    dialog.MsgProc(nullptr, Win::WM_LBUTTONDOWN, 0, at);
    dialog.MsgProc(nullptr, Win::WM_LBUTTONUP, 0, at);
}

}  // namespace Test

}  // namespace Platform::InViewGui
