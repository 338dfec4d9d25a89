/*
 * Binds a tool to a target and tells the target's host part, if it has one, after the tool's own
 * pointer has changed.
 */
#include "Tools/Runtime/SimpleTool.h"

#include "Tools/Input/InputDriven.h"
#include "TwLib/Core/Object.h"

namespace EToolsManager {

namespace {
IToolHost* ToolHostOf(Tw::IObject* object) {
    return static_cast<IToolHost*>(object->CastToIdentifier(kToolHostId));
}
}  // namespace

bool CSimpleTool::Attach(Tw::IObject* target) {
    if (target == nullptr) return false;
    if (m_RequiredInterface != 0 && target->CastToIdentifier(m_RequiredInterface) == nullptr) return false;
    m_Target = target;
    if (IToolHost* host = ToolHostOf(target)) host->OnToolAttached(this);
    return true;
}

// The pointer is cleared before the host is told, so a Detach made from within OnToolDetached
// finds no target and returns.
void CSimpleTool::Detach() {
    Tw::IObject* old = m_Target;
    if (old == nullptr) return;
    m_Target = nullptr;
    if (IToolHost* host = ToolHostOf(old)) host->OnToolDetached(this);
}

void* CSimpleTool::TargetCast(uint32_t interfaceId) const { return m_Target->CastToIdentifier(interfaceId); }

}  // namespace EToolsManager
