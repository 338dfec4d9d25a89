#pragma once
// The shapes of the input chain: an input-driven object receives the input
// events of the 3D view; an input handler offers each event to its
// receivers, newest first; an accelerators manager fires key accelerators.
// All are found on a Tw::IObject through CastToIdentifier.

#include <cstdint>

namespace Tw {
class CInputEvent;
class IObject;
}  // namespace Tw

namespace EToolsManager {

inline constexpr uint32_t kInputDrivenId = 0x42713332;
inline constexpr uint32_t kInputHandlerId = 0xA441A05E;
inline constexpr uint32_t kAcceleratorsManagerId = 0x403BE441;
// The runtime class that made an object.
inline constexpr uint32_t kRuntimeClassId = 0x3A74B6ED;
// An object that answers this is kept as the one instance of its class.
inline constexpr uint32_t kSingletonId = 0x151861E7;
inline constexpr uint32_t kClassInfoId = 0x425513F0;
// The part of a tool's target that hears of tools attached and detached.
inline constexpr uint32_t kToolHostId = 0x457413FE;

class IInputDriven {
public:
    virtual ~IInputDriven() = default;
    // handledBy: a receiver that already handled this event, or null.
    virtual bool HandleInput(const Tw::CInputEvent& event, Tw::IObject* handledBy) = 0;
};

class IInputHandler : public IInputDriven {
public:
    // The object must answer kInputDrivenId; it is not owned.
    virtual bool AddInputDriven(Tw::IObject* object) = 0;
    virtual bool RemoveInputDriven(Tw::IObject* object) = 0;
};

// A key accelerator: fires on its key with any of its modifiers held.
class IAccelerator {
public:
    virtual ~IAccelerator() = default;
    virtual uint32_t GetKeyCode() const = 0;
    // Shift 0x10000, Alt 0x20000, Ctrl 0x40000.
    virtual uint32_t GetModifierMask() const = 0;
    virtual bool Trigger(uint32_t modifiers) = 0;
};

class IAcceleratorsManager : public IInputDriven {
public:
    virtual bool AddAccelerator(IAccelerator* accelerator) = 0;
    virtual bool RemoveAccelerator(IAccelerator* accelerator) = 0;
};

// The input-driven part of an object, null when it has none.
IInputDriven* GetInputDriven(Tw::IObject* object);

}  // namespace EToolsManager
