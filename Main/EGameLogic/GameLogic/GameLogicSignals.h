#pragma once
// The game logic's two process-wide signals, emitted by the map making and
// loading code: the map's size in squares once a landscape exists (a new
// map, a loaded map, a loaded saved state), and the end of loading a map or
// a saved state.

#include <cstdint>

#include "TwLib/Events/Signal.h"

namespace EGL {

struct SMapSquareSize {
    int32_t X = 0;
    int32_t Y = 0;
};

using MapSizeSignal = Tw::TSignal<Tw::TSlot1<const SMapSquareSize&>>;
using MapLoadedSignal = Tw::TSignal<Tw::ISlot0>;

MapSizeSignal& GetMapSizeSignal();
MapLoadedSignal& GetMapLoadedSignal();

void EmitMapSize(int32_t squaresX, int32_t squaresY);
void EmitMapLoaded();

}  // namespace EGL
