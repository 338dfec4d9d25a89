#pragma once
// A game logic over the sample data that has the AI core as its listener,
// made as the map document makes it: the core is destroyed and made again
// before the logic.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "AI/Core/Core.h"
#include "EGameLogic/GameLogic/GameLogic.h"

namespace EAI::Testing {

class CAICoreWorld : public ::testing::Test {
public:
    CAICoreWorld();
    ~CAICoreWorld() override;

protected:
    void SetUp() override;
    void TearDown() override;

    EGL::CGameLogic& Logic() { return *m_Logic; }
    CCore& Core() { return *GetAICore(); }
    // An entity of the sample type for the player; 0 when none was made.
    uint32_t Make(const char* type, float x, float y, int32_t player);
    static EGL::CEntity* Entity(uint32_t id);
    void Turns(int32_t count);
    // An AI player made active with its decision factors, as activation
    // leaves it (without the sections' work).
    CAIPlayer& ActivePlayer(int32_t player);

private:
    struct STypeData;
    std::unique_ptr<STypeData> m_TypeData;
    EGL::CGameLogic* m_Logic = nullptr;
};

}  // namespace EAI::Testing
