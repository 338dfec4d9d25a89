/*
 * Keeps one player's tributes in a vector, found by ID, and settles them with the help of the
 * script. AddOrUpdateTribute fills a record; FulfillTribute asks the global script whether the
 * tribute is met, posts a paid event if so and, depending on the answer, removes the record. The
 * costs are stored and saved but not charged here. Serialize goes through one table for the
 * handler and one for a single tribute.
 */
#include "EGameLogic/Players/TributeHandler.h"

#include <algorithm>

#include "EGameLogic/Events/PlayerEvents.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/StoredCount.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

Tw::CMemberTable& TributeHandlerTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CPlayerTributeHandler, PlayerID), "PlayerID",
                                Tw::SerializationFlagOptional);
    });
    return table;
}

Tw::CMemberTable& TributeTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CPlayerTributeHandler::STribute;
        constexpr uint32_t optional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, UniqueTributeID), "UniqueTributeID", optional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, OwnerEntityID), "OwnerEntityID", optional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, OfferingPlayerID), "OfferingPlayerID", optional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, OfferStringTableKey), "OfferStringTableKey",
                                    optional);
        Tw::InitMemberDescMemberObject<CGoodAmounts>(b.Next(), TW_MEMBER_OFFSET(T, Costs), "Costs", optional);
    });
    return table;
}

}  // namespace

bool CPlayerTributeHandler::AddOrUpdateTribute(int32_t id, const CGoodAmounts& costs, int32_t ownerEntity,
                                               int32_t offeringPlayer, const Tw::CStr& textKey) {
    auto found = std::find_if(m_Tributes.begin(), m_Tributes.end(),
                              [id](const STribute& tribute) { return tribute.UniqueTributeID == id; });
    if (found == m_Tributes.end()) {
        m_Tributes.emplace_back();
        // emplace_back may move the vector's storage, which makes the old iterator invalid, so it
        // is taken anew.
        found = m_Tributes.end() - 1;
        found->UniqueTributeID = id;
    }
    // An update overwrites all four values and keeps the record's place; the result is true in
    // both cases.
    found->Costs = costs;
    found->OwnerEntityID = ownerEntity;
    found->OfferingPlayerID = offeringPlayer;
    found->OfferStringTableKey = textKey;
    return true;
}

// The pointer goes into the vector, so adding or removing a tribute or reading a file can leave it
// dangling.
const CPlayerTributeHandler::STribute* CPlayerTributeHandler::FindTribute(int32_t id) const {
    for (const STribute& tribute : m_Tributes) {
        if (tribute.UniqueTributeID == id) return &tribute;
    }
    return nullptr;
}

bool CPlayerTributeHandler::RemoveTribute(int32_t id) {
    const auto found = std::find_if(m_Tributes.begin(), m_Tributes.end(),
                                    [id](const STribute& tribute) { return tribute.UniqueTributeID == id; });
    if (found == m_Tributes.end()) return false;
    m_Tributes.erase(found);
    return true;
}

std::vector<int32_t> CPlayerTributeHandler::GetAllTributeIDs() const {
    std::vector<int32_t> ids;
    for (const STribute& tribute : m_Tributes) ids.push_back(tribute.UniqueTributeID);
    return ids;
}

bool CPlayerTributeHandler::FulfillTribute(int32_t id) {
    const STribute* tribute = FindTribute(id);
    if (tribute == nullptr) return false;
    IPlayerServices& services = GetPlayerServices();
    // The script may change the tributes while it answers.
    const int32_t offeringPlayer = tribute->OfferingPlayerID;
    // The answer 0 refuses: no event, and the tribute stays. 1 posts the event and removes the
    // tribute. Another value, such as 2, posts the event but keeps the tribute, so it can be
    // fulfilled again. From here on the pointer must not be used, as the call may have changed the
    // vector; the copied player and the ID are enough.
    const int32_t answer = services.CallGlobalScriptForInteger("GameCallback_FulfillTribute", PlayerID, id);
    if (answer == 0) return false;
    CEventTributePaid paid(PlayerID, offeringPlayer, id);
    services.PostScriptTriggerEvent(paid);
    // Searches by ID again, and does nothing if the script has already removed the tribute.
    if (answer == 1) RemoveTribute(id);
    return true;
}

void CPlayerTributeHandler::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    TributeHandlerTable().Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("Tributes", static_cast<uint32_t>(m_Tributes.size()),
                                                         Tw::SerializationFlagOptional);
    const auto serializeTribute = [&](STribute& tribute) {
        serializer->BeginOfBlock("Tribute", 1, 1, 0);
        TributeTable().Serialize(serializer, &tribute);
        serializer->EndOfBlock();
    };
    if (serializer->IsReading()) {
        // A count above the bytes left throws here, before any tribute is made.
        CheckStoredCount(serializer, count, "Tributes");
        std::vector<STribute> read;
        for (uint32_t i = 0; i < count; ++i) serializeTribute(read.emplace_back());
        // Taken over only after the last block, so an exception while reading leaves the old
        // tributes.
        m_Tributes = std::move(read);
    } else {
        for (STribute& tribute : m_Tributes) serializeTribute(tribute);
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
