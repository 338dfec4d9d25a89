/*
 * Each signal is a function-local static, constructed on first use, so code that connects during
 * static initialization finds it ready; the emit functions then call the connected slots.
 */
#include "EGameLogic/GameLogic/GameLogicSignals.h"

namespace EGL {

MapSizeSignal& GetMapSizeSignal() {
    static MapSizeSignal s_Signal;
    return s_Signal;
}

MapLoadedSignal& GetMapLoadedSignal() {
    static MapLoadedSignal s_Signal;
    return s_Signal;
}

void EmitMapSize(int32_t squaresX, int32_t squaresY) {
    const SMapSquareSize size{squaresX, squaresY};
    GetMapSizeSignal().Emit([&](Tw::TSlot1<const SMapSquareSize&>& slot) { slot.Call(size); });
}

void EmitMapLoaded() {
    GetMapLoadedSignal().Emit([](Tw::ISlot0& slot) { slot.Call(); });
}

}  // namespace EGL
