/*
 * Growth runs as a small state machine driven by entity events. Setup binds the props and the
 * out-stock, and deletes an entity that lacks either. After that the every-second event adds to a
 * fraction that turns into stock units, while the soil events and tasks set the speed, capacity
 * and model that the next growth steps work with. Three separate stop flags share the decision
 * whether a step counts. The stock pointer is cached and looked up again while it is null.
 */
#include "EGameLogic/Civil/GrowFoodBehavior.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/GrowFoodBehaviorProps.h"
#include "EGameLogic/Civil/SoilFertility.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

TW_REGISTER_CLASS(EGL::CGrowFoodBehavior, EGL::CGrowFoodBehavior::kClassId);

namespace EGL {

namespace {

// What the bee hives grow.
CStaticGoodTypeID s_GrowHoneyComb("G_HoneyComb");

}  // namespace

// The table is static, so it is built on the first call and serves every object through member
// offsets. The props and stock pointers are not in it, which is why InitAfterLoad has to bind both
// again.
void CGrowFoodBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CGrowFoodBehavior;
        constexpr uint32_t optional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, Amount), "Amount", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, ReadyForHarvest), "ReadyForHarvest", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, GrowthStopped), "GrowthStopped", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, GrowSpeedModifier), "GrowSpeedModifier", optional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, DefaultModelId), "DefaultModelId", optional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, FertilityRelatedGrowthStopped),
                               "FertilityRelatedGrowthStopped", optional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, SeasonRelatedGrowthStopped), "SeasonRelatedGrowthStopped",
                               optional);
    });
    table.Serialize(serializer, this);
}

void CGrowFoodBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using B = CGrowFoodBehavior;
    entity->AddEventHandler(EVENT_ENTITY_EVERY_SECOND, NewHandler<Tw::CEvent>(this, &B::HandleEventEverySecond));
    entity->AddEventHandler(EVENT_BUILDING_CONSTRUCTION_COMPLETE,
                            NewHandler<Tw::CEvent>(this, &B::HandleEventConstructionComplete));
    entity->AddEventHandler(EVENT_INITIALIZATION_COMPLETE,
                            NewHandler<Tw::CEvent>(this, &B::HandleEventInitializationComplete));
    entity->AddTaskHandler(TASK_CHECK_SOIL_QUALITY, NewHandler<CTaskArgs>(this, &B::HandleTaskCheckSoil));
    entity->AddTaskHandler(TASK_LEAVE_BARREN_SOIL, NewHandler<CTaskArgs>(this, &B::HandleTaskLeaveBarrenSoil));
    entity->AddTaskHandler(TASK_LEAVE_SEMI_FERTILE_SOIL,
                           NewHandler<CTaskArgs>(this, &B::HandleTaskLeaveSemiFertileSoil));
}

// A false result means the caller must stop: there is no usable entity, or it has just been told
// to delete itself.
bool CGrowFoodBehavior::TakeProps(CBehaviorProps* props) {
    m_Props = props;
    m_GrowProps = dynamic_cast<const CGrowFoodBehaviorProps*>(props);
    CEntity* entity = GetEntity();
    if (entity == nullptr || IsEntityInvalid()) return false;
    // The cast gives null for null props as well as for another class. Clearing m_GrowProps turns
    // GrowthStep, UpdateSoilFertility and LeaveSoil into no-ops and makes GetGrowGoodType answer
    // 0, should they still be called after the deletion.
    if (m_GrowProps == nullptr || m_GrowProps->GoodType == 0) {
        m_GrowProps = nullptr;
        entity->Delete(false);
        return false;
    }
    return true;
}

// Sets the starting state of a new entity. The stock is not needed yet;
// HandleEventInitializationComplete looks for it later.
void CGrowFoodBehavior::InitFromProperties(CBehaviorProps* props) {
    if (!TakeProps(props)) return;
    GrowthStopped = m_GrowProps->GrowthStopped;
    DefaultModelId = static_cast<int32_t>(GetEntity()->ModelID);
    // Ground that is never checked never stops the growth.
    if (!m_GrowProps->CheckForFertileSoil) FertilityRelatedGrowthStopped = false;
    const ILogicForEntities* logic = GetEntityServices().Logic;
    // Seeding the flag with the current season matters: an entity made out of season then sees no
    // change in its first GrowthStep, so the wipe there does not empty its stock. Without the
    // logic service the season stops nothing.
    SeasonRelatedGrowthStopped = logic != nullptr && !logic->IsGoodTypeGrowing(m_GrowProps->GoodType);
}

// Unlike InitFromProperties this leaves the stop flags, the modifier and the default model as they
// were loaded.
void CGrowFoodBehavior::InitAfterLoad(CBehaviorProps* props) {
    if (!TakeProps(props)) return;
    if (TakeStock() == nullptr) GetEntity()->Delete(false);
}

CStockBehavior* CGrowFoodBehavior::TakeStock() {
    CEntity* entity = GetEntity();
    m_Stock = entity != nullptr ? GetOutStockBehavior(*entity) : nullptr;
    return m_Stock;
}

