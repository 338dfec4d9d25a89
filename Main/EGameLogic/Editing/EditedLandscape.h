#pragma once
// The landscape of the game logic's map that the editing facades act on;
// null without a logic or a map.

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"

namespace EGL {

inline CLandscape* GetEditedLandscape() {
    CGameLogic* logic = GetGameLogic();
    CGameLogicLandscape* map = logic != nullptr ? logic->GetMapLandscape() : nullptr;
    return map != nullptr ? &map->Get() : nullptr;
}

}  // namespace EGL
