#pragma once
// EGL::CBuildingMerchantType: the base of a merchant of a building (a good
// trader, a mercenary trader or an entertainer trader).  It owns the
// merchant's offers (a slot may be empty) and registers with the building's
// merchant behavior once the building is complete, which gives it its
// MerchantID: offer IDs are MerchantID << 16 | offer index.

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class COffer;
class CGoodAmounts;
class CBuilding;

class CBuildingMerchantType : public CBehavior, public IMerchant {
public:
    static constexpr uint32_t kClassId = 0x6EA91B95u;
    static constexpr uint32_t kUnregistered = 0xFFFFFFFFu;
    // Longer offer lists in saved data are refused.
    static constexpr uint32_t kMaxOffers = 0x10000u;

    CBuildingMerchantType() = default;
    CBuildingMerchantType(const CBuildingMerchantType&) = delete;
    CBuildingMerchantType& operator=(const CBuildingMerchantType&) = delete;
    ~CBuildingMerchantType() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table ("MerchantID"), then "Offers" of class-factory
    // blocks "Offer" (class 0 for an empty slot).
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;

    // Nothing happens, and false is answered, when the purchase is refused.
    virtual bool BuyOffer(uint32_t index, int32_t player) = 0;
    // True when the index names no offer or the offer is sold out.
    virtual bool IsOfferUnavailable(int32_t player, uint32_t index) const;

    // --- IMerchant -------------------------------------------------------------------
    uint32_t GetMerchantID() const override { return MerchantID; }
    uint32_t GetOfferCount() const override { return static_cast<uint32_t>(m_Offers.size()); }
    COffer* GetOffer(uint32_t index) const override;
    bool RemoveOffer(uint32_t index) override;
    void RemoveAllOffers() override;

    // Takes the offer: -1 appends; another index grows the list with empty
    // slots and replaces the offer held there.  Answers the index (-1 for a
    // null offer or an index beyond the offer IDs).
    int32_t AddOffer(COffer* offer, int32_t index);
    void ConsumeOffer(uint32_t index, int32_t player);
    // One second of every offer's refill clock.
    void RefreshOffers();
    bool HasAvailableOffer() const;
    // The first entry of the player's price list takes the amount.
    void SetOfferPrice(uint32_t index, uint32_t amount, int32_t player);
    // Amount takes the value; each price pair of a good replaces the amount
    // of every entry of that good in the player's list or is appended.
    void ModifyOffer(uint32_t index, const CGoodAmounts& prices, int32_t amount, int32_t player);
    int32_t FindGoodTraderOfferIndex(uint32_t goodType) const;
    // The offer ID of the index.
    uint32_t GetOfferID(uint32_t index) const { return MerchantID << 16 | (index & 0xFFFFu); }

    uint32_t MerchantID = kUnregistered;

protected:
    // The merchant's building, null when the entity is none.
    CBuilding* GetBuilding() const;
    // The offer at the index when it is of the class T.
    template <class T>
    T* GetOfferAs(uint32_t index) const {
        return dynamic_cast<T*>(GetOffer(index));
    }

private:
    void HandleEventInitializationComplete(Tw::CEvent& event);

    std::vector<std::unique_ptr<COffer>> m_Offers;
};

}  // namespace EGL
