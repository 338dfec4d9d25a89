#include "EGameLogic/Civil/StockBehaviorProps.h"

#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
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
    if (serializer->IsReading()) {
        GoodTypes.clear();
        const uint32_t count = serializer->BeginOfCollection("GoodTypes", 0, Tw::SerializationFlagOptional);
        if (count > kMaxGoodTypes) {
            Tw::ThrowFormattedError("%u entries in GoodTypes, at most %u are allowed", count, kMaxGoodTypes);
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t good = 0;
            serializer->SerializeID(good, goods, "GoodType", 0);
            GoodTypes.push_back(good);
        }
    } else {
        serializer->BeginOfCollection("GoodTypes", static_cast<uint32_t>(GoodTypes.size()),
                                      Tw::SerializationFlagOptional);
        for (uint32_t& good : GoodTypes) serializer->SerializeID(good, goods, "GoodType", 0);
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
