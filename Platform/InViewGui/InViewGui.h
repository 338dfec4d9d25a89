#pragma once
// In-view dialogs: controls drawn over the 3D view through the graphics
// device (pre-transformed quads, alpha blending, no depth; the device's
// states are set behind any cache of them) with a bitmap font of our own,
// fed with the view's window messages.
//
// DialogResourceManager: the device the dialogs draw on and the list of
// registered dialogs.  Dialog: fonts, controls, visibility, an event
// callback.  Static: a text.  EditBox: one line of at most 1,023
// characters; Return raises EVENT_EDITBOX_STRING, Up and Down the history
// events, the key left of 1 EVENT_EDITBOX_TOGGLE.  Button: a click raises
// EVENT_BUTTON_CLICKED.  CheckBox: a click flips it and raises
// EVENT_CHECKBOX_CHANGED.  Slider: an integer position in its range; a
// press on it or a drag moves the thumb under the mouse and raises
// EVENT_SLIDER_VALUE_CHANGED (SetValue raises nothing).  The mouse reaches
// the controls of a visible dialog in the view's client coordinates.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Common/Result.h"
#include "Platform/Win/Ui/Types.h"

namespace Platform::Gfx {
class IDevice;
}

namespace Platform::InViewGui {

enum Event : uint32_t {
    EVENT_BUTTON_CLICKED = 0x0101,
    EVENT_CHECKBOX_CHANGED = 0x0401,
    EVENT_SLIDER_VALUE_CHANGED = 0x0501,
    EVENT_EDITBOX_STRING = 0x0601,
    EVENT_EDITBOX_CHANGE = 0x0602,
    EVENT_EDITBOX_HISTORY_OLDER = 0x0603,
    EVENT_EDITBOX_HISTORY_NEWER = 0x0604,
    EVENT_EDITBOX_TOGGLE = 0x0605,
};

inline constexpr size_t kEditBoxMaxChars = 1023;

class Control;
class Dialog;
using Callback = void (*)(uint32_t event, int controlID, Control* control, void* userContext);

class DialogResourceManager {
public:
    Result OnCreateDevice(Gfx::IDevice* device);
    Result OnResetDevice();
    void OnLostDevice();
    void OnDestroyDevice();
    // The dialogs' shared objects handle no message themselves.
    bool MsgProc(Win::HWND window, Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam);
    std::vector<Dialog*>& Dialogs() { return m_Dialogs; }
    Gfx::IDevice* GetDevice() const { return m_Device; }
    bool IsDeviceLost() const { return m_Lost; }

private:
    Gfx::IDevice* m_Device = nullptr;
    bool m_Lost = false;
    std::vector<Dialog*> m_Dialogs;
};

class Control {
public:
    virtual ~Control() = default;
    int GetID() const { return m_ID; }
    int X = 0, Y = 0, Width = 0, Height = 0;

protected:
    friend class Dialog;
    int m_ID = 0;
    Dialog* m_Dialog = nullptr;
};

class Static final : public Control {
public:
    Result SetText(std::u16string_view text);
    const std::u16string& GetText() const { return m_Text; }

private:
    std::u16string m_Text;
};

class EditBox final : public Control {
public:
    std::u16string GetText() const { return m_Text; }
    void SetText(std::u16string_view text, bool selectAll = false);
    void ClearText() { m_Text.clear(); }
    // A key or character for the box; true when it used it.
    bool HandleKey(uint32_t virtualKey);
    bool HandleChar(char16_t character);

private:
    std::u16string m_Text;
};

class Button final : public Control {
public:
    const std::u16string& GetText() const { return m_Text; }
    void SetText(std::u16string_view text) { m_Text = text; }

private:
    friend class Dialog;
    std::u16string m_Text;
};

class CheckBox final : public Control {
public:
    bool GetChecked() const { return m_Checked; }
    // Raises no event.
    void SetChecked(bool checked) { m_Checked = checked; }
    const std::u16string& GetText() const { return m_Text; }

private:
    friend class Dialog;
    std::u16string m_Text;
    bool m_Checked = false;
};

class Slider final : public Control {
public:
    int GetValue() const { return m_Value; }
    // Clamped into the range; raises no event.
    void SetValue(int value);
    // An empty range (max below min) becomes min .. min.
    void SetRange(int minimum, int maximum);
    void GetRange(int& minimum, int& maximum) const { minimum = m_Min, maximum = m_Max; }
    // The position under a point of the dialog (x across the track).
    int ValueAt(int x) const;

private:
    friend class Dialog;
    int m_Min = 0, m_Max = 100, m_Value = 50;
};

struct Font {
    std::u16string Face;
    int Height = 0;
    int Weight = 0;
};

class Dialog {
public:
    ~Dialog();
    void Init(DialogResourceManager* manager, bool registerDialog = true);
    void SetCallback(Callback callback, void* context);
    Result SetFont(uint32_t index, std::u16string_view face, int height, int weight);
    const Font* GetFont(uint32_t index) const;
    Result AddStatic(int id, std::u16string_view text, int x, int y, int w, int h, bool isDefault = false,
                     Static** created = nullptr);
    Result AddEditBox(int id, std::u16string_view text, int x, int y, int w, int h, bool isDefault = false,
                      EditBox** created = nullptr);
    Result AddButton(int id, std::u16string_view text, int x, int y, int w, int h, uint32_t hotkey = 0,
                     bool isDefault = false, Button** created = nullptr);
    Result AddCheckBox(int id, std::u16string_view text, int x, int y, int w, int h, bool checked = false,
                       uint32_t hotkey = 0, bool isDefault = false, CheckBox** created = nullptr);
    Result AddSlider(int id, int x, int y, int w, int h, int minimum = 0, int maximum = 100, int value = 50,
                     bool isDefault = false, Slider** created = nullptr);
    Static* GetStatic(int id);
    EditBox* GetEditBox(int id);
    Button* GetButton(int id);
    CheckBox* GetCheckBox(int id);
    Slider* GetSlider(int id);
    size_t GetControlCount() const { return m_Controls.size(); }
    Control* GetControlAt(size_t index) const { return index < m_Controls.size() ? m_Controls[index].get() : nullptr; }
    void SetVisible(bool visible) { m_Visible = visible; }
    bool GetVisible() const { return m_Visible; }
    void SetLocation(int x, int y) { m_X = x, m_Y = y; }
    int GetX() const { return m_X; }
    int GetY() const { return m_Y; }
    void SetSize(int w, int h) { m_Width = w, m_Height = h; }
    // Draws the dialog when visible.
    Result OnRender(float elapsedSeconds);
    // Keys and characters go to the focused edit box (the first one) while
    // the dialog is visible; a left press on a button, check box or slider
    // (and, while a slider holds the mouse, moves and the release) go to
    // that control.  True when handled.
    bool MsgProc(Win::HWND window, Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam);

