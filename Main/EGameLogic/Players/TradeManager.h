#pragma once
// EGL::CTradeManager: one player's current price, inflation and deflation
// per tradable good and whether the good may be sold or bought.  Made with
// the player status from the trade resources of the logic properties and
// saved with it as the object "TradeManager".  Prices change only through
// the setters (the script functions); the saved form holds no good types,
// so a loaded manager whose record count matches the logic properties'
// trade resources takes them again from those, in whose order it was made.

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
    // CurrentPrice(a) / CurrentPrice(b) when both are above 0, else 0.
    float GetPriceRatio(uint32_t goodA, uint32_t goodB) const;

    // The values of the good's record; a good without record answers 0 (the
    // flags false) and ignores the setters.
    float GetCurrentPrice(uint32_t goodType) const { return Value(goodType, &STradeData::CurrentPrice); }
    float GetCurrentInflation(uint32_t goodType) const { return Value(goodType, &STradeData::CurrentInflation); }
    float GetCurrentDeflation(uint32_t goodType) const { return Value(goodType, &STradeData::CurrentDeflation); }
    bool CanBeSold(uint32_t goodType) const { return Value(goodType, &STradeData::CanBeSold); }
    bool CanBeBought(uint32_t goodType) const { return Value(goodType, &STradeData::CanBeBought); }
    void SetCurrentPrice(uint32_t goodType, float value) { SetValue(goodType, &STradeData::CurrentPrice, value); }
    void SetCurrentInflation(uint32_t goodType, float value) {
        SetValue(goodType, &STradeData::CurrentInflation, value);
    }
    void SetCurrentDeflation(uint32_t goodType, float value) {
        SetValue(goodType, &STradeData::CurrentDeflation, value);
    }
    void SetCanBeSold(uint32_t goodType, bool value) { SetValue(goodType, &STradeData::CanBeSold, value); }
    void SetCanBeBought(uint32_t goodType, bool value) { SetValue(goodType, &STradeData::CanBeBought, value); }
    const std::vector<STradeData>& GetTradeData() const { return m_TradeData; }

    int32_t PlayerID = 0;

private:
    template <class T>
    T Value(uint32_t goodType, T STradeData::*field) const {
        const STradeData* data = FindTradeData(goodType);
        return data != nullptr ? data->*field : T{};
    }
    template <class T>
    void SetValue(uint32_t goodType, T STradeData::*field, T value) {
        if (STradeData* data = FindTradeData(goodType)) data->*field = value;
    }

    std::vector<STradeData> m_TradeData;
};

}  // namespace EGL
