#pragma once
// In-view dialogs: controls drawn over the 3D view through the graphics
// device (pre-transformed quads, alpha blending, no depth) with a bitmap
// font of our own, fed with the view's window messages.
//
// DialogResourceManager: the device the dialogs draw on and the list of
// registered dialogs.  Dialog: fonts, controls, visibility, an event
// callback.  Static: a text.  EditBox: one line of at most 1,023
// characters; Return raises EVENT_EDITBOX_STRING, Up and Down the history
// events, the key left of 1 EVENT_EDITBOX_TOGGLE.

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
    Static* GetStatic(int id);
    EditBox* GetEditBox(int id);
    void SetVisible(bool visible) { m_Visible = visible; }
    bool GetVisible() const { return m_Visible; }
    void SetLocation(int x, int y) { m_X = x, m_Y = y; }
    void SetSize(int w, int h) { m_Width = w, m_Height = h; }
    // Draws the dialog when visible.
    Result OnRender(float elapsedSeconds);
    // Keys and characters go to the focused edit box (the first one) while
    // the dialog is visible; true when handled.
    bool MsgProc(Win::HWND window, Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam);

    // Raised by the controls.
    void SendEvent(uint32_t event, Control* control);
    // The edit box that takes keys (the first one until another is
    // focused).
    void Focus(int id) { m_Focus = id; }

private:
    Control* Find(int id);
    EditBox* FocusedEditBox();

    DialogResourceManager* m_Manager = nullptr;
    Callback m_Callback = nullptr;
    void* m_Context = nullptr;
    std::vector<Font> m_Fonts;
    std::vector<std::unique_ptr<Control>> m_Controls;
    bool m_Visible = true;
    int m_Focus = 0;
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
}  // namespace Test

}  // namespace Platform::InViewGui
