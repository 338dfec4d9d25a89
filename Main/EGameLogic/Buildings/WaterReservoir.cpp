/*
 * Ties a building without workers to two events hooked up in its constructor: one asks for the
 * hygiene task list and is answered from the type's props, the other ends the initialization and
 * fills the out-stock. Both init paths, for a new and for a loaded building, run the base class
 * first and then delete the building if its props are of another class. The water itself lies in
 * the out-stock and not in a member, so Serialize hands on the base class alone.
 */
#include "EGameLogic/Buildings/WaterReservoir.h"

#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CWaterReservoirProps, EGL::CWaterReservoirProps::kClassId);
TW_REGISTER_CLASS(EGL::CWaterReservoir, EGL::CWaterReservoir::kClassId);

namespace EGL {

namespace {
CStaticGoodTypeID s_ReservoirWater("G_Water");
}  // namespace

void CWaterReservoirProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CWaterReservoirProps, CUpgradableBuildingProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWaterReservoirProps, HygieneTL),
                                   kTaskListsIDManagerKey, "HygieneTL", Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

CWaterReservoir::CWaterReservoir() {
    using R = CWaterReservoir;
    AddEventHandler(kEventHygieneTaskList, NewHandler<Tw::CEvent>(this, &R::HandleEventHygieneTaskList));
    AddEventHandler(EVENT_INITIALIZATION_COMPLETE,
                    NewHandler<Tw::CEvent>(this, &R::HandleEventInitializationComplete));
}

void CWaterReservoir::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CWaterReservoir, CWorkerLessUpgradableBuilding>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

void CWaterReservoir::CheckReservoirProps() {
    // The base init that ran just before may have removed the building already; then nothing is
    // left to check.
    if (IsRemoved()) return;
    if (dynamic_cast<const CWaterReservoirProps*>(GetTypeProps()) == nullptr) Delete(false);
}

void CWaterReservoir::InitEntityFromProperties() {
    CWorkerLessUpgradableBuilding::InitEntityFromProperties();
    CheckReservoirProps();
}

void CWaterReservoir::InitEntityAfterLoad() {
    CWorkerLessUpgradableBuilding::InitEntityAfterLoad();
    CheckReservoirProps();
}

uint32_t CWaterReservoir::GetHygieneTaskList() const {
    const auto* props = dynamic_cast<const CWaterReservoirProps*>(GetTypeProps());
    // 0 stands for no task list, both for props of another class and for a HygieneTL left at its
    // default.
    return props != nullptr ? props->HygieneTL : 0;
}

void CWaterReservoir::HandleEventHygieneTaskList(Tw::CEvent& event) {
    // An event of another type is ignored, so its sender finds no answer set.
    if (auto* query = dynamic_cast<CEventGetValueUnsigned*>(&event)) query->Result = GetHygieneTaskList();
}

void CWaterReservoir::HandleEventInitializationComplete(Tw::CEvent& event) {
    CStockBehavior* stock = GetOutStockBehavior(*this);
    if (stock == nullptr) {
        Delete(false);
        return;
    }
    // A reservoir read from a saved game keeps the water it had.
    const auto* complete = dynamic_cast<const CEventInitializationComplete*>(&event);
    if (complete != nullptr && complete->IsAfterDeserialization) return;
    const uint32_t water = s_ReservoirWater.GetID();
    // A good ID of 0 counts as no good, and the stock stays as it is.
    if (water == 0) return;
    // The amount asked for is the stock's whole maximum, not the room left: a maximum of 20 asks
    // for 20 units.
    stock->AddGood(CGoodAmount(water, stock->GetMaxAmountOfGood(water)), true, true, false);
}

}  // namespace EGL
