/*
 * Connects the settings shared by the stock behaviors to the serializer. The four plain values go
 * through a member table that is built once, and the list of goods follows as a collection of its
 * own.
 */
#include "EGameLogic/Civil/StockBehaviorProps.h"

#include "EGameLogic/Buildings/StoredList.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CStockBehaviorProps, EGL::CStockBehaviorProps::kClassId);

namespace EGL {

void CStockBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CStockBehaviorProps;
        constexpr uint32_t optional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, MaxAmountOnStock), "MaxAmountOnStock", optional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, MaxAmountOnStockGold), "MaxAmountOnStockGold", optional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, ValueFactor), "ValueFactor", optional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, AddsToGlobalPlayerStock), "AddsToGlobalPlayerStock",
                               optional);
    });
    table.Serialize(serializer, this);

    Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    // This comes after the member table, and the order is part of the stored layout. The list is
    // optional like the four values, and kMaxGoodTypes bounds its length. Each entry passes
    // through the lambda, which handles the number as an id of the goods manager.
    BuildingSupport::SerializeStoredList(serializer, GoodTypes, "GoodTypes", kMaxGoodTypes,
                                         Tw::SerializationFlagOptional,
                                         [&](uint32_t& good) { serializer->SerializeID(good, goods, "GoodType", 0); });
}

}  // namespace EGL
