/*
 * Runs the water of a well second by second. Whole units lie in the entity's out-stock, while
 * Water carries the fraction not yet moved there, positive or negative. AttachToEntity hooks the
 * handlers to the entity; EverySecond then adds up the flow, moves whole units, empties the well
 * on certain cells and warns of low water. Wells of the cistern type, named by the logic
 * constants, follow extra rules: a capacity set once by the ground and a geologist's refill at a
 * cost. A broken well is emptied and gets no more flow.
 */
#include "EGameLogic/Buildings/WellBehavior.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/NetEventSignal.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Seasons/Climate.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "Pathfinding/Grid/CellTests.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Xml/XmlSerializationReader.h"
#include "TwLib/Core/Downcast.h"

TW_REGISTER_CLASS(EGL::CWellBehaviorProps, EGL::CWellBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CWellBehavior, EGL::CWellBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kWellOptional = Tw::SerializationFlagOptional;
constexpr const char* kWellRanDryCallback = "GameCallback_Feedback_RefillableWellRanDry";

// The ground kind of a cell word: 2 is fertile.
uint32_t WellGroundKindOf(uint32_t word) { return (word & (EPath::CellSemiFertile | EPath::CellFertile)) >> 20; }

}  // namespace

void CWellBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CWellBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, WaterRefillRatePerSecond), "WaterRefillRatePerSecond",
                                kWellOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, AddRateRain), "AddRateRain", kWellOptional);
        // A WaterType of 0 gets through here, but InitFromProperties then deletes the entity.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, WaterType), kGoodsIDManagerKey, "WaterType",
                                   kWellOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, WarnIfWaterLow), "WarnIfWaterLow", kWellOptional);
    });
    table.Serialize(serializer, this);
}

// ---- the behavior --------------------------------------------------------

void CWellBehavior::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CWellBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        // Saved so that the part of a unit gathered so far is not lost on loading.
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, Water), "Water", kWellOptional);
    });
    table.Serialize(serializer, this);
    // Version 1 stores no add-on state; the XML form always has it.
    const bool xml = dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr;
    // Writing stores both flags whatever the version. Reading version 1 in binary form leaves them
    // as they were, since the data holds no such fields.
    if (!serializer->IsReading() || version > 1 || xml) {
        serializer->SerializeBool(Extra1WellHasSetCapacity, "Extra1WellHasSetCapacity", kWellOptional);
        serializer->SerializeBool(Extra1RefillDisabled, "Extra1RefillDisabled", kWellOptional);
    }
}

void CWellBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CWellBehavior;
    entity->AddEventHandler(EVENT_ENTITY_EVERY_SECOND, NewHandler<Tw::CEvent>(this, &C::HandleEventEverySecond));
    entity->AddEventHandler(EVENT_INITIALIZATION_COMPLETE,
                            NewHandler<Tw::CEvent>(this, &C::HandleEventInitializationComplete));
    // Being killed and being ordered down end alike, with the refill off and the water gone, so
    // they share a handler.
    entity->AddEventHandler(kEventKilled, NewHandler<Tw::CEvent>(this, &C::HandleEventBreak));
    entity->AddEventHandler(kEventKnockDownOrdered, NewHandler<Tw::CEvent>(this, &C::HandleEventBreak));
    entity->AddEventHandler(kEventAppliesOutStock, NewHandler<Tw::CEvent>(this, &C::HandleEventAppliesOutStock));
    entity->SetTypeSlotValue(static_cast<CWellSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

// The whole entity goes, not just the behavior, when the props are of another class or name no
// good. Loading takes the same path, and no stock is touched here.
void CWellBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    const auto* well = dynamic_cast<const CWellBehaviorProps*>(props);
    if (well == nullptr || well->WaterType == 0) {
        if (CEntity* entity = GetEntity()) entity->Delete(false);
    }
}

void CWellBehavior::InitAfterLoad(CBehaviorProps* props) { InitFromProperties(props); }

const CWellBehaviorProps* CWellBehavior::WellProps() const { return Tw::Downcast<const CWellBehaviorProps>(GetProps()); }

uint32_t CWellBehavior::GetWellGoodType() const {
    const CWellBehaviorProps* props = WellProps();
    return props != nullptr ? props->WaterType : 0;
}

// Looked up at each call instead of being kept. Null means no entity or no out-stock; the amounts
// then read as 0 and changes do nothing.
CStockBehavior* CWellBehavior::GetStock() const {
    const CEntity* entity = GetEntity();
    return entity != nullptr ? GetOutStockBehavior(*entity) : nullptr;
}

uint32_t CWellBehavior::GetMaxWater() const {
    const CStockBehavior* stock = GetStock();
    return stock != nullptr ? stock->GetMaxAmountOfGood(GetWellGoodType()) : 0;
}

uint32_t CWellBehavior::GetAvailableWater() const {
    const CStockBehavior* stock = GetStock();
    return stock != nullptr ? stock->GetAvailableAmount(GetWellGoodType()) : 0;
}

