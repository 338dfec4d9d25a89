/*
 * Runs a thief's stealing, delivering and detection on top of the fight behavior. AttachToEntity
 * binds the handlers through which queries, orders and the one-second tick arrive; steal and
 * deliver orders become commands on the command stack, while StealFromBuilding and DeliverLoot
 * move the loot itself. Gold and information exclude each other, and the Can... methods and
 * StealFromBuilding keep it so. Each tick clears DetectedFlags and fills it again through
 * CDetectionScan, and IsDetectedByPlayer answers from that result until the next scan.
 */
#include "EGameLogic/Military/ThiefBehavior.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/Commands/MilCommandDeliverLoot.h"
#include "EGameLogic/Military/Commands/MilCommandSteal.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/ThiefBehaviorProps.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Core/Downcast.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CThiefBehavior, EGL::CThiefBehavior::kClassId);

namespace EGL {

namespace {

constexpr int32_t kThiefHostile = 3;
// Every access category.
constexpr uint32_t kThiefScanMask = 0xFFFFFu;

// Without a player service the answer is 0, which is not kThiefHostile, so nobody can then be
// robbed or detect the thief.
int32_t ThiefDiplomacy(int32_t player, int32_t towards) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    return players != nullptr ? players->GetDiplomacyState(player, towards) : 0;
}

// Yields null when the entity manager or headquarters is missing, or when the headquarters does
// not implement the count interface; callers then skip the counting. Unlike HeadquartersOf, it
// does not test IsRemoved.
ISoldierCountHolder* HeadquartersCountOf(int32_t player) {
    CEntityManager* entities = GetEntityManager();
    if (entities == nullptr) return nullptr;
    return dynamic_cast<ISoldierCountHolder*>(CBehavior::GetEntityIfValid(entities->GetHeadquartersID(player)));
}

// Treats a headquarters already marked as removed like a missing one, so loot is not delivered to
// it.
CEntity* HeadquartersOf(int32_t player) {
    CEntityManager* entities = GetEntityManager();
    CEntity* headquarters = entities != nullptr ? CBehavior::GetEntityIfValid(entities->GetHeadquartersID(player)) : nullptr;
    return headquarters != nullptr && !headquarters->IsRemoved() ? headquarters : nullptr;
}

// Offers every entity of the search to the thief's marking and counts none.
class CDetectionScan : public IEntitySearchPredicate {
public:
    // Keeps references only, so the scan object must not outlive the thief, its entity or the
    // props; ScanForDetection uses it as a local.
    CDetectionScan(CThiefBehavior& thief, const CEntity& self, const CThiefBehaviorProps& props)
        : m_Thief(thief), m_Self(self), m_Props(props) {}

    // Returns false on every path: the outcome of the search is the marks left in DetectedFlags,
    // not a list of matches. The cheap tests on the entity and its player come before the category
    // lookups.
    bool Consider(CEntity* entity) override {
        if (entity == nullptr || entity == &m_Self || entity->IsRemoved()) return false;
        const int32_t player = entity->PlayerID;
        if (player <= 0 || player == m_Self.PlayerID) return false;
        // Bounds the index before the flag list grows. The highest player accepted is 255, which
        // makes 256 entries, just what Serialize still accepts on reading.
        if (static_cast<uint32_t>(player) >= CThiefBehavior::kMaxDetectedFlags) return false;
        if (ThiefDiplomacy(m_Self.PlayerID, player) != kThiefHostile) return false;
        std::vector<int32_t>& flags = m_Thief.DetectedFlags;
        // A player needs only one detecting unit, so the rest of that player's units skip the
        // category tests.
        if (static_cast<size_t>(player) < flags.size() && flags[static_cast<size_t>(player)] == CThiefBehavior::kDetected) {
            return false;
        }
        const bool detects = std::any_of(m_Props.DetectionCategoryList.begin(), m_Props.DetectionCategoryList.end(),
                                         [&](uint32_t category) { return entity->IsInCategory(category); });
        if (!detects) return false;
        // Grows the list on demand, with zeros for the players in between: player 5 on an empty
        // list gives six entries, 0 to 5.
        if (flags.size() < static_cast<size_t>(player) + 1) flags.resize(static_cast<size_t>(player) + 1, 0);
        // Cleared before every scan: the feedback goes out once per scan and
        // detecting player.
        if (flags[static_cast<size_t>(player)] == 0) {
            if (ILogicForEntities* logic = GetEntityServices().Logic) {
                logic->CallScriptCallback("GameCallback_Feedback_ThiefDetected", 3, m_Self.PlayerID,
                                          static_cast<int32_t>(m_Self.GetID()), player, true);
            }
        }
        // Set after the callback test above, which needs the old value to tell a newly marked
        // player.
        flags[static_cast<size_t>(player)] = CThiefBehavior::kDetected;
        return false;
    }

private:
    CThiefBehavior& m_Thief;
    const CEntity& m_Self;
    const CThiefBehaviorProps& m_Props;
};

}  // namespace

