/*
 * Keeps commands in a vector whose back is the top, and owns the raw pointers in it. Pushing or
 * moving a command in hands over its deletion; popping, clearing, loading over or destroying the
 * stack deletes it. Pushing, moving and loading do not set an owner, so SetOwner has to follow
 * where the commands need a new one.
 */
#include "EGameLogic/Fight/MilCommandStack.h"

#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

CMilCommandStack::~CMilCommandStack() { Clear(); }

void CMilCommandStack::PushTop(CMilCommand* command) { m_Commands.push_back(command); }

void CMilCommandStack::PopTop() {
    if (m_Commands.empty()) return;
    CMilCommand* top = m_Commands.back();
    m_Commands.pop_back();
    delete top;
}

void CMilCommandStack::Clear() {
    // Each command leaves its slot before it is deleted, so a command whose
    // destructor looks at the stack never sees itself.
    while (!m_Commands.empty()) PopTop();
}

void CMilCommandStack::SetOwner(CBaseFightBehavior* owner) {
    for (CMilCommand* command : m_Commands) command->SetOwner(owner);
}

void CMilCommandStack::MoveAllFrom(CMilCommandStack& other) {
    // A vector's own range may not be inserted into itself, and the clear below would drop every
    // command undeleted.
    if (&other == this) return;
    m_Commands.insert(m_Commands.end(), other.m_Commands.begin(), other.m_Commands.end());
    // Only the pointers are dropped; the commands now belong to this stack.
    other.m_Commands.clear();
}

void CMilCommandStack::Serialize(Tw::ISerializer* serializer) {
    const uint32_t count = serializer->BeginOfCollection("Commands", GetCount(), 0);
    if (serializer->IsReading()) {
        if (count > kMaxStoredCommands) {
            Tw::ThrowFormattedError("%u military commands, at most %u are allowed", count, kMaxStoredCommands);
        }
        Clear();
        for (uint32_t i = 0; i < count; ++i) {
            Tw::IObject* object = serializer->ReadNewObject("Command", 0);
            // A null object is skipped, so the stack may end up shorter than the stored count.
            if (object == nullptr) continue;
            auto* command = dynamic_cast<CMilCommand*>(object);
            if (command == nullptr) {
                // Read before the delete, because the message still needs it.
                const uint32_t classId = object->GetClassIdentifier();
                delete object;
                Tw::ThrowFormattedError("A military command of class 0x%08x is no command", classId);
            }
            PushTop(command);
        }
    } else {
        for (CMilCommand* command : m_Commands) serializer->WriteObject(command, "Command", 0);
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
