// The sample map's settlements run on the real logic for ten thousand turns
// from the logic's fixed seed: no entity's task list goes round more than
// once a turn, no deleted entity stays in a region list, an occupation cell,
// a player's list or another entity's attachments, a save and load half-way
// changes nothing of the run, the baths' attendants fill their baths,
// each town's wood goes from its woodcutter through its storehouse to its
// broom maker, who makes brooms of it, a bakery placed at the start is
// built by the storehouse's builder, and no worker stalls.
// A shorter run follows the buildings' own cycle: upgrades, the
// storehouse's builders and the castles' tax collections; another a
// building placed as a player places it, from its construction site to the
// finished building, a wall planned the same way, and a festival at the
// west's marketplace.  Loaded as the editor loads it, with the entities'
// command lines run by the script, the map's farmers harvest, its bee hive
// makes honey, its trade post sells to the west and its good merchant
// sells wood at the west's marketplace.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "EGameLogic/Animals/AnimalDen.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Civil/BuildingMerchantBehavior.h"
#include "EGameLogic/Civil/BuildingMerchants.h"
#include "EGameLogic/Civil/GoodMerchantBehavior.h"
#include "EGameLogic/Civil/Offer.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicSnapshot.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/MapLoader/MapFolder.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/FarmerBehavior.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Regions/EntityRegion.h"
#include "EGameLogic/Regions/EntityRegionArray.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Walls/WallConstructionSites.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "Gen/SampleLand.h"
#include "Gen/SampleMap.h"
#include "Gen/SampleWorld.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/UserNotify.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/System/CurrentDir.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kSettlementTurns = 10000;
// A worker in whom nothing changes for this many turns has stalled (the
// sample's longest waits last some ten seconds, its idle lists run round
// every second or two).
constexpr uint32_t kStalledTurns = 600;

std::string SettlementDataRoot() {
    const char* root = std::getenv("TW_DATA_ROOT");
    return root != nullptr && root[0] != '\0' ? root : std::string(TW_SOURCE_DIR) + "/Data";
}

struct SSettlementNotify : Tw::IUserNotifySink {
    void ShowMessageBox(const char*, const char*, uint32_t) override {}
    void SetClipboardText(const char*) override {}
    void DebugOutput(const char*) override {}
};

std::string TypeName(uint32_t type) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    return types != nullptr && types->IsValidID(type) ? types->GetName(type).c_str() : std::to_string(type);
}

std::string ListName(const EGL::CTaskList* list) {
    const Tw::CIDManager* names = Tw::GetIDManagerByKey(EGL::CTaskListMgr::kTaskListNamesKey);
    if (list == nullptr) return "no list";
    return names != nullptr && names->IsValidID(list->GetNumber()) ? names->GetName(list->GetNumber()).c_str()
                                                                   : std::to_string(list->GetNumber());
}

// The live entities by ID.
std::map<uint32_t, EGL::CEntity*> LiveEntities() {
    std::map<uint32_t, EGL::CEntity*> live;
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    for (int32_t slot = 1; manager != nullptr && slot <= manager->GetHighestUsedSlot(); ++slot) {
        EGL::CEntity* entity = manager->GetSlot(slot).Item;
        if (entity != nullptr && !entity->IsRemoved()) live[entity->GetID()] = entity;
    }
    return live;
}

// What a run must not show, collected turn by turn (the first few of each).
struct SRunFaults {
    std::vector<std::string> Stalls;
    std::vector<std::string> Leftovers;
    uint32_t Deleted = 0;

    static void Note(std::vector<std::string>& faults, const std::string& what) {
        if (faults.size() < 10) faults.push_back(what);
    }
};

// Every entity a region list, an occupation cell or a player's list holds
// is alive, and no live entity's attachments name a deleted one.
void CheckNoLeftovers(EGL::CGameLogic& logic, const std::map<uint32_t, EGL::CEntity*>& live,
                      const std::set<uint32_t>& deleted, uint32_t turn, SRunFaults& faults) {
    std::set<const EGL::CEntity*> pointers;
    for (const auto& [id, entity] : live) pointers.insert(entity);
    const auto where = [turn](const std::string& place) { return "turn " + std::to_string(turn) + ": " + place; };
    const auto checkArray = [&](const EGL::CEntityRegionArray* regions, const std::string& name) {
        if (regions == nullptr) return;
        for (int32_t index = 0; index < regions->GetRegionCount(); ++index) {
            const EGL::CEntityRegion* region =
                const_cast<EGL::CEntityRegionArray*>(regions)->GetRegionByIndex(index);
            for (uint32_t category = 0; category < EGL::CEntityRegion::kListCount; ++category) {
                for (const EGL::CEntity* entity : region->GetList(category)) {
                    if (pointers.count(entity) == 0) {
                        SRunFaults::Note(faults.Leftovers, where(name + " region " + std::to_string(index) +
                                                                 " holds an entity that is gone"));
                    }
                }
            }
        }
        for (const EGL::CEntity* entity : regions->GetOutsideEntities()) {
            if (pointers.count(entity) == 0) SRunFaults::Note(faults.Leftovers, where(name + " outside list"));
        }
    };
    checkArray(&logic.GetEntityRegionGrids().GetGlobal(), "the global grid's");
    for (int32_t player = 0; player <= 8; ++player) {
        checkArray(logic.GetEntityRegionGrids().GetPlayerGrid(player), "player " + std::to_string(player) + "'s");
    }
    EGL::COccupationGrid& occupation = logic.GetOccupationGrid();
    for (int32_t y = 0; y < occupation.GetSide(); ++y) {
        for (int32_t x = 0; x < occupation.GetSide(); ++x) {
            for (const EGL::CMovingEntity* entity = occupation.GetFirstEntity(x, y); entity != nullptr;
                 entity = entity->GetNextInOccupationCell()) {
                if (pointers.count(entity) == 0) {
                    SRunFaults::Note(faults.Leftovers, where("occupation cell " + std::to_string(x) + "," +
                                                             std::to_string(y) + " holds an entity that is gone"));
                    break;
                }
            }
        }
    }
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    EGL::CPlayerManager* players = logic.GetPlayers();
    for (int32_t player = 0; player <= 8 && players != nullptr && types != nullptr; ++player) {
        for (uint32_t type = 1; type <= types->GetNumberOfIDs() + 1; ++type) {
            const std::vector<uint32_t>* ids = players->GetEntitiesOfType(player, type);
            if (ids == nullptr) continue;
            for (const uint32_t id : *ids) {
                if (live.count(id) == 0) {
                    SRunFaults::Note(faults.Leftovers, where("player " + std::to_string(player) + "'s list of " +
                                                             TypeName(type) + " holds " + std::to_string(id)));
                }
            }
        }
    }
    for (const auto& [id, entity] : live) {
        for (const EGL::CAttachmentList* list : {&entity->ObservedEntities, &entity->ObserverEntities}) {
            for (const EGL::SAttachmentEntry& entry : list->GetEntries()) {
                for (const EGL::SAttachmentPair& pair : entry.Pairs) {
                    if (deleted.count(static_cast<uint32_t>(pair.ID)) == 0) continue;
                    SRunFaults::Note(faults.Leftovers,
                                     where(TypeName(entity->EntityType) + " " + std::to_string(id) +
                                           " is still attached (type " + std::to_string(entry.AttachmentType) +
                                           ") to the deleted " + std::to_string(pair.ID)));
                }
            }
        }
    }
}

