/*
 * Runs recruiting for a player's barracks. CanProduce is the gate: it checks the type, the soldier
 * limit, the gold at the headquarters, the good in the barracks' own stock and a free square to
 * leave by. Produce passes that gate, pays from both stocks, makes the unit or battalion at the
 * entrance and sends it to an exit near the rally point. The single-cost methods answer -1 for a
 * cost that cannot be told. The stored rally point can fall out of the barracks' sector, so the
 * exit search takes it through GetRallyPoint, which corrects it first.
 */
#include "EGameLogic/Buildings/BarracksBuilding.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Buildings/StoredList.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Core/Downcast.h"

namespace EGL {

using namespace BuildingSupport;

namespace {

constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
constexpr int32_t kKnightMilitaryParameter = 7;

const CEntityProps* PropsOfType(uint32_t type) {
    const CEntitiesProps* props = GetEntityServices().EntitiesProps;
    return props != nullptr && type != 0 ? props->GetProps(type) : nullptr;
}

// The square of a position; false for a position that is no number or lies
// so far off that no map reaches it (its square would be no int).
bool CellOf(const C2DVector& position, int32_t& x, int32_t& y) {
    constexpr float kFarOff = 1.0e8f;
    // Written as a negated less-than because comparisons with NaN are false: a NaN is refused
    // here, where a plain >= would let it through.
    if (!(std::fabs(position.X) < kFarOff && std::fabs(position.Y) < kFarOff)) return false;
    x = SquareOf(position.X);
    y = SquareOf(position.Y);
    return true;
}

// Since -1 means an unknown cost, a real one is held at 0 or above. A product past the int range
// stops at the maximum: 3000000000 becomes 2147483647 instead of a negative number.
int32_t ClampCost(int64_t cost) {
    return static_cast<int32_t>(std::clamp<int64_t>(cost, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

TW_REGISTER_CLASS(EGL::CBarracksBuildingProps, CBarracksBuildingProps::kClassId);
TW_REGISTER_CLASS(EGL::CBarracksBuilding, CBarracksBuilding::kClassId);

CBarracksBuilding* CastEntityToBarracksBuilding(CEntity* entity) { return dynamic_cast<CBarracksBuilding*>(entity); }

// ---- props ---------------------------------------------------------------------------------

void CBarracksBuildingProps::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    CUpgradableBuildingProps::Serialize(serializer, version);
    Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    // The order of the list matters: its first type is the one ResolveType gives for type 0.
    SerializeStoredList(serializer, ProducedUnitTypeList, "ProducedUnitTypeList", kMaxProducedTypes, kOptional,
                        [&](uint32_t& type) { serializer->SerializeID(type, types, "ProducedUnitType", 0); });
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CBarracksBuildingProps;
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, ProduceBattalion), "ProduceBattalion", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, BattalionSize), "BattalionSize", kOptional);
    });
    table.Serialize(serializer, this);
    // The size multiplies the costs and is added to the soldier count. With at most 1000, an
    // int-sized price times the size stays far within 64 bits.
    if (serializer->IsReading() && (BattalionSize < 0 || BattalionSize > 1000)) {
        Tw::ThrowFormattedError("BattalionSize %d is outside 0 to 1000", BattalionSize);
    }
    SerializeC2DVector(serializer, DefaultRallyPoint, "DefaultRallyPoint", kOptional);
    if (serializer->IsReading() && (!std::isfinite(DefaultRallyPoint.X) || !std::isfinite(DefaultRallyPoint.Y))) {
        Tw::ThrowFormattedError("the DefaultRallyPoint of a barracks type is not a finite position");
    }
}

// ---- the building --------------------------------------------------------------------------

void CBarracksBuilding::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CBarracksBuilding;
        Tw::InitMemberDescBaseClass<B, CUpgradableBuilding>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, FirstSetRallyPoint), "FirstSetRallyPoint", kOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(B, RallyPoint), "RallyPoint", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, EnableAutoProduction), "EnableAutoProduction", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, EnableAutoProductionWhenFull),
                               "EnableAutoProductionWhenFull", kOptional);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading() && (!std::isfinite(RallyPoint.X) || !std::isfinite(RallyPoint.Y))) {
        Tw::ThrowFormattedError("the stored rally point of a barracks is not a finite position");
    }
}

void CBarracksBuilding::InitEntityFromProperties() {
    CUpgradableBuilding::InitEntityFromProperties();
    // The properties are read below without a null check, which holds only after this test has
    // confirmed their kind.
    if (!KeepIfPropsAre<CBarracksBuildingProps>()) return;
    // A new barracks starts with its type's rally point.
    RallyPoint = ToWorld(GetBarracksProps()->DefaultRallyPoint);
}

