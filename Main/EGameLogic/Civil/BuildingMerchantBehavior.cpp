/*
 * Runs the trade between merchant buildings and players. An event each second refreshes the
 * building's offers, works out for the players with something to buy whether the trade should be
 * open, and marks the change in a table shared by all merchant buildings. The same update then
 * walks that whole table, tells the map script about the marked changes and settles them.
 * Purchases and price changes arrive with an offer ID, which is split into a merchant index and an
 * offer index and handed to that merchant.
 */
#include "EGameLogic/Civil/BuildingMerchantBehavior.h"

#include <array>
#include <cstring>
#include <map>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Civil/BuildingMerchantType.h"
#include "EGameLogic/Civil/Offer.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CBuildingMerchantBehaviorProps, EGL::CBuildingMerchantBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CBuildingMerchantBehavior, EGL::CBuildingMerchantBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kMerchantOptional = Tw::SerializationFlagOptional;
constexpr uint32_t kEventDiscovered = 0x20110;
constexpr uint32_t kQueryIsHero = 0x17002;
// The access categories the hero search looks at.
constexpr uint32_t kHeroSearchMask = 14;
// An offer ID holds the merchant index in its high 16 bits and the offer index in its low 16 bits:
// 0x00020005 is offer 5 of merchant 2.
constexpr uint32_t kOfferIndexMask = 0xFFFFu;

using SInteractions = std::array<int32_t, CBuildingMerchantBehavior::kPlayerIndices>;

// The logic's interaction states, by building in ascending ID order.
std::map<uint32_t, SInteractions>& InteractionTable() {
    // Never destroyed: entities that outlive the program's other statics
    // still leave it when they go.
    static auto& table = *new std::map<uint32_t, SInteractions>();
    return table;
}

bool IsPlayerIndex(int32_t player) { return player >= 0 && player < CBuildingMerchantBehavior::kPlayerIndices; }

}  // namespace

CBuildingMerchantBehavior* GetBuildingMerchantBehavior(const CEntity& entity) {
    return dynamic_cast<CBuildingMerchantBehavior*>(entity.GetBehaviorByClass(CBuildingMerchantBehavior::kClassId));
}

void CBuildingMerchantBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The member table is static, so it is built on the first call and shared by all later ones.
    // It stores offsets rather than addresses, which lets one table serve different objects.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CBuildingMerchantBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, ActivationDistance), "ActivationDistance", kMerchantOptional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, IsEmptyStringKey), "IsEmptyStringKey", kMerchantOptional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, IsUnderUseStringKey), "IsUnderUseStringKey",
                                    kMerchantOptional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, MoveNearStringKey), "MoveNearStringKey", kMerchantOptional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, IsNearStringKey), "IsNearStringKey", kMerchantOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, TraderEntityType), kEntityTypesIDManagerKey,
                                   "TraderEntityType", kMerchantOptional);
    });
    table.Serialize(serializer, this);
}

void CBuildingMerchantBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CBuildingMerchantBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, CurrentPlayer), "CurrentPlayer", kMerchantOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, TraderEntityID), "TraderEntityID", kMerchantOptional);
    });
    table.Serialize(serializer, this);
    // Nine values of four bytes, little-endian.
    uint8_t bytes[kPlayerIndices * 4] = {};
    // When writing, the buffer must be filled before SerializeBytes; when reading, it is unpacked
    // afterwards. The shifts fix the byte order whatever the machine's own is: a state of 2
    // becomes the bytes 2, 0, 0, 0.
    if (!serializer->IsReading()) {
        for (int32_t i = 0; i < kPlayerIndices; ++i) {
            const auto value = static_cast<uint32_t>(PlayerStates[i]);
            for (int32_t k = 0; k < 4; ++k) bytes[i * 4 + k] = static_cast<uint8_t>(value >> (8 * k));
        }
    }
    serializer->SerializeBytes(bytes, sizeof bytes, "PlayerStates", kMerchantOptional);
    if (!serializer->IsReading()) return;
    for (int32_t i = 0; i < kPlayerIndices; ++i) {
        uint32_t value = 0;
        for (int32_t k = 0; k < 4; ++k) value |= uint32_t{bytes[i * 4 + k]} << (8 * k);
        PlayerStates[i] = static_cast<int32_t>(value);
    }
}

void CBuildingMerchantBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using B = CBuildingMerchantBehavior;
    // This subscription drives the whole interaction: without it offers would not be refreshed
    // here and the script would hear of no opening or closing.
    entity->AddEventHandler(EVENT_ENTITY_EVERY_SECOND, NewHandler<Tw::CEvent>(this, &B::HandleEventEverySecond));
    entity->AddEventHandler(kEventDiscovered, NewHandler<Tw::CEvent>(this, &B::HandleEventDiscovered));
}

const CBuildingMerchantBehaviorProps* CBuildingMerchantBehavior::GetMerchantProps() const {
    return dynamic_cast<const CBuildingMerchantBehaviorProps*>(GetProps());
}

