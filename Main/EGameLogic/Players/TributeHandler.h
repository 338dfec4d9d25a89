#pragma once
// EGL::CPlayerTributeHandler: the open tributes of one player: payments of
// goods that the map script sets up for the player to make to another
// player (or to nobody), each with its costs and the key of the text that
// describes the offer.  Part of the player status, saved with it as its
// member "Tributes".  Paying is decided by the map script.

#include <cstdint>
#include <vector>

#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CPlayerTributeHandler {
public:
    struct STribute {
        int32_t UniqueTributeID = 0;
        CGoodAmounts Costs;
        int32_t OwnerEntityID = 0;
        int32_t OfferingPlayerID = 0;
        Tw::CStr OfferStringTableKey;
    };

    explicit CPlayerTributeHandler(int32_t player = 0) : PlayerID(player) {}

    // An existing tribute of the ID takes the values in its place; else one
    // is appended.  Answers true.
    bool AddOrUpdateTribute(int32_t id, const CGoodAmounts& costs, int32_t ownerEntity, int32_t offeringPlayer,
                            const Tw::CStr& textKey);
    const STribute* FindTribute(int32_t id) const;
    // The later tributes keep their order.
    bool RemoveTribute(int32_t id);
    std::vector<int32_t> GetAllTributeIDs() const;
    const std::vector<STribute>& GetTributes() const { return m_Tributes; }

    // Asks the map script ("GameCallback_FulfillTribute" with the player and
    // the ID) to pay: 0 refuses; any other answer tells the script triggers
    // that the tribute was paid, and 1 also closes it.  False for an unknown
    // ID or a refusal.
    bool FulfillTribute(int32_t id);

    // The member table (PlayerID), then the collection "Tributes" of
    // "Tribute" blocks.  Reading replaces every tribute.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    int32_t PlayerID = 0;

private:
    std::vector<STribute> m_Tributes;
};

}  // namespace EGL
