#pragma once
// The service objects the game logic lends the editor, the display, the
// sound and the task-list tooling, held together by the logic.

#include "EGameLogic/Services/DisplayServices.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Services/LogicExplorationQueries.h"
#include "EGameLogic/Services/OPEInterface.h"
#include "EGameLogic/Services/SoundInterface.h"
#include "EGameLogic/Services/WallPlanChecks.h"

namespace EGL {

class CGameLogic;

class CLogicServiceObjects {
public:
    // Wires the objects to the logic's exploration handlers and seasons.
    explicit CLogicServiceObjects(CGameLogic& logic);

    CLogicExplorationQueries Exploration;
    CWallPlanChecks WallPlans;
    CGUIInterface GUI{&WallPlans, &Exploration};
    COPEInterface OPE;
    CEntitiesDisplay EntitiesDisplay;
    CEffectsDisplay EffectsDisplay;
    CEntitiesSound EntitiesSound;
    ISoundInterface Sound;
};

}  // namespace EGL