// The behavior cannot work with properties of another class or with none, so the entity itself is
// deleted in that case. The init methods call this last and ignore the result, so code added after
// the call must allow for a deleted entity.
bool CBuildingMerchantBehavior::CheckProps() {
    if (GetMerchantProps() != nullptr) return true;
    if (CEntity* entity = GetEntity()) entity->Delete(false);
    return false;
}

void CBuildingMerchantBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    CheckProps();
}

void CBuildingMerchantBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    // This empties the table for all merchant buildings, not just this one. The entries come back
    // with the next updates, which report the interactions to the script anew.
    ClearInteractionStates();
    BuildingSupport::CallScript("GameCallback_NPCReset", 0, 0, 0, 0, true);
    CheckProps();
}

void CBuildingMerchantBehavior::OnEntityRemoved(bool keepEffect) {
    // The entry goes even when keepEffect is set, so a building that lives on under this ID starts
    // its interactions from the beginning. Only the trader's removal depends on the flag.
    InteractionTable().erase(static_cast<uint32_t>(EntityID));
    if (keepEffect || TraderEntityID <= 0) return;
    if (CEntity* trader = GetEntityIfValid(static_cast<uint32_t>(TraderEntityID))) trader->Delete(false);
}

void CBuildingMerchantBehavior::HandleEventEverySecond(Tw::CEvent& /*event*/) { UpdateNPCInteraction(); }

void CBuildingMerchantBehavior::HandleEventDiscovered(Tw::CEvent& event) {
    const auto* discovered = dynamic_cast<const CEventPlayerID*>(&event);
    // The handler is registered for the general event type, so the cast filters out an event that
    // carries no player ID.
    if (discovered == nullptr) return;
    BuildingSupport::CallScript("GameCallback_Feedback_MerchantDiscovered", 2, discovered->PlayerID, EntityID, 0, true);
}

// ---- merchants and offers -------------------------------------------------------------------

uint32_t CBuildingMerchantBehavior::AddMerchant(CBuildingMerchantType* merchant) {
    m_Merchants.push_back(merchant);
    // The returned index is the value that belongs in the high half of this merchant's offer IDs.
    // Merchants are only appended here, so gaps left by SetMerchantAt are not filled.
    return static_cast<uint32_t>(m_Merchants.size()) - 1;
}

void CBuildingMerchantBehavior::SetMerchantAt(CBuildingMerchantType* merchant, uint32_t index) {
    // An index beyond the offer IDs' merchant half names no merchant.
    if (index > kOfferIndexMask) return;
    // The list grows to reach the index and the gap is filled with null: index 3 on an empty list
    // gives four slots, the first three null. This is why code that walks the merchants tests for
    // null.
    if (index >= m_Merchants.size()) m_Merchants.resize(size_t{index} + 1, nullptr);
    m_Merchants[index] = merchant;
}

CBuildingMerchantType* CBuildingMerchantBehavior::GetMerchantAt(uint32_t index) const {
    return index < m_Merchants.size() ? m_Merchants[index] : nullptr;
}

IMerchant* CBuildingMerchantBehavior::GetMerchant(uint32_t index) { return GetMerchantAt(index); }

void CBuildingMerchantBehavior::BuyOfferByID(uint32_t offerId, int32_t player) {
    // An ID whose merchant is missing is silently ignored, and the result of the purchase is not
    // passed on to the caller.
    if (CBuildingMerchantType* merchant = GetMerchantAt(offerId >> 16)) merchant->BuyOffer(offerId & kOfferIndexMask, player);
}

void CBuildingMerchantBehavior::SetOfferPriceByID(uint32_t offerId, uint32_t amount, int32_t player) {
    if (CBuildingMerchantType* merchant = GetMerchantAt(offerId >> 16)) {
        merchant->SetOfferPrice(offerId & kOfferIndexMask, amount, player);
    }
}

void CBuildingMerchantBehavior::ModifyOfferByID(uint32_t offerId, const CGoodAmounts& prices, int32_t amount,
                                                int32_t player) {
    if (CBuildingMerchantType* merchant = GetMerchantAt(offerId >> 16)) {
        merchant->ModifyOffer(offerId & kOfferIndexMask, prices, amount, player);
    }
}

CGoodAmounts CBuildingMerchantBehavior::GetOfferPriceList(uint32_t offerId, int32_t player) const {
    const CBuildingMerchantType* merchant = GetMerchantAt(offerId >> 16);
    const COffer* offer = merchant != nullptr ? merchant->GetOffer(offerId & kOfferIndexMask) : nullptr;
    const CGoodAmounts* prices = offer != nullptr ? offer->GetPriceList(player) : nullptr;
    // The list is returned by value, so the caller can keep or change it without touching the
    // offer.
    return prices != nullptr ? *prices : CGoodAmounts();
}

uint32_t CBuildingMerchantBehavior::GetOfferCountOfMerchant(uint32_t index) const {
    const CBuildingMerchantType* merchant = GetMerchantAt(index);
    return merchant != nullptr ? merchant->GetOfferCount() : 0;
}