void CWellBehavior::CopyArgs(SSlotArgsWell& args) const {
    args.WaterAmount = GetAvailableWater();
    args.Capacity = GetMaxWater();
}

bool CWellBehavior::IsRefillable() const {
    const CLogicConstantsEx1* constants = GetLogicConstantsEx1();
    const CEntity* entity = GetEntity();
    // The test for 0 keeps an entity without a type from matching a cistern type that is not set.
    return constants != nullptr && entity != nullptr && entity->EntityType != 0 &&
           entity->EntityType == constants->CisternEntityType;
}

bool CWellBehavior::GetCellWord(uint32_t& word) const {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    const CEntity* entity = GetEntity();
    if (landscape == nullptr || entity == nullptr) return false;
    // A well does not move: its square is the one it was placed on.
    int32_t column = 0;
    int32_t row = 0;
    entity->GetSquare(column, row);
    return landscape->GetBlockingWord(column, row, word);
}

void CWellBehavior::SetWater(uint32_t amount) {
    CStockBehavior* stock = GetStock();
    if (stock == nullptr) return;
    const uint32_t good = GetWellGoodType();
    // Compares with the stored amount, not the available one. With 3 stored and 10 wanted it adds
    // 7; with 10 stored and 4 wanted it removes 6; equal amounts leave the stock alone.
    const uint32_t stored = stock->GetStoredAmount(good);
    if (stored > amount) {
        stock->RemoveGood(CGoodAmount(good, stored - amount), true);
    } else if (stored < amount) {
        stock->AddGood(CGoodAmount(good, amount - stored), true, true, false);
    }
}

void CWellBehavior::Refill() {
    // Fills up to the maximum but leaves Extra1RefillDisabled alone, so a broken well stays
    // without flow.
    if (GetLogicConstantsEx1() != nullptr) SetWater(GetMaxWater());
}

bool CWellBehavior::MayGeologistRefill() const {
    // Only a dry well qualifies: a single available unit is enough to refuse.
    if (!IsRefillable() || GetAvailableWater() != 0) return false;
    const CBuilding* building = CEntity::CastEntityToBuilding(GetEntity());
    return building != nullptr && building->WasEverFullyConstructed() && !building->WaitingForKnockDown;
}

void CWellBehavior::GetGeologistRefillCost(CGoodAmounts& cost) const {
    const CLogicConstantsEx1* constants = GetLogicConstantsEx1();
    if (constants == nullptr || !IsRefillable()) return;
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    const uint32_t gold = goods != nullptr ? goods->GetIDByName("G_Gold") : 0;
    // Replaces whatever the list held with one entry. For a well that cannot be refilled the list
    // is left untouched, so the caller should not take old entries for a cost.
    cost.Amounts.assign(1, CGoodAmount(gold, constants->GeologistRefillWellCost));
}

void CWellBehavior::SetBroken(bool broken) {
    if (GetLogicConstantsEx1() == nullptr) return;
    // Set before the stock is looked up, so that a well without one is marked as well. Taking the
    // broken state back only lets the flow run again; the cleared water does not return.
    Extra1RefillDisabled = broken;
    if (!broken) return;
    if (CStockBehavior* stock = GetStock()) stock->ClearGood(GetWellGoodType());
}

void CWellBehavior::ApplyAddOnCapacity() {
    const CLogicConstantsEx1* constants = GetLogicConstantsEx1();
    // The capacity is set once per well, and the saved flag keeps a loaded well from being filled
    // again. The exits before the flag is set leave it false, so EverySecond tries again a second
    // later.
    if (constants == nullptr || Extra1WellHasSetCapacity || !IsRefillable()) return;
    const CBuilding* building = CEntity::CastEntityToBuilding(GetEntity());
    if (building == nullptr) return;
    // A building not yet finished has to wait, except in turn 0 of the logic, when it gets its
    // capacity at once.
    if (!building->WasEverFullyConstructed() && CBuilding::GetCurrentTurnOfLogic() != 0) return;
    CStockBehavior* stock = GetStock();
    if (stock == nullptr) return;
    Extra1WellHasSetCapacity = true;
    uint32_t word = 0;
    // A cell that cannot be read counts as not fertile.
    const bool fertile = GetCellWord(word) && WellGroundKindOf(word) == 2;
    const uint32_t capacity = fertile ? constants->WellFertileGroundMaxAmount : constants->WellNonFertileGroundMaxAmount;
    const uint32_t good = GetWellGoodType();
    // The maximum is raised or lowered before the water is added, so that the filling is measured
    // against the new capacity.
    stock->SetMaxAmountOfGood(good, capacity);
    if (capacity > 0) stock->AddGood(CGoodAmount(good, capacity), true, true, false);
}

