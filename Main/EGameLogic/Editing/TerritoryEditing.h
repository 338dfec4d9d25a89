#pragma once
// EGL::ITerritoryEditing: the editor's door to the territories: their
// records, the grid of territory numbers and the animal territories.  Every
// operation forwards to the game logic's territory manager; without one the
// getters answer their none values and the setters do nothing.
//
// IDs 1 to 255 are territories, 0 the neutral land, 256 no territory.  The
// setters of a territory's own values ignore 0, 256 and above, and IDs
// without record; every change adds 1 to the change counter.

#include <cstdint>

#include "EGameLogic/Territory/TerritoryRecord.h"

namespace EGL {

struct SAnimalTerritory;

class ITerritoryEditing {
public:
    virtual ~ITerritoryEditing() = default;
    virtual void RecomputeTerritories() = 0;
    virtual uint32_t GetTerritoryCount() = 0;
    virtual uint32_t GetFirstTerritoryID() = 0;
    virtual uint32_t GetNextTerritoryID(uint32_t id) = 0;
    // 256 for a player above 8 or when no ID is left.
    virtual uint32_t CreateTerritory(int32_t player, const char* name, uint32_t argb) = 0;
    virtual void DeleteTerritory(uint32_t id) = 0;
    virtual void SetTerritoryPlayerID(uint32_t id, int32_t player) = 0;
    virtual int32_t GetTerritoryPlayerID(uint32_t id) = 0;
    virtual void SetTerritoryName(uint32_t id, const char* name) = 0;
    // The default record "The Twilight Zone" for an ID without record.
    virtual const STerritoryRecord& GetTerritory(uint32_t id) = 0;
    virtual void SetTerritoryColor(uint32_t id, uint32_t argb) = 0;
    // -1 for an ID without record.
    virtual int32_t GetTerritoryColor(uint32_t id) = 0;
    virtual void SetTerritoryAtGridPosition(uint32_t id, int32_t column, int32_t row) = 0;
    // 256 outside the grid.
    virtual uint32_t GetTerritoryAtGridPosition(int32_t column, int32_t row) = 0;
    virtual uint32_t GetInvalidTerritoryID() = 0;
    virtual uint32_t GetChangeCounter() = 0;
    virtual bool IsValidTerritoryID(uint32_t id) = 0;
    virtual bool IsTerritoryTerrainBlocking(uint32_t id) = 0;
    virtual void SetTerritoryTerrainBlocking(uint32_t id, bool blocking) = 0;
    virtual bool IsTerritoryClaimable(uint32_t id) = 0;
    virtual void SetTerritoryClaimable(uint32_t id, bool claimable) = 0;
    virtual uint32_t GetTerritorySize(uint32_t id) = 0;
    virtual uint32_t GetTerritoryPriceValue(uint32_t id) = 0;
    // Price classes 0 to 4; any other 0.
    virtual uint32_t GetPriceValue(int32_t priceClass) = 0;
    // 1 for an ID without record.
    virtual int32_t GetTerritoryPrice(uint32_t id) = 0;
    virtual void SetTerritoryPrice(uint32_t id, int32_t priceClass) = 0;
    virtual void ClearHerbivoreTerritories() = 0;
    virtual void AddHerbivoreTerritory(const SAnimalTerritory& entry) = 0;
    virtual void ClearCarnivoreTerritories() = 0;
    virtual void AddCarnivoreTerritory(const SAnimalTerritory& entry) = 0;
};

class CTerritoryManager;

class CTerritoryEditing final : public ITerritoryEditing {
public:
    // From now on the territory manager recomputes every territory before
    // it writes itself.
    CTerritoryEditing();

    void RecomputeTerritories() override;
    uint32_t GetTerritoryCount() override;
    uint32_t GetFirstTerritoryID() override;
    uint32_t GetNextTerritoryID(uint32_t id) override;
    uint32_t CreateTerritory(int32_t player, const char* name, uint32_t argb) override;
    void DeleteTerritory(uint32_t id) override;
    void SetTerritoryPlayerID(uint32_t id, int32_t player) override;
    int32_t GetTerritoryPlayerID(uint32_t id) override;
    void SetTerritoryName(uint32_t id, const char* name) override;
    const STerritoryRecord& GetTerritory(uint32_t id) override;
    void SetTerritoryColor(uint32_t id, uint32_t argb) override;
    int32_t GetTerritoryColor(uint32_t id) override;
    void SetTerritoryAtGridPosition(uint32_t id, int32_t column, int32_t row) override;
    uint32_t GetTerritoryAtGridPosition(int32_t column, int32_t row) override;
    uint32_t GetInvalidTerritoryID() override { return kNoTerritory; }
    uint32_t GetChangeCounter() override;
    bool IsValidTerritoryID(uint32_t id) override { return id < kTerritoryIDCount; }
    bool IsTerritoryTerrainBlocking(uint32_t id) override;
    void SetTerritoryTerrainBlocking(uint32_t id, bool blocking) override;
    bool IsTerritoryClaimable(uint32_t id) override;
    void SetTerritoryClaimable(uint32_t id, bool claimable) override;
    uint32_t GetTerritorySize(uint32_t id) override;
    uint32_t GetTerritoryPriceValue(uint32_t id) override;
    uint32_t GetPriceValue(int32_t priceClass) override;
    int32_t GetTerritoryPrice(uint32_t id) override;
    void SetTerritoryPrice(uint32_t id, int32_t priceClass) override;
    void ClearHerbivoreTerritories() override;
    void AddHerbivoreTerritory(const SAnimalTerritory& entry) override;
    void ClearCarnivoreTerritories() override;
    void AddCarnivoreTerritory(const SAnimalTerritory& entry) override;
};

}  // namespace EGL
