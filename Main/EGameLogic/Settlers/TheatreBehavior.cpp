/*
 * Runs the plays of a theatre building. A play starts when the building is whole and its out-stock
 * full; a helper entity then offers one good per seat, and actors are spawned from the props'
 * record for the current upgrade level. Each executed turn starts due end animations, ends the
 * play when its time is up or the building burns, and then lets spectators go one by one.
 * PlayStartTurn and NextLeaveTurn hold the phase, and a new play has to wait until both the play
 * and the leaving are over. Actors, spectators and the helper are looked up again by id at each
 * use, since any of them may be gone.
 */
#include "EGameLogic/Settlers/TheatreBehavior.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/StoredList.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/AnimProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/ActorBehavior.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CTheatreBehaviorProps, EGL::CTheatreBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CTheatreBehavior, EGL::CTheatreBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kTheatreOptional = Tw::SerializationFlagOptional;
CStaticEntityTypeID s_TheatreEntertainment(CTheatreBehavior::kEntertainmentType);

using BuildingSupport::SerializeStoredList;

// A place is a 2D offset in the theatre's own frame plus a height: ToWorld turns X and Y into a
// map position, while Z ends up in the settler's HeightOffset.
void SerializePlace(Tw::ISerializer* serializer, CTheatreBehaviorProps::SPlace& place, const char* name) {
    serializer->BeginOfBlock(name, 1, 1, kTheatreOptional);
    serializer->SerializeFloat(place.X, "X", kTheatreOptional);
    serializer->SerializeFloat(place.Y, "Y", kTheatreOptional);
    serializer->SerializeFloat(place.Z, "Z", kTheatreOptional);
    serializer->EndOfBlock();
}

// The three ids belong to different id managers: entity types, task lists and animations. All are
// optional here, but a record without BeginPlayTL gives no actor in SpawnActors, and one without
// EndPlayTL keeps its first task list when the end animation is due.
void SerializeActor(Tw::ISerializer* serializer, CTheatreBehaviorProps::SActor& actor) {
    Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    Tw::CIDManager* lists = Tw::GetIDManagerByKey(kTaskListsIDManagerKey);
    Tw::CIDManager* anims = Tw::GetIDManagerByKey(CLogicProperties::kAnimationsKey);
    serializer->BeginOfBlock("Actor", 1, 1, 0);
    serializer->SerializeID(actor.Type, types, "Type", kTheatreOptional);
    serializer->SerializeID(actor.BeginPlayTL, lists, "BeginPlayTL", kTheatreOptional);
    serializer->SerializeID(actor.EndPlayTL, lists, "EndPlayTL", kTheatreOptional);
    serializer->SerializeID(actor.EndAnim, anims, "EndAnim", kTheatreOptional);
    SerializePlace(serializer, actor.SpawnPosition, "SpawnPosition");
    serializer->EndOfBlock();
}

// The number of Positions is also the number of goods the play offers, so adding a seat here adds
// room for one more spectator.
void SerializePlay(Tw::ISerializer* serializer, CTheatreBehaviorProps::SPlay& play) {
    serializer->BeginOfBlock("Play", 1, 1, 0);
    SerializeStoredList(serializer, play.Actors, "Actors", CTheatreBehaviorProps::kMaxActors, kTheatreOptional,
                        [&](CTheatreBehaviorProps::SActor& actor) { SerializeActor(serializer, actor); });
    SerializeStoredList(serializer, play.Positions, "Positions", CTheatreBehaviorProps::kMaxSeats, kTheatreOptional,
                        [&](CTheatreBehaviorProps::SPlace& seat) { SerializePlace(serializer, seat, "Position"); });
    serializer->EndOfBlock();
}

// Id 0 stands for no entity and gives null without a lookup. Callers must check the result even
// for an id they stored themselves.
CEntity* TheatreEntity(uint32_t id) { return id != 0 ? CBehavior::GetEntityIfValid(id) : nullptr; }

}  // namespace