void CGrowFoodBehavior::HandleEventInitializationComplete(Tw::CEvent& /*event*/) {
    if (TakeStock() != nullptr) return;
    if (CEntity* entity = GetEntity()) entity->Delete(false);
}

uint32_t CGrowFoodBehavior::GetGrowGoodType() const { return m_GrowProps != nullptr ? m_GrowProps->GoodType : 0; }

// The reasons are kept apart so that one can end without cancelling another: a new season or
// better soil does not restart growth that GrowthStopped holds back.
bool CGrowFoodBehavior::IsGrowing() const {
    return !GrowthStopped && !FertilityRelatedGrowthStopped && !SeasonRelatedGrowthStopped;
}

void CGrowFoodBehavior::GrowthStep() {
    if (m_GrowProps == nullptr) return;
    CStockBehavior* stock = m_Stock != nullptr ? m_Stock : TakeStock();
    const uint32_t good = m_GrowProps->GoodType;
    const ILogicForEntities* logic = GetEntityServices().Logic;
    // The season is handled before the IsGrowing test, so that the wipe also happens while another
    // reason has already stopped the growth.
    const bool seasonStops = logic != nullptr && !logic->IsGoodTypeGrowing(good);
    // The season that ends the growth wipes what has grown, once.
    if (seasonStops && !SeasonRelatedGrowthStopped) {
        Amount = 0.0f;
        if (stock != nullptr) stock->ClearGood(good);
    }
    SeasonRelatedGrowthStopped = seasonStops;
    if (!IsGrowing()) return;
    // With a rate of 0.4 and a modifier of 1 the amount runs 0.4, 0.8, 1.2; the third second adds
    // one unit and the amount goes back to 0. A step adds at most one unit, so a rate of 2.5 still
    // gives one unit a second.
    Amount += std::fabs(m_GrowProps->GrowthRate) * GrowSpeedModifier;
    // While ReadyForHarvest is set no unit is added and Amount is not reset, so it climbs past 1.
    // Once stock has been taken, one step clears the flag and the next adds a unit at once.
    if (!ReadyForHarvest && std::floor(Amount) != 0.0f) {
        // A unit that does not fit is lost like the fraction beyond it.
        if (stock != nullptr) stock->AddGood(CGoodAmount(good, 1), false, false, false);
        Amount = 0.0f;
    }
    ReadyForHarvest = stock != nullptr && stock->GetAvailableAmount(good) >= stock->GetMaxAmountOfGood(good);
}

// The count is read before ClearGood, which would leave nothing to count. Progress and the ready
// flag are reset even when there is no stock and the answer is 0.
uint32_t CGrowFoodBehavior::Harvest() {
    Amount = 0.0f;
    ReadyForHarvest = false;
    CStockBehavior* stock = m_Stock != nullptr ? m_Stock : TakeStock();
    const uint32_t good = GetGrowGoodType();
    if (stock == nullptr || good == 0) return 0;
    const uint32_t harvested = stock->GetAvailableAmount(good);
    stock->ClearGood(good);
    return harvested;
}

float CGrowFoodBehavior::GetFillLevel() const {
    const uint32_t good = GetGrowGoodType();
    const CEntity* entity = GetEntity();
    // A const method cannot call TakeStock, so an uncached stock is looked up here without being
    // remembered.
    const CStockBehavior* stock = m_Stock != nullptr ? m_Stock : entity != nullptr ? GetOutStockBehavior(*entity) : nullptr;
    if (stock == nullptr || good == 0) return 0.0f;
    const uint32_t capacity = stock->GetMaxAmountOfGood(good);
    // A stock that may hold nothing is empty, not infinitely full.
    if (capacity == 0) return 0.0f;
    // Amount can exceed 1 while the stock is full, yet it may count for one unit at most. With a
    // capacity of 5, 2 units stored and 0.5 grown the level is 2.5 / 5 = 0.5; 5 stored and 0.5
    // grown would give 1.1 and is cut to 1.
    const float grown = std::clamp(Amount, 0.0f, 1.0f);
    const float level = (static_cast<float>(stock->GetStoredAmount(good)) + grown) / static_cast<float>(capacity);
    return std::clamp(level, 0.0f, 1.0f);
}