void CBarracksBuilding::InitEntityAfterLoad() {
    // Unlike the fresh start above, this leaves the rally point alone, as it came from the stored
    // form and may be one that was set in play.
    CUpgradableBuilding::InitEntityAfterLoad();
    KeepIfPropsAre<CBarracksBuildingProps>();
}

const CBarracksBuildingProps* CBarracksBuilding::GetBarracksProps() const {
    return Tw::Downcast<const CBarracksBuildingProps>(GetTypeProps());
}

// Type 0 stands for the first type of the barracks, and the result is 0 when there is none. Other
// types come back unchanged, so resolving twice does no harm and the methods below each do it for
// themselves.
uint32_t CBarracksBuilding::ResolveType(uint32_t type) const {
    if (type != 0) return type;
    const CBarracksBuildingProps* props = GetBarracksProps();
    return props != nullptr && !props->ProducedUnitTypeList.empty() ? props->ProducedUnitTypeList.front() : 0;
}

bool CBarracksBuilding::IsProducedType(uint32_t type) const {
    const CBarracksBuildingProps* props = GetBarracksProps();
    if (props == nullptr || type == 0) return false;
    const auto& list = props->ProducedUnitTypeList;
    return std::find(list.begin(), list.end(), type) != list.end();
}

// The first entry of the out stock decides which good recruits cost besides gold. For 0, no stock
// or no entry, GetStockCost answers -1 and GetCosts gives an empty list.
uint32_t CBarracksBuilding::GetStockGood() const {
    const CStockBehavior* stock = GetOutStockBehavior(*this);
    return stock != nullptr && stock->GetEntryCount() > 0 ? stock->GetGoodTypeByIndex(0) : 0;
}

bool CBarracksBuilding::IsStockFull() const {
    const CStockBehavior* stock = GetOutStockBehavior(*this);
    const uint32_t good = GetStockGood();
    // A good other than 0 implies that a stock was found, so this order of conditions guards the
    // pointer.
    return good != 0 && stock->GetStoredAmount(good) >= stock->GetMaxAmountOfGood(good);
}

CCastle* CBarracksBuilding::Headquarters() const {
    CEntityManager* manager = GetEntityManager();
    auto* castle = dynamic_cast<CCastle*>(manager != nullptr ? LookupEntity(manager->GetHeadquartersID(PlayerID)) : nullptr);
    return castle != nullptr && !castle->IsRemoved() ? castle : nullptr;
}

CStockBehavior* CBarracksBuilding::HeadquartersStock() const {
    CCastle* headquarters = Headquarters();
    return headquarters != nullptr ? GetOutStockBehavior(*headquarters) : nullptr;
}

// ---- costs ---------------------------------------------------------------------------------

int32_t CBarracksBuilding::GetMoneyCost(uint32_t type, bool knight) const {
    type = ResolveType(type);
    const CBarracksBuildingProps* barracks = GetBarracksProps();
    const CEntityProps* props = PropsOfType(type);
    if (type == 0 || barracks == nullptr) return -1;
    // A type without properties costs 0 gold here, but GetStockCost answers -1 for it, and that
    // stops it in CanProduce.
    int64_t cost = props != nullptr ? props->Cost.GetAmount(GoldGoodType()) : 0;
    if (props != nullptr && (props->CostsCanBeModified || knight)) {
        const float factor = KnightParameter(PlayerID, kKnightMilitaryParameter);
        // Rounds the price of one unit before the size is applied: 25 with a factor of 0.5 gives
        // 12.5, so 13, and a battalion of 6 costs 78, not 75. A factor of 0 or less leaves the
        // price as it is.
        if (factor > 0.0f) cost = static_cast<int64_t>(factor * static_cast<float>(cost) + 0.5f);
    }
    return ClampCost(cost * barracks->BattalionSize);
}

// The player's factor does not apply to the stock's good: 2 for a unit and a size of 6 make 12.
int32_t CBarracksBuilding::GetStockCost(uint32_t type) const {
    type = ResolveType(type);
    const CBarracksBuildingProps* barracks = GetBarracksProps();
    const CEntityProps* props = PropsOfType(type);
    const uint32_t good = GetStockGood();
    if (type == 0 || barracks == nullptr || props == nullptr || good == 0) return -1;
    return ClampCost(static_cast<int64_t>(props->Cost.GetAmount(good)) * barracks->BattalionSize);
}

