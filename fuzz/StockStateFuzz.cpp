// Feeds arbitrary saved stocks (a block "Stock" in any serialized form) to
// an unattached in-out stock: the maxima, the entries, the reservations and
// the running total.  Whatever reads is written again and must read back
// the same, and the stock's operations must then run on it.  Bad input must
// end in Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace {

std::string StockFuzzWrite(EGL::CStockInOutBehavior& stock, uint32_t mode) {
    return TwFuzz::WriteSerializedBlock("Stock", mode, [&](Tw::ISerializationWriter* writer) { stock.Serialize(writer, 1); });
}

bool StockFuzzRead(const uint8_t* data, size_t size, EGL::CStockInOutBehavior& stock) {
    try {
        std::unique_ptr<Tw::ISerializationReader> reader = TwFuzz::OpenSerializedInput(data, size);
        reader->BeginOfBlock("Stock", 1, 1, 0);
        stock.Serialize(reader.get(), 1);
        reader->EndOfBlock();
    } catch (const Tw::CException&) {
        return false;
    }
    return true;
}

bool StockFuzzSame(const EGL::CStockInOutBehavior& a, const EGL::CStockInOutBehavior& b) {
    if (a.GetStock() != b.GetStock() || a.GetReservations().size() != b.GetReservations().size()) return false;
    for (size_t i = 0; i < a.GetReservations().size(); ++i) {
        const EGL::SStockReservation& x = a.GetReservations()[i];
        const EGL::SStockReservation& y = b.GetReservations()[i];
        if (!(x.GoodAmount == y.GoodAmount) || x.EntityID != y.EntityID || x.Rank != y.Rank ||
            x.EventType != y.EventType) {
            return false;
        }
    }
    return a.Amount == b.Amount && a.MaxAmount == b.MaxAmount && a.ModelIndex == b.ModelIndex &&
           a.CurrentMaxAmountOnStock == b.CurrentMaxAmountOnStock &&
           a.CurrentMaxAmountOnStockGold == b.CurrentMaxAmountOnStockGold;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (Tw::FindIDManagerIndex(EGL::kGoodsIDManagerKey) == 0) new Tw::CIDManager(EGL::kGoodsIDManagerKey, "StockFuzz");
    Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
    goods->RegisterID("G_Gold", 1);
    goods->RegisterID("G_Wood", 2);
    if (const char* folder = TwFuzz::SeedFolder()) {
        EGL::CStockInOutBehavior stock;
        stock.MaxAmount = 10;
        stock.AddGood(EGL::CGoodAmount(2, 4), true, false, false);
        stock.AddGood(EGL::CGoodAmount(1, 3), true, false, false);
        stock.ModelIndex = 2;
        int number = 0;
        for (uint32_t mode : TwFuzz::kSerializationModes) {
            TwFuzz::WriteSeed(folder, "stock" + std::to_string(number++), StockFuzzWrite(stock, mode));
        }
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 18)) return 0;
    EGL::CStockInOutBehavior stock;
    if (!StockFuzzRead(data, size, stock)) return 0;
    for (uint32_t mode : TwFuzz::kSerializationModes) {
        const std::string written = StockFuzzWrite(stock, mode);
        EGL::CStockInOutBehavior again;
        if (!StockFuzzRead(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !StockFuzzSame(stock, again)) {
            abort();
        }
    }
    // The operations of an unattached stock on what was read.
    stock.SetMaxAmount(false, stock.MaxAmount / 2);
    stock.AddGood(EGL::CGoodAmount(2, 5), true, true, true);
    stock.RemoveGood(EGL::CGoodAmount(1, 2), true);
    stock.Clear();
    return 0;
}
