/*
 * Hands the game logic's preload hints over to the display's hint struct by moving list after
 * list, which spares copying them; without a game logic the function returns early and the
 * caller's lists stay as they were.
 */
#include "EDisplay/Services/Resources/ResourceNeighbours.h"
#include "EGameLogic/GameLogic/GameLogic.h"

namespace ED {

void CGameLogicPreloadHints::CollectPreloadHints(SDisplayPreloadHints& hints) {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    if (logic == nullptr) return;
    EGL::SPreloadHints logicHints;
    logic->CollectPreloadHints(logicHints);
    hints.Animations = std::move(logicHints.Animations);
    hints.Models = std::move(logicHints.Resources.Models);
    hints.EntityTypes = std::move(logicHints.EntityTypes);
    hints.SingleModelEntries = std::move(logicHints.Goods);
    hints.Unused = std::move(logicHints.Resources.Sounds);
    hints.EffectTypes = std::move(logicHints.EffectTypes);
}

}  // namespace ED
