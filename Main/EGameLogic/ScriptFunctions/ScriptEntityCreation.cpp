/*
 * Answers whether a position's square lies in the landscape's grid, and makes entities by filling
 * a creator record and handing it to the running game logic. Neither function keeps state.
 */
#include "EGameLogic/ScriptFunctions/ScriptEntityCreation.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"

namespace EGL {

bool IsScriptPositionOnGrid(const C2DVector& position) {
    const CLandscape* landscape = GetScriptLandscape();
    // Without a landscape no position counts as on the grid.
    return landscape != nullptr && landscape->IsInsideSquareGrid(EntityWorldToSquare(position.X),
                                                                 EntityWorldToSquare(position.Y));
}

uint32_t CreateScriptEntity(uint32_t type, const C2DVector& position, float radians, int32_t player) {
    CGameLogic* logic = CGameLogic::Get();
    // With no game logic the caller sees the same 0 as for a creation that made nothing.
    if (logic == nullptr) return 0;
    CEntityCreator creator;
    creator.EntityType = type;
    creator.Position = position;
    creator.Orientation = radians;
    creator.PlayerID = player;
    creator.Scale = 1.0f;
    return logic->CreateEntity(creator, true);
}

}  // namespace EGL