// ---- props -----------------------------------------------------------------------------------

void CTheatreBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The member table is static: it is built on the first call and shared by all props of this
    // class. Plays is a nested list and is therefore written separately after the table.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CTheatreBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(P, ActorSpawnPosition),
                                                  "ActorSpawnPosition", kTheatreOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(P, StageCenter), "StageCenter",
                                                  kTheatreOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(P, WarpPosition), "WarpPosition",
                                                  kTheatreOptional);
        // The one member a theatre type must give.
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, PlayDurationInSeconds), "PlayDurationInSeconds", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, LeaveTL), kTaskListsIDManagerKey, "LeaveTL",
                                   kTheatreOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, LeaveIntervalInSeconds), "LeaveIntervalInSeconds",
                                kTheatreOptional);
    });
    table.Serialize(serializer, this);
    SerializeStoredList(serializer, Plays, "Plays", kMaxPlays, kTheatreOptional,
                        [&](SPlay& play) { SerializePlay(serializer, play); });
}

// Plays are indexed by upgrade level, starting at 0. With three plays, levels 0 to 2 give a play,
// while -1 and 3 give null. The pointer points into Plays and must not outlive a change to that
// list.
const CTheatreBehaviorProps::SPlay* CTheatreBehaviorProps::GetPlay(int32_t level) const {
    return level >= 0 && static_cast<size_t>(level) < Plays.size() ? &Plays[static_cast<size_t>(level)] : nullptr;
}

// Ten turns make a second, so 90 seconds give 900 turns. The product is taken in 64 bits because a
// large number of seconds would wrap in 32. The lower bound of 1 also keeps GetPlayProgress from
// dividing by 0.
int32_t CTheatreBehaviorProps::GetPlayDurationInTurns() const {
    return static_cast<int32_t>(std::clamp<uint64_t>(uint64_t{PlayDurationInSeconds} * 10, 1, INT32_MAX / 2));
}

// Fractions of a turn are cut off: 0.25 seconds are 2.5 turns and give 2. Anything below one turn,
// and a value that is not finite, gives 1, so the next leave turn always lies ahead of the current
// one.
int32_t CTheatreBehaviorProps::GetLeaveIntervalInTurns() const {
    const float turns = LeaveIntervalInSeconds * 10.0f;
    if (!std::isfinite(turns) || turns < 1.0f) return 1;
    // The limit is tested before the cast, as converting a float too large for int32_t is
    // undefined.
    return turns >= static_cast<float>(INT32_MAX / 2) ? INT32_MAX / 2 : static_cast<int32_t>(turns);
}

// ---- life cycle -------------------------------------------------------------------------------

void CTheatreBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CTheatreBehavior;
        Tw::InitMemberDescBaseClass<T, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, PlayStartTurn), "PlayStartTurn", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, NextLeaveTurn), "NextLeaveTurn", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, EntertainmentProviderID), "EntertainmentProviderID", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, SeatsAssigned), "SeatsAssigned", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, UpgradesWhenPlayStarted), "UpgradesWhenPlayStarted", 0);
    });
    table.Serialize(serializer, this);
    // The running play's actors and their end animations follow the table.
    SerializeStoredList(serializer, Actors, "Actors", CTheatreBehaviorProps::kMaxActors, kTheatreOptional,
                        [&](uint32_t& id) { serializer->SerializeUInt32(id, "ID", 0); });
    SerializeStoredList(serializer, EndAnimsDurations, "EndAnimsDurations", CTheatreBehaviorProps::kMaxActors,
                        kTheatreOptional, [&](uint32_t& turns) { serializer->SerializeUInt32(turns, "Duration", 0); });
}

void CTheatreBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    if (CEntity* entity = GetEntity()) {
        // Lets other code stop a play by sending the event to the building; without a running play
        // the handler does nothing.
        entity->AddEventHandler(kEventEndPlay, NewHandler<Tw::CEvent>(this, &CTheatreBehavior::HandleEventEndPlay));
    }
}

