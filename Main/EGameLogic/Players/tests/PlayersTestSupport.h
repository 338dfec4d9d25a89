/*
 * Stands in for the running logic with plain public fields: a test fills them, the code under test
 * reads them back through the services interface, and an entry that was not set answers 0, false
 * or null. Calls that would act on the logic append a line of text to one shared Log, which the
 * test then searches with LogOf. The fixture ties this to a real player manager, and the fake
 * holds a plain pointer back to it, so the two must be set up and taken down in the order that the
 * fixture keeps.
 */
#pragma once
// Fakes of what the players reach the logic through: a scripted logic
// (turn, rules, answers of the script functions) that records every script
// call, trigger event, entity event and landscape switch, a small entity
// world (positions, types, settlers, heroes, buildings with stocks) and a
// fixture that installs them with the player hooks of the logic.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EGameLogic/Events/PlayerEvents.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/tests/LogicPropertiesFixture.h"
#include "EGameLogic/Players/tests/XmlTestDocuments.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/GoodsProps.h"

namespace PlayersTest {

// A stock holding amounts of some goods, with a capacity per good.
class CFakeStock final : public EGL::IGoodStock {
public:
    // A good without an entry fails even for an amount of 0, as the entry itself is required.
    bool HasAvailableAmount(uint32_t good, uint32_t amount) const override {
        const auto found = Amounts.find(good);
        return found != Amounts.end() && found->second >= amount;
    }
    // Expects the caller to have asked HasAvailableAmount first, as the unsigned subtraction makes
    // no check itself.
    void RemoveAmount(uint32_t good, uint32_t amount) override { Amounts[good] -= amount; }
    // The keys of Amounts are the goods this stock accepts, and others are dropped silently. List
    // a good with amount 0 to let it be added later. Capacity is left to CanStoreAmount.
    void AddAmount(uint32_t good, uint32_t amount) override {
        if (Amounts.count(good) != 0) Amounts[good] += amount;
    }
    // The limit counts per good, not for the sum: with 990 held and a capacity of 1000, 10 more
    // fit and 11 do not.
    bool CanStoreAmount(uint32_t good, uint32_t amount) const override {
        const auto found = Amounts.find(good);
        return found != Amounts.end() && found->second + amount <= Capacity;
    }

    std::map<uint32_t, uint32_t> Amounts;
    uint32_t Capacity = 1000;
};

// One object of the fake world, keyed by its id in Entities. The defaults give a visible entity
// that is neither settler nor hero, so a test sets just the fields it depends on.
struct SFakeEntity {
    EGL::C2DVector Position;
    uint32_t Type = 0;
    bool Settler = false;
    bool Hero = false;
    EGL::SHeroParameters HeroParameters;
    int32_t UpgradeLevel = 0;
    float ExplorationRange = 0.0f;
    bool Visible = true;
};

class CFakePlayerServices final : public EGL::IPlayerServices {
public:
    uint32_t GetCurrentTurn() const override { return Turn; }
    // Without rules of its own the fake falls back to the answer of the base class, so tests that
    // don't care about rules need not call SetRules.
    const EGL::CLogicProperties& GetLogicProperties() const override {
        return Rules != nullptr ? *Rules : IPlayerServices::GetLogicProperties();
    }
    EGL::CPlayerManager* GetPlayerManager() const override { return Manager; }
    const EGL::CEntitiesProps* GetEntitiesProps() const override { return EntitiesProps; }
    const EGL::CGoodsProps* GetGoodsProps() const override { return GoodsProps; }