bool CBuildingMerchantBehavior::HasOfferForPlayer(int32_t player) const {
    // A closed player is turned away before the offers are looked at. The merchants are then asked
    // without a player, so the answer is otherwise the same for everyone.
    if (GetPlayerState(player) == PlayerStateClosed) return false;
    for (const CBuildingMerchantType* merchant : m_Merchants) {
        if (merchant != nullptr && merchant->HasAvailableOffer()) return true;
    }
    return false;
}

int32_t CBuildingMerchantBehavior::GetPlayerState(int32_t playerIndex) const {
    // The 0 given for an index outside 0 to 8 equals PlayerStateByHero, so a caller cannot tell
    // the two cases apart.
    return IsPlayerIndex(playerIndex) ? PlayerStates[playerIndex] : 0;
}

void CBuildingMerchantBehavior::SetPlayerState(int32_t playerIndex, int32_t state) {
    if (IsPlayerIndex(playerIndex)) PlayerStates[playerIndex] = state;
}

// ---- the interaction ----------------------------------------------------------------------

bool CBuildingMerchantBehavior::IsHeroOfPlayerNear(int32_t player, const C2DVector& position, float radius) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    if (players == nullptr || !players->PlayerExists(player)) return false;
    // The search narrows by player, distance and access category, and the loop then rejects
    // entities of other players, removed ones and those without health. Whether a remaining entity
    // is a hero is asked through a query event, and the first one that says yes ends the search.
    CNearbyEntityIteratorWithoutPredicate nearby(player, position, radius, kHeroSearchMask);
    while (nearby.Next()) {
        CEntity* entity = nearby.GetCurrent();
        if (entity == nullptr || entity->PlayerID != player) continue;
        if ((entity->EntityFlags & CEntity::kFlagRemoved) != 0 || entity->Health == 0) continue;
        CEventGetValueBool hero(kQueryIsHero);
        entity->HandleEvent(hero);
        if (hero.Result) return true;
    }
    return false;
}

void CBuildingMerchantBehavior::UpdateNPCInteraction() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The ID is forgotten once the trader is gone, so that it no longer refers to an entity that
    // does not exist.
    if (TraderEntityID != 0 && GetEntityIfValid(static_cast<uint32_t>(TraderEntityID)) == nullptr) TraderEntityID = 0;
    // The refresh comes before the players are examined, so an offer refilled in this second
    // already counts below.
    for (CBuildingMerchantType* merchant : m_Merchants) {
        if (merchant != nullptr) merchant->RefreshOffers();
    }
    const CBuildingMerchantBehaviorProps* props = GetMerchantProps();
    // Without properties the radius is 0.
    const float radius = props != nullptr ? props->ActivationDistance : 0.0f;
    // The index operator creates the entry on the building's first update, with all states at
    // InteractionNone.
    SInteractions& states = InteractionTable()[entity->GetID()];
    // Index 0 is left out, so its state stays at InteractionNone.
    for (int32_t player = 1; player < kPlayerIndices; ++player) {
        if (!HasOfferForPlayer(player)) continue;
        const bool present = PlayerStates[player] == PlayerStateOpen ||
                             (PlayerStates[player] == PlayerStateByHero &&
                              IsHeroOfPlayerNear(player, entity->Position, radius));
        if (present) {
            // Opening is set again even if the state is already open, so the script hears the
            // opening callback on each of this building's updates while the player stays present.
            states[player] = InteractionOpening;
        } else if (states[player] != InteractionClosed) {
            // A fresh entry counts as not closed, so a player who has an offer but no hero nearby
            // causes one closing callback at first. After that the state is InteractionClosed and
            // stays quiet until the player is present.
            states[player] = InteractionClosing;
        }
    }
    // Every building's pending change is told, in the order of their IDs;
    // the entries of buildings that are gone are dropped.
    std::map<uint32_t, SInteractions>& table = InteractionTable();
    for (auto it = table.begin(); it != table.end();) {
        if (GetEntityIfValid(it->first) == nullptr) {
            // Erasing returns the next entry; the loop must go on from there, because the old
            // iterator is no longer valid.
            it = table.erase(it);
            continue;
        }
        const auto building = static_cast<int32_t>(it->first);
        for (int32_t player = 0; player < kPlayerIndices; ++player) {
            int32_t& state = it->second[player];
            if (state == InteractionOpening) {
                BuildingSupport::CallScript("GameCallback_NPCInteraction", 2, player, building, 0, true);
                // The pending state becomes a settled one right after the callback, so another
                // building's update that walks the same table does not report the change twice.
                state = InteractionOpen;
            } else if (state == InteractionClosing) {
                BuildingSupport::CallScript("GameCallback_CloseNPCInteraction", 2, player, building, 0, true);
                state = InteractionClosed;
            }
        }
        ++it;
    }
}

int32_t CBuildingMerchantBehavior::GetInteractionState(uint32_t building, int32_t playerIndex) {
    const std::map<uint32_t, SInteractions>& table = InteractionTable();
    const auto found = table.find(building);
    // The lookup uses find and not the index operator, so asking about an unknown building adds no
    // entry to the table.
    return found != table.end() && IsPlayerIndex(playerIndex) ? found->second[playerIndex] : 0;
}

void CBuildingMerchantBehavior::ClearInteractionStates() { InteractionTable().clear(); }

}  // namespace EGL