void CTheatreBehavior::InitFromProperties(CBehaviorProps* props) {
    // The base class goes first, because CheckTheatre reads the props and may delete the entity.
    CBehavior::InitFromProperties(props);
    CheckTheatre(false);
}

void CTheatreBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    CheckTheatre(true);
}

// Null when the props are missing or of another class, so each user of the result checks it.
const CTheatreBehaviorProps* CTheatreBehavior::GetTheatreProps() const {
    return dynamic_cast<const CTheatreBehaviorProps*>(GetProps());
}

CUpgradableBuilding* CTheatreBehavior::GetTheatre() const { return CastEntityToUpgradableBuilding(GetEntity()); }

// Tests whether the building can work as a theatre and deletes its entity if not. Every upgrade
// level needs a play with at least one seat and one actor: a building with a highest level of 2
// needs plays 0, 1 and 2. Later code relies on this but still checks for null.
bool CTheatreBehavior::CheckTheatre(bool loaded) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || IsEntityInvalid()) return false;
    const CUpgradableBuilding* building = GetTheatre();
    bool fits = building != nullptr;
    if (fits && (GetOutStockBehavior(*entity) == nullptr || building->GetProducedGood().GoodType == 0)) {
        // After loading, a missing out-stock or produced good is tolerated: the building stays and
        // its plays are not examined. CanStartPlay then refuses to start while there is no
        // out-stock.
        if (loaded) return true;
        fits = false;
    }
    const CTheatreBehaviorProps* props = GetTheatreProps();
    fits = fits && props != nullptr;
    for (int32_t level = 0; fits && level <= building->GetMaxUpgradeLevel(); ++level) {
        const CTheatreBehaviorProps::SPlay* play = props->GetPlay(level);
        fits = play != nullptr && !play->Positions.empty() && !play->Actors.empty();
    }
    if (!fits) entity->Delete(false);
    return fits;
}

// The order matters. EndPlay sets NextLeaveTurn to the current turn, so with the release step last
// the first spectator can leave in the very turn the play ends.
void CTheatreBehavior::ExecuteTurn(int32_t turn) {
    StartEndAnimations(turn);
    CheckPlayEnd(turn);
    ReleaseSpectators(turn);
}

// Asks for every turn while a play runs or spectators leave, since StartEndAnimations compares
// turns for equality and would miss a skipped one. Otherwise the theatre sleeps without limit,
// which is why StartPlay and EndPlay wake the building.
int32_t CTheatreBehavior::GetIdleUntil(int32_t turn) const {
    return IsPlaying() || NextLeaveTurn >= 0 ? turn + 1 : INT32_MAX;
}

// A play cut short by the removal is ended properly, or its actors and the provider would remain
// without a theatre.
void CTheatreBehavior::OnEntityRemoved(bool keepEffect) {
    if (!keepEffect && IsPlaying()) EndPlay();
}

void CTheatreBehavior::HandleEventEndPlay(Tw::CEvent& /*event*/) {
    if (IsPlaying()) EndPlay();
}

// ---- queries ----------------------------------------------------------------------------------

bool CTheatreBehavior::IsBurning() const {
    const CUpgradableBuilding* building = GetTheatre();
    return building != nullptr && building->GetFireSize() > 0.0f;
}

// Rotates the offset by the building's orientation, then adds its position. For an unrotated
// theatre at (1000, 2000), the offset (100, -50) becomes (1100, 1950). Without an entity the
// offset comes back unchanged.
C2DVector CTheatreBehavior::ToWorld(float x, float y) const {
    const CEntity* entity = GetEntity();
    if (entity == nullptr) return C2DVector(x, y);
    return entity->Position + C2DVector(x, y).GetRotated(entity->Orientation);
}

