#pragma once
// The facial-animation kit: started once before the first actor is made
// and shut down when the program no longer needs it.  Actors and their
// instances are in Actor.h and ActorInstance.h.

#include <cstdint>

namespace Platform::Faces {

void Startup();
void Shutdown();
bool IsStarted();
// How often the kit was started since the process began (checks).
uint32_t GetStartupCount();

}  // namespace Platform::Faces
