/*
 * Runs an object on the map that players' knights open and use. Once a second CheckPlayers steps
 * each player's interaction state and calls the script when the object opens or closes for that
 * player. A use enters at Activate: without costs it goes straight to Complete, with costs the
 * paid goods travel on carts and HandleCostsArrived calls Complete once ArrivedCosts covers the
 * list. Complete either fills RewardsLeft, which reward carts draw down through
 * HandleRewardCartLoads, or has Replace put another entity in the object's place, and then reports
 * to the script. The state arrays are indexed directly by player number.
 */
#include "EGameLogic/Knights/InteractiveObjectBehavior.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Xml/XmlSerializationReader.h"

TW_REGISTER_CLASS(EGL::CInteractiveObjectBehaviorProps, EGL::CInteractiveObjectBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CInteractiveObjectBehavior, EGL::CInteractiveObjectBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kObjectOptional = Tw::SerializationFlagOptional;
// Settlers, buildings and moving units: the kinds a knight can be of.
constexpr uint32_t kObjectKnightKindMask = 14;
// Same value as CHeroBehavior::kQueryIsKnight. The two must stay equal, or PlayersWithKnightNear
// gets no answer from knights.
constexpr uint32_t kObjectQueryIsKnight = 0x17002;
// The query is sent to a cart and the load is read back out of the event, while kObjectCartCargo
// hands a load to the cart.
constexpr uint32_t kObjectCartCargoQuery = 0x20039;
constexpr uint32_t kObjectCartCargo = 0x2003A;
constexpr uint32_t kObjectCartHirer = 0x20036;
constexpr uint32_t kObjectCartSender = 0x2003F;
constexpr uint32_t kObjectCartOwner = 0x20107;
constexpr uint32_t kObjectCartDeliverTo = 0x200E6;
constexpr uint32_t kObjectCartFetchFrom = 0x200E8;
// Reward carts start where no other entity stands within this distance.
constexpr float kObjectRewardCartClearance = 100.0f;

using BuildingSupport::LookupEntity;

// Guards the per-player arrays and the bit shifts below. Slot 0 exists in the arrays but is not
// accepted as a player.
bool IsObjectPlayerIndex(int32_t player) { return player >= 1 && player <= 8; }

CBuilding* ObjectBuildingOf(uint32_t id) { return CEntity::CastEntityToBuilding(LookupEntity(id)); }

// Null without an entity manager; SendCostCarts then falls back to the store house.
CBuilding* ObjectHeadquartersOf(int32_t player) {
    const CEntityManager* manager = GetEntityManager();
    return manager != nullptr ? ObjectBuildingOf(manager->GetHeadquartersID(player)) : nullptr;
}

CBuilding* ObjectStoreHouseOf(int32_t player) {
    const CEntityManager* manager = GetEntityManager();
    return manager != nullptr ? ObjectBuildingOf(manager->GetStoreHouseID(player)) : nullptr;
}

// Null for a number outside 1 to 8 or without the players service. Activate treats that like a
// player who cannot pay.
CPlayerStatus* ObjectPlayerStatusOf(int32_t player) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    return players != nullptr && IsObjectPlayerIndex(player) ? players->GetStatusOfPlayer(player) : nullptr;
}

// One entry per player 0 to 8; a stored list of another length is no
// state of an object.
template <class T>
void SerializeObjectPerPlayer(Tw::ISerializer* serializer,
                              std::array<T, CInteractiveObjectBehavior::kPlayerSlots>& values, const char* name,
                              const char* item) {
    const auto slots = static_cast<uint32_t>(values.size());
    const uint32_t count = serializer->BeginOfCollection(name, slots, 0);
    // Checked only when reading. The collection is closed before the throw, so the serializer is
    // not left inside it.
    if (serializer->IsReading() && count != slots) {
        serializer->EndOfCollection();
        Tw::ThrowFormattedError("The list %s of an interactive object holds %u entries; it must hold %u.", name, count,
                                slots);
    }
    for (T& value : values) {
        // TimeOpened is the float list; the two state lists are integers and take the other
        // branch.
        if constexpr (std::is_same_v<T, float>) {
            serializer->SerializeFloat(value, item, 0);
        } else {
            serializer->SerializeInt32(value, item, 0);
        }
    }
    serializer->EndOfCollection();
}

}  // namespace

