/*
 * Keeps the offer list of a building's merchant: loading and saving it, and adding, removing,
 * repricing and searching its slots. An empty slot is a null pointer, so loops over the list test
 * for null, and single offers are read through GetOffer, which answers null both for a bad index
 * and for an empty slot. Attaching to the entity just subscribes to the initialization event; the
 * handler then registers with the building's merchant behavior. A MerchantID that is already set,
 * as after a load, puts the merchant back at its old number there.
 */
#include "EGameLogic/Civil/BuildingMerchantType.h"

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/BuildingMerchantBehavior.h"
#include "EGameLogic/Civil/Offer.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Xml/XmlSerializationReader.h"

namespace EGL {

namespace {

// One slot of the offer list: a class-factory block "Offer", class 0 for
// an empty slot.
std::unique_ptr<COffer> SerializeOffer(Tw::ISerializer* serializer, COffer* offer) {
    // An empty slot still writes a block, so the number of blocks matches the count written before
    // them and later offers keep their indexes.
    if (!serializer->IsReading()) {
        uint32_t classId = offer != nullptr ? offer->GetClassIdentifier() : 0;
        const uint32_t version =
            serializer->BeginOfClassFactoryBlock("Offer", classId, offer != nullptr ? offer->GetSerializationVersion() : 1, 0);
        if (offer != nullptr) offer->Serialize(serializer, version);
        serializer->EndOfClassFactoryBlock();
        return nullptr;
    }
    uint32_t classId = 0;
    const uint32_t version = serializer->BeginOfClassFactoryBlock("Offer", classId, 1, 0);
    Tw::CStr className;
    // The name serves the error message below; for readers other than the XML one the message
    // shows just the class ID.
    if (dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr) {
        serializer->SerializeAttributeStr(className, "classname", Tw::SerializationFlagOptional);
    }
    std::unique_ptr<COffer> read;
    if (classId != 0) {
        // The saved ID may name a registered class that is no offer. The cast then leaves read
        // null, and the object, still held by the raw pointer, is deleted before the throw. A null
        // object ends in the same error.
        Tw::IObject* object = Tw::GetClassFactory()->CreateObject(classId);
        read.reset(dynamic_cast<COffer*>(object));
        if (read == nullptr) {
            delete object;
            Tw::ThrowFormattedError("A merchant's offer is of the class \"%s\" (0x%08x), which is no offer",
                                    className.c_str(), classId);
        }
        read->Serialize(serializer, version);
    }
    serializer->EndOfClassFactoryBlock();
    return read;
}

}  // namespace

// The destructor stands here because the header merely forward-declares COffer, and unique_ptr
// needs the complete type to delete one.
CBuildingMerchantType::~CBuildingMerchantType() { RemoveAllOffers(); }

void CBuildingMerchantType::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CBuildingMerchantType, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CBuildingMerchantType, MerchantID), "MerchantID",
                                 Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
    (void)version;
    if (serializer->IsReading()) {
        // Offers held from before go first, so that loading replaces the list instead of appending
        // to it.
        RemoveAllOffers();
        const uint32_t count = serializer->BeginOfCollection("Offers", 0, Tw::SerializationFlagOptional);
        // Tested before the loop, so a damaged count cannot fill memory. 65536 offers pass and
        // 65537 throw: indexes 0 to 65535 are what the low 16 bits of an offer ID can hold.
        if (count > kMaxOffers) Tw::ThrowFormattedError("%u offers of a merchant, at most %u are allowed", count, kMaxOffers);
        for (uint32_t i = 0; i < count; ++i) m_Offers.push_back(SerializeOffer(serializer, nullptr));
    } else {
        serializer->BeginOfCollection("Offers", GetOfferCount(), 0);
        for (const std::unique_ptr<COffer>& offer : m_Offers) SerializeOffer(serializer, offer.get());
    }
    serializer->EndOfCollection();
}

void CBuildingMerchantType::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    if (CEntity* entity = GetEntity()) {
        entity->AddEventHandler(EVENT_INITIALIZATION_COMPLETE,
                                NewHandler<Tw::CEvent>(this, &CBuildingMerchantType::HandleEventInitializationComplete));
    }
}

void CBuildingMerchantType::HandleEventInitializationComplete(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    CBuildingMerchantBehavior* building = entity != nullptr ? GetBuildingMerchantBehavior(*entity) : nullptr;
    if (building == nullptr) return;
    // A known number is kept because offer IDs carry it in their upper half: merchant 2 with offer
    // 3 is 0x00020003, and a new number would change that ID.
    if (MerchantID == kUnregistered) {
        MerchantID = building->AddMerchant(this);
    } else {
        building->SetMerchantAt(this, MerchantID);
    }
}

