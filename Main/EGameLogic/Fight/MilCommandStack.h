#pragma once
// EGL::CMilCommandStack: a stack of military commands, bottom first.  The
// stack owns its commands and deletes them.

#include <cstdint>
#include <vector>

#include "EGameLogic/Fight/MilCommand.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CBaseFightBehavior;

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
    // As a member object of a member table.
    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) { Serialize(serializer); }

    uint32_t GetCount() const { return static_cast<uint32_t>(m_Commands.size()); }

private:
    std::vector<CMilCommand*> m_Commands;
};

}  // namespace EGL