void CBarracksBuilding::GetCosts(uint32_t type, CGoodAmounts& list, bool knight) const {
    // Cleared first, so an early return leaves an empty list and not old amounts. When filled, it
    // holds gold first and the stock's good second.
    list.Amounts.clear();
    const uint32_t good = GetStockGood();
    if (good == 0) return;
    const int32_t money = GetMoneyCost(type, knight);
    const int32_t stock = GetStockCost(type);
    if (money < 0 || stock < 0) return;
    list.Amounts.emplace_back(GoldGoodType(), static_cast<uint32_t>(money));
    list.Amounts.emplace_back(good, static_cast<uint32_t>(stock));
}

// ---- recruiting ----------------------------------------------------------------------------

bool CBarracksBuilding::CanProduce(uint32_t type, bool automatic) {
    const CBarracksBuildingProps* props = GetBarracksProps();
    // Only the barracks' own types: the type comes from a player's command.
    type = ResolveType(type);
    if (props == nullptr || IsRemoved() || !IsProducedType(type)) return false;
    if (automatic) {
        if (!IsAutoProductionOn()) return false;
        // The when-full switch wins if both are on: nothing is made automatically until the stock
        // is full.
        if (EnableAutoProductionWhenFull && !IsStockFull()) return false;
    }
    if (props->ProduceBattalion) {
        const CCastle* castle = Headquarters();
        // Summed in 64 bits so that it cannot overflow. 40 soldiers and a battalion of 6 pass a
        // limit of 46 and fail one of 45. Without a castle this test is skipped, but the gold test
        // below then fails.
        if (castle != nullptr && static_cast<int64_t>(castle->GetSoldierCount()) + props->BattalionSize >
                                     static_cast<int64_t>(castle->GetSoldierLimit())) {
            return false;
        }
    }
    const CStockBehavior* headquarters = HeadquartersStock();
    // -1 marks a missing stock as opposed to one holding 0, so even a price of 0 cannot be paid
    // without a headquarters.
    const int64_t money =
        headquarters != nullptr ? static_cast<int64_t>(headquarters->GetAvailableAmount(GoldGoodType())) : -1;
    const int32_t moneyCost = GetMoneyCost(type, false);
    if (money < 0 || moneyCost < 0 || money < moneyCost) return false;
    const CStockBehavior* stock = GetOutStockBehavior(*this);
    const int64_t stored =
        stock != nullptr && stock->GetEntryCount() > 0 ? static_cast<int64_t>(stock->GetAvailableAmountByIndex(0)) : -1;
    const int32_t stockCost = GetStockCost(type);
    if (stored < 0 || stockCost < 0 || stored < stockCost) return false;
    C2DVector exit;
    // No unit exists yet, so the search uses size 1 and a fixed margin. It may rewrite RallyPoint
    // through GetRallyPoint, so merely asking can change the building.
    return FindExitPosition(nullptr, exit);
}

uint32_t CBarracksBuilding::Produce(uint32_t type) {
    type = ResolveType(type);
    // Passing false leaves out the automatic switches; a caller that produces automatically has to
    // ask CanProduce with true itself.
    if (!CanProduce(type, false)) return 0;
    const CBarracksBuildingProps* props = GetBarracksProps();
    const CGoodAmount money(GoldGoodType(), static_cast<uint32_t>(GetMoneyCost(type, false)));
    const CGoodAmount stockGood(GetStockGood(), static_cast<uint32_t>(GetStockCost(type)));
    // Paid before the units are made, and handed back when none could be:
    // a unit is never had for nothing.
    CStockBehavior* headquarters = HeadquartersStock();
    CStockBehavior* stock = GetOutStockBehavior(*this);
    if (headquarters == nullptr || stock == nullptr || !headquarters->RemoveGood(money, false)) return 0;
    if (!stock->RemoveGood(stockGood, false)) {
        headquarters->AddGood(money, true, true, false);
        return 0;
    }
    const C2DVector entrance = GetEntrancePosition();
    uint32_t made = 0;
    if (props->ProduceBattalion) {
        if (ILogicForEntities* logic = GetEntityServices().Logic) {
            made = logic->CreateBattalion(type, entrance, Orientation, PlayerID, props->BattalionSize, true);
        }
    } else {
        CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = entrance;
        creator.Orientation = Orientation;
        creator.PlayerID = PlayerID;
        creator.Scale = 1.0f;
        made = CreateEntity(creator);
    }
    CEntity* unit = LookupEntity(made);
    if (unit == nullptr) {
        // Both stocks are fetched anew, so the refund does not rely on pointers taken before the
        // units were created.
        if (CStockBehavior* treasury = HeadquartersStock()) treasury->AddGood(money, true, true, false);
        if (CStockBehavior* own = GetOutStockBehavior(*this)) own->AddGood(stockGood, true, true, false);
        return 0;
    }
    C2DVector exit;
    // Searched again with the unit's own size and radius, so the result can differ from what
    // CanProduce found. The return value is not needed: exit holds the rally point when no free
    // square turns up.
    FindExitPosition(unit, exit);
    CQueuedEventMove move(props->ProduceBattalion ? kOrderBattalionMove : kOrderMove, 0, exit);
    unit->HandleEvent(move);
    return made;
}

