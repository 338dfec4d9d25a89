// Feeds arbitrary stored merchants, trade posts, merchant buildings and
// goods carts to their readers: the first byte chooses the object (a good
// trader with its offers, a mercenary trader, the merchant building's
// behavior, a trade post, a goods cart, a trade gatherer with its targets);
// the rest is the "root" block in any serialized form.  What reads is
// written again and must read back to the same bytes.  Bad input must end
// in Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Civil/BuildingMerchantBehavior.h"
#include "EGameLogic/Civil/BuildingMerchants.h"
#include "EGameLogic/Civil/Offer.h"
#include "EGameLogic/Civil/ResourceMerchantBehavior.h"
#include "EGameLogic/Civil/TradeGathererBehavior.h"
#include "EGameLogic/Civil/TradePostBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "FuzzSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// Each object is stored in its own serialization version (the carts
// read their later members only from version 2 on).
template <class T>
bool MerchantFuzzRead(const uint8_t* data, size_t size, T& object) {
    return TwFuzz::ReadRootBlockWith(
        data, size, [&](Tw::ISerializationReader* reader) { object.Serialize(reader, object.GetSerializationVersion()); });
}

template <class T>
std::string MerchantFuzzWrite(T& object, uint32_t mode) {
    return TwFuzz::WriteSerializedBlock(
        "root", mode, [&](Tw::ISerializationWriter* writer) { object.Serialize(writer, object.GetSerializationVersion()); });
}

template <class T>
void MerchantFuzzOne(const uint8_t* data, size_t size) {
    T object;
    if (!MerchantFuzzRead(data, size, object)) return;
    for (uint32_t mode : TwFuzz::kSerializationModes) {
        const std::string written = MerchantFuzzWrite(object, mode);
        T again;
        if (!MerchantFuzzRead(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            MerchantFuzzWrite(again, mode) != written) {
            abort();
        }
    }
}

void MerchantFuzzSeeds(const char* folder) {
    EGL::CBuildingGoodTrader trader;
    auto* goods = new EGL::CGoodTraderOffer();
    goods->Good = EGL::CGoodAmount(2, 5);
    goods->SetPriceForAll(EGL::CGoodAmount(1, 10));
    goods->CountTable[3] = 2;
    trader.AddOffer(goods, 2);
    trader.MerchantID = 1;
    EGL::CBuildingMercenaryBehavior mercenaries;
    auto* soldiers = new EGL::CMercenaryOffer();
    soldiers->SoldierCount = 6;
    mercenaries.AddOffer(soldiers, -1);
    mercenaries.AddOffer(new EGL::CEntertainerOffer(), -1);
    EGL::CBuildingMerchantBehavior building;
    building.PlayerStates[2] = 1;
    building.TraderEntityID = 7;
    EGL::CTradePostBehavior post;
    post.SetTradeDefinition(1, {2, 3, 1, 4});
    post.TradeDefinitions[1].OwningPlayerGets = EGL::CGoodAmount(2, 9);
    post.TradeDefinitions[1].IsSet = true;
    EGL::CResourceMerchantBehavior cart;
    cart.GoodAmount = EGL::CGoodAmount(2, 4);
    cart.OriginalGoodAmount = EGL::CGoodAmount(2, 6);
    cart.OverrideTargetPlayerID = 3;
    EGL::CTradeGathererBehavior gatherer;
    gatherer.GoodType = 2;
    gatherer.GoodAmount = 10;
    gatherer.NumberOfGoodsToBeGathered = 4;
    gatherer.GoldPerGood = 2.0f;
    gatherer.Targets = {{-1.0f, 12, EGL::CGoodAmount(2, 3)}, {-1.0f, 15, EGL::CGoodAmount(2, 1)}};
    for (uint32_t mode : TwFuzz::kSerializationModes) {
        const std::string m = std::to_string(mode);
        TwFuzz::WriteSeed(folder, "goods" + m, std::string(1, '\0') + MerchantFuzzWrite(trader, mode));
        TwFuzz::WriteSeed(folder, "mercenaries" + m, std::string(1, '\1') + MerchantFuzzWrite(mercenaries, mode));
        TwFuzz::WriteSeed(folder, "building" + m, std::string(1, '\2') + MerchantFuzzWrite(building, mode));
        TwFuzz::WriteSeed(folder, "post" + m, std::string(1, '\3') + MerchantFuzzWrite(post, mode));
        TwFuzz::WriteSeed(folder, "cart" + m, std::string(1, '\4') + MerchantFuzzWrite(cart, mode));
        TwFuzz::WriteSeed(folder, "gatherer" + m, std::string(1, '\5') + MerchantFuzzWrite(gatherer, mode));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Goods and entity types are stored by name.
    TwFuzz::RegisterTwoNameIDManagers({EGL::kEntityTypesIDManagerKey, EGL::kTaskListsIDManagerKey}, "MerchantFuzz");
    if (Tw::FindIDManagerIndex(EGL::kGoodsIDManagerKey) == 0) new Tw::CIDManager(EGL::kGoodsIDManagerKey, "MerchantFuzz");
    Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
    goods->RegisterID("G_Gold", 1);
    goods->RegisterID("G_Wood", 2);
    if (const char* folder = TwFuzz::SeedFolder()) {
        MerchantFuzzSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 18)) return 0;
    switch (data[0] % 6) {
        case 0: MerchantFuzzOne<EGL::CBuildingGoodTrader>(data + 1, size - 1); break;
        case 1: MerchantFuzzOne<EGL::CBuildingMercenaryBehavior>(data + 1, size - 1); break;
        case 2: MerchantFuzzOne<EGL::CBuildingMerchantBehavior>(data + 1, size - 1); break;
        case 3: MerchantFuzzOne<EGL::CTradePostBehavior>(data + 1, size - 1); break;
        case 4: MerchantFuzzOne<EGL::CResourceMerchantBehavior>(data + 1, size - 1); break;
        default: MerchantFuzzOne<EGL::CTradeGathererBehavior>(data + 1, size - 1); break;
    }
    return 0;
}
