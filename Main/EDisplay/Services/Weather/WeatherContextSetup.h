#pragma once
// Fills the weather effects' context from the display's globals (the main
// camera, the environment settings in effect, the weather display, the
// landscape and the effect textures), and empties it again.

namespace Tw {
class CIDManager;
}

namespace ED {

// textures: the effect texture names (null: the effects get none).
void InstallWeatherContext(const Tw::CIDManager* textures, bool reducedShaders);
void ClearWeatherContext();

}  // namespace ED