// The fixed members come first, then the detection flags, whose number varies. The flags are saved
// too, so a loaded thief keeps its detected state until the next scan.
void CThiefBehavior::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CThiefBehavior;
        Tw::InitMemberDescBaseClass<T, CFightBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, GoldAmount), "GoldAmount", 0);
        Tw::InitMemberDescMemberObject<SLoot>(b.Next(), TW_MEMBER_OFFSET(T, LootType), "LootType", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, InfoPlayerID), "InfoPlayerID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, BuildingID), "BuildingID", 0);
    });
    (void)version;
    table.Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    const uint32_t count = serializer->BeginOfCollection("DetectedFlags", static_cast<uint32_t>(DetectedFlags.size()),
                                                         Tw::SerializationFlagOptional);
    if (reading) {
        // Tested before the list is allocated, so a damaged count cannot demand an arbitrary
        // amount of memory.
        if (count > kMaxDetectedFlags) {
            Tw::ThrowFormattedError("%u detection flags of a thief, at most %u are allowed", count, kMaxDetectedFlags);
        }
        DetectedFlags.assign(count, 0);
    }
    for (int32_t& flag : DetectedFlags) serializer->SerializeInt32(flag, "DetectedFlag", 0);
    serializer->EndOfCollection();
}

// The base class attaches first, since GetEntity is needed to find the entity that takes the
// handlers. Without an entity no handler is added and the thief answers no query.
void CThiefBehavior::AttachToEntity(uint32_t entityId) {
    CFightBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using T = CThiefBehavior;
    entity->AddEventHandler(kQueryIsThief, NewHandler<Tw::CEvent>(this, &T::HandleQueryIsThief));
    entity->AddEventHandler(kEventEverySecond, NewHandler<Tw::CEvent>(this, &T::HandleEventEverySecond));
    entity->AddEventHandler(kQueryDetectedBy, NewHandler<Tw::CEvent>(this, &T::HandleQueryDetectedBy));
    entity->AddEventHandler(kQueryCanSteal, NewHandler<Tw::CEvent>(this, &T::HandleQueryCanSteal));
    entity->AddEventHandler(kEventSteal, NewHandler<Tw::CEvent>(this, &T::HandleEventSteal));
    entity->AddEventHandler(kQueryCanDeliver, NewHandler<Tw::CEvent>(this, &T::HandleQueryCanDeliver));
    entity->AddEventHandler(kEventDeliver, NewHandler<Tw::CEvent>(this, &T::HandleEventDeliver));
}

// Also decides whether a thief takes part in the soldier count, as both InitFromProperties and
// OnEntityRemoved ask it. A DetectionRange that is not a number fails the comparison and counts as
// invalid.
bool CThiefBehavior::HasValidProps() const {
    const CThiefBehaviorProps* props = GetThiefProps();
    return props != nullptr && props->MaxGoldAmount > 0 && props->DetectionRange > 0.0f;
}

// Unsuitable props end the setup before the soldier is counted. OnEntityRemoved repeats the
// HasValidProps test, so a thief refused for its values is not subtracted without ever having been
// added.
void CThiefBehavior::InitFromProperties(CBehaviorProps* props) {
    CFightBehavior::InitFromProperties(props);
    CEntity* entity = GetEntity();
    if (entity == nullptr || entity->IsRemoved()) return;
    if (dynamic_cast<CThiefBehaviorProps*>(props) == nullptr || !HasValidProps()) {
        entity->Delete(false);
        return;
    }
    // Clears this one bit and leaves the entity's other flags as they are.
    entity->EntityFlags &= ~kFlagVisibleToAll;
    if (ISoldierCountHolder* holder = HeadquartersCountOf(entity->PlayerID)) holder->OnSoldierAdded();
}

