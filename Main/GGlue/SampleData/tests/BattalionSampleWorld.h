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
#include "EGameLogic/Walls/WallEntities.h"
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
    // Links a segment running along x to its two turrets, makes it long
    // enough to be climbed and gives it eight soldier places 200 apart
    // about its middle; false when it is no segment.
    static bool FitSegment(uint32_t segmentId, uint32_t first, uint32_t second) {
        auto* segment = EntityAs<EGL::CWallSegment>(segmentId);
        if (segment == nullptr) return false;
        segment->FirstTurret = first;
        segment->SecondTurret = second;
        segment->SoldierSlots.clear();
        for (int32_t i = 0; i < 8; ++i) {
            segment->SoldierSlots.emplace_back(segment->Position.X - 700.0f + 200.0f * static_cast<float>(i),
                                               segment->Position.Y);
        }
        segment->HalfLength = 1500.0f;
        return true;
    }
    // Runs turns until done() holds: the turns it took, limit + 1 when it
    // never held.
    template <class F>
    int32_t RunUntil(F done, int32_t limit) {
        for (int32_t turn = 0; turn < limit; ++turn) {
            if (done()) return turn;
            Turns(1);
        }
        return done() ? limit : limit + 1;
    }
    static uint32_t TypeOfFormation(const char* name) {
        return Tw::GetIDManagerByKey(EGL::kFormationTypeIDManagerKey)->GetIDByName(name);
    }
};

}  // namespace GGlue::SampleData