// One turn with its checks; `live` holds the entities alive before the turn
// and is given those alive after it.
void RunCheckedTurn(EGL::CGameLogic& logic, std::vector<std::pair<uint32_t, EGL::CEntity*>>& live,
                    SRunFaults& faults) {
    logic.ExecuteTurn();
    const uint32_t turn = logic.GetCurrentTurn();
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    std::set<uint32_t> deleted;
    for (const auto& [id, entity] : live) {
        const EGL::CEntity* now = manager->LookupEntityByID(id);
        if (now == nullptr || now != entity || now->IsRemoved()) deleted.insert(id);
    }
    live.clear();
    for (int32_t slot = 1; slot <= manager->GetHighestUsedSlot(); ++slot) {
        EGL::CEntity* entity = manager->GetSlot(slot).Item;
        if (entity == nullptr || entity->IsRemoved()) continue;
        live.emplace_back(entity->GetID(), entity);
        if (entity->GetListPassesThisTurn() > 1) {
            SRunFaults::Note(faults.Stalls, "turn " + std::to_string(turn) + ": " + TypeName(entity->EntityType) +
                                                " " + std::to_string(entity->GetID()) + " ran " +
                                                ListName(entity->GetCurrentTaskList()) + " " +
                                                std::to_string(entity->GetListPassesThisTurn()) + " times");
        }
    }
    if (deleted.empty()) return;
    faults.Deleted += static_cast<uint32_t>(deleted.size());
    CheckNoLeftovers(logic, std::map<uint32_t, EGL::CEntity*>(live.begin(), live.end()), deleted, turn, faults);
}

// The live entities of a type.
std::set<uint32_t> LiveOfType(const char* type) {
    std::set<uint32_t> ids;
    for (const auto& [id, entity] : LiveEntities()) {
        if (TypeName(entity->EntityType) == type) ids.insert(id);
    }
    return ids;
}

// The gold in a player's headquarters and storehouse.
uint32_t PlayersGold(const EGL::CEntityManager& manager, int32_t player, uint32_t gold) {
    uint32_t total = 0;
    for (const uint32_t id : {manager.GetHeadquartersID(player), manager.GetStoreHouseID(player)}) {
        const EGL::CEntity* building = manager.LookupEntityByID(id);
        const EGL::CStockBehavior* stock = building != nullptr ? EGL::GetOutStockBehavior(*building) : nullptr;
        total += stock != nullptr ? stock->GetStoredAmount(gold) : 0u;
    }
    return total;
}

// Turns [from, to) of a run with their checks; `afterTurn` (when given)
// looks at the world after each of them.
void RunCheckedTurns(EGL::CGameLogic& logic, int32_t from, int32_t to, SRunFaults& faults,
                     const std::function<void()>& afterTurn = {}) {
    const std::map<uint32_t, EGL::CEntity*> start = LiveEntities();
    std::vector<std::pair<uint32_t, EGL::CEntity*>> live(start.begin(), start.end());
    for (int32_t turn = from; turn < to; ++turn) {
        RunCheckedTurn(logic, live, faults);
        if (afterTurn) afterTurn();
    }
}

// A town's broom chain over a run: the units of wood that came into its
// storehouse and those that left it, those that came into the broom
// maker's workshop and the brooms that came into the workshop's out-stock
// (each the sum of the turns' rises or falls, so that what is taken out
// again still counts).  Wood the maker takes from the storehouse may be
// used up in the turn it reaches his in-stock, so the wood that left the
// storehouse is what bounds the brooms.
struct SBroomChain {
    const char* Workshop;
    uint32_t WoodInWorkshopAtStart = 0;
    uint32_t WoodToStorehouse = 0;
    uint32_t WoodFromStorehouse = 0;
    uint32_t WoodToWorkshop = 0;
    uint32_t Brooms = 0;

    bool operator==(const SBroomChain& other) const = default;
};

// Follows the two towns' broom chains turn by turn.
class CBroomChainWatch {
public:
    CBroomChainWatch() {
        const Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
        m_Wood = goods != nullptr ? goods->GetIDByName("G_Wood") : 0;
        m_Broom = goods != nullptr ? goods->GetIDByName("G_Broom") : 0;
        Observe();
    }
    // Adds the rises since the last look.
    void Observe() {
        EGL::CEntityManager* manager = EGL::GetEntityManager();
        for (size_t town = 0; town < m_Chains.size(); ++town) {
            const EGL::CEntity* workshop = manager->LookupEntityByID(manager->GetEntityIDByScriptName(m_Chains[town].Workshop));
            const EGL::CEntity* storehouse =
                workshop != nullptr ? manager->LookupEntityByID(manager->GetStoreHouseID(workshop->PlayerID)) : nullptr;
            const EGL::CStockBehavior* kept = storehouse != nullptr ? EGL::GetOutStockBehavior(*storehouse) : nullptr;
            const EGL::CStockBehavior* in = workshop != nullptr ? EGL::GetInStockBehavior(*workshop) : nullptr;
            const EGL::CStockBehavior* out = workshop != nullptr ? EGL::GetOutStockBehavior(*workshop) : nullptr;
            const std::array<uint32_t, 3> now{kept != nullptr ? kept->GetStoredAmount(m_Wood) : 0u,
                                              in != nullptr ? in->GetStoredAmount(m_Wood) : 0u,
                                              out != nullptr ? out->GetStoredAmount(m_Broom) : 0u};
            if (!m_Looked) m_Chains[town].WoodInWorkshopAtStart = now[1];
            std::array<uint32_t, 3>& last = m_Last[town];
            const auto rise = [](uint32_t before, uint32_t after) { return after > before ? after - before : 0u; };
            m_Chains[town].WoodToStorehouse += m_Looked ? rise(last[0], now[0]) : 0u;
            m_Chains[town].WoodFromStorehouse += m_Looked ? rise(now[0], last[0]) : 0u;
            m_Chains[town].WoodToWorkshop += m_Looked ? rise(last[1], now[1]) : 0u;
            m_Chains[town].Brooms += m_Looked ? rise(last[2], now[2]) : 0u;
            last = now;
        }
        m_Looked = true;
    }
    const std::array<SBroomChain, 2>& Chains() const { return m_Chains; }

private:
    uint32_t m_Wood = 0;
    uint32_t m_Broom = 0;
    bool m_Looked = false;
    std::array<SBroomChain, 2> m_Chains{SBroomChain{SampleMap::kWestBroomMakerName},
                                        SBroomChain{SampleMap::kEastBroomMakerName}};
    std::array<std::array<uint32_t, 3>, 2> m_Last{};
};

// Follows every worker turn by turn: what he does (task list, task, each
// task state he enters), where he stands and what he carries.  A worker in
// whom none of this changed for longer than the limit has stalled.
class CWorkerStallWatch {
public:
    explicit CWorkerStallWatch(uint32_t limit) : m_Limit(limit) {}
    void Observe(uint32_t turn) {
        EGL::CEntityManager* manager = EGL::GetEntityManager();
        for (int32_t slot = 1; manager != nullptr && slot <= manager->GetHighestUsedSlot(); ++slot) {
            EGL::CEntity* entity = manager->GetSlot(slot).Item;
            if (entity == nullptr || entity->IsRemoved()) continue;
            const auto* worker = entity->GetBehavior<EGL::CWorkerBehavior>();
            if (worker == nullptr) continue;
            const EGL::STaskListItem* item = entity->GetCurrentTaskListItem();
            const EGL::CGoodAmount carried = worker->GetCarriedGood(EGL::CCivilUnitBehavior::kRightHand);
            const std::array<int64_t, 7> now{item != nullptr ? item->TaskListID : 0,
                                             item != nullptr ? item->CurrentTaskIndex : -1,
                                             entity->StateChangeCounter,
                                             static_cast<int64_t>(entity->Position.X),
                                             static_cast<int64_t>(entity->Position.Y),
                                             carried.GoodType,
                                             carried.Amount};
            SWorker& seen = m_Workers[entity->GetID()];
            if (seen.Type == 0 || seen.Activity != now) {
                seen.Type = entity->EntityType;
                seen.Activity = now;
                seen.Since = turn;
            }
            if (turn - seen.Since > m_Limit && !seen.Stalled) {
                seen.Stalled = true;
                m_Stalls.push_back(TypeName(entity->EntityType) + " " + std::to_string(entity->GetID()) +
                                   " has done nothing since turn " + std::to_string(seen.Since) + " in " +
                                   ListName(entity->GetCurrentTaskList()));
            }
        }
    }
    const std::vector<std::string>& Stalls() const { return m_Stalls; }
    // The workers of a type seen during the run.
    size_t Seen(const char* type) const {
        size_t count = 0;
        for (const auto& [id, worker] : m_Workers) count += TypeName(worker.Type) == type ? 1 : 0;
        return count;
    }

private:
    struct SWorker {
        uint32_t Type = 0;
        std::array<int64_t, 7> Activity{};
        uint32_t Since = 0;
        bool Stalled = false;
    };
    uint32_t m_Limit;
    std::map<uint32_t, SWorker> m_Workers;
    std::vector<std::string> m_Stalls;
};

