#pragma once
// EGL::IPlayerServices: the game logic as the players, their statuses and
// economy records reach it: the turn, the logic properties, the scripts and
// the script triggers, the entities and buildings of a player with their
// stocks, the tax estimation of the economy and the landscape's
// player-sector updates.
//
// Every operation has a neutral answer (turn 0, the default rules, no
// scripts, no entities, no buildings), which is what answers while nothing
// is installed.  The game logic installs its own while it exists
// (GameLogic/GameLogicPlayers.cpp); tests install fakes.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CEntitiesProps;
class CGoodsProps;
class CLogicProperties;
class CPlayerManager;
class CTerritoryManager;

// A stock of goods (a building's out-stock) as a player's economy uses it.
class IGoodStock {
public:
    virtual ~IGoodStock() = default;
    virtual bool HasAvailableAmount(uint32_t goodType, uint32_t amount) const = 0;
    // Takes the amount at the highest reservation priority.
    virtual void RemoveAmount(uint32_t goodType, uint32_t amount) = 0;
    // Adds to the good's slot; nothing for a good the stock does not hold.
    virtual void AddAmount(uint32_t goodType, uint32_t amount) = 0;
    // Room for the amount; false for a good the stock does not hold.
    virtual bool CanStoreAmount(uint32_t goodType, uint32_t amount) const = 0;
    // Every entry of the stock in its order: good type and available amount.
    virtual void ForEachAvailableAmount(const std::function<void(uint32_t, uint32_t)>& /*visit*/) const {}
};

// The knight parameters of a hero's properties, in the order of their kinds
// 1 to 8 (sermon, festival, trade, tax, diplomacy, reputation, military,
// upgrade); -1.0 where the properties leave one unset.
struct SHeroParameters {
    float Values[8] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
};

class IPlayerServices {
public:
    virtual ~IPlayerServices() = default;

    // --- the logic ------------------------------------------------------------
    virtual uint32_t GetCurrentTurn() const { return 0; }
    // The rules of the game; a default object when there is no logic.
    virtual const CLogicProperties& GetLogicProperties() const;
    // The logic's player manager, null while there is none.
    virtual CPlayerManager* GetPlayerManager() const { return nullptr; }
    virtual const CEntitiesProps* GetEntitiesProps() const { return nullptr; }
    virtual const CGoodsProps* GetGoodsProps() const { return nullptr; }

    // --- scripts ----------------------------------------------------------------
    // A global script function called at once in the global state with one
    // number; its first result as a number (0 when it answers none or is
    // missing).
    virtual double CallGlobalScriptForNumber(const char* /*name*/, int32_t /*argument*/) { return 0.0; }
    // The same with two numbers and a whole-number answer.
    virtual int32_t CallGlobalScriptForInteger(const char* /*name*/, int32_t /*a*/, int32_t /*b*/) { return 0; }
    // A global script function called at once in the global state with one
    // to three numbers.
    virtual void CallGlobalScript(const char* /*name*/, std::span<const int32_t> /*arguments*/) {}
    // A call queued for the end of the turn (run in the local state).
    virtual void QueueScriptCall(const char* /*name*/, std::span<const int32_t> /*arguments*/) {}
    // Posts to the script trigger system.
    virtual void PostScriptTriggerEvent(Tw::CEvent& /*event*/) {}