// Zero amounts are dropped here, so an empty cart asked for its cargo leaves no entry in the list.
void MergeGoodAmount(CGoodAmounts& list, uint32_t goodType, uint32_t amount) {
    if (amount == 0) return;
    list.Add(CGoodAmount(goodType, amount));
}

// ---- props -----------------------------------------------------------------------------------

void CInteractiveObjectBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    // Built on the first call and then shared by all instances, which works because it holds
    // member offsets and not addresses.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CInteractiveObjectBehaviorProps;
        const uint32_t o = kObjectOptional;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, SecondsToOpen), "SecondsToOpen", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, InteractionDistance), "InteractionDistance", o);
        Tw::InitMemberDescMemberObject<CGoodAmounts>(b.Next(), TW_MEMBER_OFFSET(P, Costs), "Costs", o);
        Tw::InitMemberDescMemberObject<CGoodAmounts>(b.Next(), TW_MEMBER_OFFSET(P, Rewards), "Rewards", o);
        const std::pair<uint32_t, const char*> types[] = {
            {TW_MEMBER_OFFSET(P, ReplacingEntityType), "ReplacingEntityType"},
            {TW_MEMBER_OFFSET(P, CostGoldCartType), "CostGoldCartType"},
            {TW_MEMBER_OFFSET(P, CostResourceCartType), "CostResourceCartType"},
            {TW_MEMBER_OFFSET(P, RewardGoldCartType), "RewardGoldCartType"},
            {TW_MEMBER_OFFSET(P, RewardResourceCartType), "RewardResourceCartType"},
        };
        for (const auto& [offset, name] : types) {
            Tw::InitIDMemberDescriptor(b.Next(), offset, kEntityTypesIDManagerKey, name, o);
        }
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, PlayerIDHandling), "PlayerIDHandling", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, SpecificPlayerID), "SpecificPlayerID", o);
    });
    table.Serialize(serializer, this);
    const bool xml = dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr;
    // Data of version 1 ends before these two fields, so a reader other than the XML one must not
    // ask for them. Writing puts them out whatever the version, and XML input may name them or
    // leave them out.
    if (version > 1 || xml || !serializer->IsReading()) {
        serializer->SerializeStr(ReplacingEntityName, "ReplacingEntityName", kObjectOptional);
        serializer->SerializeBool(KeepName, "KeepName", kObjectOptional);
    }
    // Has its own gate: reading version 2 data outside XML takes the name and KeepName above but
    // stops here, and DeactivateAfterUse keeps the value it had. A further field needs a gate of
    // its own after this one, because the fields are read in the order they are written.
    if (version > 2 || xml || !serializer->IsReading()) {
        serializer->SerializeBool(DeactivateAfterUse, "DeactivateAfterUse", kObjectOptional);
    }
}

// Looks at amounts, not at the length of the list: a list holding only zero entries counts as no
// rewards.
bool CInteractiveObjectBehaviorProps::HasRewards() const {
    return std::any_of(Rewards.Amounts.begin(), Rewards.Amounts.end(), [](const CGoodAmount& g) { return g.Amount; });
}

// Decides in Activate whether the use is free; entries with amount 0 do not make it cost anything.
bool CInteractiveObjectBehaviorProps::HasCosts() const {
    return std::any_of(Costs.Amounts.begin(), Costs.Amounts.end(), [](const CGoodAmount& g) { return g.Amount; });
}