// Makes the same props check as InitFromProperties, but neither adds a soldier nor touches the
// visibility flag.
void CThiefBehavior::InitAfterLoad(CBehaviorProps* props) {
    CFightBehavior::InitAfterLoad(props);
    CEntity* entity = GetEntity();
    if (entity == nullptr || entity->IsRemoved()) return;
    if (dynamic_cast<CThiefBehaviorProps*>(props) == nullptr || !HasValidProps()) entity->Delete(false);
}

// Takes the soldier off the headquarters' count, the counterpart of OnSoldierAdded. A removal with
// keepEffect set leaves the count alone. The entity and props are consulted before the base class
// handles the removal.
void CThiefBehavior::OnEntityRemoved(bool keepEffect) {
    const CEntity* entity = GetEntity();
    if (!keepEffect && entity != nullptr && HasValidProps()) {
        if (ISoldierCountHolder* holder = HeadquartersCountOf(entity->PlayerID)) holder->OnSoldierGone();
    }
    CFightBehavior::OnEntityRemoved(keepEffect);
}

// Null when the props are missing or of another class, so each caller has to test the result.
const CThiefBehaviorProps* CThiefBehavior::GetThiefProps() const {
    return dynamic_cast<const CThiefBehaviorProps*>(GetProps());
}

// Falls back to 0 without props, which leaves CanStealMoreGold no room and so stops gold theft.
int32_t CThiefBehavior::GetMaxGoldAmount() const {
    const CThiefBehaviorProps* props = GetThiefProps();
    return props != nullptr ? props->MaxGoldAmount : 0;
}

// --- loot ---------------------------------------------------------------------------------------

bool CThiefBehavior::CanStealMoreGold() const { return LootType.Type == kLootNone && GoldAmount < GetMaxGoldAmount(); }

// Stricter than CanStealMoreGold: with a maximum of 500, a thief holding 200 gold may take more
// gold but is not empty-handed, so it cannot take information.
bool CThiefBehavior::IsEmptyHanded() const { return LootType.Type == kLootNone && GoldAmount == 0; }

// Both sides of a comparison must come from here: the sector is looked up with the thief's player
// and sector type, whichever entity is asked about, so the two numbers are comparable.
int32_t CThiefBehavior::SectorOf(const CEntity& entity) const {
    const CEntity* self = GetEntity();
    if (self == nullptr) return 0;
    return entity.GetPlayerSectorFor(self->PlayerID, self->GetPlayerSectorType(), 1);
}

bool CThiefBehavior::IsHostilePlayer(int32_t player) const {
    const CEntity* self = GetEntity();
    return self != nullptr && ThiefDiplomacy(self->PlayerID, player) == kThiefHostile;
}

// Answers whether a steal order makes sense now: the thief is free to act, the building belongs to
// a hostile player and lies in the thief's sector, and its loot fits what the thief carries. It
// changes nothing.
bool CThiefBehavior::CanStealFrom(uint32_t buildingId) const {
    const CEntity* self = GetEntity();
    if (self == nullptr || IsUnavailable()) return false;
    CEntity* target = GetEntityIfValid(buildingId);
    CBuilding* building = target != nullptr ? target->CastToBuilding() : nullptr;
    if (building == nullptr || building->IsRemoved() || building->PlayerID == self->PlayerID) return false;
    if (!IsHostilePlayer(building->PlayerID)) return false;
    if (SectorOf(*building) != SectorOf(*self)) return false;
    const CBuildingProps* props = building->GetBuildingProps();
    // Missing building props count as no loot and end in the default case.
    const uint32_t loot = props != nullptr ? props->Loot.Type : kLootNone;
    switch (loot) {
        case kLootInfoCastle:
        case kLootInfoCathedral:
        case kLootTrigger:
            return IsEmptyHanded();
        case kLootGold:
            // Gold can be collected from several buildings until the thief is full, so room is
            // required here rather than empty hands.
            return CanStealMoreGold() && building->GetEarnedGold() > 0;
        default:
            return false;
    }
}

// Needs some loot and a standing headquarters in the thief's own sector; either kind of loot will
// do.
bool CThiefBehavior::CanDeliver() const {
    const CEntity* self = GetEntity();
    if (self == nullptr || IsUnavailable()) return false;
    if (GoldAmount < 1 && LootType.Type == kLootNone) return false;
    const CEntity* headquarters = HeadquartersOf(self->PlayerID);
    return headquarters != nullptr && SectorOf(*headquarters) == SectorOf(*self);
}

