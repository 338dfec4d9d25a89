/*
 * Keeps an ordered list of borrowed receivers and walks it backwards for each event. The list
 * holds plain object pointers and the input-driven part is asked for again at each event, so a
 * receiver must be removed before it is destroyed.
 */
#include "Tools/Input/InputHandler.h"

#include <algorithm>

#include "Tools/Runtime/ToolsManagerClasses.h"

namespace EToolsManager {

IInputDriven* GetInputDriven(Tw::IObject* object) {
    return object != nullptr ? static_cast<IInputDriven*>(object->CastToIdentifier(kInputDrivenId)) : nullptr;
}

void* CInputHandler::CastToIdentifier(uint32_t interfaceId) {
    switch (interfaceId) {
        case kRuntimeClassId: return GetToolsManagerRuntimeClass(kClassId);
        case kInputDrivenId:
        // Cast before the conversion to void*: the object has two bases, and callers cast the
        // pointer straight back to the interface.
        case kInputHandlerId: return static_cast<IInputHandler*>(this);
        default: return nullptr;
    }
}

bool CInputHandler::HandleInput(const Tw::CInputEvent& event, Tw::IObject* handledBy) {
    // By index: a receiver may add or remove receivers while it runs.
    for (size_t i = m_Receivers.size(); i-- > 0;) {
        // The list may have shrunk: if the last of three removes itself and its neighbour, index 1
        // is past the end and is skipped.
        if (i >= m_Receivers.size()) continue;
        Tw::IObject* receiver = m_Receivers[i];
        IInputDriven* driven = GetInputDriven(receiver);
        if (driven != nullptr && driven->HandleInput(event, handledBy)) handledBy = receiver;
    }
    return false;
}

bool CInputHandler::AddInputDriven(Tw::IObject* object) {
    if (GetInputDriven(object) == nullptr) return false;
    m_Receivers.push_back(object);
    return true;
}

bool CInputHandler::RemoveInputDriven(Tw::IObject* object) {
    if (GetInputDriven(object) == nullptr) return false;
    // Finds the first match, so of an object added twice the older entry goes.
    const auto it = std::find(m_Receivers.begin(), m_Receivers.end(), object);
    if (it == m_Receivers.end()) return false;
    m_Receivers.erase(it);
    return true;
}

}  // namespace EToolsManager