bool CTheatreBehavior::CanStartPlay() const {
    // A NextLeaveTurn of 0 or more means that spectators of the last play may still be attached; a
    // new play has to wait until ReleaseOneSpectator finds none and sets it to -1.
    if (IsPlaying() || NextLeaveTurn >= 0 || IsBurning()) return false;
    const CUpgradableBuilding* building = GetTheatre();
    if (building == nullptr || !building->IsConstructionComplete() || building->Health != building->GetMaxHealth() ||
        building->IsWaitingForKnockDown()) {
        return false;
    }
    const CStockBehavior* stock = GetOutStockBehavior(*building);
    const uint32_t good = building->GetProducedGood().GoodType;
    // The out-stock must be filled to its limit: with room for 9 goods, 8 are not enough.
    return stock != nullptr && stock->GetMaxAmountOfGood(good) == stock->GetAvailableAmount(good);
}

// Gives the share of the play still to come, not the share done: 1 at the start, falling to 0. In
// a play of 900 turns, 225 turns after the start give 0.75. Without a play the result is 0.
float CTheatreBehavior::GetPlayProgress() const {
    const CTheatreBehaviorProps* props = GetTheatreProps();
    if (!IsPlaying() || props == nullptr) return 0.0f;
    const float elapsed = static_cast<float>(GetLogicTurn() - PlayStartTurn);
    return std::clamp(1.0f - elapsed / static_cast<float>(props->GetPlayDurationInTurns()), 0.0f, 1.0f);
}

// For a theatre this is the provider of its running play, or 0 once that entity is gone. For any
// other entity it is the provider it is attached to.
uint32_t CTheatreBehavior::GetEntertainmentProvider(CEntity& entity) {
    if (const auto* theatre = entity.GetBehavior<CTheatreBehavior>()) {
        const auto provider = static_cast<uint32_t>(theatre->EntertainmentProviderID);
        return TheatreEntity(provider) != nullptr ? provider : 0;
    }
    return entity.GetAttachedEntityOfType(ATTACHMENT_THEATRE_ENTERTAINMENT_PROVIDER);
}

uint32_t CTheatreBehavior::GetTheatreEntertainmentType() { return s_TheatreEntertainment.GetID(); }

// ---- a play ---------------------------------------------------------------------------------------

void CTheatreBehavior::StartPlayIfPossible() {
    if (CanStartPlay()) StartPlay();
}

// Creates the entity that holds the seats on offer as goods in its out-stock. Returns its id, or 0
// on failure, in which case a half-prepared entity is deleted again.
uint32_t CTheatreBehavior::SpawnEntertainmentProvider(uint32_t seats) {
    CUpgradableBuilding* building = GetTheatre();
    if (building == nullptr || GetTheatreEntertainmentType() == 0) return 0;
    CEntityCreator creator;
    creator.EntityType = GetTheatreEntertainmentType();
    creator.PlayerID = building->PlayerID;
    creator.Position = building->GetEntrancePosition();
    creator.Scale = 1.0f;
    CEntity* provider = TheatreEntity(BuildingSupport::CreateEntity(creator));
    if (provider == nullptr || provider->IsRemoved()) return 0;
    // Outside the region lists, searches that go through those lists do not come across the
    // provider.
    provider->RemoveFromRegionLists();
    provider->AttachEntity(ATTACHMENT_THEATRE_ENTERTAINMENT_PROVIDER, building->GetID(), 0, 0);
    CStockBehavior* stock = GetOutStockBehavior(*provider);
    // The good is the first type in the provider's own stock, not the one the theatre produces. A
    // missing stock also gives 0, so the test below stops before it uses the null pointer.
    const uint32_t good = stock != nullptr ? stock->GetGoodTypeByIndex(0) : 0;
    if (good == 0 || !stock->AddGood(CGoodAmount(good, seats), false, true, true)) {
        provider->Delete(false);
        return 0;
    }
    return provider->GetID();
}

