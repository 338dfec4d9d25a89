#pragma once
// EGL::CTradeManager: one player's current price, inflation and deflation
// per tradable good and whether the good may be sold or bought.  Made with
// the player status from the trade resources of the logic properties and
// saved with it as the object "TradeManager".  Prices change only through
// the setters (the script functions); the saved form holds no good types,
// so a loaded manager takes them again from the logic properties' trade
// resources, in whose order it was made.

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"

namespace EGL {

class CLogicProperties;

class CTradeManager : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xEB6032D7u;

    struct STradeData {
        uint32_t GoodType = 0;  // not saved
        float CurrentPrice = 0.0f;
        float CurrentInflation = 0.0f;
        float CurrentDeflation = 0.0f;
        bool CanBeSold = true;
        bool CanBeBought = true;
    };

    // The class factory's: player 0, no goods.
    CTradeManager() = default;
    // One record per trade resource, at its base price, sellable and
    // buyable.
    CTradeManager(int32_t player, const CLogicProperties& properties);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table (PlayerID), then the collection "TradeDataCollection"
    // of "TradeData" blocks.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // The first record of the good, null for none.
    STradeData* FindTradeData(uint32_t goodType);
    const STradeData* FindTradeData(uint32_t goodType) const;
    // CurrentPrice(a) / CurrentPrice(b) when the first is above 0 (and the
    // second too), else 0.
    float GetPriceRatio(uint32_t goodA, uint32_t goodB) const;
    const std::vector<STradeData>& GetTradeData() const { return m_TradeData; }

    int32_t PlayerID = 0;

private:
    std::vector<STradeData> m_TradeData;
};

}  // namespace EGL
