#pragma once
// The editor's input events, made from the 3D view's window messages and
// handed to the engine-side input handler (which drives the camera and the
// current tool).

#include <cstdint>
#include <memory>

#include "Platform/Win/Ui/Types.h"

namespace Editor {

using Platform::Win::HWND;
using Platform::Win::LPARAM;
using Platform::Win::RECT;
using Platform::Win::UINT;
using Platform::Win::WPARAM;
using Platform::Win::BOOL;
using Platform::Win::LRESULT;

enum EInputEventId : uint32_t {
    InputKeyDown = 0x1001,
    InputKeyUp = 0x1002,
    InputCharacter = 0x1003,
    InputMouseMove = 0x1004,
    InputMouseDown = 0x1005,
    InputMouseUp = 0x1006,
    InputMouseWheel = 0x1007,
};

// Modifier bits of key values and mouse flags; mouse buttons.
enum EInputBits : uint32_t {
    InputButtonLeft = 1,
    InputButtonRight = 2,
    InputButtonMiddle = 4,
    InputShift = 0x10000,
    InputAlt = 0x20000,
    InputControl = 0x40000,
};

class CInputEvent {
public:
    explicit CInputEvent(uint32_t id) : m_Id(id) {}
    virtual ~CInputEvent() = default;
    uint32_t GetId() const { return m_Id; }

private:
    uint32_t m_Id;
};

// Key down and up: the key code plus the modifier bits.
class CKeyEvent final : public CInputEvent {
public:
    CKeyEvent(uint32_t id, uint32_t value) : CInputEvent(id), Value(value) {}
    uint32_t Value;
};

class CKeyPressEvent final : public CInputEvent {
public:
    explicit CKeyPressEvent(uint32_t character) : CInputEvent(InputCharacter), Character(character) {}
    uint32_t Character;
};

class CMouseEvent final : public CInputEvent {
public:
    explicit CMouseEvent(uint32_t id) : CInputEvent(id) {}
    uint32_t Flags = 0;
    int32_t ClickCount = 0;  // 0 moves and the wheel, 1 presses and releases, 2 double clicks
    int32_t X = 0;
    int32_t Y = 0;
    int32_t WheelDelta = 0;
};

// What the 3D view hands its input to (the tools' input handler).
class IInputHandler {
public:
    virtual ~IInputHandler() = default;
    // True when the event was handled.
    virtual bool HandleInput(const CInputEvent& event) = 0;
};

// The event of a window message, or null for messages that make none.
// Key modifiers come from the current key states; the wheel's position (on
// the screen) is made relative to the window's top-left corner.
std::unique_ptr<CInputEvent> TranslateInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace Editor
