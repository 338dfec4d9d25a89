/*
 * Hands key events to registered accelerators until one accepts. HandleInput splits the key data
 * into a code and modifier bits and reports whether the event was used up. The manager stores
 * plain pointers and deletes none, so an accelerator must be removed before it is destroyed.
 */
#include "Tools/Input/AcceleratorsManager.h"

#include "Tools/Runtime/ToolsManagerClasses.h"
#include "TwLib/Events/InputEvents.h"

namespace EToolsManager {

void* CAcceleratorsManager::CastToIdentifier(uint32_t interfaceId) {
    switch (interfaceId) {
        case kSingletonId: return this;
        case kRuntimeClassId: return GetToolsManagerRuntimeClass(kClassId);
        case kInputDrivenId:
        case kAcceleratorsManagerId: return static_cast<IAcceleratorsManager*>(this);
        default: return nullptr;
    }
}

bool CAcceleratorsManager::HandleInput(const Tw::CInputEvent& event, Tw::IObject* /*handledBy*/) {
    const uint32_t id = event.GetEventId();
    if (id != Tw::EventKeyDown && id != Tw::EventKeyUp) return false;
    const auto* key = dynamic_cast<const Tw::CKeyEvent*>(&event);
    if (key == nullptr) return false;
    const uint32_t data = static_cast<uint32_t>(key->m_KeyData);
    const uint32_t code = data & 0xFFFF;
    const uint32_t modifiers = data & 0xFFFF0000u;  // the bits in place (0x10000 and up)
    for (IAccelerator* accelerator : m_Accelerators) {
        // One shared modifier bit is enough. Data 0x10041 gives code 0x41 and modifiers 0x10000,
        // which matches a mask of 0x30000. If Trigger declines, the search goes on.
        if (accelerator->GetKeyCode() == code && (modifiers & accelerator->GetModifierMask()) != 0 &&
            accelerator->Trigger(modifiers)) {
            return true;
        }
    }
    return false;
}

bool CAcceleratorsManager::AddAccelerator(IAccelerator* accelerator) {
    return accelerator != nullptr && m_Accelerators.insert(accelerator).second;
}

bool CAcceleratorsManager::RemoveAccelerator(IAccelerator* accelerator) { return m_Accelerators.erase(accelerator) > 0; }

}  // namespace EToolsManager