void CWellBehavior::EverySecond() {
    // Comes before the check for the disabled refill, so even a broken well can still get its
    // capacity.
    ApplyAddOnCapacity();
    if (Extra1RefillDisabled) return;
    CStockBehavior* stock = GetStock();
    const CWellBehaviorProps* props = WellProps();
    if (stock == nullptr || props == nullptr || GetEntity() == nullptr) return;
    const uint32_t good = props->WaterType;

    float flow = props->WaterRefillRatePerSecond;
    const ILogicForEntities* logic = GetEntityServices().Logic;
    if (const CWeather* weather = logic != nullptr ? logic->GetActiveWeather() : nullptr) {
        // The weather factor scales only the basic rate, and rain is added on top. A rate of 0.3,
        // a factor of 0.5 and rain worth 0.2 give 0.35 a second; after three seconds Water is
        // 1.05, one unit moves to the stock and 0.05 stays.
        flow *= weather->WaterRegenerationFactor;
        if (weather->PrecipitationFalling) flow += weather->PrecipitationHeaviness * props->AddRateRain;
    }
    Water += flow;

    // A negative flow drains the stock unit by unit. With Water at -2.4 and one unit available,
    // that unit goes and Water is -1.4; taking off the rounded-up -1 then leaves -0.4, so an empty
    // well builds up no debt to be paid from later refills.
    if (Water <= -1.0f) {
        while (Water <= -1.0f && stock->GetAvailableAmount(good) >= 1) {
            stock->RemoveGood(CGoodAmount(good, 1), false);
            Water += 1.0f;
        }
        // An empty well keeps only the fraction.
        if (Water <= -1.0f) Water -= std::ceil(Water);
    }
    if (Water >= 1.0f) {
        // The whole part leaves Water even if the stock has no room for it. With Water at 2.3 and
        // 9 of 10 units available, one unit is added, the other is lost and 0.3 stays, so a full
        // well saves nothing up.
        const float whole = std::trunc(Water);
        Water -= whole;
        const uint32_t available = stock->GetAvailableAmount(good);
        const uint32_t maximum = stock->GetMaxAmountOfGood(good);
        // Also keeps the unsigned difference maximum - available from wrapping below zero.
        if (available < maximum) {
            const uint32_t added = std::min(static_cast<uint32_t>(whole), maximum - available);
            stock->AddGood(CGoodAmount(good, added), true, true, false);
            CEventGoodAmount event(kEventWaterAdded, CGoodAmount(good, added));
            if (CEntity* entity = GetEntity()) entity->HandleEvent(event);
        }
    }
    // Handlers of the water event may have deleted the entity, so it is looked up again before the
    // stock is touched once more.
    if (GetEntity() == nullptr) return;

    uint32_t word = 0;
    // Comes after the refill, so that units added in this same second go too, and before the
    // warning, which should see the final amount. The fraction in Water is kept.
    if (GetCellWord(word) && (EPath::IsFrozenWalkableCell(word) || EPath::IsWadeableWithAttributeB(word))) {
        stock->ClearGood(good);
    }
    WarnIfLow();
}

void CWellBehavior::WarnIfLow() {
    const CWellBehaviorProps* props = WellProps();
    CEntity* entity = GetEntity();
    if (props == nullptr || entity == nullptr || !props->WarnIfWaterLow) return;
    const uint32_t water = GetAvailableWater();
    // The limit itself already warns: with a limit of 5, a well holding 5 is reported and one
    // holding 6 is not. Nothing remembers an earlier warning, so a well that stays low is reported
    // at each run.
    if (water > GetLogicPropertiesOrDefaults().GetWellWaterAmountWarning()) return;
    CEventPlayerID warning(kNetEventLowWater, entity->PlayerID);
    PostNetEvent(warning);
    if (water != 0 || !IsRefillable()) return;
    const CBuilding* building = CEntity::CastEntityToBuilding(entity);
    // A well still being built or awaiting its knock-down is not reported to the script as dry. An
    // entity that is no building passes this test, unlike the one in MayGeologistRefill.
    if (building != nullptr && (!building->WasEverFullyConstructed() || building->WaitingForKnockDown)) return;
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        logic->CallScriptCallback(kWellRanDryCallback, 2, entity->PlayerID, static_cast<int32_t>(entity->GetID()), 0, true);
    }
}

void CWellBehavior::HandleEventEverySecond(Tw::CEvent& /*event*/) { EverySecond(); }

void CWellBehavior::HandleEventInitializationComplete(Tw::CEvent& event) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Without an out-stock there is nowhere to keep the water, so the entity is deleted.
    if (GetStock() == nullptr) {
        entity->Delete(false);
        return;
    }
    const auto* complete = dynamic_cast<CEventInitializationComplete*>(&event);
    // A loaded well is left alone here; if its flag is still unset, EverySecond gives it the
    // capacity later. An event of another type counts as a new well.
    if (complete == nullptr || !complete->IsAfterDeserialization) ApplyAddOnCapacity();
}

void CWellBehavior::HandleEventBreak(Tw::CEvent& /*event*/) { SetBroken(true); }

void CWellBehavior::HandleEventAppliesOutStock(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueBool*>(&event);
    // For other wells Result stays as it was, so this handler can only turn the answer to false.
    if (query != nullptr && IsRefillable()) query->Result = false;
}

}  // namespace EGL