// Brings the settings into the range the rest of the code counts on, and therefore runs both after
// copying them from the properties and after a load. A SecondsToOpen that is not a number would
// make the comparison in CheckPlayers fail on each pass, and the object would not open by itself.
void CInteractiveObjectBehaviorProps::Sanitize() {
    // Not a number counts as below 0.
    if (!(SecondsToOpen >= 0.0f)) SecondsToOpen = 0.0f;
    // 0 is a meaningful value here: GetActivationDistance then uses the distance of the logic
    // properties.
    if (!(InteractionDistance >= 0.0f)) InteractionDistance = 0.0f;
    // An object either pays rewards or is replaced. Rewards win, so a replacing type set beside
    // them is cleared.
    if (HasRewards()) ReplacingEntityType = 0;
}

// ---- the behavior ---------------------------------------------------------------------------

CInteractiveObjectBehavior* GetInteractiveObjectBehavior(CEntity* entity) {
    return entity != nullptr ? entity->GetBehavior<CInteractiveObjectBehavior>() : nullptr;
}

// The order is the format: the member table first, then the three per-player lists. Reading and
// writing share this path, so moving a line makes existing data unreadable.
void CInteractiveObjectBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CInteractiveObjectBehavior;
        const uint32_t o = kObjectOptional;
        Tw::InitMemberDescBaseClass<C, CBehavior>(b.Next(), nullptr, 0);
        // The settings keep their own version: a saved name or deactivation
        // must survive the load.
        Tw::InitMemberDescVersionedMemberObject<CInteractiveObjectBehaviorProps>(b.Next(), TW_MEMBER_OFFSET(C, Props),
                                                                                 "Props", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CurrentPlayer), "CurrentPlayer", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, Available), "Available", o);
        Tw::InitMemberDescMemberObject<CGoodAmounts>(b.Next(), TW_MEMBER_OFFSET(C, ArrivedCosts), "ArrivedCosts", o);
        Tw::InitMemberDescMemberObject<CGoodAmounts>(b.Next(), TW_MEMBER_OFFSET(C, RewardsLeft), "RewardsLeft", o);
    });
    table.Serialize(serializer, this);
    SerializeObjectPerPlayer(serializer, PlayerStates, "PlayerStates", "State");
    SerializeObjectPerPlayer(serializer, InteractionStates, "InteractionStates", "State");
    SerializeObjectPerPlayer(serializer, TimeOpened, "TimeOpened", "Seconds");
}

// Hooks the handlers to the entity, with EntityID stored before the entity is looked up. Without
// an entity nothing is registered, and the behavior gets neither its second tick nor activations.
void CInteractiveObjectBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CInteractiveObjectBehavior;
    const std::pair<uint32_t, void (C::*)(Tw::CEvent&)> events[] = {
        {EVENT_ENTITY_EVERY_SECOND, &C::HandleEverySecond},
        {kEventDiscovered, &C::HandleDiscovered},
        {kEventActivate, &C::HandleActivate},
        {kEventCostsArrived, &C::HandleCostsArrived},
        {kEventRewardCartLoads, &C::HandleRewardCartLoads},
        {kEventTradePostGone, &C::HandleTradePostGone},
    };
    for (const auto& [id, handler] : events) entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, handler));
}

// The settings are copied by value, so a later change to this object's Props does not reach the
// shared properties. Properties of another class, or null, leave Props as it was; the limits are
// applied either way.
void CInteractiveObjectBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    if (const auto* own = dynamic_cast<const CInteractiveObjectBehaviorProps*>(props)) Props = *own;
    Props.Sanitize();
}

// Does not copy from the properties as InitFromProperties does. The settings read by Serialize
// stand, and only the limits are applied again.
void CInteractiveObjectBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    Props.Sanitize();
}

// Index 0 gives the seconds to open, any other index the activation distance. Fractions are cut
// off, so 2.9 is reported as 2.
int32_t CInteractiveObjectBehavior::GetReportValue(int32_t index) const {
    return index == 0 ? static_cast<int32_t>(Props.SecondsToOpen) : static_cast<int32_t>(GetActivationDistance());
}

// The seconds counted so far towards opening, set back to 0 when the object closes for the player;
// also 0 for a number outside 1 to 8.
float CInteractiveObjectBehavior::GetPlayerValue(int32_t player) const {
    return IsObjectPlayerIndex(player) ? TimeOpened[static_cast<size_t>(player)] : 0.0f;
}