// Replaces Actors with the settlers that could be created and given their first task list. Records
// that fail are passed over, so the list may end up empty; StartPlay treats that as failure.
void CTheatreBehavior::SpawnActors(const CTheatreBehaviorProps::SPlay& play) {
    CUpgradableBuilding* building = GetTheatre();
    Actors.clear();
    if (building == nullptr) return;
    for (const CTheatreBehaviorProps::SActor& record : play.Actors) {
        CSettler* actor = BuildingSupport::CreateSettlerInside(record.Type, building->PlayerID, building->Position,
                                                               building->Orientation, *building);
        if (actor == nullptr) continue;
        // The settler is created at the building's position and only then moved to its own spawn
        // place; the height is set separately because positions are 2D.
        actor->SetPosition(ToWorld(record.SpawnPosition.X, record.SpawnPosition.Y));
        actor->HeightOffset = record.SpawnPosition.Z;
        const auto* behavior = actor->GetBehavior<CActorBehavior>();
        if (behavior == nullptr || record.BeginPlayTL == 0) {
            actor->Delete(false);
            continue;
        }
        actor->AttachEntity(behavior->GetWorkplaceAttachmentType(), building->GetID(), 0, 0);
        actor->SetTaskList(record.BeginPlayTL, false, true);
        Actors.push_back(actor->GetID());
    }
}

// Everything that can fail comes first: the play record, the provider, the actors. Only then are
// goods used up and the play's state written, so a false result costs the theatre no goods and
// leaves it able to try again.
bool CTheatreBehavior::StartPlay() {
    CUpgradableBuilding* building = GetTheatre();
    const CTheatreBehaviorProps* props = GetTheatreProps();
    const CTheatreBehaviorProps::SPlay* play =
        building != nullptr && props != nullptr ? props->GetPlay(building->GetUpgradeLevel()) : nullptr;
    if (play == nullptr) return false;
    const uint32_t provider = SpawnEntertainmentProvider(static_cast<uint32_t>(play->Positions.size()));
    if (provider == 0) return false;
    SpawnActors(*play);
    if (Actors.empty()) {
        // Nobody plays: the seats offered for this play go with it, or
        // the entity would stay behind, unseen, holding them.
        if (CEntity* unused = TheatreEntity(provider)) unused->Delete(false);
        return false;
    }
    EntertainmentProviderID = static_cast<int32_t>(provider);
    const IAnimsProps* anims = GetLogicPointers().AnimsProps;
    EndAnimsDurations.clear();
    for (const CTheatreBehaviorProps::SActor& record : play->Actors) {
        // A record without an end animation gets 0, which puts its moment on the last turn of the
        // play.
        const int32_t turns = anims != nullptr && record.EndAnim != 0 ? anims->GetDuration(record.EndAnim) : 0;
        EndAnimsDurations.push_back(static_cast<uint32_t>(std::max(turns, 0)));
    }
    ConsumeProducedGoods();
    SeatsAssigned = 0;
    PlayStartTurn = GetLogicTurn();
    // The level is kept so that StartEndAnimations reads the same play that was started here.
    UpgradesWhenPlayStarted = static_cast<uint32_t>(std::max(building->GetUpgradeLevel(), 0));
    // No upgrade may start during the play, because AssignSeat picks the seats by the building's
    // current level. EndPlay lifts the ban.
    building->CanStartUpgrade_ = false;
    building->WakeUp();
    const int32_t player = building->PlayerID;
    const int32_t id = static_cast<int32_t>(building->GetID());
    // The scripts are called last, when the state of the play is complete.
    BuildingSupport::CallScript("GameCallback_PlayStarted", 2, player, id, 0, false);
    BuildingSupport::CallScript("GameCallback_Feedback_PlayStarted", 2, player, id, 0, true);
    return true;
}