// What the run leaves: every entity's state that a turn changes, the
// logic's own checksum and the goods in the stocks of the players'
// buildings.
std::map<uint32_t, std::string> Digest(EGL::CGameLogic& logic) {
    std::map<uint32_t, std::string> digest;
    uint32_t checksum = 0;
    logic.ComputeStateChecksum(&checksum);
    digest[0] = "turn " + std::to_string(logic.GetCurrentTurn()) + ", checksum " + std::to_string(checksum);
    for (const auto& [id, entity] : LiveEntities()) {
        std::ostringstream text;
        text << TypeName(entity->EntityType) << " player " << entity->PlayerID << " at " << entity->Position.X << ","
             << entity->Position.Y << " facing " << entity->Orientation << " health " << entity->Health << " list "
             << ListName(entity->GetCurrentTaskList()) << " depth " << entity->GetTaskListStackDepth() << " state "
             << entity->CurrentTaskState << " observes " << entity->ObservedEntities.GetTotal() << " observed by "
             << entity->ObserverEntities.GetTotal();
        if (const EGL::STaskListItem* item = entity->GetCurrentTaskListItem()) text << " task " << item->CurrentTaskIndex;
        if (const auto* upgradable = dynamic_cast<const EGL::CUpgradableBuilding*>(entity)) {
            text << " upgrades " << upgradable->NumberOfUpgrades << " at " << upgradable->UpgradeProgress;
        }
        if (const auto* castle = dynamic_cast<const EGL::CCastle*>(entity)) {
            text << " taxes from " << castle->LastTurnStartedTaxCollection << " got "
                 << castle->TaxesCollectedDuringLastCollection << (castle->TaxCollectionActive ? " running" : "");
        }
        // Each good's own amount (a storehouse's stored total is the sum of
        // its goods, under its one capacity).
        if (const EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*entity)) {
            const Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
            for (uint32_t good = 1; goods != nullptr && good <= goods->GetNumberOfIDs(); ++good) {
                if (stock->GetStoredAmount(good) != 0) text << " " << good << "x" << stock->GetStoredAmount(good);
            }
        }
        digest[id] = text.str();
    }
    return digest;
}

// The run from a save ended as the straight run did (the first few
// differences reported).
void ExpectSameRun(const std::map<uint32_t, std::string>& straight, const std::map<uint32_t, std::string>& reloaded) {
    EXPECT_EQ(straight.size(), reloaded.size());
    int differences = 0;
    for (const auto& [id, state] : straight) {
        const auto found = reloaded.find(id);
        const std::string other = found != reloaded.end() ? found->second : "gone";
        if (other != state && ++differences <= 10) {
            ADD_FAILURE() << "entity " << id << " after the straight run: " << state << "\nafter the reload: " << other;
        }
    }
    EXPECT_EQ(differences, 0);
}

// The builder the storehouse sent to the building: a settler of the type,
// come out at the storehouse's way point 2; its ID, 0 when none came.
uint32_t ExpectBuilderFromStoreHouse(EGL::CBuilding& building, const EGL::CStoreHouse& storehouse, const char* type) {
    const EGL::CEntity* builder = EGL::GetEntityManager()->LookupEntityByID(
        static_cast<uint32_t>(building.ObserverEntities.GetLast(EGL::ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE)));
    if (builder == nullptr) {
        ADD_FAILURE() << "no builder comes";
        return 0;
    }
    EXPECT_EQ(TypeName(builder->EntityType), type);
    EXPECT_EQ(builder->Position, storehouse.GetWayPoint(2));
    return builder->GetID();
}

// Tries places on rings round a centre, 1500 to 4500 away, until `place`
// takes one; whether one was taken.
bool PlaceOnRingsRound(const EGL::C2DVector& centre, const std::function<bool(const EGL::C2DVector&)>& place) {
    for (float distance = 1500.0f; distance <= 4500.0f; distance += 500.0f) {
        for (int32_t step = 0; step < 16; ++step) {
            if (place(centre + EGL::C2DVector(distance, 0.0f).GetRotated(static_cast<float>(step) * 0.39269908f))) {
                return true;
            }
        }
    }
    return false;
}

class SampleSettlementTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_PreviousNotify = Tw::SetUserNotifySink(&m_Notify);
        m_PreviousFolder = Tw::GetCurrentDir();
        SampleMap::MountSampleData(SettlementDataRoot());
        m_TypeData.LoadAll(false);
        m_TypeData.FillLogicInitRecord(m_Init);
        m_Snapshot = (fs::path(::testing::TempDir()) / ("settlement-" + std::to_string(::getpid()) + ".s5x")).string();
    }
    void TearDown() override {
        if (m_Logic != nullptr) m_Logic->Destroy();
        if (m_Lua != nullptr) EScr::CloseLuaState(m_Lua);
        std::error_code error;
        fs::remove(m_Snapshot, error);
        Tw::SetCurrentDir(m_PreviousFolder);
        Tw::SetUserNotifySink(m_PreviousNotify);
    }

    void NewLogic() {
        if (m_Logic != nullptr) m_Logic->Destroy();
        m_Logic = EGL::CreateGameLogic(m_Init);
        ASSERT_NE(m_Logic, nullptr);
    }
    // The map as the editor loads it: with a script, which runs the
    // entities' command lines.
    void LoadSampleMapWithScripts() {
        m_Lua = EScr::CreateLuaState(nullptr, 0);
        ASSERT_NE(m_Lua, nullptr);
        m_Init.GlobalScriptState = m_Lua;
        m_Init.LocalScriptState = m_Lua;
        LoadSampleMap();
    }
    void LoadSampleMap() {
        NewLogic();
        EGL::CMapInfo info;
        ASSERT_TRUE(EGL::ReadMapFolder(*m_Logic, SampleMap::kSampleMapPath, info));
    }
    // Player 1's storehouse (the west's).
    static EGL::CStoreHouse* WestStoreHouse() {
        EGL::CEntityManager* manager = EGL::GetEntityManager();
        return EGL::CastEntityToStoreHouse(manager->LookupEntityByID(manager->GetStoreHouseID(1)));
    }
    // A bakery for player 1, placed as a player's command places it at the
    // first place on rings round the storehouse that the placement check
    // allows; null when none.
    EGL::CBuilding* PlaceBakery(const EGL::CStoreHouse& storehouse) {
        const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
        const uint32_t bakeryType = types != nullptr ? types->GetIDByName("B_Bakery") : 0;
        EXPECT_NE(bakeryType, 0u);
        uint32_t bakeryId = 0;
        PlaceOnRingsRound(storehouse.Position, [&](const EGL::C2DVector& place) {
            int32_t result = EGL::CGameLogic::PLACE_NO_RESULT;
            bakeryId = m_Logic->PlaceBuilding(1, 0, bakeryType, place, 0.0f, result, 0xFFFFFFDFu, true, false, false);
            return bakeryId != 0;
        });
        return EGL::CEntity::CastEntityToBuilding(EGL::GetEntityManager()->LookupEntityByID(bakeryId));
    }
    // Reports what the run showed.
    static void ExpectCleanRun(const SRunFaults& faults) {
        for (const std::string& stall : faults.Stalls) ADD_FAILURE() << stall;
        for (const std::string& leftover : faults.Leftovers) ADD_FAILURE() << leftover;
    }
    // Turns [from, to) again from the save made at `from` end as the
    // straight run did.
    void ExpectSameRunFromSave(int32_t from, int32_t to, const std::map<uint32_t, std::string>& straight) {
        NewLogic();
        ASSERT_TRUE(EGL::ReadLogicSnapshot(*m_Logic, m_Snapshot.c_str()));
        SRunFaults again;
        RunCheckedTurns(*m_Logic, from, to, again);
        ExpectSameRun(straight, Digest(*m_Logic));
    }

    SSettlementNotify m_Notify;
    Tw::IUserNotifySink* m_PreviousNotify = nullptr;
    Tw::CStr m_PreviousFolder;
    GGlue::CGluePropsMgr m_TypeData;
    EGL::SGameLogicInit m_Init{};
    EGL::CGameLogic* m_Logic = nullptr;
    EScr::CLuaState* m_Lua = nullptr;
    std::string m_Snapshot;
};

