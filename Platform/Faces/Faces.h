#pragma once
// The facial-animation kit: started once before the first actor is made
// and shut down when the program no longer needs it.  Actors and their
// instances are in Actor.h and ActorInstance.h.
//
// Tests may hand the kit a trace: every call the display makes of the kit
// (actors added and removed, actors given to instances, animations played,
// ticks with their status, frame brackets) is then recorded in the order
// made, group "faces".

#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {
class Trace;
}

namespace Platform::Faces {

void Startup();
void Shutdown();
bool IsStarted();
// How often the kit was started since the process began (checks).
uint32_t GetStartupCount();

// The trace the kit records its calls in (null: none, the default).
void SetTrace(Trace* trace);
Trace* GetTrace();
// Records one call when a trace is set.
void Record(std::string_view op, std::string args);

}  // namespace Platform::Faces