    // Raised by the controls.
    void SendEvent(uint32_t event, Control* control);
    // The edit box that takes keys (the first one until another is
    // focused).
    void Focus(int id) { m_Focus = id; }

private:
    Control* Find(int id);
    Control* ControlAt(int x, int y);
    EditBox* FocusedEditBox();
    bool MouseMessage(Win::UINT message, Win::LPARAM lParam);
    template <class T>
    Result Add(std::unique_ptr<T> control, int id, int x, int y, int w, int h, T** created);

    DialogResourceManager* m_Manager = nullptr;
    Callback m_Callback = nullptr;
    void* m_Context = nullptr;
    std::vector<Font> m_Fonts;
    std::vector<std::unique_ptr<Control>> m_Controls;
    bool m_Visible = true;
    int m_Focus = 0;
    int m_Captured = 0;  // the slider the mouse drags, 0: none
    int m_X = 0, m_Y = 0, m_Width = 0, m_Height = 0;
};

// The bitmap font: 3 × 5 cells for ASCII 32 .. 126; a row's bit 2 is its
// left pixel.  Other characters draw as '?'.
uint8_t GlyphRow(char16_t character, int row);
// How many quads drawing the text at a height takes (one per lit cell).
size_t CountGlyphQuads(std::u16string_view text);

namespace Test {
// Types the text into the box: one character message each.
void Type(Dialog& dialog, int id, std::u16string_view text);
// Presses and releases a virtual key.
void Key(Dialog& dialog, uint32_t virtualKey);
// Presses and releases the left button over the middle of the control (a
// visible dialog at its location).
void Click(Dialog& dialog, int id);
// Moves the slider to `value`: raiseEvent presses the track where the
// value lies (as a user does), else it only sets the value.
void SetSlider(Dialog& dialog, int id, int value, bool raiseEvent);
}  // namespace Test

}  // namespace Platform::InViewGui
