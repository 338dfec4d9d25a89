/*
 * Keeps one merchant offer's stock, prices and purchase counts, and writes and reads them together
 * with what the derived offers sell. Refresh and Consume work on the same Timer and Amount: the
 * one adds units as the clock runs, the other takes a unit and starts the clock again. The derived
 * classes serialize the COffer part first, through a base-class descriptor, and then their own
 * members. The class registrations tie the class IDs to their types, so each ID has to stay
 * matched to its class.
 */
#include "EGameLogic/Civil/Offer.h"

#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::COffer, EGL::COffer::kClassId);
TW_REGISTER_CLASS(EGL::CMercenaryOffer, EGL::CMercenaryOffer::kClassId);
TW_REGISTER_CLASS(EGL::CGoodTraderOffer, EGL::CGoodTraderOffer::kClassId);
TW_REGISTER_CLASS(EGL::CEntertainerOffer, EGL::CEntertainerOffer::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kOfferOptional = Tw::SerializationFlagOptional;

void SerializePriceTable(Tw::ISerializer* serializer, CGoodAmounts (&table)[COffer::kPlayerIndices]) {
    const uint32_t count = serializer->BeginOfCollection("PriceTable", COffer::kPlayerIndices, kOfferOptional);
    // The arrays have a fixed size of nine, so a larger count from the data is refused before an
    // entry is indexed. A smaller count is accepted.
    if (serializer->IsReading() && count > static_cast<uint32_t>(COffer::kPlayerIndices)) {
        Tw::ThrowFormattedError("%u price lists in an offer, at most %d are allowed", count, COffer::kPlayerIndices);
    }
    // When writing, all nine entries go out and the returned count is not used; when reading, the
    // count found in the data rules the loop.
    const uint32_t entries = serializer->IsReading() ? count : static_cast<uint32_t>(COffer::kPlayerIndices);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t version = serializer->BeginOfBlock("Entry", 1, 1, 0);
        table[i].Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

void SerializeCountTable(Tw::ISerializer* serializer, int32_t (&table)[COffer::kPlayerIndices]) {
    const uint32_t count = serializer->BeginOfCollection("CountTable", COffer::kPlayerIndices, kOfferOptional);
    if (serializer->IsReading() && count > static_cast<uint32_t>(COffer::kPlayerIndices)) {
        Tw::ThrowFormattedError("%u purchase counts in an offer, at most %d are allowed", count, COffer::kPlayerIndices);
    }
    const uint32_t entries = serializer->IsReading() ? count : static_cast<uint32_t>(COffer::kPlayerIndices);
    for (uint32_t i = 0; i < entries; ++i) serializer->SerializeInt32(table[i], "Entry", 0);
    serializer->EndOfCollection();
}

}  // namespace

void COffer::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built once, on the first call, and then shared by all offers. That works because the table
    // holds member offsets and not addresses of one object.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(COffer, Amount), "Amount", kOfferOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(COffer, RefreshRate), "RefreshRate", kOfferOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(COffer, Timer), "Timer", kOfferOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(COffer, AmountLimit), "AmountLimit", kOfferOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(COffer, Amount), "Amount", kOfferOptional);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading()) {
        // The two collections are optional and may be short, so old contents must go first. If the
        // data holds three price lists, indices 3 to 8 end up empty and do not keep prices from
        // before the read.
        for (CGoodAmounts& prices : PriceTable) prices.Amounts.clear();
        for (int32_t& count : CountTable) count = 0;
    }
    SerializePriceTable(serializer, PriceTable);
    SerializeCountTable(serializer, CountTable);
}

CGoodAmounts* COffer::GetPriceList(int32_t player) { return IsPlayerIndex(player) ? &PriceTable[player] : nullptr; }

const CGoodAmounts* COffer::GetPriceList(int32_t player) const {
    return IsPlayerIndex(player) ? &PriceTable[player] : nullptr;
}

void COffer::SetPriceForAll(const CGoodAmount& price) {
    // Assigning replaces the whole list, so earlier prices are dropped and the pair is not added
    // to them.
    for (CGoodAmounts& prices : PriceTable) prices.Amounts = {price};
}

void COffer::Refresh() {
    if (RefreshRate <= 0) return;
    // With RefreshRate 3, AmountLimit 2 and Amount 0, two calls bring Timer to 1 and 2; the third
    // reaches 3, raises Amount to 1 and sets Timer back to 0. At the limit Amount stays put but
    // the timer still starts over.
    if (++Timer < RefreshRate) return;
    if (Amount < AmountLimit) ++Amount;
    Timer = 0;
}

void COffer::Consume(int32_t player) {
    if (Amount == -1) return;
    // The next unit is a full period away after a purchase: at RefreshRate 60 and Timer 45, it
    // takes 60 more calls and not 15.
    Timer = 0;
    --Amount;
    // An index outside 0 to 8 still uses up a unit but is counted for nobody.
    if (IsPlayerIndex(player)) ++CountTable[player];
}

void CMercenaryOffer::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using O = CMercenaryOffer;
        // The base entry brings in the offer's own data, price and count tables included, so this
        // table lists just what the mercenary offer adds.
        Tw::InitMemberDescBaseClass<O, COffer>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(O, LeaderType), kEntityTypesIDManagerKey, "LeaderType",
                                   kOfferOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(O, SoldierCount), "SoldierCount", kOfferOptional);
    });
    table.Serialize(serializer, this);
}

void CGoodTraderOffer::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using O = CGoodTraderOffer;
        Tw::InitMemberDescBaseClass<O, COffer>(b.Next(), nullptr, 0);
        // The good is an object with members of its own, so it is described as a nested object;
        // the two carrier types below are IDs resolved through the entity type manager.
        Tw::InitMemberDescMemberObject<CGoodAmount>(b.Next(), TW_MEMBER_OFFSET(O, Good), "Good", kOfferOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(O, GoodTraderTypeDelivery), kEntityTypesIDManagerKey,
                                   "GoodTraderTypeDelivery", kOfferOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(O, GoodTraderTypeMarketer), kEntityTypesIDManagerKey,
                                   "GoodTraderTypeMarketer", kOfferOptional);
    });
    table.Serialize(serializer, this);
}

void CEntertainerOffer::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using O = CEntertainerOffer;
        Tw::InitMemberDescBaseClass<O, COffer>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(O, EntertainerType), kEntityTypesIDManagerKey,
                                   "EntertainerType", kOfferOptional);
    });
    table.Serialize(serializer, this);
}

}  // namespace EGL
