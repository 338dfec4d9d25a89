/*
 * Reads and writes a siege cart's type data and tells whether an engine type is on its list.
 * Serialize handles the plain members through a table, then the engine list by hand, and last
 * turns the delay read from the file into turns.
 */
#include "EGameLogic/Military/SiegeCartBehaviorProps.h"

#include <algorithm>
#include <cstdint>

#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CSiegeCartBehaviorProps, EGL::CSiegeCartBehaviorProps::kClassId);

namespace EGL {

void CSiegeCartBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CSiegeCartBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, AmmunitionType), kGoodsIDManagerKey,
                                   "AmmunitionType", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, AmmunitionAmount), "AmmunitionAmount", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, ConstructionDelay), "ConstructionDelay", 1);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, ConstructionModel), kModelsIDManagerKey,
                                   "ConstructionModel", 1);
    });
    table.Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    const uint32_t count = serializer->BeginOfCollection("EngineList", static_cast<uint32_t>(EngineList.size()),
                                                         Tw::SerializationFlagOptional);
    if (reading) {
        // The count is checked before the list is resized, so a damaged file cannot cause a huge
        // allocation.
        if (count > kMaxEngines) {
            Tw::ThrowFormattedError("%u engine types of a siege cart, at most %u are allowed", count, kMaxEngines);
        }
        EngineList.assign(count, 0);
    }
    // One loop serves both directions: reading fills the zeros assigned above, writing passes the
    // stored ids.
    for (uint32_t& engine : EngineList) serializer->SerializeID(engine, types, "Engine", 0);
    serializer->EndOfCollection();
    // The file gives milliseconds; whole turns, rounded up, are kept.
    if (reading) {
        // A turn is 100 ms: 250 gives (250 + 99) / 100 = 3 turns, and 0 stays 0, which means no
        // assembly. Close to INT32_MAX adding 99 would overflow, so the division comes first
        // there: 2147483647 gives 21474837.
        ConstructionDelay = ConstructionDelay > INT32_MAX - 99 ? ConstructionDelay / 100 + 1
                                                               : (ConstructionDelay + 99) / 100;
    }
}

bool CSiegeCartBehaviorProps::CanBecome(uint32_t engineType) const {
    // Zero stands for no type, so it is refused even if the list holds a zero entry.
    return engineType != 0 && std::find(EngineList.begin(), EngineList.end(), engineType) != EngineList.end();
}

}  // namespace EGL
