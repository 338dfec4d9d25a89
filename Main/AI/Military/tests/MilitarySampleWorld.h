#pragma once
// The sample world with the military units the computer players keep
// records of: battalions, siege engines, carts, a hero, a trap, a ballista
// and a gold cart; walls and gates (of player 2 unless said otherwise).

#include <algorithm>
#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "AI/Military/MilitaryForces.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Military/tests/TestWalls.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace EAI::Testing {

class CMilitarySampleWorld : public GGlue::SampleData::CSampleLogicWorld {
protected:
    // The unit's record in the forces, of the kind the unit is now.
    static void RecordUnit(CMilitaryForces& forces, uint32_t id) {
        forces.RegisterUnit(static_cast<int32_t>(id), ClassifyUnit(id, kAllMilitaryKindsAndUnknownLeaders), false);
    }
    // A battalion of six soldiers of the type; its leader (0 when none).
    uint32_t Battalion(const char* soldier, float x, float y, int32_t player = 1) {
        return Logic().CreateBattalion(TypeOf(soldier), EGL::C2DVector(x, y), 0.0f, player, 6, false);
    }
    // A unit of the type, made and checked.
    uint32_t Unit(const char* type, float x, float y, int32_t player = 1) {
        const uint32_t id = Make(type, x, y, player);
        EXPECT_NE(id, 0u) << type;
        return id;
    }
    // The segments of a wall of the player along x from y0 to y1 (at least
    // 2800 long, or the turrets overlap).
    std::vector<uint32_t> Wall(float x, float y0, float y1, int32_t player = 2) {
        std::vector<uint32_t> made = BuildTestWall(player, TypeOf("B_WallSegment_ME"), x, y0, y1);
        EXPECT_FALSE(made.empty()) << TakeLog();
        return made;
    }
    // A gate at the pivot; orientation 0 puts its turrets west and east.
    uint32_t Gate(float x, float y, int32_t player = 2, float orientation = 0.0f) {
        EGL::CWallGatePlan plan;
        plan.PlayerId = player;
        plan.GateType = TypeOf("B_WallGate_ME");
        plan.SetPivot(EGL::C2DVector(x, y), orientation);
        plan.BuildImmediately = true;
        plan.IgnoreGateCost = true;
        const uint32_t id = EGL::GetWallManager()->BuildWallGateFromPlan(plan, nullptr, true);
        EXPECT_NE(id, 0u) << TakeLog();
        return id;
    }
    void Remove(uint32_t id) {
        if (EGL::CEntity* entity = Entity(id)) entity->Delete(false);
        Turns(1);
    }
};

}  // namespace EAI::Testing