int32_t CInteractiveObjectBehavior::GetPlayerState(int32_t player) const {
    return IsObjectPlayerIndex(player) ? PlayerStates[static_cast<size_t>(player)] : PlayerClosed;
}

// Changes only what the player is allowed. InteractionStates stays as it is, so the script hears
// of the change on the next pass of CheckPlayers. Numbers outside 1 to 8 are ignored.
void CInteractiveObjectBehavior::SetPlayerState(int32_t player, int32_t state) {
    if (IsObjectPlayerIndex(player)) PlayerStates[static_cast<size_t>(player)] = state;
}

float CInteractiveObjectBehavior::GetActivationDistance() const {
    if (Props.InteractionDistance > 0.0f) return Props.InteractionDistance;
    return GetLogicPropertiesOrDefaults().GetObjectInteractionDistance();
}

// What is still to be paid: the costs less the goods that have arrived and less those on carts
// heading here. With a cost of 10, 4 arrived and 3 on a cart, 3 remain. The player is not looked
// at, so goods brought for one player also lower the price for another. Goods already covered in
// full do not appear in the result.
CGoodAmounts CInteractiveObjectBehavior::GetEffectiveCosts(int32_t /*player*/) const {
    CGoodAmounts underway = ArrivedCosts;
    if (CEntity* entity = GetEntity()) {
        std::vector<int32_t> carts;
        CEntity::CollectAttachedIDs(entity->ObserverEntities, ATTACHMENT_DELIVERER_INTERACTIVE_OBJECT, carts);
        for (int32_t id : carts) {
            CEntity* cart = LookupEntity(static_cast<uint32_t>(id));
            if (cart == nullptr) continue;
            CEventGoodAmount cargo(kObjectCartCargoQuery);
            cart->HandleEvent(cargo);
            MergeGoodAmount(underway, cargo.GoodAmount.GoodType, cargo.GoodAmount.Amount);
        }
    }
    CGoodAmounts effective;
    for (const CGoodAmount& cost : Props.Costs.Amounts) {
        // The subtraction is unsigned, so the comparison must come first: 5 needed with 8 covered
        // would otherwise wrap to a huge amount.
        const uint32_t covered = underway.GetAmount(cost.GoodType);
        if (cost.Amount > covered) MergeGoodAmount(effective, cost.GoodType, cost.Amount - covered);
    }
    return effective;
}

// Takes and returns a set of players as bits, bit n standing for player n: players 1 and 3 are 2 +
// 8 = 10. The result is the part of the set that has a living knight within the activation
// distance.
uint32_t CInteractiveObjectBehavior::PlayersWithKnightNear(uint32_t players) const {
    const CEntity* object = GetEntity();
    if (object == nullptr || players == 0) return 0;
    // One walk over the entities of every player in reach.
    uint32_t found = 0;
    CNearbyEntityIteratorWithoutPredicate nearby(object->Position, GetActivationDistance(), kObjectKnightKindMask);
    // Stops as soon as each player asked for has been found.
    while (found != players && nearby.Next()) {
        CEntity* candidate = nearby.GetCurrent();
        // The range check has to precede the shift below, since entities may carry a PlayerID that
        // is no player from 1 to 8.
        if (candidate == nullptr || !IsObjectPlayerIndex(candidate->PlayerID)) continue;
        const uint32_t bit = 1u << candidate->PlayerID;
        // The cheap tests come before the event. Players not asked for or already found are
        // skipped, and so is a knight with health 0, which is how a knocked-out knight lies in its
        // coma.
        if ((players & ~found & bit) == 0 || candidate->IsRemoved() || candidate->Health == 0) continue;
        CEventGetValueBool knight(kObjectQueryIsKnight);
        candidate->HandleEvent(knight);
        if (knight.Result) found |= bit;
    }
    return found;
}

