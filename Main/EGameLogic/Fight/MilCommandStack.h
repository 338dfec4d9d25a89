#pragma once
// EGL::CMilCommandStack: a stack of military commands, bottom first.  The
// stack owns its commands and deletes them.
//
// EGL::CMilCommand is the base of the military commands the fight
// behaviors run; here only what the stack needs of it.

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CBaseFightBehavior;

class CMilCommand : public Tw::IObject {
public:
    virtual void SetOwner(CBaseFightBehavior* owner) = 0;
};

class CMilCommandStack {
public:
    // The most commands a stored stack may hold.
    static constexpr uint32_t kMaxStoredCommands = 4096;

    CMilCommandStack() = default;
    CMilCommandStack(const CMilCommandStack&) = delete;
    CMilCommandStack& operator=(const CMilCommandStack&) = delete;
    ~CMilCommandStack();

    void PushTop(CMilCommand* command);
    CMilCommand* GetTop() const { return m_Commands.empty() ? nullptr : m_Commands.back(); }
    CMilCommand* GetBottom() const { return m_Commands.empty() ? nullptr : m_Commands.front(); }
    void PopTop();
    void Clear();
    void SetOwner(CBaseFightBehavior* owner);
    // Moves the other stack's commands, in order, above the top; the other
    // stack is left empty.  Nothing happens for the stack itself.
    void MoveAllFrom(CMilCommandStack& other);
    void Serialize(Tw::ISerializer* serializer);

    uint32_t GetCount() const { return static_cast<uint32_t>(m_Commands.size()); }

private:
    std::vector<CMilCommand*> m_Commands;
};

}  // namespace EGL