// ---- automatic production ---------------------------------------------------------------------

void CBarracksBuilding::SwitchAutoProduction(bool on, bool allowWhenFull, bool allowPlain) {
    // Switching off clears both switches. Switching on sets one, the when-full one where it is
    // allowed, and leaves the other as it was; with neither allowed nothing changes.
    if (!on) {
        EnableAutoProduction = false;
        EnableAutoProductionWhenFull = false;
    } else if (allowWhenFull) {
        EnableAutoProductionWhenFull = true;
    } else if (allowPlain) {
        EnableAutoProduction = true;
    }
}

// ---- rally point and exit ---------------------------------------------------------------------

int32_t CBarracksBuilding::ApproachSector() const { return GetPlayerSectorFor(PlayerID, kSectorTypeMilitary, 1); }

// Gives 0 without a landscape or for a position CellOf refuses. The rally point methods compare it
// with a sector other than 0, so such a position does not match.
int32_t CBarracksBuilding::SectorAt(const C2DVector& position, int32_t unitSize) const {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    int32_t x = 0;
    int32_t y = 0;
    if (landscape == nullptr || !CellOf(position, x, y)) return 0;
    return landscape->GetPlayerSectorAt(PlayerID, kSectorTypeMilitary, x, y, unitSize);
}

C2DVector CBarracksBuilding::GetRallyPoint() {
    const int32_t sector = ApproachSector();
    // The stored point is tested on use. Outside the approach sector it is replaced by the type's
    // default point, or else by a square found around that default. If neither serves, the old
    // point is returned unchanged.
    if (sector != 0 && SectorAt(RallyPoint, 1) != sector) {
        const CBarracksBuildingProps* props = GetBarracksProps();
        const C2DVector fallback = ToWorld(props != nullptr ? props->DefaultRallyPoint : C2DVector());
        C2DVector found;
        if (SectorAt(fallback, 1) == sector) {
            RallyPoint = fallback;
        } else if (FindSectorPosition(fallback, sector, found)) {
            RallyPoint = found;
        }
    }
    return RallyPoint;
}

// Searches square rings outwards from the position. Ring 0, the square itself, is left out because
// both callers have tested the position already. The result is written only on a hit.
bool CBarracksBuilding::FindSectorPosition(const C2DVector& position, int32_t sector, C2DVector& found) const {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    int32_t cx = 0;
    int32_t cy = 0;
    if (landscape == nullptr || !CellOf(position, cx, cy)) return false;
    const float width = landscape->GetMapWidth();
    // The map's diagonal in squares of 100, enough to reach the far corner: a width of 1000 gives
    // 1414.2 / 100, so 15 rings.
    const int32_t rings = static_cast<int32_t>(std::ceil(std::sqrt(2.0f * width * width) / 100.0f));
    for (int32_t ring = 1; ring <= rings; ++ring) {
        float best = std::numeric_limits<float>::max();
        for (int32_t dy = -ring; dy <= ring; ++dy) {
            // The top and bottom rows are walked whole, the rows between at their two ends. Ring 2
            // takes 5 + 5 squares and 2 in each of 3 rows, 16 in all.
            const int32_t step = (dy == -ring || dy == ring) ? 1 : 2 * ring;
            for (int32_t dx = -ring; dx <= ring; dx += step) {
                const C2DVector at(static_cast<float>(cx + dx) * 100.0f + 50.0f,
                                   static_cast<float>(cy + dy) * 100.0f + 50.0f);
                const float d = (at.X - position.X) * (at.X - position.X) + (at.Y - position.Y) * (at.Y - position.Y);
                if (d < best && SectorAt(at, 1) == sector) {
                    best = d;
                    found = at;
                }
            }
        }
        // The first ring with a hit ends the search. A corner of ring 3 lies about 4.2 squares off
        // and the side of ring 4 only 4, so the result is near but not strictly the nearest.
        if (best != std::numeric_limits<float>::max()) return true;
    }
    return false;
}