// Works out for each player whether the object is in reach and moves the interaction state on. In
// reach leads through Opening, for automatic players, to Open and OpenTold; out of reach leads
// through Closing to ClosedTold. The opening callback is repeated on each pass while the player
// stays in reach, whereas the closing one comes once, because ClosedTold is left alone.
void CInteractiveObjectBehavior::CheckPlayers() {
    const CEntity* object = GetEntity();
    if (object == nullptr) return;
    const auto objectId = static_cast<int32_t>(object->GetID());
    // The players whose knights open the object by coming near, from the
    // given one on.
    const auto automaticFrom = [this](int32_t first) {
        // Builds the set from the current PlayerStates. For a start of 9 it is empty, and
        // PlayersWithKnightNear then returns without a search.
        uint32_t players = 0;
        for (int32_t player = first; player <= 8; ++player) {
            if (PlayerStates[static_cast<size_t>(player)] == PlayerAutomatic) players |= 1u << player;
        }
        return players;
    };
    uint32_t knightsNear = PlayersWithKnightNear(automaticFrom(1));
    for (int32_t player = 1; player <= 8; ++player) {
        const auto p = static_cast<size_t>(player);
        const int32_t state = PlayerStates[p];
        const bool opensByItself = state == PlayerAutomatic;
        // Only automatic players need a knight nearby. PlayerOpen counts as in reach wherever the
        // knights are, and PlayerClosed does not count at all.
        const bool inReach = opensByItself ? (knightsNear & (1u << player)) != 0 : state == PlayerOpen;
        int32_t& interaction = InteractionStates[p];
        if (inReach) {
            // An automatic player not yet told goes through the timed opening. One already told
            // goes back to Open, skipping the timer.
            interaction = interaction != InteractionOpenTold && opensByItself ? InteractionOpening : InteractionOpen;
        } else if (interaction != InteractionClosedTold) {
            // Also reached when the knight leaves during the count, so an opening that was broken
            // off is reported as closed and its time starts again from 0.
            interaction = InteractionClosing;
        }
        if (interaction == InteractionOpening) {
            TimeOpened[p] += 1.0f;
            // The time must exceed SecondsToOpen, not just reach it. With a setting of 2 the
            // passes give 1, 2 and 3, and the object opens on the third; with 0 it opens on the
            // first.
            if (!(TimeOpened[p] > Props.SecondsToOpen)) continue;
            interaction = InteractionOpen;
        }
        if (interaction != InteractionOpen && interaction != InteractionClosing) continue;
        if (interaction == InteractionOpen) {
            BuildingSupport::CallScript("GameCallback_NPCInteraction", 2, player, objectId, 0, true);
            interaction = InteractionOpenTold;
        } else {
            BuildingSupport::CallScript("GameCallback_CloseNPCInteraction", 2, player, objectId, 0, true);
            TimeOpened[p] = 0.0f;
            interaction = InteractionClosedTold;
        }
        // The script may have moved knights or changed the players' states:
        // the later players are looked at afresh.
        knightsNear = PlayersWithKnightNear(automaticFrom(player + 1));
    }
}

// Starts a use for the player, who is range-checked before the array is read. With costs, nothing
// is completed here: the goods are paid and sent off, and the use ends when they arrive.
void CInteractiveObjectBehavior::Activate(int32_t player) {
    if (!Available || !IsObjectPlayerIndex(player) || PlayerStates[static_cast<size_t>(player)] == PlayerClosed) return;
    if (!Props.HasCosts()) {
        Complete(player);
        return;
    }
    // Only the open remainder is charged, so activating again while carts are on their way does
    // not charge for their load a second time.
    const CGoodAmounts costs = GetEffectiveCosts(player);
    CPlayerStatus* status = ObjectPlayerStatusOf(player);
    if (status != nullptr && status->CanAffordCosts(costs) && status->PayCosts(costs)) {
        SendCostCarts(player, costs);
        return;
    }
    // The player could not pay. Nothing in the object has changed, so the activation can simply be
    // repeated later.
    if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
        CNetEvent feedback(kFeedbackNotEnoughGoods, player);
        queue->PostEvent(feedback);
    }
}