    // --- entities -----------------------------------------------------------------
    virtual bool IsLiveEntity(uint32_t /*entityId*/) const { return false; }
    // The position of a live entity; false for none.
    virtual bool GetEntityPosition(uint32_t /*entityId*/, C2DVector& /*position*/) const { return false; }
    // 0 for none.
    virtual uint32_t GetEntityType(uint32_t /*entityId*/) const { return 0; }
    virtual bool IsSettler(uint32_t /*entityId*/) const { return false; }
    // Hands a plain event with the id to the entity's event handling.
    virtual void SendEntityEvent(uint32_t /*entityId*/, uint32_t /*eventId*/) {}
    // Deletes a live entity (nothing for none).
    virtual void DeleteEntity(uint32_t /*entityId*/) {}
    // The entity manager's primary knight of an existing player, 0 for none.
    virtual uint32_t GetPrimaryKnightIDOfPlayer(int32_t /*player*/) const { return 0; }
    // The hero parameters of an entity with a hero behavior; false for an
    // entity without one.
    virtual bool GetHeroParameters(uint32_t /*entityId*/, SHeroParameters& /*parameters*/) const { return false; }
    // An exploring entity: false unless the ID is in use and the entity is
    // visible; else its position and exploration range (squares).
    virtual bool GetExplorer(uint32_t /*entityId*/, C2DVector& /*position*/, float& /*range*/) const { return false; }
    // The entity types carrying an entity category; null when none does.
    virtual const std::vector<uint32_t>* GetEntityTypesOfCategory(uint32_t /*category*/) const { return nullptr; }

    // --- buildings of a player (0: none) ---------------------------------------------
    virtual uint32_t GetHeadquartersID(int32_t /*player*/) const { return 0; }
    virtual uint32_t GetStoreHouseID(int32_t /*player*/) const { return 0; }
    virtual uint32_t GetMarketplaceID(int32_t /*player*/) const { return 0; }
    virtual uint32_t GetCathedralID(int32_t /*player*/) const { return 0; }
    virtual int32_t GetUpgradeLevel(uint32_t /*buildingId*/) const { return 0; }
    // The building's out-stock, null when it has none.
    virtual IGoodStock* GetOutStock(uint32_t /*buildingId*/) const { return nullptr; }
    virtual uint32_t GetGoldGoodType() const { return 0; }

    // --- the economy's tax estimation ----------------------------------------------------
    // One estimate per tax level for the player and the number of taxable
    // buildings.
    virtual void EstimateTaxes(int32_t /*player*/, uint32_t levelCount, std::vector<uint32_t>& estimates,
                               uint32_t& buildingsToTax) {
        estimates.assign(levelCount, 0);
        buildingsToTax = 0;
    }

    // --- the landscape ------------------------------------------------------------------
    virtual bool ArePlayerSectorUpdatesEnabled() const { return false; }
    virtual void SetPlayerSectorUpdatesEnabled(bool /*enabled*/) {}
    // The side of the landscape's blocking grid; 0 without a landscape.
    virtual int32_t GetBlockingGridWidth() const { return 0; }
    // The landscape's size in squares; 0 by 0 without a landscape.
    virtual void GetLandscapeSize(int32_t& sizeX, int32_t& sizeY) const { sizeX = sizeY = 0; }
    // The calendar month (1 to 12) and the months elapsed since the game
    // began, from the seasons.
    virtual int32_t GetCalendarMonth() const { return 1; }
    virtual int32_t GetElapsedMonths() const { return 0; }
    // The logic's territories, null while there are none.
    virtual const CTerritoryManager* GetTerritoryManager() const { return nullptr; }

    // --- the fog of war ------------------------------------------------------------------
    // The logic's exploration status: on from the start; off, every
    // position counts as in view.  Without a logic the services keep it.
    virtual bool GetExplorationStatus() const { return m_ExplorationStatus; }
    virtual void StoreExplorationStatus(bool on) { m_ExplorationStatus = on; }
    // -1 toggles, 0 turns it off, 1 on; other values are ignored.
    void SetExplorationStatus(int32_t status) {
        if (status == -1) StoreExplorationStatus(!GetExplorationStatus());
        if (status == 0 || status == 1) StoreExplorationStatus(status == 1);
    }

private:
    bool m_ExplorationStatus = true;
};

// The services in force (a neutral object while none is installed).
IPlayerServices& GetPlayerServices();
// Installs services (null: the neutral ones); answers the previous ones
// (null when the neutral ones were in force).
IPlayerServices* SetPlayerServices(IPlayerServices* services);

}  // namespace EGL
