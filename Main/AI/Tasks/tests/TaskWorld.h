#pragma once
// The running logic over the sample data with the AI core and an active
// computer player 1 (its facts as activation makes them, no tasks): player 1
// owns the squares 0..39 x 0..39 with its castle (the treasury), a
// storehouse and its home marker near the eastern border; east of it lies
// a free territory (40..59), south of it player 2's land (0..39 x 50..89).
// The commands the logic's handlers receive can be recorded.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AI/Core/Core.h"
#include "AI/Core/tests/AICoreWorld.h"
#include "AI/Goals/tests/LogicCommandRecorder.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Tasks/Task.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/IDManager/IDManager.h"

namespace EAI::Testing {

inline uint32_t TaskTestType(const char* name) {
    return Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey)->GetIDByName(name);
}

inline uint32_t TaskTestGood(const char* name) {
    return Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->GetIDByName(name);
}

class CTaskWorld : public CAICoreWorld {
protected:
    static constexpr int32_t kPlayer = 1;

    void SetUp() override {
        CAICoreWorld::SetUp();
        m_Own = MakeTerritory(kPlayer, 0, 39, 0, 39);
        m_Near = MakeTerritory(0, 40, 59, 0, 39);
        m_Foreign = MakeTerritory(2, 0, 39, 50, 89);
        const uint32_t home = Make("S_AIHomePosition", 3900.0f, 2000.0f, kPlayer);
        ASSERT_NE(home, 0u);
        m_AI = &ActivePlayer(kPlayer);
        m_AI->AIHomePositionEntityID = static_cast<int32_t>(home);
        GetAITerritoryManager().Clear();
        GetAITerritoryManager().BuildTerritoryMap(*Logic().GetTerritories());
        m_Castle = Make("B_Castle", 1500, 1500, kPlayer);
        m_Keep = Make("B_StoreHouse", 1500, 3000, kPlayer);
        ASSERT_TRUE(m_Castle != 0 && m_Keep != 0);
        LogicCommands().clear();
    }
    void TearDown() override {
        GetAITerritoryManager().Clear();
        CAICoreWorld::TearDown();
    }

    template <class T>
    T& Fact(const char (&code)[5]) const {
        auto* fact = m_AI->GetFactAs<T>(FS::MakeFactCode(code));
        if (fact == nullptr) ADD_FAILURE() << code;
        return *fact;
    }
    // Sets a number fact; the next age check hands the value to readers.
    void SetNumber(const char (&code)[5], int32_t value) {
        Fact<CFactSimpleNumericInt>(code).SetValue(value);
        m_AI->UpdateFacts(static_cast<int32_t>(Logic().GetCurrentTurn()));
    }
    // Gold goes to the castle, other goods to the storehouse, unless a
    // building is named.
    void Give(const char* good, uint32_t amount, uint32_t building = 0) {
        const uint32_t id = TaskTestGood(good);
        if (building == 0) building = id == TaskTestGood("G_Gold") ? m_Castle : m_Keep;
        EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*Entity(building));
        ASSERT_NE(stock, nullptr);
        ASSERT_TRUE(stock->AddGood(EGL::CGoodAmount(id, amount), true, true, false)) << good;
    }
    void RecordCommands(std::initializer_list<uint32_t> ids) {
        for (uint32_t id : ids) Logic().AddHandler(id, new CLogicCommandRecorder());
    }
    // One run of the task in the turn, as its pool runs it.
    static void Run(TS::CTask& task, int32_t turn) {
        task.SetCurrentTurn(turn);
        task.Execute(turn);
    }
    static EGL::CBuilding* Building(int32_t id) {
        return dynamic_cast<EGL::CBuilding*>(Entity(static_cast<uint32_t>(id)));
    }

    int32_t m_Own = 0;
    int32_t m_Near = 0;
    int32_t m_Foreign = 0;
    CAIPlayer* m_AI = nullptr;
    uint32_t m_Castle = 0;
    uint32_t m_Keep = 0;
};

}  // namespace EAI::Testing