CBuilding* CBuildingMerchantType::GetBuilding() const { return dynamic_cast<CBuilding*>(GetEntity()); }

// The player does not matter here; the good and entertainer traders override this with conditions
// of the buyer.
bool CBuildingMerchantType::IsOfferUnavailable(int32_t /*player*/, uint32_t index) const {
    const COffer* offer = GetOffer(index);
    return offer == nullptr || offer->Amount == 0;
}

// The list keeps ownership, so the pointer is good only until the slot is removed or replaced.
COffer* CBuildingMerchantType::GetOffer(uint32_t index) const {
    return index < m_Offers.size() ? m_Offers[index].get() : nullptr;
}

// The offers behind the removed one move down by one: after slot 1 of three goes, the old offer 2
// is offer 1, and its offer ID changes with it.
bool CBuildingMerchantType::RemoveOffer(uint32_t index) {
    if (index >= m_Offers.size()) return false;
    m_Offers.erase(m_Offers.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

// Popping destroys the offers from last to first, whereas vector's clear promises no order.
void CBuildingMerchantType::RemoveAllOffers() {
    while (!m_Offers.empty()) m_Offers.pop_back();
}

int32_t CBuildingMerchantType::AddOffer(COffer* offer, int32_t index) {
    // Ownership is taken before the checks, so a refused offer is destroyed here and the caller
    // must not touch it after a -1.
    std::unique_ptr<COffer> owned(offer);
    if (owned == nullptr || index < -1 || index >= static_cast<int32_t>(kMaxOffers)) return -1;
    if (index == -1) {
        if (m_Offers.size() >= kMaxOffers) return -1;
        m_Offers.push_back(std::move(owned));
        return static_cast<int32_t>(m_Offers.size()) - 1;
    }
    // Index 5 in a list of two grows it to six: slots 2 to 4 stay empty and slot 5 takes the
    // offer.
    if (static_cast<size_t>(index) >= m_Offers.size()) m_Offers.resize(static_cast<size_t>(index) + 1);
    m_Offers[static_cast<size_t>(index)] = std::move(owned);
    return index;
}

void CBuildingMerchantType::ConsumeOffer(uint32_t index, int32_t player) {
    if (COffer* offer = GetOffer(index)) offer->Consume(player);
}

void CBuildingMerchantType::RefreshOffers() {
    for (const std::unique_ptr<COffer>& offer : m_Offers) {
        if (offer != nullptr) offer->Refresh();
    }
}

bool CBuildingMerchantType::HasAvailableOffer() const {
    for (const std::unique_ptr<COffer>& offer : m_Offers) {
        if (offer != nullptr && offer->IsAvailable()) return true;
    }
    return false;
}

void CBuildingMerchantType::SetOfferPrice(uint32_t index, uint32_t amount, int32_t player) {
    COffer* offer = GetOffer(index);
    CGoodAmounts* prices = offer != nullptr ? offer->GetPriceList(player) : nullptr;
    if (prices != nullptr && !prices->IsEmpty()) prices->Amounts.front().Amount = amount;
}

// Without an offer or a price list for the player nothing changes, not even the amount. Goods that
// newPrices does not name keep their price: a list of good 3 for 10 and good 5 for 2, given good 3
// for 7 and good 8 for 1, ends as 3 for 7, 5 for 2 and 8 for 1.
void CBuildingMerchantType::ModifyOffer(uint32_t index, const CGoodAmounts& newPrices, int32_t amount, int32_t player) {
    COffer* offer = GetOffer(index);
    CGoodAmounts* prices = offer != nullptr ? offer->GetPriceList(player) : nullptr;
    if (prices == nullptr) return;
    offer->Amount = amount;
    for (const CGoodAmount& price : newPrices.Amounts) {
        if (price.GoodType == 0) continue;
        bool found = false;
        // No break after a match, since the list may hold the same good more than once.
        for (CGoodAmount& entry : prices->Amounts) {
            if (entry.GoodType != price.GoodType) continue;
            entry.Amount = price.Amount;
            found = true;
        }
        if (!found) prices->Amounts.push_back(price);
    }
}

int32_t CBuildingMerchantType::FindGoodTraderOfferIndex(uint32_t goodType) const {
    for (size_t i = 0; i < m_Offers.size(); ++i) {
        // The cast gives null for an empty slot as well as for another class of offer, so both are
        // skipped; the first match wins.
        const auto* offer = dynamic_cast<const CGoodTraderOffer*>(m_Offers[i].get());
        if (offer != nullptr && offer->Good.GoodType == goodType) return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace EGL