// Takes everything available, so the stock has to fill up completely again before the next play.
void CTheatreBehavior::ConsumeProducedGoods() {
    const CUpgradableBuilding* building = GetTheatre();
    CStockBehavior* stock = building != nullptr ? GetOutStockBehavior(*building) : nullptr;
    if (stock == nullptr) return;
    const uint32_t good = building->GetProducedGood().GoodType;
    const uint32_t available = stock->GetAvailableAmount(good);
    if (available != 0) stock->RemoveGood(CGoodAmount(good, available), true);
}

// Starts each end animation just early enough to finish with the play. With a start at turn 1000,
// a duration of 900 and an animation of 30 turns, the task list is set at turn 1870. An animation
// longer than the play would be due before its start and is never set.
void CTheatreBehavior::StartEndAnimations(int32_t turn) {
    const CTheatreBehaviorProps* props = GetTheatreProps();
    if (!IsPlaying() || props == nullptr) return;
    const CTheatreBehaviorProps::SPlay* play = props->GetPlay(static_cast<int32_t>(UpgradesWhenPlayStarted));
    const int64_t end = int64_t{PlayStartTurn} + props->GetPlayDurationInTurns();
    for (size_t i = 0; i < Actors.size() && i < EndAnimsDurations.size(); ++i) {
        if (end - EndAnimsDurations[i] != turn) continue;
        const uint32_t list = play != nullptr && i < play->Actors.size() ? play->Actors[i].EndPlayTL : 0;
        CEntity* actor = TheatreEntity(Actors[i]);
        if (list != 0 && actor != nullptr) actor->SetTaskList(list, false, true);
    }
}

void CTheatreBehavior::CheckPlayEnd(int32_t turn) {
    const CTheatreBehaviorProps* props = GetTheatreProps();
    if (!IsPlaying()) return;
    const int64_t end = int64_t{PlayStartTurn} + (props != nullptr ? props->GetPlayDurationInTurns() : 0);
    // The comparison is strict: a play started at turn 1000 with 900 turns still runs at turn 1900
    // and ends at 1901. Fire ends it at once.
    if (IsBurning() || turn > end) EndPlay();
}

// Clears the stage and opens the leaving phase. Spectators are only moved here; they stay attached
// until ReleaseOneSpectator detaches them. Callers check IsPlaying first, since a second call
// would restart the leaving.
void CTheatreBehavior::EndPlay() {
    CUpgradableBuilding* building = GetTheatre();
    const CTheatreBehaviorProps* props = GetTheatreProps();
    if (building != nullptr) {
        building->CanStartUpgrade_ = true;
        const C2DVector warp = props != nullptr ? ToWorld(props->WarpPosition.X, props->WarpPosition.Y)
                                                : building->Position;
        for (uint32_t id : BuildingSupport::LinkedTo(building->ObserverEntities, ATTACHMENT_THEATRE_SPECTATOR)) {
            CEntity* spectator = TheatreEntity(id);
            if (spectator == nullptr) continue;
            // Moves the spectator from its seat to the warp place at ground offset 0. Adding it to
            // the region lists brings back those whom AssignSeat took out for want of a seat.
            spectator->SetPosition(warp);
            spectator->HeightOffset = 0.0f;
            spectator->AddToRegionLists();
        }
    }
    for (uint32_t id : Actors) {
        if (CEntity* actor = TheatreEntity(id)) actor->Delete(false);
    }
    Actors.clear();
    EndAnimsDurations.clear();
    if (CEntity* provider = TheatreEntity(static_cast<uint32_t>(EntertainmentProviderID))) provider->Delete(false);
    EntertainmentProviderID = 0;
    PlayStartTurn = -1;
    UpgradesWhenPlayStarted = 0;
    // Set even when nobody came: the next release step then finds no spectator and puts it to -1,
    // which frees the theatre for another play.
    NextLeaveTurn = GetLogicTurn();
    if (building != nullptr) building->WakeUp();
}

// ---- spectators ---------------------------------------------------------------------------------

