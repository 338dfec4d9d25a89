#pragma once
// Commands from outside the logic: recorded, transmitted or handed over by
// a host.  Before such a command is posted it is checked: its id must name
// a command, its class must be the one that command takes (or a class
// derived from it), and its player must be 0 to 8.  A command that fails
// is refused with a Tw::CException naming what is wrong; none is cast to
// a class it does not have.  Member lists over their limit are refused
// while the command is read.

#include <memory>

#include "EGameLogic/Events/NetEvents.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

// Players a command may name (0: none).
constexpr int32_t kCommandLastPlayer = 8;

// Throws Tw::CException when the event is no acceptable command.
void CheckCommand(const Tw::CEvent& event);

// Reads one command, made through the class factory, from the named
// class-factory block of a reader (either form) and checks it.  Null when
// the block holds no object; throws Tw::CException when it holds anything
// but an acceptable command.
std::unique_ptr<CNetEvent> ReadCommand(Tw::ISerializer& reader, const char* name);

}  // namespace EGL