// Sends one cart per good. Gold starts at the headquarters, or at the store house if there is
// none; other goods start at the store house. The goods must already be paid, since nothing is
// taken from the player here.
void CInteractiveObjectBehavior::SendCostCarts(int32_t player, const CGoodAmounts& costs) {
    CEntity* object = GetEntity();
    if (object == nullptr) return;
    const uint32_t gold = BuildingSupport::GoldGoodType();
    for (const CGoodAmount& cost : costs.Amounts) {
        if (cost.Amount == 0) continue;
        const bool isGold = cost.GoodType == gold;
        const uint32_t type = isGold ? Props.CostGoldCartType : Props.CostResourceCartType;
        CBuilding* headquarters = isGold ? ObjectHeadquartersOf(player) : nullptr;
        CBuilding* from = headquarters != nullptr ? headquarters : ObjectStoreHouseOf(player);
        if (from == nullptr || type == 0) continue;
        CEntityCreator creator;
        creator.EntityType = type;
        creator.PlayerID = player;
        creator.Position = from->GetEntrancePosition();
        creator.Orientation = from->Orientation;
        CEntity* cart = LookupEntity(BuildingSupport::CreateEntity(creator));
        if (cart == nullptr) continue;
        CEventGoodAmount cargo(kObjectCartCargo, cost);
        CEvent1Entity target(kObjectCartDeliverTo, static_cast<int32_t>(object->GetID()));
        CEventValueInt hirer(kObjectCartHirer, cart->PlayerID);
        CEventValueInt owner(kObjectCartOwner, player);
        for (Tw::CEvent* event : std::initializer_list<Tw::CEvent*>{&cargo, &target, &hirer, &owner}) {
            // Asked before each event, because handling the one before may have ended the cart.
            if (!cart->IsRegistered()) break;
            cart->HandleEvent(*event);
        }
    }
}

// Adds a delivery and completes the use once the costs are covered. With costs of 10 of one good
// and 5 of another, a cart with the 10 only adds to ArrivedCosts; the cart with the 5 then
// finishes it.
void CInteractiveObjectBehavior::HandleCostsArrived(Tw::CEvent& event) {
    const auto* goods = dynamic_cast<const CEventEntityIDAndGoodAmount*>(&event);
    if (goods == nullptr) return;
    MergeGoodAmount(ArrivedCosts, goods->GoodAmount.GoodType, goods->GoodAmount.Amount);
    for (const CGoodAmount& cost : Props.Costs.Amounts) {
        if (ArrivedCosts.GetAmount(cost.GoodType) < cost.Amount) return;
    }
    const CEntity* cart = LookupEntity(static_cast<uint32_t>(goods->EntityID));
    // The use is credited to the owner of the cart that fills the list, even if other players'
    // carts brought the rest.
    const int32_t player = cart != nullptr ? cart->PlayerID : CurrentPlayer;
    // Emptied before Complete, which runs script callbacks, so that the next use starts from
    // nothing. Goods beyond the costs are not carried over.
    ArrivedCosts = CGoodAmounts();
    Complete(player);
}

// Creates the replacing entity first, because place, orientation, owner and name are read from the
// old object, and deletes that object last. The caller must take what it needs from the object
// beforehand. Returns the new entity's id, or 0 without an object.
uint32_t CInteractiveObjectBehavior::Replace(int32_t player) {
    CEntity* object = GetEntity();
    if (object == nullptr) return 0;
    CEntityCreator creator;
    creator.EntityType = Props.ReplacingEntityType;
    creator.Position = object->Position;
    creator.Orientation = object->Orientation;
    // The new owner is the activating player, a fixed player from the settings, or, for any other
    // handling value, the owner of the old object.
    creator.PlayerID = Props.PlayerIDHandling == CInteractiveObjectBehaviorProps::kReplacingOwnerActivator ? player
                       : Props.PlayerIDHandling == CInteractiveObjectBehaviorProps::kReplacingOwnerSpecific
                           ? Props.SpecificPlayerID
                           : object->PlayerID;
    // KeepName has effect only when the old object has a name; an unnamed one hands over to
    // ReplacingEntityName.
    creator.Name = Props.KeepName && !object->Name.IsEmpty() ? object->Name : Props.ReplacingEntityName;
    const uint32_t replacing = BuildingSupport::CreateEntity(creator);
    object->Delete(false);
    return replacing;
}

