/*
 * Turns serialized data into a command object and refuses whatever is not an acceptable command.
 * ReadCommand goes from class ID to object to contents, and hands the finished object to
 * CheckCommand, which can also be called alone for an event that already exists. Refusals leave by
 * exception, and unique_ptr frees an object made up to then.
 */
#include "EGameLogic/GameLogic/CommandStream.h"

#include "EGameLogic/GameLogic/GameLogicCommands.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

const char* CommandClassName(const Tw::CEvent& event) {
    const char* name = Tw::GetClassFactory()->GetClassName(event.GetClassIdentifier());
    return name != nullptr && name[0] != '\0' ? name : "class unknown to the class factory";
}

}  // namespace

void CheckCommand(const Tw::CEvent& event) {
    const uint32_t id = event.GetEventId();
    const SCommandClass* expected = FindCommandClass(id);
    // The throw must not return, since the next line dereferences expected.
    if (expected == nullptr) Tw::ThrowFormattedError("No command has the id 0x%05x.", id);
    if (!expected->Accepts(event)) {
        Tw::ThrowFormattedError("The command 0x%05x carries a %s; it takes a %s.", id, CommandClassName(event),
                                expected->ClassName);
    }
    // The cast relies on the Accepts test above, so the player can be checked only after the
    // class.
    const int32_t player = static_cast<const CNetEvent&>(event).PlayerID;
    if (player < 0 || player > kCommandLastPlayer) {
        Tw::ThrowFormattedError("The command 0x%05x is for player %d; commands name players 0 to %d.", id, player,
                                kCommandLastPlayer);
    }
}

std::unique_ptr<CNetEvent> ReadCommand(Tw::ISerializer& reader, const char* name) {
    // The class is known before anything is made: only net events are.
    uint32_t classId = 0;
    const uint32_t version = reader.BeginOfClassFactoryBlock(name, classId, 0, 0);
    std::unique_ptr<CNetEvent> command;
    if (classId != 0) {
        if (!IsNetEventClassId(classId)) {
            const char* className = Tw::GetClassFactory()->GetClassName(classId);
            Tw::ThrowFormattedError("The object of class %s (0x%08x) is no command.",
                                    className != nullptr ? className : "unknown to the class factory", classId);
        }
        // The object stays in made until its type is proven, so a wrong one is freed by the throw.
        // The dynamic_cast also yields null when nothing was created.
        std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(classId));
        if (dynamic_cast<CNetEvent*>(made.get()) == nullptr) {
            Tw::ThrowFormattedError("Class ID 0x%08x is not registered in the class factory!", classId);
        }
        command.reset(static_cast<CNetEvent*>(made.release()));
        command->Serialize(&reader, version);
    }
    // The block is closed for an empty one too, where classId is 0 and the result stays null.
    reader.EndOfClassFactoryBlock();
    // The check has to wait until here because the player is known only once the contents are
    // read.
    if (command != nullptr) CheckCommand(*command);
    return command;
}

}  // namespace EGL