TEST_F(SampleSettlementTest, TenThousandTurnsRunCleanAndASaveHalfWayChangesNothing) {
    NewLogic();
    EGL::CMapInfo info;
    ASSERT_TRUE(EGL::ReadMapFolder(*m_Logic, SampleMap::kSampleMapPath, info));
    const size_t atStart = LiveEntities().size();
    // A bakery placed beside the west's storehouse, whose builder comes
    // from there.
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    EGL::CStoreHouse* westStorehouse = WestStoreHouse();
    ASSERT_NE(westStorehouse, nullptr);
    EGL::CBuilding* bakery = PlaceBakery(*westStorehouse);
    ASSERT_NE(bakery, nullptr);
    const uint32_t bakeryId = bakery->GetID();
    const uint32_t builderId = ExpectBuilderFromStoreHouse(*bakery, *westStorehouse, "U_Baker");
    ASSERT_NE(builderId, 0u);
    SRunFaults faults;
    CWorkerStallWatch stalls(kStalledTurns);
    // Once each town's woodcutter is at work, the two walk into and out of
    // their huts, to the trees and to the storehouse for the rest of the run:
    // none strays into the river, drowns and is replaced by a new one.
    constexpr int32_t kWoodcuttersAtWork = 200;
    CBroomChainWatch firstHalf;
    const auto watchFirst = [&] {
        firstHalf.Observe();
        stalls.Observe(m_Logic->GetCurrentTurn());
    };
    RunCheckedTurns(*m_Logic, 0, kWoodcuttersAtWork, faults, watchFirst);
    const std::set<uint32_t> woodcutters = LiveOfType("U_Woodcutter");
    EXPECT_EQ(woodcutters.size(), 2u);
    RunCheckedTurns(*m_Logic, kWoodcuttersAtWork, kSettlementTurns / 2, faults, watchFirst);
    ASSERT_TRUE(EGL::WriteLogicSnapshot(*m_Logic, m_Snapshot.c_str()));
    CBroomChainWatch secondHalf;
    RunCheckedTurns(*m_Logic, kSettlementTurns / 2, kSettlementTurns, faults, [&] {
        secondHalf.Observe();
        stalls.Observe(m_Logic->GetCurrentTurn());
    });
    const std::map<uint32_t, std::string> straight = Digest(*m_Logic);
    EXPECT_EQ(LiveOfType("U_Woodcutter"), woodcutters);

    // The storehouse's builder built the bakery and works there now; no
    // worker of the settlement stood still for long.
    bakery = EGL::CEntity::CastEntityToBuilding(manager->LookupEntityByID(bakeryId));
    ASSERT_NE(bakery, nullptr);
    EXPECT_TRUE(bakery->WasEverFullyConstructed());
    EXPECT_EQ(bakery->GetConstructionSite(), nullptr);
    ASSERT_NE(manager->LookupEntityByID(builderId), nullptr);
    EXPECT_EQ(manager->LookupEntityByID(builderId)->GetAttachedEntityOfType(EGL::ATTACHMENT_WORKER_WORKPLACE), bakeryId);
    EXPECT_GE(stalls.Seen("U_Woodcutter"), 2u);
    EXPECT_GE(stalls.Seen("U_BroomMaker"), 2u);
    for (const std::string& stall : stalls.Stalls()) ADD_FAILURE() << stall;

    // The baths' attendants came, drew water and filled their baths.
    const Tw::CIDManager* goodTypes = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
    ASSERT_NE(goodTypes, nullptr);
    const uint32_t water = goodTypes->GetIDByName("G_Water");
    for (const char* name : {SampleMap::kWestBathsName, SampleMap::kEastBathsName}) {
        auto* baths = EGL::CEntity::CastEntityToBuilding(manager->LookupEntityByID(manager->GetEntityIDByScriptName(name)));
        ASSERT_NE(baths, nullptr) << name;
        EXPECT_EQ(baths->GetWorkerCount(), 1u) << name;
        const EGL::IBuildingOutStock* stock = EGL::GetBuildingOutStock(*baths);
        ASSERT_NE(stock, nullptr) << name;
        EXPECT_EQ(stock->GetAvailable(water), stock->GetCapacity(water)) << name << " is not full of water";
        EXPECT_GT(stock->GetCapacity(water), 0u) << name;
    }

    // No town makes brooms of wood it never had.  In each town the
    // woodcutter brought wood to the storehouse in both halves of the run;
    // the broom maker fetched it into his workshop and made brooms of it
    // until his out-stock was full (nobody on the map takes brooms yet, so
    // there he stops).
    const uint32_t broom = goodTypes->GetIDByName("G_Broom");
    for (size_t town = 0; town < 2; ++town) {
        const SBroomChain& first = firstHalf.Chains()[town];
        const SBroomChain& second = secondHalf.Chains()[town];
        const uint32_t woodTaken = first.WoodFromStorehouse + second.WoodFromStorehouse;
        const uint32_t brooms = first.Brooms + second.Brooms;
        EXPECT_LE(brooms, first.WoodInWorkshopAtStart + woodTaken) << first.Workshop;
        EXPECT_GE(first.WoodToStorehouse, 3u) << first.Workshop;
        EXPECT_GE(second.WoodToStorehouse, 3u) << first.Workshop;
        EXPECT_GT(first.WoodToWorkshop + second.WoodToWorkshop, 0u) << first.Workshop;
        EXPECT_GE(brooms, 3u) << first.Workshop;
        const EGL::CEntity* workshop = manager->LookupEntityByID(manager->GetEntityIDByScriptName(first.Workshop));
        ASSERT_NE(workshop, nullptr) << first.Workshop;
        const EGL::IBuildingOutStock* made = EGL::GetBuildingOutStock(*workshop);
        ASSERT_NE(made, nullptr) << first.Workshop;
        EXPECT_EQ(made->GetStoredTotal(broom), made->GetCapacity(broom)) << first.Workshop;
        EXPECT_GT(made->GetCapacity(broom), 0u) << first.Workshop;
    }
    // The west's soap maker drew his water at the reservoir and keeps it
    // (the carcasses he needs besides come from no hunter yet).
    const EGL::CEntity* soapmaker =
        manager->LookupEntityByID(manager->GetEntityIDByScriptName(SampleMap::kWestSoapmakerName));
    ASSERT_NE(soapmaker, nullptr);
    const EGL::CStockBehavior* drawn = EGL::GetInStockBehavior(*soapmaker);
    ASSERT_NE(drawn, nullptr);
    EXPECT_GE(drawn->GetStoredAmount(water), 1u);
    EXPECT_TRUE(manager->GetEntityIDByScriptName(SampleMap::kWestReservoirName) != 0);
    EXPECT_GT(LiveEntities().size(), atStart / 2);
    for (const std::string& stall : faults.Stalls) ADD_FAILURE() << stall;
    for (const std::string& leftover : faults.Leftovers) ADD_FAILURE() << leftover;

    // The second half again from the save.
    NewLogic();
    ASSERT_TRUE(EGL::ReadLogicSnapshot(*m_Logic, m_Snapshot.c_str()));
    SRunFaults again;
    CBroomChainWatch reloaded;
    RunCheckedTurns(*m_Logic, kSettlementTurns / 2, kSettlementTurns, again, [&reloaded] { reloaded.Observe(); });
    ExpectSameRun(straight, Digest(*m_Logic));
    for (size_t town = 0; town < 2; ++town) {
        EXPECT_TRUE(reloaded.Chains()[town] == secondHalf.Chains()[town]) << reloaded.Chains()[town].Workshop;
    }
}