// Works in two passes: first the carts are created and given their owner, then they are loaded and
// sent off. Loading erases entries from RewardsLeft, which the first loop is still walking, so
// doing both in one loop would invalidate its iterator.
void CInteractiveObjectBehavior::SendRewardCarts(int32_t player) {
    CEntity* object = GetEntity();
    if (object == nullptr) return;
    const auto objectId = static_cast<int32_t>(object->GetID());
    const uint32_t gold = BuildingSupport::GoldGoodType();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    std::vector<uint32_t> carts;
    for (const CGoodAmount& reward : RewardsLeft.Amounts) {
        if (reward.Amount == 0) continue;
        const uint32_t type = reward.GoodType == gold ? Props.RewardGoldCartType : Props.RewardResourceCartType;
        if (type == 0) continue;
        CEntityCreator creator;
        creator.EntityType = type;
        creator.PlayerID = player;
        creator.Position = object->Position;
        if (landscape != nullptr) {
            creator.Position =
                landscape->FindFreePositionNear(object->Position, object->GetID(), kObjectRewardCartClearance);
        }
        const C2DVector away = creator.Position - object->Position;
        // Turns the cart to face away from the object, in radians: an offset of (0, 5) gives half
        // of pi. When cart and object share the same spot there is no direction, and the object's
        // own orientation is used.
        creator.Orientation = away.X != 0.0f || away.Y != 0.0f ? std::atan2(away.Y, away.X) : object->Orientation;
        CEntity* cart = LookupEntity(BuildingSupport::CreateEntity(creator));
        if (cart == nullptr) continue;
        CEventValueInt hirer(kObjectCartHirer, player);
        CEventValueInt sender(kObjectCartSender, object->PlayerID);
        CEventValueInt owner(kObjectCartOwner, player);
        for (Tw::CEvent* event : std::initializer_list<Tw::CEvent*>{&hirer, &sender, &owner}) {
            if (!cart->IsRegistered()) break;
            cart->HandleEvent(*event);
        }
        if (cart->IsRegistered()) carts.push_back(cart->GetID());
    }
    const CBuilding* storeHouse = ObjectStoreHouseOf(player);
    // The carts are kept as ids and looked up again, since one may have disappeared in the
    // meantime.
    for (uint32_t id : carts) {
        CEntity* cart = LookupEntity(id);
        if (cart == nullptr) continue;
        // With a store house to go to, carts for other goods are loaded at once and given it as
        // their depot. Gold carts leave empty here and get their load when kEventRewardCartLoads
        // names them.
        if (cart->EntityType != Props.RewardGoldCartType && storeHouse != nullptr) {
            CEvent1Entity load(kEventRewardCartLoads, static_cast<int32_t>(id));
            HandleRewardCartLoads(load);
            cart->AttachEntity(ATTACHMENT_SUPPLIER_DEPOT, storeHouse->GetID(), 0, 0);
        }
        BuildingSupport::SendEntityEvent(cart, kObjectCartFetchFrom, static_cast<uint32_t>(objectId));
    }
}