// Checks the loot kind against what the thief carries at this moment, as that may have changed
// since the order. Owner, diplomacy and sector are CanStealFrom's tests and are not made again
// here.
void CThiefBehavior::StealFromBuilding(uint32_t buildingId) {
    const CEntity* self = GetEntity();
    CEntity* target = GetEntityIfValid(buildingId);
    CBuilding* building = target != nullptr ? target->CastToBuilding() : nullptr;
    if (self == nullptr || building == nullptr) return;
    const CBuildingProps* props = building->GetBuildingProps();
    const uint32_t loot = props != nullptr ? props->Loot.Type : kLootNone;
    // A thief carries either gold or one piece of information.
    if (loot == kLootGold ? !CanStealMoreGold() : !IsEmptyHanded()) return;
    switch (loot) {
        case kLootGold: {
            const int64_t earned = building->GetEarnedGold();
            if (earned >= 1) {
                // Takes the smaller of what is there and what still fits. With a maximum of 500,
                // 450 carried and 120 earned, room is 50, so the building keeps 70 and the thief
                // ends at 500. The 64-bit type lets the room be compared directly with the earned
                // amount.
                const int64_t room = int64_t{GetMaxGoldAmount()} - GoldAmount;
                const int64_t taken = std::min(earned, room);
                if (taken > 0) {
                    building->SubtractEarnedGold(static_cast<uint32_t>(taken));
                    GoldAmount += static_cast<int32_t>(taken);
                }
            }
            // Records the building last visited for gold, even when nothing was taken; the script
            // callbacks below go out in that case as well.
            BuildingID = static_cast<int32_t>(buildingId);
            break;
        }
        case kLootInfoCastle:
        case kLootInfoCathedral:
            // Information is stored with the owner and building it came from, because DeliverLoot
            // reports all three to the scripts later.
            LootType.Type = loot;
            InfoPlayerID = building->PlayerID;
            BuildingID = static_cast<int32_t>(buildingId);
            break;
        // Puts nothing into the thief's hands: the theft consists of the script callbacks alone,
        // and the thief stays empty-handed.
        case kLootTrigger:
            break;
        default:
            // Leaves before the callbacks, so scripts hear nothing of a building without a known
            // kind of loot.
            return;
    }
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        const int32_t thief = static_cast<int32_t>(self->GetID());
        const int32_t id = static_cast<int32_t>(buildingId);
        logic->CallScriptCallback4("GameCallback_OnThiefStealBuilding", thief, self->PlayerID, id, building->PlayerID,
                                   false);
        logic->CallScriptCallback4("GameCallback_Feedback_OnThiefStealBuilding", thief, self->PlayerID, id,
                                   building->PlayerID, true);
    }
}

// Gold is tested first and information only otherwise, which suffices because a thief never
// gathers both through StealFromBuilding.
void CThiefBehavior::DeliverLoot() {
    const CEntity* self = GetEntity();
    if (self == nullptr) return;
    ILogicForEntities* logic = GetEntityServices().Logic;
    const int32_t thief = static_cast<int32_t>(self->GetID());
    if (GoldAmount > 0) {
        // The gold needs the treasury: without a headquarters the thief
        // keeps it.
        CCastle* castle = CastToCastle(HeadquartersOf(self->PlayerID));
        // Returning here skips the reset at the end, which is what lets the thief keep its gold.
        if (castle == nullptr) return;
        castle->AddToTreasury(static_cast<uint32_t>(GoldAmount));
        if (logic != nullptr) {
            logic->CallScriptCallback("GameCallback_Feedback_ThiefDeliverEarnings", 3, self->PlayerID, thief, GoldAmount,
                                      true);
            logic->CallScriptCallback4("GameCallback_OnThiefDeliverEarnings", self->PlayerID, thief,
                                       static_cast<int32_t>(castle->GetID()), GoldAmount, false);
        }
    } else if (LootType.Type != kLootNone && logic != nullptr) {
        const int32_t loot = static_cast<int32_t>(LootType.Type);
        logic->CallScriptCallback5("GameCallback_Feedback_ThiefDeliverInformations", self->PlayerID, loot,
                                   InfoPlayerID, thief, BuildingID, true);
        logic->CallScriptCallback5("GameCallback_OnThiefDeliverInformations", self->PlayerID, loot, InfoPlayerID, thief,
                                   BuildingID, false);
    }
    // Cleared last, since the callbacks above still read these fields.
    GoldAmount = 0;
    LootType.Type = kLootNone;
    InfoPlayerID = 0;
    BuildingID = 0;
}

