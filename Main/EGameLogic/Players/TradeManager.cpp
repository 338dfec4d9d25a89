/*
 * Keeps price records for one player, one per trade resource, and looks them up by good type. The
 * constructor copies them from the logic properties in their order; that order matters later,
 * because the saved records leave out the good type and Serialize puts it back by position.
 * GetPriceRatio and the header's getters and setters all go through FindTradeData.
 */
#include "EGameLogic/Players/TradeManager.h"

#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/StoredCount.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

constexpr uint32_t kTradeOptional = Tw::SerializationFlagOptional;

Tw::CMemberTable& TradeManagerTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTradeManager, PlayerID), "PlayerID", kTradeOptional);
    });
    return table;
}

Tw::CMemberTable& TradeDataTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CTradeManager::STradeData;
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(T, CurrentPrice), "CurrentPrice", kTradeOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(T, CurrentInflation), "CurrentInflation", kTradeOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(T, CurrentDeflation), "CurrentDeflation", kTradeOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, CanBeSold), "CanBeSold", kTradeOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, CanBeBought), "CanBeBought", kTradeOptional);
    });
    return table;
}

}  // namespace

CTradeManager::CTradeManager(int32_t player, const CLogicProperties& properties) : PlayerID(player) {
    for (const CLogicProperties::STradeResource& resource : properties.GetTradeResources()) {
        STradeData data;
        data.GoodType = resource.m_GoodType;
        data.CurrentPrice = resource.m_BasePrice;
        data.CurrentInflation = resource.m_Inflation;
        data.CurrentDeflation = resource.m_Deflation;
        m_TradeData.push_back(data);
    }
}

// A linear search; the pointer goes into the vector and is invalid once a read has replaced the
// records.
CTradeManager::STradeData* CTradeManager::FindTradeData(uint32_t goodType) {
    for (STradeData& data : m_TradeData) {
        if (data.GoodType == goodType) return &data;
    }
    return nullptr;
}

const CTradeManager::STradeData* CTradeManager::FindTradeData(uint32_t goodType) const {
    // The cast picks the non-const overload, which does not write; without it this method would
    // call itself.
    return const_cast<CTradeManager*>(this)->FindTradeData(goodType);
}

float CTradeManager::GetPriceRatio(uint32_t goodA, uint32_t goodB) const {
    const STradeData* a = FindTradeData(goodA);
    const STradeData* b = FindTradeData(goodB);
    // Rules out missing records and a division by zero. Prices 60 and 40 give 1.5, the other way
    // round about 0.67; 0 means that there is no ratio.
    if (a == nullptr || b == nullptr || a->CurrentPrice <= 0.0f || b->CurrentPrice <= 0.0f) return 0.0f;
    return a->CurrentPrice / b->CurrentPrice;
}

void CTradeManager::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    TradeManagerTable().Serialize(serializer, this);
    const uint32_t count =
        serializer->BeginOfCollection("TradeDataCollection", static_cast<uint32_t>(m_TradeData.size()), 0);
    const auto serializeRecord = [&](STradeData& data) {
        serializer->BeginOfBlock("TradeData", 1, 1, 0);
        TradeDataTable().Serialize(serializer, &data);
        serializer->EndOfBlock();
    };
    if (!serializer->IsReading()) {
        for (STradeData& data : m_TradeData) serializeRecord(data);
        serializer->EndOfCollection();
        return;
    }
    // Checked before the clear, so a count that throws leaves the old records.
    CheckStoredCount(serializer, count, "Trade manager");
    m_TradeData.clear();
    for (uint32_t i = 0; i < count; ++i) {
        STradeData data;
        serializeRecord(data);
        m_TradeData.push_back(data);
    }
    serializer->EndOfCollection();
    // The good types, from the trade resources in whose order the records
    // were made, when the records are still theirs.
    const auto& resources = GetPlayerServices().GetLogicProperties().GetTradeResources();
    // Only the counts are compared, so the match by position relies on the resources having the
    // order they had on saving. If the counts differ, say 9 records and 10 resources, every
    // GoodType stays 0 and lookups of other types find nothing.
    if (resources.size() != m_TradeData.size()) return;
    for (size_t i = 0; i < m_TradeData.size(); ++i) m_TradeData[i].GoodType = resources[i].m_GoodType;
}

// Lets the class factory make an empty manager from the class ID; Serialize then fills it.
TW_REGISTER_CLASS(CTradeManager, CTradeManager::kClassId);

}  // namespace EGL