// The buildings' own cycle: the west's bakery asks for an upgrade, the
// storehouse sends it a builder from its way point who builds the upgrade
// and leaves again; the west's marketplace raises
// itself level by level without workers (the second level is under way at
// the save); both castles start a tax collection every interval and end
// it; and a save half-way resumes the same.
TEST_F(SampleSettlementTest, UpgradesAndTaxCollectionsRunTheirCycleAndASaveHalfWayChangesNothing) {
    constexpr int32_t kTurns = 3000;
    NewLogic();
    EGL::CMapInfo info;
    ASSERT_TRUE(EGL::ReadMapFolder(*m_Logic, SampleMap::kSampleMapPath, info));
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    EGL::CUpgradableBuilding* bakery = nullptr;
    for (const auto& [id, entity] : LiveEntities()) {
        if (entity->PlayerID == 1 && TypeName(entity->EntityType) == "B_Bakery") {
            bakery = EGL::CastEntityToUpgradableBuilding(entity);
        }
    }
    ASSERT_NE(bakery, nullptr);
    const int32_t level = bakery->GetUpgradeLevel();
    bakery->RequestUpgrade();
    ASSERT_TRUE(bakery->IsBeingUpgraded());
    EXPECT_EQ(bakery->GetUpgradeLevel(), level);
    EGL::CStoreHouse* storehouse = WestStoreHouse();
    ASSERT_NE(storehouse, nullptr);
    const uint32_t builderId = ExpectBuilderFromStoreHouse(*bakery, *storehouse, "U_Baker");
    ASSERT_NE(builderId, 0u);

    auto* marketplace = EGL::CastEntityToUpgradableBuilding(
        manager->LookupEntityByID(manager->GetEntityIDByScriptName(SampleMap::kWestMarketplaceName)));
    ASSERT_NE(marketplace, nullptr);
    EXPECT_EQ(marketplace->GetUpgradeLevel(), 0);
    marketplace->RequestUpgrade();
    ASSERT_TRUE(marketplace->IsBeingUpgraded());

    SRunFaults faults;
    RunCheckedTurns(*m_Logic, 0, kTurns / 3, faults);
    EXPECT_EQ(marketplace->GetUpgradeLevel(), 1);
    EXPECT_EQ(marketplace->Health, marketplace->GetMaxHealth());
    marketplace->RequestUpgrade();
    ASSERT_TRUE(marketplace->IsBeingUpgraded());
    RunCheckedTurns(*m_Logic, kTurns / 3, kTurns / 2, faults);
    EXPECT_TRUE(marketplace->IsBeingUpgraded());
    ASSERT_TRUE(EGL::WriteLogicSnapshot(*m_Logic, m_Snapshot.c_str()));
    RunCheckedTurns(*m_Logic, kTurns / 2, kTurns, faults);
    const std::map<uint32_t, std::string> straight = Digest(*m_Logic);
    for (const std::string& stall : faults.Stalls) ADD_FAILURE() << stall;
    for (const std::string& leftover : faults.Leftovers) ADD_FAILURE() << leftover;

    EXPECT_EQ(marketplace->GetUpgradeLevel(), 2);
    EXPECT_FALSE(marketplace->IsBeingUpgraded());
    // The storehouse's builder finished the bakery's upgrade.
    EXPECT_EQ(bakery->GetUpgradeLevel(), level + 1);
    EXPECT_FALSE(bakery->IsBeingUpgraded());
    EXPECT_EQ(bakery->Health, bakery->GetMaxHealth());
    // The bakery keeps its one baker; the builder, with no room there, left.
    EXPECT_EQ(bakery->GetWorkerCount(), 1u);
    EXPECT_EQ(manager->LookupEntityByID(builderId), nullptr);
    const int32_t interval = m_Logic->GetLogicProperties()->GetTaxCollectionFrequency();
    ASSERT_GT(interval, 0);
    for (const int32_t player : {1, 2}) {
        auto* castle = EGL::CastToCastle(manager->LookupEntityByID(manager->GetHeadquartersID(player)));
        ASSERT_NE(castle, nullptr) << player;
        EXPECT_EQ(castle->LastTurnStartedTaxCollection, (kTurns - 1) / interval * interval) << player;
        EXPECT_FALSE(castle->TaxCollectionActive) << player;
    }

    NewLogic();
    ASSERT_TRUE(EGL::ReadLogicSnapshot(*m_Logic, m_Snapshot.c_str()));
    SRunFaults again;
    RunCheckedTurns(*m_Logic, kTurns / 2, kTurns, again);
    ExpectSameRun(straight, Digest(*m_Logic));
}

// A bakery placed as a player places it stands as an unfinished building in
// its construction site until the storehouse's builder, sent from the
// storehouse's way point, has walked there and built it; then the site goes
// and the builder stays as the bakery's worker.  A save while it is being
// built resumes the same.
TEST_F(SampleSettlementTest, APlacedBuildingIsBuiltByTheStorehousesBuilderAndASaveWhileBuildingChangesNothing) {
    constexpr int32_t kTurns = 2000;
    constexpr int32_t kSave = 400;  // while the bakery is being built
    LoadSampleMap();
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    EGL::CStoreHouse* storehouse = WestStoreHouse();
    ASSERT_NE(storehouse, nullptr);
    EGL::CBuilding* bakery = PlaceBakery(*storehouse);
    ASSERT_NE(bakery, nullptr);
    const uint32_t bakeryId = bakery->GetID();
    EGL::CConstructionSite* site = bakery->GetConstructionSite();
    ASSERT_NE(site, nullptr);
    const uint32_t siteId = site->GetID();
    EXPECT_FALSE(bakery->WasEverFullyConstructed());
    EXPECT_EQ(bakery->GetConstructionProgress(), 0.0f);
    const uint32_t builderId = ExpectBuilderFromStoreHouse(*bakery, *storehouse, "U_Baker");
    ASSERT_NE(builderId, 0u);

    // The turns at which the building began to grow and was finished.
    int32_t started = -1;
    int32_t finished = -1;
    const auto watch = [&] {
        const auto* building = EGL::CEntity::CastEntityToBuilding(manager->LookupEntityByID(bakeryId));
        const int32_t turn = static_cast<int32_t>(m_Logic->GetCurrentTurn());
        if (building == nullptr) return;
        if (started < 0 && building->GetConstructionProgress() > 0.0f) started = turn;
        if (finished < 0 && building->WasEverFullyConstructed()) finished = turn;
    };
    SRunFaults faults;
    RunCheckedTurns(*m_Logic, 0, kSave, faults, watch);
    // At the save the bakery is being built.
    ASSERT_GE(started, 0);
    EXPECT_LT(finished, 0);
    EXPECT_NE(manager->LookupEntityByID(siteId), nullptr);
    ASSERT_TRUE(EGL::WriteLogicSnapshot(*m_Logic, m_Snapshot.c_str()));
    RunCheckedTurns(*m_Logic, kSave, kTurns, faults, watch);
    const std::map<uint32_t, std::string> straight = Digest(*m_Logic);
    ExpectCleanRun(faults);

    ASSERT_GT(finished, started) << "begun at " << started;
    bakery = EGL::CEntity::CastEntityToBuilding(manager->LookupEntityByID(bakeryId));
    ASSERT_NE(bakery, nullptr);
    EXPECT_EQ(bakery->GetConstructionProgress(), 1.0f);
    EXPECT_EQ(bakery->Health, bakery->GetMaxHealth());
    EXPECT_EQ(manager->LookupEntityByID(siteId), nullptr);
    EXPECT_EQ(bakery->GetConstructionSite(), nullptr);
    EGL::CEntity* builder = manager->LookupEntityByID(builderId);
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->GetAttachedEntityOfType(EGL::ATTACHMENT_WORKER_WORKPLACE), bakeryId);

    ExpectSameRunFromSave(kSave, kTurns, straight);
}

