#pragma once
// EGL::CBarracksBuilding: an upgradable building that turns the player's
// money and its own stock good into soldiers or whole battalions.  It keeps
// the rally point its recruits walk to and the switches of automatic
// production; EGL::CMilitaryBarracksBehavior is the way players, scripts
// and the display talk to it.
//
// Money is the gold good, taken from the headquarters' out-stock; the stock
// good is the good of the first entry of the barracks' own out-stock.  All
// costs are per soldier and multiplied by the battalion size.  A type of 0
// means the first recruitable type.

#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"
#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CCastle;
class CGoodAmounts;
class CStockBehavior;

class CBarracksBuildingProps : public CUpgradableBuildingProps {
public:
    static constexpr uint32_t kClassId = 0x6E750C85u;
    // A type file lists no more recruitable types than this.
    static constexpr uint32_t kMaxProducedTypes = 256;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    std::vector<uint32_t> ProducedUnitTypeList;
    bool ProduceBattalion = false;
    int32_t BattalionSize = 9;
    C2DVector DefaultRallyPoint;  // relative to the building, in its frame
};

class CBarracksBuilding : public CUpgradableBuilding {
public:
    static constexpr uint32_t kClassId = 0x016C3E05u;
    // Player-sector type of the recruits (military).
    static constexpr int32_t kSectorTypeMilitary = 2;
    static constexpr uint32_t kOrderMove = 0x30007;
    static constexpr uint32_t kOrderBattalionMove = 0x30008;
    // The exit search: rings of the spiral, and the clear margin around the
    // cell without a unit.
    static constexpr int32_t kExitSearchRings = 64;
    static constexpr int32_t kExitMarginWithoutUnit = 5;

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // CEntity: a barracks whose type has other props deletes itself.
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;

    // --- rally point ------------------------------------------------------------------
    // The rally point, re-derived from the type's default when it lies
    // outside the building's approach sector.
    C2DVector GetRallyPoint();
    // Puts the rally point at the position, or at the nearest position of
    // the approach sector; false when neither is possible.  The first call
    // tells the scripts.
    bool SetRallyPoint(const C2DVector& position);

    // --- recruiting -------------------------------------------------------------------
    bool CanProduce(uint32_t type, bool automatic);
    // The new unit's ID (a battalion's leader), 0 when nothing was made.
    uint32_t Produce(uint32_t type);
    // -1 when there is no type.
    int32_t GetMoneyCost(uint32_t type, bool knight) const;
    // -1 without type, props, out-stock or stock good.
    int32_t GetStockCost(uint32_t type) const;
    using CUpgradableBuilding::GetCosts;
    // Money then stock good; empty without a stock good.
    void GetCosts(uint32_t type, CGoodAmounts& list, bool knight) const;
    bool IsProducedType(uint32_t type) const;
    // The free cell next to the rally point for the unit (or for a unit of
    // size 1 without one): false and the rally point itself when none.
    bool FindExitPosition(CEntity* unit, C2DVector& position);

    // --- automatic production ------------------------------------------------------------
    // Switching on sets the "when full" switch when the props allow it, else
    // the plain one; switching off clears both.
    void SwitchAutoProduction(bool on, bool allowWhenFull, bool allowPlain);
    bool IsAutoProductionOn() const { return EnableAutoProduction || EnableAutoProductionWhenFull; }
    // The first entry of the out-stock is at its maximum.
    bool IsStockFull() const;

    const CBarracksBuildingProps* GetBarracksProps() const;
    // The type itself, the first recruitable type for 0; 0 when there is none.
    uint32_t ResolveType(uint32_t type) const;
    // The good of the out-stock's first entry; 0 without one.
    uint32_t GetStockGood() const;

    bool FirstSetRallyPoint = true;
    C2DVector RallyPoint;
    bool EnableAutoProduction = false;
    bool EnableAutoProductionWhenFull = false;

private:
    int32_t ApproachSector() const;
    int32_t SectorAt(const C2DVector& position, int32_t unitSize) const;
    // The nearest position of the approach sector around the position.
    bool FindSectorPosition(const C2DVector& position, int32_t sector, C2DVector& found) const;
    bool IsExitCell(int32_t x, int32_t y, int32_t sector, int32_t unitSize, int32_t margin) const;
    // The player's castle while it stands; null without one.
    CCastle* Headquarters() const;
    CStockBehavior* HeadquartersStock() const;
};

// Null for null and for entities of other classes.
CBarracksBuilding* CastEntityToBarracksBuilding(CEntity* entity);

}  // namespace EGL
