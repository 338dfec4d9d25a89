#pragma once
// The building mini world with what a building's economy and fire reach:
// a real player status for player 1 (alarm list, prosperity counts, global
// statistics), logic properties read from their XML form, seasons with a
// month of 120 s (1200 turns), goods with a worth, and recording sound and
// command queues.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/tests/BuildingTestWorld.h"
#include "EGameLogic/Entities/tests/EntityTestWorld.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Props/SeasonsHandlerProps.h"
#include "TwLib/FileSystem/FileSystemMgr.h"

namespace BuildingTest {

class CPlayersWithStatus : public LogicTest::CPlayersFake {
public:
    CPlayerStatus* GetStatusOfPlayer(int32_t player) const override {
        const auto found = Statuses.find(player);
        return found != Statuses.end() ? found->second.get() : nullptr;
    }
    std::map<int32_t, std::unique_ptr<CPlayerStatus>> Statuses;
};

enum EGood : uint32_t { GoodGold = 1, GoodWood = 2, GoodStone = 3 };

class CBuildingLifeWorld : public CBuildingWorld {
protected:
    static constexpr uint32_t kMonthTurns = 1200;
    static constexpr uint32_t kProsperCategory = 12;

    void SetUp() override;
    void TearDown() override;

    // The logic properties read from their XML form: the defaults with the
    // content of the named elements (values or list items) replaced.
    void LoadRules(const std::map<std::string, std::string>& values);
    static std::string DefaultRulesText();
    CPlayerStatus& Status() { return *m_PlayersWithStatus.Statuses[1]; }

    CPlayersWithStatus m_PlayersWithStatus;
    EntityTest::CRecordingReceiver m_Sound;
    EntityTest::CRecordingReceiver m_Commands;
    std::unique_ptr<CLogicProperties> m_Rules;
    CSeasonsHandlerProps m_Seasons;
    CGoodsProps m_Goods;
    std::vector<std::unique_ptr<CGoodProps>> m_GoodProps;
    SLogicPointers m_SavedPointers;
    std::vector<std::unique_ptr<Tw::CIDManager>> m_RuleIDManagers;
    Tw::CFileSystemMgr m_NoFiles;
};

}  // namespace BuildingTest