    // The call is logged before the answer is looked up, so a call without a prepared answer is
    // recorded too and yields 0.
    double CallGlobalScriptForNumber(const char* name, int32_t argument) override {
        Log.push_back("call " + std::string(name) + "(" + std::to_string(argument) + ")");
        const auto found = NumberAnswers.find(name);
        return found != NumberAnswers.end() ? found->second : 0.0;
    }
    int32_t CallGlobalScriptForInteger(const char* name, int32_t a, int32_t b) override {
        Log.push_back("call " + std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
        // Runs after the log entry and before the lookup, so the callback can still change
        // NumberAnswers for this very call.
        if (WhileScriptRuns) WhileScriptRuns(name);
        const auto found = NumberAnswers.find(name);
        // The cast cuts off the fraction: a prepared answer of 2.9 comes back as 2.
        return found != NumberAnswers.end() ? static_cast<int32_t>(found->second) : 0;
    }
    void CallGlobalScript(const char* name, std::span<const int32_t> arguments) override {
        Log.push_back("call " + std::string(name) + Arguments(arguments));
    }
    // Queued calls are recorded and not run; their own prefix keeps them apart from the immediate
    // ones in LogOf.
    void QueueScriptCall(const char* name, std::span<const int32_t> arguments) override {
        Log.push_back("queue " + std::string(name) + Arguments(arguments));
    }
    void PostScriptTriggerEvent(Tw::CEvent& event) override {
        // The casts pick the events whose content tests compare, such as "diplomacy 1->2 0" for
        // source 1, target 2 and state 0. Other events leave just their id.
        if (auto* changed = dynamic_cast<EGL::CEventDiplomacyChanged*>(&event)) {
            Log.push_back("diplomacy " + std::to_string(changed->SourcePlayerID) + "->" +
                          std::to_string(changed->TargetPlayerID) + " " + std::to_string(changed->DiplomacyState));
        } else if (auto* paid = dynamic_cast<EGL::CEventTributePaid*>(&event)) {
            Log.push_back("tribute " + std::to_string(paid->SourcePlayerID) + "->" +
                          std::to_string(paid->TargetPlayerID) + " " + std::to_string(paid->TributeUniqueID));
        } else {
            Log.push_back("trigger " + std::to_string(event.GetEventId()));
        }
    }

    bool IsLiveEntity(uint32_t id) const override { return Entities.count(id) != 0; }
    // For an unknown id the caller's position stays as it was.
    bool GetEntityPosition(uint32_t id, EGL::C2DVector& position) const override {
        const auto found = Entities.find(id);
        if (found == Entities.end()) return false;
        position = found->second.Position;
        return true;
    }
    uint32_t GetEntityType(uint32_t id) const override {
        const auto found = Entities.find(id);
        return found != Entities.end() ? found->second.Type : 0;
    }
    bool IsSettler(uint32_t id) const override {
        const auto found = Entities.find(id);
        return found != Entities.end() && found->second.Settler;
    }
    void SendEntityEvent(uint32_t id, uint32_t eventId) override {
        char text[64];
        // The event id is written in upper-case hex without padding: entity 5 and event 31 give
        // "event 5 0x1F".
        snprintf(text, sizeof text, "event %u 0x%X", id, eventId);
        Log.push_back(text);
    }
    void DeleteEntity(uint32_t id) override {
        // Logged even when the id is unknown. The erase touches the fake world alone, so an index
        // entry made by AddEntity is not removed here.
        Log.push_back("delete " + std::to_string(id));
        Entities.erase(id);
    }
    // Asks the manager under test instead of a prepared field, so the answer follows what the test
    // did to the player.
    uint32_t GetPrimaryKnightIDOfPlayer(int32_t player) const override {
        return Manager != nullptr ? Manager->GetPrimaryKnightID(player) : 0;
    }
    bool GetHeroParameters(uint32_t id, EGL::SHeroParameters& parameters) const override {
        const auto found = Entities.find(id);
        if (found == Entities.end() || !found->second.Hero) return false;
        parameters = found->second.HeroParameters;
        return true;
    }
    bool GetExplorer(uint32_t id, EGL::C2DVector& position, float& range) const override {
        const auto found = Entities.find(id);
        // An invisible entity is refused just like a missing one, and both outputs stay untouched.
        if (found == Entities.end() || !found->second.Visible) return false;
        position = found->second.Position;
        range = found->second.ExplorationRange;
        return true;
    }
    const std::vector<uint32_t>* GetEntityTypesOfCategory(uint32_t category) const override {
        const auto found = TypesOfCategory.find(category);
        // Points into the map, so the list stays valid until its category is erased; a category
        // without an entry gives null, not an empty list.
        return found != TypesOfCategory.end() ? &found->second : nullptr;
    }
    uint32_t GetHeadquartersID(int32_t player) const override { return Building(Headquarters, player); }
    uint32_t GetStoreHouseID(int32_t player) const override { return Building(Storehouses, player); }
    uint32_t GetMarketplaceID(int32_t player) const override { return Building(Marketplaces, player); }
    uint32_t GetCathedralID(int32_t player) const override { return Building(Cathedrals, player); }
    int32_t GetUpgradeLevel(uint32_t id) const override {
        const auto found = Entities.find(id);
        return found != Entities.end() ? found->second.UpgradeLevel : 0;
    }
    // The stock remains owned by Stocks; callers get a borrowed pointer, or null for a building
    // without one.
    EGL::IGoodStock* GetOutStock(uint32_t id) const override {
        const auto found = Stocks.find(id);
        return found != Stocks.end() ? found->second.get() : nullptr;
    }
    uint32_t GetGoldGoodType() const override { return GoldType; }
    // Gives fixed, recognisable numbers: 3 levels yield 10, 20 and 30, with 7 buildings. The turn
    // goes into the log so that a test can tell when an estimate was made.
    void EstimateTaxes(int32_t player, uint32_t levels, std::vector<uint32_t>& estimates,
                       uint32_t& buildings) override {
        Log.push_back("estimate taxes " + std::to_string(player) + " at " + std::to_string(Turn));
        estimates.assign(levels, 0);
        for (uint32_t i = 0; i < levels; ++i) estimates[i] = 10 * (i + 1);
        buildings = 7;
    }
    bool ArePlayerSectorUpdatesEnabled() const override { return SectorUpdates; }
    // Logs each call, also one that leaves the switch as it was, so tests can count the switches.
    void SetPlayerSectorUpdatesEnabled(bool enabled) override {
        SectorUpdates = enabled;
        Log.push_back(enabled ? "sectors on" : "sectors off");
    }
    int32_t GetBlockingGridWidth() const override { return BlockingGridWidth; }
    void GetLandscapeSize(int32_t& sizeX, int32_t& sizeY) const override {
        sizeX = LandscapeSizeX;
        sizeY = LandscapeSizeY;
    }
    const EGL::CTerritoryManager* GetTerritoryManager() const override { return Territories; }
    int32_t GetCalendarMonth() const override { return CalendarMonth; }
    int32_t GetElapsedMonths() const override { return ElapsedMonths; }

    // Entries of the log that start with the text.
    std::vector<std::string> LogOf(const std::string& start) const {
        std::vector<std::string> found;
        for (const std::string& line : Log) {
            // Searching backwards from position 0 can match at the start alone. "call A" would
            // also find "call Ab(1)", so add the bracket to pin down a name.
            if (line.rfind(start, 0) == 0) found.push_back(line);
        }
        return found;
    }

    uint32_t Turn = 0;
    std::unique_ptr<EGL::CLogicProperties> Rules;
    // Borrowed from the fixture, which sets it after building the manager and clears it in
    // TearDown.
    EGL::CPlayerManager* Manager = nullptr;
    const EGL::CEntitiesProps* EntitiesProps = nullptr;
    const EGL::CGoodsProps* GoodsProps = nullptr;
    // Keyed by function name and shared by the number and the integer calls; the arguments play no
    // part in the lookup.
    std::map<std::string, double> NumberAnswers;
    // What a script does while it answers CallGlobalScriptForInteger.
    std::function<void(const std::string&)> WhileScriptRuns;
    // One list for all kinds of entries, so the order between, say, a script call and an entity
    // event can be checked.
    std::vector<std::string> Log;
    std::map<uint32_t, SFakeEntity> Entities;
    std::map<uint32_t, std::vector<uint32_t>> TypesOfCategory;
    // Building id by player; a player without an entry has building 0.
    std::map<int32_t, uint32_t> Headquarters, Storehouses, Marketplaces, Cathedrals;
    std::map<uint32_t, std::unique_ptr<CFakeStock>> Stocks;
    uint32_t GoldType = 0;
    bool SectorUpdates = true;
    int32_t BlockingGridWidth = 0;
    int32_t LandscapeSizeX = 0;
    int32_t LandscapeSizeY = 0;
    const EGL::CTerritoryManager* Territories = nullptr;
    int32_t CalendarMonth = 1;
    int32_t ElapsedMonths = 0;

private:
    // The values 1 and 2 become "(1,2)", and an empty span becomes "()".
    static std::string Arguments(std::span<const int32_t> arguments) {
        std::string text = "(";
        for (size_t i = 0; i < arguments.size(); ++i) text += (i != 0 ? "," : "") + std::to_string(arguments[i]);
        return text + ")";
    }
    static uint32_t Building(const std::map<int32_t, uint32_t>& buildings, int32_t player) {
        const auto found = buildings.find(player);
        return found != buildings.end() ? found->second : 0;
    }
};

// Installs the fake services and the logic's hook that makes a new
// player's status; Manager is the manager under test.
class CPlayersTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rules from a Logic.xml body (see MakeLogicProperties).
    void SetRules(const std::string& body) { m_Services.Rules = MakeLogicProperties(body); }
    // Meant for players that the manager already knows. The failure message names the player, and
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EGL::CPlayerStatus& Status(int32_t player) {
        EGL::CPlayerStatus* status = m_Manager->GetPlayerStatus(player);
        EXPECT_NE(status, nullptr) << "player " << player;
        return *status;
    }
    // A live entity of the player's, entered in its entity index.
    void AddEntity(int32_t player, uint32_t id, uint32_t type, const EGL::C2DVector& position = {});

    CRulesIDManagers m_IDManagers;
    // Declared ahead of m_Manager, so it is destroyed after it.
    CFakePlayerServices m_Services;
    std::unique_ptr<EGL::CPlayerManager> m_Manager;
    // What SetPlayerHooks returned in SetUp; TearDown puts it back so that one test's hook does
    // not reach the next.
    EGL::SPlayerHooks m_PreviousHooks;
};

}  // namespace PlayersTest