// The west's marketplace holds a festival, paid from the player's gold: the
// bachelorettes come out of the storehouse, the festival runs its seconds
// and, by its end turn, clears its decor away; the next must wait for the
// festival interval.  A save during the festival resumes the same.
TEST_F(SampleSettlementTest, AFestivalRunsItsSecondsAndClearsUpAndASaveDuringItChangesNothing) {
    constexpr int32_t kTurns = 2000;
    constexpr int32_t kSave = 600;  // during the festival
    LoadSampleMap();
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    EGL::CMarketplace* market = EGL::CastEntityToMarketplace(
        manager->LookupEntityByID(manager->GetEntityIDByScriptName(SampleMap::kWestMarketplaceName)));
    ASSERT_NE(market, nullptr);
    ASSERT_GE(market->GetNumberOfFestivals(), 1u);
    const uint32_t marketId = market->GetID();
    // The player's workers are counted in the first turns.
    constexpr int32_t kFirstTurns = 50;
    SRunFaults faults;
    RunCheckedTurns(*m_Logic, 0, kFirstTurns, faults);
    auto* castle = EGL::CastToCastle(manager->LookupEntityByID(manager->GetHeadquartersID(1)));
    ASSERT_NE(castle, nullptr);
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
    const uint32_t gold = goods != nullptr ? goods->GetIDByName("G_Gold") : 0;
    ASSERT_NE(gold, 0u);
    EGL::CGoodAmounts costs;
    market->GetFestivalCosts(0, costs);
    ASSERT_GT(costs.GetAmount(gold), 0u);
    // The player earns the festival's gold.
    castle->AddToTreasury(costs.GetAmount(gold));
    const auto playersGold = [&] { return PlayersGold(*manager, 1, gold); };
    const uint32_t goldBefore = playersGold();
    ASSERT_TRUE(market->CanStartFestival(0, true));
    const int32_t start = static_cast<int32_t>(m_Logic->GetCurrentTurn());
    market->StartFestival(0);
    ASSERT_TRUE(market->IsFestivalActive());
    EXPECT_EQ(playersGold(), goldBefore - costs.GetAmount(gold));
    const int32_t end = market->FestivalEndTurn;
    EXPECT_EQ(end, start + static_cast<int32_t>(market->GetFestivalDuration()) * 10);
    ASSERT_GT(end, kSave);
    ASSERT_LT(end, kTurns);
    EXPECT_FALSE(market->DecorEntities.empty());
    EXPECT_GT(market->ObserverEntities.Count(EGL::ATTACHMENT_BACHLORETTE_AT_FESTIVAL), 0u);
    EGL::CStoreHouse* storehouse = WestStoreHouse();
    ASSERT_NE(storehouse, nullptr);
    const EGL::C2DVector door = storehouse->GetWayPoint(2);
    std::vector<uint32_t> bachelorettes;
    for (const auto& [id, entity] : LiveEntities()) {
        if (entity->GetAttachedEntityOfType(EGL::ATTACHMENT_BACHLORETTE_AT_FESTIVAL) == marketId) {
            EXPECT_EQ(entity->Position, door) << TypeName(entity->EntityType);
            bachelorettes.push_back(id);
        }
    }
    const std::vector<int32_t> decor = market->DecorEntities;

    // The turn at which the festival was over, and the most festival
    // equipment that stood at once (the bachelorettes, unmarried, build it
    // before they dance).
    int32_t over = -1;
    uint32_t equipment = 0;
    const uint32_t tables = market->GetNumberOfTables();
    const auto watch = [&] {
        auto* held = EGL::CastEntityToMarketplace(manager->LookupEntityByID(marketId));
        if (over < 0 && held != nullptr && !held->HostingFestival) over = static_cast<int32_t>(m_Logic->GetCurrentTurn());
        if (held != nullptr) equipment = std::max(equipment, held->ObserverEntities.Count(EGL::ATTACHMENT_FESTIVAL_EQUIPMENT));
    };
    RunCheckedTurns(*m_Logic, kFirstTurns, kSave, faults, watch);
    EXPECT_LT(over, 0);
    EXPECT_TRUE(market->IsFestivalActive());
    EXPECT_FALSE(market->IsFestivalAlmostOver());
    ASSERT_TRUE(EGL::WriteLogicSnapshot(*m_Logic, m_Snapshot.c_str()));
    RunCheckedTurns(*m_Logic, kSave, kTurns, faults, watch);
    const std::map<uint32_t, std::string> straight = Digest(*m_Logic);
    ExpectCleanRun(faults);

    // It ends on its last every-second event, within the second before
    // its end turn.
    EXPECT_GT(over, end - 10);
    EXPECT_LE(over, end);
    EXPECT_FALSE(market->IsFestivalActive());
    EXPECT_TRUE(market->DecorEntities.empty());
    for (const int32_t id : decor) EXPECT_EQ(manager->LookupEntityByID(static_cast<uint32_t>(id)), nullptr);
    EXPECT_GT(tables, 0u);
    EXPECT_EQ(equipment, tables);
    // A bachelorette who found no husband leaves the settlement after the
    // festival; none stays linked to the marketplace.
    EXPECT_EQ(market->ObserverEntities.Count(EGL::ATTACHMENT_BACHLORETTE_AT_FESTIVAL), 0u);
    for (const uint32_t id : bachelorettes) {
        EGL::CEntity* entity = manager->LookupEntityByID(id);
        if (entity != nullptr) EXPECT_NE(entity->GetAttachedEntityOfType(EGL::ATTACHMENT_SPOUSE_WORKER), 0u) << id;
    }
    // The next festival waits for the interval.
    EXPECT_FALSE(market->IsFestivalIntervalOver(0));
    EXPECT_FALSE(market->CanStartFestival(0, false));

    ExpectSameRunFromSave(kSave, kTurns, straight);
}

// The west's broom maker's workshop catches fire: its worker fetches water
// from the west's storehouse and throws it on the fire until it is out.
// Every water thrown left the storehouse, none came back or was made
// twice; the workshop stands, and a save during the fight resumes the same.
TEST_F(SampleSettlementTest, AFireIsFoughtWithTheStorehousesWaterAndASaveDuringItChangesNothing) {
    constexpr int32_t kTurns = 2500;
    constexpr int32_t kFire = 50;
    constexpr int32_t kSave = 120;  // during the fight
    LoadSampleMap();
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    const uint32_t workshopId = manager->GetEntityIDByScriptName(SampleMap::kWestBroomMakerName);
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
    const uint32_t water = goods != nullptr ? goods->GetIDByName("G_Water") : 0;
    ASSERT_NE(water, 0u);
    SRunFaults faults;
    RunCheckedTurns(*m_Logic, 0, kFire, faults);
    auto* workshop = EGL::CEntity::CastEntityToBuilding(manager->LookupEntityByID(workshopId));
    ASSERT_NE(workshop, nullptr);
    ASSERT_GT(workshop->GetWorkerCount(), 0u);
    EGL::CStockBehavior* keep = EGL::GetOutStockBehavior(*manager->LookupEntityByID(manager->GetStoreHouseID(1)));
    ASSERT_NE(keep, nullptr);
    ASSERT_TRUE(keep->AddGood(EGL::CGoodAmount(water, 5), true, false, false));
    const uint32_t waterBefore = keep->GetStoredAmount(water);
    EGL::CEventSetOnFire fire(EGL::EVENT_SET_ON_FIRE, 40.0f, 0.0f);
    workshop->HandleEvent(fire);
    ASSERT_GT(workshop->GetFireSize(), 0.0f);
    workshop->StartAlarm(1);
    ASSERT_TRUE(workshop->IsAlarmActive(1));

    // Each water thrown shrinks the fire by 20 at once.
    uint32_t thrown = 0;
    float lastSize = workshop->GetFireSize();
    int32_t out = -1;
    const auto watch = [&] {
        auto* burning = EGL::CEntity::CastEntityToBuilding(manager->LookupEntityByID(workshopId));
        if (burning == nullptr) return;
        const float size = burning->GetFireSize();
        if (size < lastSize - 10.0f) ++thrown;
        if (out < 0 && size <= 0.0f) out = static_cast<int32_t>(m_Logic->GetCurrentTurn());
        lastSize = size;
    };
    RunCheckedTurns(*m_Logic, kFire, kSave, faults, watch);
    EXPECT_LT(out, 0) << "the fire was out before the save";
    ASSERT_TRUE(EGL::WriteLogicSnapshot(*m_Logic, m_Snapshot.c_str()));
    RunCheckedTurns(*m_Logic, kSave, kTurns, faults, watch);
    const std::map<uint32_t, std::string> straight = Digest(*m_Logic);
    ExpectCleanRun(faults);

    workshop = EGL::CEntity::CastEntityToBuilding(manager->LookupEntityByID(workshopId));
    ASSERT_NE(workshop, nullptr) << "the workshop burned down";
    EXPECT_GT(out, 0);
    EXPECT_EQ(workshop->GetFireSize(), 0.0f);
    EXPECT_FALSE(workshop->IsAlarmActive(1));
    EXPECT_GE(thrown, 2u);
    EXPECT_EQ(waterBefore - keep->GetStoredAmount(water), thrown);

    ExpectSameRunFromSave(kSave, kTurns, straight);
}

