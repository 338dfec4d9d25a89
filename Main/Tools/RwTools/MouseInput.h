#pragma once
// The mouse events the scene tools read: the event as a mouse event (null
// for any other), its buttons and its modifier bits.

#include <cstdint>

#include "TwLib/Events/InputEvents.h"

namespace ERwTools {

inline const Tw::CMouseEvent* AsMouseEvent(const Tw::CInputEvent& event) {
    const uint32_t id = event.GetEventId();
    if (id < Tw::EventMouseMove || id > Tw::EventMouseWheel) return nullptr;
    return dynamic_cast<const Tw::CMouseEvent*>(&event);
}

inline uint32_t MouseButtons(const Tw::CMouseEvent& event) { return static_cast<uint32_t>(event.m_KeyData) & 0xFFFFu; }
inline uint32_t MouseModifiers(const Tw::CMouseEvent& event) {
    return static_cast<uint32_t>(event.m_KeyData) & 0xFFFF0000u;
}
inline bool HasLeftOrRight(uint32_t keyData) {
    return (keyData & static_cast<uint32_t>(Tw::kMouseButtonLeft | Tw::kMouseButtonRight)) != 0;
}

}  // namespace ERwTools