bool CBarracksBuilding::SetRallyPoint(const C2DVector& position) {
    const int32_t sector = ApproachSector();
    // Ends before the first-time callbacks, which therefore stay due for a later call.
    if (sector == 0) return false;
    bool success = false;
    C2DVector found;
    if (SectorAt(position, 1) == sector) {
        RallyPoint = position;
        success = true;
    } else if (FindSectorPosition(position, sector, found)) {
        RallyPoint = found;
        success = true;
    }
    if (FirstSetRallyPoint) {
        // Cleared before the scripts run, so a script that sets the rally point again does not
        // start the callbacks anew. A failed first attempt uses the flag up as well.
        FirstSetRallyPoint = false;
        const int32_t id = static_cast<int32_t>(GetID());
        CallScript(success ? "GameCallback_SetRallyPoint" : "GameCallback_SetRallyPointFailed", 2, PlayerID, id, 0,
                   false);
        CallScript(success ? "GameCallback_LocalSetRallyPoint" : "GameCallback_LocalSetRallyPointFailed", 2, PlayerID,
                   id, 0, true);
    }
    return success;
}

// The whole block around the square has to be free: margin 1 means 3 by 3 squares, margin 2 means
// 5 by 5. The landscape is used unchecked, so the caller tests it first; a missing grid just skips
// the occupation test.
bool CBarracksBuilding::IsExitCell(int32_t x, int32_t y, int32_t sector, int32_t unitSize, int32_t margin) const {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    const COccupationGrid* grid = GetEntityServices().OccupationGrid;
    for (int32_t dy = -margin; dy <= margin; ++dy) {
        for (int32_t dx = -margin; dx <= margin; ++dx) {
            const int32_t cx = x + dx;
            const int32_t cy = y + dy;
            if (grid != nullptr && grid->GetCount(cx, cy) != 0) return false;
            if (landscape->IsSquareBlocked(cx, cy)) return false;
            if (landscape->GetPlayerSectorAt(PlayerID, kSectorTypeMilitary, cx, cy, unitSize) != sector) return false;
        }
    }
    return true;
}

bool CBarracksBuilding::FindExitPosition(CEntity* unit, C2DVector& position) {
    const C2DVector rally = GetRallyPoint();
    // Set before the first return, so the caller has the rally point even when the answer is
    // false.
    position = rally;
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    int32_t cx = 0;
    int32_t cy = 0;
    if (landscape == nullptr || !CellOf(rally, cx, cy)) return false;
    const int32_t unitSize = unit != nullptr ? std::max(1, unit->GetBlockSize()) : 1;
    // A radius of 150 gives 1 + 1 = 2 and one below 100 gives 1, so a unit has at least one free
    // square around it.
    const int32_t margin =
        unit != nullptr ? 1 + static_cast<int32_t>(std::floor(unit->GetBlockRadius() / 100.0f)) : kExitMarginWithoutUnit;
    const int32_t sector = SectorAt(rally, unitSize);
    auto* moving = dynamic_cast<CMovingEntity*>(unit);
    const bool wasInGrid = moving != nullptr && moving->IsInOccupationGrid();
    // The unit's own entry in the grid would make the squares it stands on count as occupied. It
    // has to go back in after the search, so the loop leaves by break and not by return.
    if (wasInGrid) moving->EnsureOutOfOccupationGrid();
    CSquareGridBounds bounds;
    const COccupationGrid* grid = GetEntityServices().OccupationGrid;
    if (grid != nullptr && grid->GetSide() > 0) {
        bounds = grid->GetBounds();
    } else {
        bounds.Side = std::max(1, static_cast<int32_t>(landscape->GetMapWidth() / 100.0f));
    }
    bool found = false;
    // Starts at the rally point's square and goes outwards for a limited number of rings; the
    // first square that fits is taken.
    CSpiralPositionIterator spiral(bounds, cx, cy, kExitSearchRings, 0);
    for (CGridPosition cell = spiral.GetFirstCell(); !spiral.IsAtEnd(); cell = spiral.Next()) {
        if (IsExitCell(cell.X, cell.Y, sector, unitSize, margin)) {
            position = C2DVector(static_cast<float>(cell.X) * 100.0f, static_cast<float>(cell.Y) * 100.0f);
            found = true;
            break;
        }
    }
    if (wasInGrid) moving->EnsureInOccupationGrid();
    return found;
}

}  // namespace EGL