// A wall planned as a player plans it, near the west's storehouse: its sites
// create the wall's pieces unbuilt, the storehouse sends a stonecutter to
// the turret nearest its entrance, and he builds every piece; then the sites
// go and the wall stands finished.  A save while it is being built resumes
// the same.
TEST_F(SampleSettlementTest, APlannedWallIsBuiltByTheStorehousesWorkerAndASaveWhileBuildingChangesNothing) {
    constexpr int32_t kTurns = 2000;
    constexpr int32_t kSave = 300;  // while the wall is being built
    LoadSampleMap();
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    auto* walls = dynamic_cast<EGL::CWallManager*>(m_Logic->GetWallManager());
    ASSERT_NE(walls, nullptr);
    EGL::CStoreHouse* storehouse = WestStoreHouse();
    ASSERT_NE(storehouse, nullptr);
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    ASSERT_NE(types, nullptr);
    const auto wallSites = [] {
        std::vector<EGL::CWallConstructionSite*> sites;
        for (const auto& [id, entity] : LiveEntities()) {
            if (auto* site = dynamic_cast<EGL::CWallConstructionSite*>(entity)) sites.push_back(site);
        }
        return sites;
    };
    ASSERT_TRUE(wallSites().empty());
    // The first straight wall, 2400 long, on rings round the storehouse that
    // the plan's checks allow, as a player's command places it.
    ASSERT_TRUE(PlaceOnRingsRound(storehouse->Position, [&](const EGL::C2DVector& from) {
        EGL::CWallPlan plan;
        plan.PlayerId = 1;
        plan.SetSegmentType(types->GetIDByName("B_WallSegment_ME"));
        plan.IgnoreCost = true;
        plan.Points = {from, from + EGL::C2DVector(2400.0f, 0.0f)};
        if (!plan.AreEndsAtTurrets()) return false;
        plan.RecalculateSegments();
        return !plan.Points.empty() && walls->PlaceWallConstructionSites(plan);
    }));
    const std::vector<EGL::CWallConstructionSite*> sites = wallSites();
    ASSERT_FALSE(sites.empty());
    std::vector<uint32_t> siteIds;
    std::vector<uint32_t> pieces;
    std::vector<uint32_t> workers;
    for (EGL::CWallConstructionSite* site : sites) {
        siteIds.push_back(site->GetID());
        pieces.insert(pieces.end(), site->CreatedEntities.begin(), site->CreatedEntities.end());
        ASSERT_NE(site->ConstructionWorkerID, 0);
        const uint32_t workerId = static_cast<uint32_t>(site->ConstructionWorkerID);
        workers.push_back(workerId);
        EGL::CEntity* worker = manager->LookupEntityByID(workerId);
        ASSERT_NE(worker, nullptr);
        EXPECT_EQ(TypeName(worker->EntityType), "U_StoneCutter");
        EXPECT_EQ(worker->Position, storehouse->GetWayPoint(2));
        // He goes to the site's turret nearest the storehouse's entrance.
        const EGL::C2DVector entrance = storehouse->GetEntrancePosition();
        uint32_t nearest = 0;
        float best = 0.0f;
        for (const uint32_t id : site->CreatedEntities) {
            const EGL::CBuilding* turret = EGL::CWallManager::GetWallTurretByID(id);
            const float distance = turret != nullptr ? turret->GetEntrancePosition().GetSquaredDistance(entrance) : 0.0f;
            if (turret != nullptr && (nearest == 0 || distance < best)) {
                nearest = id;
                best = distance;
            }
        }
        ASSERT_NE(nearest, 0u);
        EXPECT_EQ(static_cast<uint32_t>(
                      worker->GetAttachedEntityOfType(EGL::ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE)),
                  nearest);
    }
    ASSERT_GE(pieces.size(), 3u);
    for (const uint32_t id : pieces) {
        const auto* piece = EGL::CEntity::CastEntityToBuilding(manager->LookupEntityByID(id));
        ASSERT_NE(piece, nullptr);
        EXPECT_FALSE(piece->WasEverFullyConstructed()) << TypeName(piece->EntityType);
    }

    // The pieces built so far, and the turn the last was finished.
    const auto built = [&] {
        size_t count = 0;
        for (const uint32_t id : pieces) {
            const auto* piece = EGL::CEntity::CastEntityToBuilding(manager->LookupEntityByID(id));
            count += piece != nullptr && piece->WasEverFullyConstructed() ? 1 : 0;
        }
        return count;
    };
    int32_t finished = -1;
    const auto watch = [&] {
        if (finished < 0 && built() == pieces.size()) finished = static_cast<int32_t>(m_Logic->GetCurrentTurn());
    };
    SRunFaults faults;
    RunCheckedTurns(*m_Logic, 0, kSave, faults, watch);
    EXPECT_LT(finished, 0);
    ASSERT_TRUE(EGL::WriteLogicSnapshot(*m_Logic, m_Snapshot.c_str()));
    RunCheckedTurns(*m_Logic, kSave, kTurns, faults, watch);
    const std::map<uint32_t, std::string> straight = Digest(*m_Logic);
    ExpectCleanRun(faults);

    EXPECT_GT(finished, kSave);
    EXPECT_EQ(built(), pieces.size());
    for (const uint32_t id : siteIds) EXPECT_EQ(manager->LookupEntityByID(id), nullptr);
    // The stonecutters went home to the storehouse.
    for (const uint32_t id : workers) EXPECT_EQ(manager->LookupEntityByID(id), nullptr);

    ExpectSameRunFromSave(kSave, kTurns, straight);
}

// The map's wolf den makes its three wolves inside itself on the first
// turns and lets them out one by one after their stay; they come back in.
TEST_F(SampleSettlementTest, TheWolfDenMakesItsWolvesAndLetsThemOutAndIn) {
    LoadSampleMap();
    const std::set<uint32_t> dens = LiveOfType("D_WolfDen");
    ASSERT_EQ(dens.size(), 1u);
    auto* den = dynamic_cast<EGL::CDen*>(EGL::GetEntityManager()->LookupEntityByID(*dens.begin()));
    ASSERT_NE(den, nullptr);
    EXPECT_EQ(den->GetInhabitantCount(), 0u);
    SRunFaults faults;
    RunCheckedTurns(*m_Logic, 0, 3, faults);
    EXPECT_EQ(den->GetAnimalsInsideCount(), 3u);
    uint32_t fewestInside = 3;
    bool backIn = false;
    RunCheckedTurns(*m_Logic, 3, 2500, faults, [&] {
        const uint32_t inside = den->GetAnimalsInsideCount();
        if (inside > fewestInside) backIn = true;
        fewestInside = std::min(fewestInside, inside);
    });
    EXPECT_LT(fewestInside, 3u);
    EXPECT_TRUE(backIn);
    EXPECT_EQ(den->GetInhabitantCount(), 3u);
    ExpectCleanRun(faults);
}

