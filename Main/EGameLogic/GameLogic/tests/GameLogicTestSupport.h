#pragma once
// A game logic over the sample data's logic files with recording stand-ins
// for the parts other subsystems build: every stand-in writes what happens
// to it into one log, as do the start-up checkpoints of the constructor.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/UserNotify.h"
#include "TwLib/IDManager/IDManager.h"

namespace GameLogicTest {

using TLog = std::vector<std::string>;

// Logs "make <name>" now and "delete <name>" when it goes.
class CLogged {
public:
    CLogged(TLog& log, std::string name) : m_Log(log), m_Name(std::move(name)) { m_Log.push_back("make " + m_Name); }
    CLogged(const CLogged&) = delete;
    CLogged& operator=(const CLogged&) = delete;
    ~CLogged() { m_Log.push_back("delete " + m_Name); }
    void Turn() { m_Log.push_back("turn " + m_Name); }

private:
    TLog& m_Log;
    std::string m_Name;
};

class CLoggedPart final : public EGL::ILogicPart, public CLogged {
public:
    using CLogged::CLogged;
};

class CLoggedMetaFormations final : public EGL::IMetaFormationManager, public CLogged {
public:
    using CLogged::CLogged;
    void ExecuteTurn() override { Turn(); }
    void RemoveAll() override {}
    uint32_t CreateMetaFormation() override { return ++Made; }
    uint32_t Made = 0;
};

class CLoggedEffects final : public EGL::IEffectManager, public CLogged {
public:
    using CLogged::CLogged;
    void ExecuteTurn() override { Turn(); }
    void RemoveAll() override {}
    uint32_t CreateEffect(uint32_t, const EGL::C2DVector&, int32_t) override { return 0; }
    void SetEffectPlacement(uint32_t, const EGL::C2DVector&, float) override {}
    void RemoveEffect(uint32_t) override {}
};

class CLoggedSeasons final : public EGL::ISeasonsHandler, public CLogged {
public:
    using CLogged::CLogged;
    void ExecuteTurn() override { Turn(); }
};

class CLoggedWeather final : public EGL::IWeatherHandler, public CLogged {
public:
    using CLogged::CLogged;
    void ExecuteTurn() override { Turn(); }
};

class CLoggedScripting final : public EGL::IScripting, public CLogged {
public:
    using CLogged::CLogged;
    void SetGlobalMapScript(const char*) override {}
    const char* GetGlobalMapScript() const override { return nullptr; }
    void SetLocalMapScript(const char*) override {}
    void CallSetDefaultValues() override {}
    void CallNewGame() override {}
    void ExecuteTurn() override { Turn(); }
    void ResetSecondTimer() override {}
};

class CLoggedTriggers final : public Tw::IPostEvent, public CLogged {
public:
    using CLogged::CLogged;
    void PostEvent(Tw::CEvent&) override {}
};

class CLoggedTaskLists final : public EGL::ITaskListSource, public CLogged {
public:
    using CLogged::CLogged;
    const EGL::CTaskList* GetTaskList(uint32_t) override { return nullptr; }
    bool IsGoToTaskType(uint32_t) const override { return false; }
};

// A player exists when it has a setup slot.
class CLoggedPlayers final : public EGL::IPlayerManager, public CLogged {
public:
    using CLogged::CLogged;
    void ExecuteTurn() override { Turn(); }
    bool PlayerExists(int32_t player) const override { return SetupSlots.count(player) != 0; }
    int32_t GetPlayerSetupSlot(int32_t player) const override {
        const auto found = SetupSlots.find(player);
        return found != SetupSlots.end() ? found->second : -1;
    }
    std::map<int32_t, int32_t> SetupSlots;
};

class CLoggedAI final : public EGL::IAIInterface {
public:
    explicit CLoggedAI(TLog& log) : m_Log(log) {}
    void ExecuteTurn(uint32_t turn) override { m_Log.push_back("turn AI " + std::to_string(turn)); }

private:
    TLog& m_Log;
};

class CLoggedLandscape final : public EGL::ILogicLandscape, public CLogged {
public:
    using CLogged::CLogged;
    void RefreshPathfindingLayers() override { Turn(); }
};

// Every part as a logged stand-in.
class CLoggedParts final : public EGL::CGameLogicParts {
public:
    explicit CLoggedParts(TLog& log) : m_Log(log) {}

