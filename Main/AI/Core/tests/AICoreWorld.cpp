/*
 * Builds a small running world for the AI tests and takes it apart again. Setup goes from the file
 * system through the type data, a new AI core and an optional Lua state to the logic and its map,
 * as each step uses what the earlier ones left. The helpers then make entities, territories and
 * active computer players through that logic, so they work only between setup and teardown. The
 * mounted folders and the AI core belong to the whole process, so both are reset at either end.
 */
#include "AI/Core/tests/AICoreWorld.h"

#include "AI/Facts/FactDefinitions.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace EAI::Testing {

// Lives until the logic has been destroyed: TearDown resets it only after that.
struct CAICoreWorld::STypeData {
    GGlue::CGluePropsMgr Props;
    EGL::SGameLogicInit Init{};
};

// Defined here because the unique_ptr member needs the complete STypeData to destroy it.
CAICoreWorld::CAICoreWorld() = default;
CAICoreWorld::~CAICoreWorld() = default;

void CAICoreWorld::SetUp() {
    Tw::RegisterArchiveCodecs();
    Tw::GetFileSystemMgr()->UnmountAll();
    ASSERT_TRUE(
        Tw::GetFileSystemMgr()->MountDirectory(GGlue::Testing::SampleSharedDataFolder().c_str(), false, {}));
    m_TypeData = std::make_unique<STypeData>();
    m_TypeData->Props.LoadAll(false);
    m_TypeData->Props.FillLogicInitRecord(m_TypeData->Init);
    // A core left by an earlier test goes first, so that the next line makes one with fresh flags
    // and area numbers from 30 again.
    DestroyAICore();
    m_TypeData->Init.OutsideListener = GetAIInterface();
    if (WithScriptState()) {
        m_Lua = EScr::CreateLuaState(nullptr, 0);
        m_TypeData->Init.GlobalScriptState = m_Lua;
        m_TypeData->Init.LocalScriptState = m_Lua;
    }
    m_Logic = EGL::CreateGameLogic(m_TypeData->Init);
    ASSERT_NE(m_Logic, nullptr);
    if (m_Lua != nullptr) Core().SetLuaState(m_Lua);
    MakeMap();
}

void CAICoreWorld::MakeMap() {
    m_Logic->CreateNewMap(EGL::SNewMapSize{97, 97});
    // Players 1 to 8.
    auto* players = dynamic_cast<EGL::CPlayerManager*>(m_Logic->GetPlayerManager());
    ASSERT_NE(players, nullptr);
    for (int32_t player = 1; player <= 8; ++player) {
        if (!players->PlayerExists(player)) players->AddPlayer(player);
    }
}

void CAICoreWorld::TearDown() {
    // The logic goes before the core and the Lua state, since it was given both. The null checks
    // matter because gtest runs TearDown even after a failed assertion in SetUp.
    if (m_Logic != nullptr) m_Logic->Destroy();
    m_Logic = nullptr;
    DestroyAICore();
    if (m_Lua != nullptr) EScr::CloseLuaState(m_Lua);
    m_Lua = nullptr;
    m_TypeData.reset();
    Tw::GetFileSystemMgr()->UnmountAll();
}

uint32_t CAICoreWorld::Make(const char* type, float x, float y, int32_t player) {
    EGL::CEntityCreator creator;
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    creator.EntityType = types != nullptr ? types->GetIDByName(type) : 0;
    EXPECT_NE(creator.EntityType, 0u) << type;
    creator.Position = EGL::C2DVector(x, y);
    creator.PlayerID = player;
    creator.Scale = 1.0f;
    const uint32_t id = m_Logic->CreateEntity(creator, true);
    return Entity(id) != nullptr ? id : 0;
}

EGL::CEntity* CAICoreWorld::Entity(uint32_t id) { return EGL::CBehavior::GetEntityIfValid(id); }

void CAICoreWorld::Turns(int32_t count) {
    for (int32_t i = 0; i < count; ++i) m_Logic->ExecuteTurn();
}

int32_t CAICoreWorld::MakeTerritory(int32_t player, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    EGL::CTerritoryManager& territories = *m_Logic->GetTerritories();
    const uint32_t id = territories.CreateTerritory(player, "Land", 0xFF00FF00u);
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) territories.SetTerritoryIDAt(id, x, y);
    }
    // Done once, after all squares carry the new ID.
    territories.RecomputeTerritory(id, true);
    return static_cast<int32_t>(id);
}

CAIPlayer& CAICoreWorld::ActivePlayer(int32_t player) {
    Core().CreateAIPlayer(player);
    CAIPlayer* ai = Core().GetPlayerHandler().GetAIPlayer(player, false);
    EXPECT_NE(ai, nullptr);
    ai->Flags |= CAIPlayer::FlagActive;
    FS::AddDefinedFacts(ai->Facts, 2);
    FS::AddDefinedFacts(ai->DecisionFactors, 3);
    ai->Facts.SetPlayer(player);
    // Comes after the flag is set, because active players are grouped first.
    Core().GetPlayerHandler().Regroup();
    return *ai;
}

}  // namespace EAI::Testing
