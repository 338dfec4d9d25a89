#pragma once
// A game logic over the sample data that has the AI core as its listener,
// made as the map document makes it: the core is destroyed and made again
// before the logic.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "AI/Core/Core.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Testing/MemoryFileSystem.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EScr {
class CLuaState;
}

namespace EAI::Testing {

// The files the AI core saves, kept in memory; `Files` also serves as what
// `LoadAIFrom` reads.
class CMemoryAISave final : public EGL::IAISaveContainer {
public:
    void AddFile(const char* name, const Tw::CMemoryStream& stream) override {
        Files.Set(name, std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize()));
    }
    EGL::Testing::CMemoryFileSystem Files;
};

class CAICoreWorld : public ::testing::Test {
public:
    CAICoreWorld();
    ~CAICoreWorld() override;

protected:
    // Whether the logic gets one Lua state for both of its script states,
    // set up by the logic's scripting object and handed to the core.
    virtual bool WithScriptState() const { return false; }
    // Gives the new logic its map: an empty 97 by 97 world with players 1
    // to 8 here.
    virtual void MakeMap();
    void SetUp() override;
    void TearDown() override;

    EGL::CGameLogic& Logic() { return *m_Logic; }
    // The logic's Lua state (null without one).
    EScr::CLuaState* Lua() const { return m_Lua; }
    CCore& Core() { return *GetAICore(); }
    // An entity of the sample type for the player; 0 when none was made.
    uint32_t Make(const char* type, float x, float y, int32_t player);
    static EGL::CEntity* Entity(uint32_t id);
    void Turns(int32_t count);
    // A territory of the player over the squares x0..x1 by y0..y1
    // (inclusive); its ID.
    int32_t MakeTerritory(int32_t player, int32_t x0, int32_t x1, int32_t y0, int32_t y1);
    // An AI player made active with its decision factors, as activation
    // leaves it (without the sections' work).
    CAIPlayer& ActivePlayer(int32_t player);

private:
    struct STypeData;
    std::unique_ptr<STypeData> m_TypeData;
    EGL::CGameLogic* m_Logic = nullptr;
    EScr::CLuaState* m_Lua = nullptr;
};

}  // namespace EAI::Testing