    std::unique_ptr<EGL::ILogicPart> CreateRoadManager() override { return Make<CLoggedPart>("roads"); }
    std::unique_ptr<EGL::IEffectManager> CreateEffectManager() override { return Make<CLoggedEffects>("effects"); }
    std::unique_ptr<EGL::IMetaFormationManager> CreateMetaFormationManager() override {
        return Make<CLoggedMetaFormations>("meta-formations");
    }
    std::unique_ptr<EGL::ILogicPart> CreateWallManager() override { return Make<CLoggedPart>("walls"); }
    std::unique_ptr<EGL::ILogicPart> CreateTerritoryManager() override { return Make<CLoggedPart>("territories"); }
    std::unique_ptr<EGL::ISeasonsHandler> CreateSeasonsHandler() override { return Make<CLoggedSeasons>("seasons"); }
    std::unique_ptr<EGL::ILogicPart> CreateAnimationSets() override { return Make<CLoggedPart>("animation sets"); }
    std::unique_ptr<EGL::ITaskListSource> CreateTaskListManager() override {
        return Make<CLoggedTaskLists>("task lists");
    }
    std::unique_ptr<Tw::IPostEvent> CreateScriptTriggerSystem(EScr::CLuaState*, EScr::CLuaState*) override {
        return Make<CLoggedTriggers>("triggers");
    }
    std::unique_ptr<EGL::IWeatherHandler> CreateWeatherHandler() override { return Make<CLoggedWeather>("weather"); }
    std::unique_ptr<EGL::IScripting> CreateScripting(EScr::CLuaState*, EScr::CLuaState*) override {
        return Make<CLoggedScripting>("scripting");
    }

private:
    template <class T>
    std::unique_ptr<T> Make(const char* name) {
        return std::make_unique<T>(m_Log, name);
    }
    TLog& m_Log;
};

// An entity that logs its turns and its end.
class CLoggedEntity : public EGL::CEntity {
public:
    static constexpr uint32_t kClassId = 0x7E571019u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    ~CLoggedEntity() override;
    void ExecuteTurn() override;
};

// The log the logged entities write into (one test at a time).
TLog*& LoggedEntityLog();

class CGameLogicTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The init record of the fixture (entity props with the logged type, the
    // logged AI, the Lua state when made).
    EGL::SGameLogicInit MakeInit();
    EGL::CGameLogic* Create() { return Create(MakeInit()); }
    // Data/base/shr of the sample data as the only source of the file system.
    void MountSampleData();
    EGL::CGameLogic* Create(const EGL::SGameLogicInit& init);
    void Destroy();
    // A Lua state for both script states of the next logic, with the Logic
    // functions registered.
    EScr::CLuaState* MakeLuaState();
    // Runs a chunk in the Lua state.
    void Run(const std::string& code);
    std::string Global(const char* name);
    // The log from the first entry that starts with the text on.
    TLog LogFrom(const std::string& start) const;

    static constexpr uint32_t kLoggedType = 1;
    static constexpr uint32_t kOtherType = 2;

    TLog m_Log;
    CLoggedParts m_Parts{m_Log};
    CLoggedAI m_AI{m_Log};
    EGL::CEntitiesProps m_EntitiesProps;
    EGL::CEntityProps m_LoggedProps;
    EGL::CEntityProps m_OtherProps;
    std::vector<std::unique_ptr<Tw::CIDManager>> m_IDManagers;
    EGL::CGameLogic* m_Logic = nullptr;
    EScr::CLuaState* m_Lua = nullptr;
    Tw::IUserNotifySink* m_PreviousSink = nullptr;
};

}  // namespace GameLogicTest