void CGrowFoodBehavior::UpdateSoilFertility(bool atPosition) {
    if (m_GrowProps == nullptr || !m_GrowProps->CheckForFertileSoil) return;
    CEntity* entity = GetEntity();
    CStockBehavior* stock = m_Stock != nullptr ? m_Stock : TakeStock();
    if (entity == nullptr) return;
    const uint32_t good = m_GrowProps->GoodType;
    // The capacity starts from the props each time, not from the stock's present limit, so
    // repeated checks do not multiply the yield modifier again.
    float capacity = 0.0f;
    if (stock != nullptr) {
        if (const auto* stockProps = dynamic_cast<const CStockBehaviorProps*>(stock->GetProps())) {
            const CGoodsProps* goods = GetLogicPointers().GoodsProps;
            const bool gold = goods != nullptr && goods->GetGoldGoodType() != 0 && goods->GetGoldGoodType() == good;
            capacity = static_cast<float>(gold ? stockProps->MaxAmountOnStockGold : stockProps->MaxAmountOnStock);
        }
    }
    float speed = 1.0f;
    uint32_t model = static_cast<uint32_t>(DefaultModelId);
    uint32_t modelIndex = 0;

    // Barren is the starting assumption: without a landscape, or for an entity that is no building
    // when atPosition is false, growth stops.
    ESoilFertility soil = SoilBarren;
    if (const ILandscapeForEntities* landscape = GetEntityServices().Landscape) {
        if (atPosition) {
            int32_t column = 0;
            int32_t row = 0;
            entity->GetSquare(column, row);
            soil = GetSoilFertilityAt(*landscape, column, row);
        } else if (entity->CastToBuilding() != nullptr) {
            soil = GetBuildingGroundFertility(*landscape, *entity);
        }
    }
    const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
    // Cleared on each check and set again only for barren soil, so an entity that has moved to
    // better ground resumes growing.
    FertilityRelatedGrowthStopped = false;
    if (soil == SoilBarren) {
        capacity = 0.0f;
        FertilityRelatedGrowthStopped = true;
    } else if (soil == SoilSemiFertile) {
        modelIndex = 1;
        speed = rules.GetSemiFertileSoilGrowSpeedModifier();
        // A limit of 9 and a modifier of 0.5 give 4.5, which the truncation below turns into 4
        // units.
        capacity *= rules.GetSemiFertileSoilYieldModifier();
        model = m_GrowProps->SemiFertileModel;
    } else {
        speed = rules.GetFertileSoilGrowSpeedModifier();
        capacity *= rules.GetFertileSoilYieldModifier();
        model = m_GrowProps->FertileModel;
    }
    GrowSpeedModifier = speed;
    if (stock != nullptr) {
        // Negative or vast products of the modifiers end at the stock's limits.
        const float bounded = std::clamp(std::trunc(capacity), 0.0f, 4294967040.0f);
        stock->SetMaxAmountOfGood(good, static_cast<uint32_t>(bounded));
        stock->ModelIndex = modelIndex;
    }
    entity->SetModel(model);
}

// Only asks the entity to move. Speed, capacity and the stop flag stay as they are until
// UpdateSoilFertility runs again.
void CGrowFoodBehavior::LeaveSoil(bool leavingSemiFertile) {
    if (m_GrowProps == nullptr || !m_GrowProps->CheckForFertileSoil) return;
    CEntity* entity = GetEntity();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (entity == nullptr || landscape == nullptr) return;
    int32_t column = 0;
    int32_t row = 0;
    entity->GetSquare(column, row);
    const ESoilFertility soil = GetSoilFertilityAt(*landscape, column, row);
    // Barren soil is always left, fertile soil never, and semi-fertile soil only when
    // leavingSemiFertile is set.
    if (soil != SoilBarren && (!leavingSemiFertile || soil == SoilFertile)) return;
    CLocateNonBarrenLand better(*landscape, leavingSemiFertile);
    // The cap keeps a huge unsigned count from turning negative in the signed argument.
    const auto rings = static_cast<int32_t>(std::min<uint32_t>(m_GrowProps->SearchIterationsForFertileSoil, INT32_MAX));
    int32_t foundColumn = 0;
    int32_t foundRow = 0;
    if (!landscape->FindSquareNear(column, row, rings, better, foundColumn, foundRow)) return;
    // Squares become positions at 100 units each: column 12, row 7 is sent as (1200, 700).
    CEventPosition move(kEventMoveTo, C2DVector(static_cast<float>(foundColumn) * 100.0f,
                                                static_cast<float>(foundRow) * 100.0f));
    entity->HandleEvent(move);
}

void CGrowFoodBehavior::HandleEventEverySecond(Tw::CEvent& /*event*/) { GrowthStep(); }

// In a new object whose props check the soil the fertility flag starts out true, so nothing grows
// until this event or the check task finds ground that is not barren.
void CGrowFoodBehavior::HandleEventConstructionComplete(Tw::CEvent& /*event*/) { UpdateSoilFertility(false); }

void CGrowFoodBehavior::HandleTaskCheckSoil(CTaskArgs& /*task*/) { UpdateSoilFertility(true); }

void CGrowFoodBehavior::HandleTaskLeaveBarrenSoil(CTaskArgs& /*task*/) { LeaveSoil(false); }

void CGrowFoodBehavior::HandleTaskLeaveSemiFertileSoil(CTaskArgs& /*task*/) { LeaveSoil(true); }

CGrowFoodBehavior* FindGrowFoodBehavior(CEntity& entity) { return entity.GetBehavior<CGrowFoodBehavior>(); }

}  // namespace EGL
