#pragma once
// The sample world with the military units the computer players keep
// records of: battalions, siege engines, carts, a hero, a trap, a ballista
// and a gold cart.

#include <cstdint>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace EAI::Testing {

class CMilitarySampleWorld : public GGlue::SampleData::CSampleLogicWorld {
protected:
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
    void Remove(uint32_t id) {
        if (EGL::CEntity* entity = Entity(id)) entity->Delete(false);
        Turns(1);
    }
};

}  // namespace EAI::Testing