// --- detection ----------------------------------------------------------------------------------

int32_t CThiefBehavior::DetectionSquares(float range) {
    // Converts world units to squares of 100 and rounds to the nearest: 1240 gives 12.4 and thus
    // 12, 1260 gives 12.6 and thus 13.
    const double squares = std::floor(static_cast<double>(range) * 0.01 + 0.5);
    // Written as a negated comparison so that a value that is not a number also ends up at the
    // minimum; a plain less-than test would let it through to the cast.
    if (!(squares >= kMinDetectionSquares)) return kMinDetectionSquares;
    // The upper limit is applied before the cast, because converting a double too large for
    // int32_t is undefined. A range of 10000 gives 100 squares and is cut to 64.
    return squares > kMaxDetectionSquares ? kMaxDetectionSquares : static_cast<int32_t>(squares);
}

void CThiefBehavior::ScanForDetection() {
    // Comes before the early return, so a thief without props or detecting categories ends up
    // undetected instead of keeping old marks. Only the values are reset; the list keeps its
    // length.
    std::fill(DetectedFlags.begin(), DetectedFlags.end(), 0);
    CEntity* self = GetEntity();
    const CThiefBehaviorProps* props = GetThiefProps();
    if (self == nullptr || props == nullptr || props->DetectionCategoryList.empty()) return;
    // The search radius is the rounded range in whole squares: a DetectionRange of 1260 searches
    // 1300 units, and one of 20 still searches 100.
    const float radius = static_cast<float>(DetectionSquares(props->DetectionRange)) * 100.0f;
    CDetectionScan scan(*this, *self, *props);
    FindEntitiesInRange(scan, self->Position, radius, kThiefScanMask);
}

// The list reaches only as far as the highest player marked so far, so an ID beyond its end means
// not detected.
bool CThiefBehavior::IsDetectedByPlayer(int32_t player) const {
    return player >= 0 && static_cast<size_t>(player) < DetectedFlags.size() &&
           DetectedFlags[static_cast<size_t>(player)] == kDetected;
}

// --- events -------------------------------------------------------------------------------------

uint32_t CThiefBehavior::GetTopStealTarget() const {
    // Looks at the top command only; a steal command further down the stack is not reported. 0
    // stands for no steal command.
    const auto* steal = dynamic_cast<const CMilCommandSteal*>(CommandStack.GetTop());
    return steal != nullptr ? static_cast<uint32_t>(steal->TargetID) : 0;
}

// This and the other query handlers check the event's class first and leave an event of another
// class unanswered.
void CThiefBehavior::HandleQueryIsThief(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
}

void CThiefBehavior::HandleEventEverySecond(Tw::CEvent& /*event*/) { ScanForDetection(); }

void CThiefBehavior::HandleQueryDetectedBy(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventPlayerGetBool*>(&event)) query->Result = IsDetectedByPlayer(query->PlayerID);
}

void CThiefBehavior::HandleQueryCanSteal(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventEntityGetBool*>(&event)) {
        query->Result = CanStealFrom(static_cast<uint32_t>(query->EntityID));
    }
}

// Turns the order into a steal command. CanStealFrom is not consulted here; it is what the
// separate query answers with.
void CThiefBehavior::HandleEventSteal(Tw::CEvent& event) {
    auto* order = dynamic_cast<CEvent1Entity*>(&event);
    if (order == nullptr || IsUnavailable()) return;
    const auto building = static_cast<uint32_t>(order->EntityID);
    // A repeated order for the building already being robbed is dropped, so the running command
    // does not start over. Target 0 is excluded because GetTopStealTarget also returns 0 when no
    // steal command is on top.
    if (GetTopStealTarget() == building && building != 0) return;
    ReviveCommandLoop();
    SetCommand(new CMilCommandSteal(this, building));
}

void CThiefBehavior::HandleQueryCanDeliver(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = CanDeliver();
}

void CThiefBehavior::HandleEventDeliver(Tw::CEvent& /*event*/) {
    // A deliver command already on top is left running, so repeated orders do not restart the walk
    // home.
    if (IsUnavailable() || dynamic_cast<const CMilCommandDeliverLoot*>(CommandStack.GetTop()) != nullptr) return;
    ReviveCommandLoop();
    SetCommand(new CMilCommandDeliverLoot(this));
}

}  // namespace EGL