// The map loaded with its script: the east's trade post offers the west
// wood and swordsmen at its prices, and a purchase pays and sends the
// wood; the good merchant on the road sells his wood from a slot of the
// west's marketplace; the grain farm's farmer, come from the storehouse,
// harvests its fields and the bee hive's honey grows for the beekeeper.
// The run is clean, and a save half-way resumes the same.
TEST_F(SampleSettlementTest, TheFarmsTradePostAndGoodMerchantOfTheMapWork) {
    constexpr int32_t kTurns = 3000;
    constexpr int32_t kSave = 1500;
    LoadSampleMapWithScripts();
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    ASSERT_NE(goods, nullptr);
    ASSERT_NE(types, nullptr);
    const uint32_t gold = goods->GetIDByName("G_Gold");
    const uint32_t wood = goods->GetIDByName("G_Wood");
    const uint32_t honey = goods->GetIDByName("G_HoneyComb");
    const auto named = [manager](const char* name) {
        return manager->LookupEntityByID(manager->GetEntityIDByScriptName(name));
    };

    // The trade post's offers, made by its command line.
    EGL::CEntity* post = named(SampleMap::kEastTradePostName);
    ASSERT_NE(post, nullptr);
    auto* trader = post->GetBehavior<EGL::CBuildingGoodTrader>();
    auto* mercenaries = post->GetBehavior<EGL::CBuildingMercenaryBehavior>();
    ASSERT_NE(trader, nullptr);
    ASSERT_NE(mercenaries, nullptr);
    ASSERT_EQ(trader->GetOfferCount(), 1u);
    ASSERT_EQ(mercenaries->GetOfferCount(), 1u);
    const auto* woodOffer = dynamic_cast<const EGL::CGoodTraderOffer*>(trader->GetOffer(0));
    const auto* swordsmen = dynamic_cast<const EGL::CMercenaryOffer*>(mercenaries->GetOffer(0));
    ASSERT_NE(woodOffer, nullptr);
    ASSERT_NE(swordsmen, nullptr);
    EXPECT_EQ(woodOffer->Good, EGL::CGoodAmount(wood, SampleMap::kTradePostWoodAmount));
    EXPECT_EQ(woodOffer->Amount, SampleMap::kTradePostWoodOffers);
    EXPECT_EQ(woodOffer->GoodTraderTypeMarketer, types->GetIDByName("U_GoodMerchantCart"));
    EXPECT_EQ(woodOffer->GoodTraderTypeDelivery, types->GetIDByName("U_ResourceMerchant"));
    EXPECT_EQ(swordsmen->LeaderType, types->GetIDByName("U_MilitarySword"));
    EXPECT_EQ(swordsmen->SoldierCount, SampleMap::kTradePostSwordsmen);
    for (const int32_t player : {1, 8}) {
        EXPECT_EQ(woodOffer->GetPriceList(player)->Amounts,
                  (std::vector<EGL::CGoodAmount>{{gold, SampleMap::kTradePostWoodPrice}}))
            << player;
        EXPECT_EQ(swordsmen->GetPriceList(player)->Amounts,
                  (std::vector<EGL::CGoodAmount>{{gold, SampleMap::kTradePostSwordsmenPrice}}))
            << player;
    }

    // The west buys wood: the price leaves its gold, and one carrier of the
    // west's sets off with the wood from the post (a delivery to its
    // storehouse, or a good merchant for its marketplace while the
    // storehouse has no room for wood).
    auto* castle = EGL::CastToCastle(manager->LookupEntityByID(manager->GetHeadquartersID(1)));
    ASSERT_NE(castle, nullptr);
    castle->AddToTreasury(100);
    const auto westGold = [&] { return PlayersGold(*manager, 1, gold); };
    const uint32_t goldBefore = westGold();
    const auto carriers = [] {
        std::set<uint32_t> ids = LiveOfType("U_ResourceMerchant");
        const std::set<uint32_t> marketers = LiveOfType("U_GoodMerchantCart");
        ids.insert(marketers.begin(), marketers.end());
        return ids;
    };
    const std::set<uint32_t> before = carriers();
    post->GetBehavior<EGL::CBuildingMerchantBehavior>()->BuyOfferByID(trader->GetOfferID(0), 1);
    EXPECT_EQ(westGold(), goldBefore - SampleMap::kTradePostWoodPrice);
    EXPECT_EQ(woodOffer->Amount, SampleMap::kTradePostWoodOffers - 1);
    std::vector<uint32_t> sent;
    for (const uint32_t id : carriers()) {
        if (before.count(id) == 0) sent.push_back(id);
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(manager->LookupEntityByID(sent[0])->PlayerID, 1);
    EXPECT_NEAR(manager->LookupEntityByID(sent[0])->Position.X, post->Position.X, 1000.0f);

    // The good merchant, hired by his command line, heads for the west's
    // marketplace with his wood.
    EGL::CEntity* cart = named(SampleMap::kSampleGoodMerchantName);
    ASSERT_NE(cart, nullptr);
    const uint32_t cartId = cart->GetID();
    const auto* merchant = cart->GetBehavior<EGL::CGoodMerchantBehavior>();
    ASSERT_NE(merchant, nullptr);
    EXPECT_EQ(merchant->HirerPlayerID, 1);
    EXPECT_EQ(merchant->SendingPlayerID, 2);
    EXPECT_EQ(merchant->GoodAmount, EGL::CGoodAmount(wood, SampleMap::kSampleGoodMerchantWood));
    const EGL::CEntity* market = named(SampleMap::kWestMarketplaceName);
    ASSERT_NE(market, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(cart->GetAttachedEntityOfType(EGL::ATTACHMENT_MERCHANT_MARKETPLACE)), market->GetID());

    const EGL::CEntity* farm = named(SampleMap::kWestGrainFarmName);
    const EGL::CEntity* hive = named(SampleMap::kWestBeeHiveName);
    const EGL::CEntity* beekeeper = named(SampleMap::kWestBeekeeperName);
    ASSERT_NE(farm, nullptr);
    ASSERT_NE(hive, nullptr);
    ASSERT_NE(beekeeper, nullptr);
    EXPECT_EQ(LiveOfType("B_GrainField_ME").size(), static_cast<size_t>(SampleMap::kWestGrainFields));
    const uint32_t farmId = farm->GetID(), hiveId = hive->GetID();

    // What the run shows: the turn the merchant opened his shop and the
    // wood he put in his slot, the most grain the farm's farmer harvested
    // at once, the most honey the hive held.
    int32_t selling = -1;
    uint32_t woodInSlot = 0;
    uint32_t harvested = 0;
    uint32_t mostHoney = 0;
    const auto watch = [&] {
        if (EGL::CEntity* now = manager->LookupEntityByID(cartId); now != nullptr && selling < 0) {
            const auto* behavior = now->GetBehavior<EGL::CGoodMerchantBehavior>();
            EGL::CEntity* slot = behavior != nullptr ? manager->LookupEntityByID(behavior->GetMarketSlot()) : nullptr;
            const EGL::CStockBehavior* stock = slot != nullptr ? slot->GetBehavior<EGL::CMarketslotBehavior>() : nullptr;
            if (stock != nullptr && behavior->PerformanceStartTurn > 0) {
                selling = static_cast<int32_t>(m_Logic->GetCurrentTurn());
                woodInSlot = stock->GetAvailableAmount(wood);
            }
        }
        for (const uint32_t id : LiveOfType("U_GrainFarmer")) {
            EGL::CEntity* farmer = manager->LookupEntityByID(id);
            const auto* behavior = farmer->GetBehavior<EGL::CFarmerBehavior>();
            if (behavior != nullptr &&
                static_cast<uint32_t>(farmer->GetAttachedEntityOfType(EGL::ATTACHMENT_WORKER_WORKPLACE)) == farmId) {
                harvested = std::max(harvested, behavior->LastHarvestedAmount);
            }
        }
        if (const EGL::CEntity* now = manager->LookupEntityByID(hiveId)) {
            if (const EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*now)) {
                mostHoney = std::max(mostHoney, stock->GetStoredAmount(honey));
            }
        }
    };
    SRunFaults faults;
    RunCheckedTurns(*m_Logic, 0, kSave, faults, watch);
    ASSERT_TRUE(EGL::WriteLogicSnapshot(*m_Logic, m_Snapshot.c_str()));
    RunCheckedTurns(*m_Logic, kSave, kTurns, faults, watch);
    const std::map<uint32_t, std::string> straight = Digest(*m_Logic);
    ExpectCleanRun(faults);

    EXPECT_GT(selling, 0) << "the good merchant never opened his shop";
    EXPECT_EQ(woodInSlot, SampleMap::kSampleGoodMerchantWood);
    EXPECT_GT(harvested, 0u) << "the farm's farmer harvested no grain";
    EXPECT_GT(mostHoney, 0u) << "no honey grew in the hive";

    ExpectSameRunFromSave(kSave, kTurns, straight);
}

}  // namespace