void CTheatreBehavior::AddSpectator(CEntity& settler) {
    if (CEntity* entity = GetEntity()) {
        settler.AttachEntity(ATTACHMENT_THEATRE_SPECTATOR, entity->GetID(), 0,
                             static_cast<int32_t>(kEventSpectatorReleased));
    }
}

// Seats are given in order of arrival and are not handed out again during the play; StartPlay
// resets the count. With 20 seats, the 21st settler keeps its position but leaves the region
// lists.
void CTheatreBehavior::AssignSeat(CEntity& settler) {
    const CUpgradableBuilding* building = GetTheatre();
    const CTheatreBehaviorProps* props = GetTheatreProps();
    const CTheatreBehaviorProps::SPlay* play =
        building != nullptr && props != nullptr ? props->GetPlay(building->GetUpgradeLevel()) : nullptr;
    if (play == nullptr || SeatsAssigned >= play->Positions.size()) {
        settler.RemoveFromRegionLists();
        return;
    }
    const CTheatreBehaviorProps::SPlace& seat = play->Positions[SeatsAssigned];
    const C2DVector place = ToWorld(seat.X, seat.Y);
    settler.SetPosition(place);
    settler.HeightOffset = seat.Z;
    const C2DVector toStage = ToWorld(props->StageCenter.X, props->StageCenter.Y) - place;
    // Turns the settler towards the stage. A seat right at the stage centre has no direction to
    // it, so the orientation is left alone.
    if (!toStage.IsNearlyZero(1e-3f)) settler.SetOrientation(toStage.GetAngle());
    ++SeatsAssigned;
}

void CTheatreBehavior::ReleaseSpectators(int32_t turn) {
    if (IsBurning()) {
        NextLeaveTurn = 0;
        // In a fire all spectators go in the same turn. The loop ends because each true result has
        // removed one link, and the final false one has set NextLeaveTurn to -1. Any new path in
        // ReleaseOneSpectator that returns true must remove a link as well.
        while (ReleaseOneSpectator(turn)) {
        }
        return;
    }
    if (NextLeaveTurn < 0 || NextLeaveTurn > turn) return;
    ReleaseOneSpectator(turn);
}

// Returns true when it has dealt with one link and false when none is left, which ends the leaving
// phase.
bool CTheatreBehavior::ReleaseOneSpectator(int32_t turn) {
    CUpgradableBuilding* building = GetTheatre();
    const uint32_t id = building != nullptr
                            ? CEntity::GetAttachedEntityOfType(building->ObserverEntities, ATTACHMENT_THEATRE_SPECTATOR)
                            : 0;
    if (id == 0) {
        NextLeaveTurn = -1;
        return false;
    }
    CEntity* spectator = TheatreEntity(id);
    if (spectator == nullptr) {
        // The settler is gone but its link remains. Only the link is removed and NextLeaveTurn
        // stays as it is, so the next one need not wait for the interval.
        building->RemoveObserverEntity(ATTACHMENT_THEATRE_SPECTATOR, id);
        return true;
    }
    spectator->DetachEntity(ATTACHMENT_THEATRE_SPECTATOR, building->GetID(), false);
    const CTheatreBehaviorProps* props = GetTheatreProps();
    // Spaces out the departures: a release at turn 1900 with an interval of 20 turns allows the
    // next at 1920.
    NextLeaveTurn = turn + (props != nullptr ? props->GetLeaveIntervalInTurns() : 1);
    if (props != nullptr && props->LeaveTL != 0) {
        spectator->SetTaskList(props->LeaveTL, false, true);
    } else {
        // Without a leave task list the settler is put at the building's position, outside the
        // region lists, and told of its release directly by the event.
        spectator->RemoveFromRegionLists();
        spectator->SetPosition(building->Position);
        Tw::CEvent released(kEventSpectatorReleased);
        spectator->HandleEvent(released);
    }
    return true;
}

}  // namespace EGL
