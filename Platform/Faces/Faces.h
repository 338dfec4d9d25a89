#pragma once
// The facial-animation kit: started once before the first actor is made
// and shut down when the program no longer needs it.  Actors, animation
// groups and playback are not part of the stand-in yet.

#include <cstdint>

namespace Platform::Faces {

void Startup();
void Shutdown();
bool IsStarted();
// How often the kit was started since the process began (checks).
uint32_t GetStartupCount();

}  // namespace Platform::Faces
