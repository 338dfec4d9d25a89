#pragma once
// The sample world with battalions of the sample soldier types: made by the
// logic's battalion creation, their leaders' and soldiers' fight behaviors
// and the formations of the sample leader.

#include <cstdint>
#include <vector>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/SoldierFightBehavior.h"
#include "EGameLogic/Props/MilitaryFormation.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {

class CBattalionSampleWorld : public CSampleLogicWorld {
protected:
    // A battalion of six soldiers of the type; its leader's ID (0 when none).
    uint32_t Battalion(const char* soldier, float x, float y, int32_t player, float orientation = 0.0f) {
        return Logic().CreateBattalion(TypeOf(soldier), EGL::C2DVector(x, y), orientation, player, 6, false);
    }
    static EGL::CLeaderFightBehavior* LeaderFight(uint32_t leader) {
        EGL::CEntity* entity = Entity(leader);
        return entity != nullptr ? entity->GetBehavior<EGL::CLeaderFightBehavior>() : nullptr;
    }
    static EGL::CSoldierFightBehavior* SoldierFight(uint32_t soldier) {
        EGL::CEntity* entity = Entity(soldier);
        return entity != nullptr ? entity->GetBehavior<EGL::CSoldierFightBehavior>() : nullptr;
    }
    static std::vector<uint32_t> Soldiers(uint32_t leader) {
        std::vector<uint32_t> ids;
        if (EGL::CLeaderFightBehavior* fight = LeaderFight(leader)) fight->GetSoldierIDs(ids);
        return ids;
    }
    static uint32_t TypeOfFormation(const char* name) {
        return Tw::GetIDManagerByKey(EGL::kFormationTypeIDManagerKey)->GetIDByName(name);
    }
};

}  // namespace GGlue::SampleData