// Gives a cart one whole entry of RewardsLeft and removes it, so no entry is handed out twice.
// With 50 gold, 20 of one good and 10 of another left, a gold cart takes the 50, the first
// resource cart the 20 and the next one the 10.
void CInteractiveObjectBehavior::HandleRewardCartLoads(Tw::CEvent& event) {
    const auto* request = dynamic_cast<const CEvent1Entity*>(&event);
    CEntity* cart = request != nullptr ? LookupEntity(static_cast<uint32_t>(request->EntityID)) : nullptr;
    if (cart == nullptr) return;
    // A cart loaded when it was sent off keeps its load when it asks again.
    CEventGoodAmount carried(kObjectCartCargoQuery);
    cart->HandleEvent(carried);
    if (carried.GoodAmount.Amount != 0) return;
    const uint32_t gold = BuildingSupport::GoldGoodType();
    const uint32_t type = cart->EntityType;
    auto& left = RewardsLeft.Amounts;
    auto taken = left.end();
    // The cart's type alone tells which kind of reward it fetches, and gold is tested first. The
    // two cart types must therefore differ for resource carts to find their goods.
    if (type == Props.RewardGoldCartType) {
        taken = std::find_if(left.begin(), left.end(), [gold](const CGoodAmount& g) { return g.GoodType == gold; });
    } else if (type == Props.RewardResourceCartType) {
        taken = std::find_if(left.begin(), left.end(),
                             [gold](const CGoodAmount& g) { return g.GoodType != gold && g.Amount != 0; });
    }
    CGoodAmount load;
    if (taken != left.end()) {
        // Copied before the erase, which invalidates the iterator. If nothing matched, the load
        // stays a default CGoodAmount.
        load = *taken;
        left.erase(taken);
    }
    CEventGoodAmount cargo(kObjectCartCargo, load);
    cart->HandleEvent(cargo);
}

// Available stops Activate, and the closed player states make the next pass of CheckPlayers send
// the closing callback to players who had it open.
void CInteractiveObjectBehavior::Deactivate() {
    Available = false;
    for (int32_t player = 1; player <= 8; ++player) PlayerStates[static_cast<size_t>(player)] = PlayerClosed;
}

// Carries out the use for the player once nothing is left to pay. CurrentPlayer is set only while
// the rewards or the replacement are handled.
void CInteractiveObjectBehavior::Complete(int32_t player) {
    CEntity* object = GetEntity();
    if (object == nullptr) return;
    // Taken now because Replace deletes the object, while the callbacks at the end still need its
    // id.
    const auto objectId = static_cast<int32_t>(object->GetID());
    CurrentPlayer = player;
    uint32_t replacing = 0;
    if (!Props.HasRewards()) {
        if (Props.ReplacingEntityType != 0) replacing = Replace(player);
    } else {
        // A working copy that the carts empty, so Props.Rewards stays whole for another use.
        RewardsLeft = Props.Rewards;
        SendRewardCarts(player);
    }
    // Done before the callbacks, so player states the script sets there are not overwritten by the
    // closing.
    if (Props.DeactivateAfterUse) Deactivate();
    CurrentPlayer = 0;
    const auto replaced = static_cast<int32_t>(replacing);
    // The third value is the id of the replacing entity, or 0 when the object was not replaced.
    BuildingSupport::CallScript("GameCallback_OnObjectInteraction", 3, objectId, player, replaced, false);
    BuildingSupport::CallScript("GameCallback_Feedback_OnObjectInteraction", 3, objectId, player, replaced, true);
}

// ---- events ---------------------------------------------------------------------------------

void CInteractiveObjectBehavior::HandleEverySecond(Tw::CEvent& /*event*/) { CheckPlayers(); }

// Passes the discovering player and the object on to the script; the object's own state does not
// change.
void CInteractiveObjectBehavior::HandleDiscovered(Tw::CEvent& event) {
    const auto* discovered = dynamic_cast<const CEventPlayerID*>(&event);
    const CEntity* object = GetEntity();
    if (discovered == nullptr || object == nullptr) return;
    BuildingSupport::CallScript("GameCallback_Feedback_InteractiveObjectDiscovered", 2, discovered->PlayerID,
                                static_cast<int32_t>(object->GetID()), 0, true);
}

void CInteractiveObjectBehavior::HandleActivate(Tw::CEvent& event) {
    if (const auto* activation = dynamic_cast<const CEventPlayerID*>(&event)) Activate(activation->PlayerID);
}

// Makes the object usable and visible again. Player states are not touched: players closed by
// Deactivate stay closed until SetPlayerState opens the object to them.
void CInteractiveObjectBehavior::HandleTradePostGone(Tw::CEvent& /*event*/) {
    Available = true;
    if (CEntity* object = GetEntity()) object->SetVisible(true);
}

}  // namespace EGL
