/*
 * Runs an animal den turn by turn: strangers are looked for, missing animals made, and the den's
 * animals called home, let out or culled. What an animal is doing is held as links from it to the
 * den, with separate attachment types for belonging, entering, being inside and leaving, which the
 * den reads back from ObserverEntities. The animals' tasks report through NoteAnimalEntering,
 * TakeInAnimal and DropAnimalLeaving, which change these links. LeaveTurns plans the exits.
 * NextLeaveCheckTurn is the shared gate: ReleaseAnimal moves it ahead in an inactive season, which
 * holds back spawning and releasing and lets CullAnimal work.
 */
#include "EGameLogic/Animals/AnimalDen.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Animals/Animal.h"
#include "EGameLogic/Animals/AnimalProps.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/GridPredicates.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CDenProperties, EGL::CDenProperties::kClassId);
TW_REGISTER_CLASS(EGL::CDen, EGL::CDen::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kDenOptional = Tw::SerializationFlagOptional;
constexpr const char* kDenLeaveTurnTrace = "EGL::CDen::GetNewLeaveTurn";
constexpr const char* kDenInitTrace = "EGL::CDen::InitEntityFromProperties";
// Strangers the watch looks for: soldiers, settlers (attackable ones too)
// and carnivores.
constexpr uint32_t kDenWatchMask = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 6);

// Seconds to whole turns, bounded to what a turn number can hold.
int32_t SecondsToTurns(float seconds) {
    const double turns = static_cast<double>(seconds) * 10.0;
    // The negated test also catches NaN, which ends as 0. Negative times keep their sign, and both
    // ends are cut at a billion before the cast, since casting a value out of range is undefined.
    // 1.25 seconds give 12.5 and so 12 turns.
    if (!(turns > 0.0)) return turns < 0.0 ? static_cast<int32_t>(std::max(turns, -1e9)) : 0;
    return static_cast<int32_t>(std::min(turns, 1e9));
}

CSeasonsHandler* DenSeasons() {
    CGameLogic* logic = CGameLogic::Get();
    return logic != nullptr ? logic->GetSeasonsHandler() : nullptr;
}

// Gives null for id 0, an unknown id, a removed entity or a missing manager, so callers need a
// single test before they touch the animal.
CEntity* LiveDenEntity(uint32_t id) {
    CEntityManager* entities = GetEntityManager();
    CEntity* entity = id != 0 && entities != nullptr ? entities->LookupEntityByID(id) : nullptr;
    return entity != nullptr && !entity->IsRemoved() ? entity : nullptr;
}

// The den's own animals are no strangers to it.
class CNotInhabitantOf : public IEntityPredicate {
public:
    explicit CNotInhabitantOf(uint32_t den) : m_Den(den) {}
    bool Test(CEntity* entity) const override {
        // Compares with this den's id, so an animal that belongs to another den still counts as a
        // stranger.
        return entity != nullptr && entity->GetAttachedEntityOfType(ATTACHMENT_DEN_INHABITANT) != m_Den;
    }

private:
    uint32_t m_Den;
};

}  // namespace

// --- props ----------------------------------------------------------------------------------

void CDenProperties::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    CEntityProps::Serialize(serializer, version);
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CDenProperties;
        constexpr uint32_t o = kDenOptional;
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, NumberOfAnimals), "NumberOfAnimals", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, SearchRadius), "SearchRadius", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, SearchIntervalInSeconds), "SearchIntervalInSeconds", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, FleeToDenTL), kTaskListsIDManagerKey, "FleeToDenTL",
                                   o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, RoamOutsideDenTL), kTaskListsIDManagerKey,
                                   "RoamOutsideDenTL", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, AnimalType), kEntityTypesIDManagerKey, "AnimalType",
                                   o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, RemainInDenMinSeconds), "RemainInDenMinSeconds", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, RemainInDenMaxSeconds), "RemainInDenMaxSeconds", o);
    });
    table.Serialize(serializer, this);
    // Stored values may be negative or in the wrong order; GetNewLeaveTurn subtracts the minimum
    // from the maximum and relies on this repair.
    if (serializer->IsReading()) MakeStayTimesSound();
}

void CDenProperties::MakeStayTimesSound() {
    // Written as a negated comparison because NaN fails every comparison and would slip through a
    // plain "less than 0".
    if (!(RemainInDenMinSeconds >= 0.0f)) RemainInDenMinSeconds = 0.0f;
    if (!(RemainInDenMaxSeconds >= 0.0f)) RemainInDenMaxSeconds = 0.0f;
    // The maximum wins: a stored minimum of 5 with a maximum of 3 becomes 3 and 3.
    RemainInDenMinSeconds = std::min(RemainInDenMinSeconds, RemainInDenMaxSeconds);
}

// The lower bound of 1 matters for short intervals: 0.05 seconds truncate to 0 turns, which would
// leave NextSearchTurn at the current turn.
int32_t CDenProperties::SearchIntervalTurns() const { return std::max(1, SecondsToTurns(SearchIntervalInSeconds)); }

void CDenProperties::CollectResourceIDs(SPreloadResourceIDs& lists) {
    CEntityProps::CollectResourceIDs(lists);
    if (AnimalType != 0 && NumberOfAnimals != 0) lists.EntityTypes.push_back(AnimalType);
}

// --- stored state -----------------------------------------------------------------------------

void CDen::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using D = CDen;
        constexpr uint32_t o = kDenOptional;
        Tw::InitMemberDescBaseClass<D, CEntity>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(D, NextSearchTurn), "NextSearchTurn", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(D, NextLeaveCheckTurn), "NextLeaveCheckTurn", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(D, EnemyNear), "EnemyNear", o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(D, ApproachPoint), "ApproachPoint", o);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading()) {
        LeaveTurns.clear();
        const uint32_t count = serializer->BeginOfCollection("LeaveTurns", 0, kDenOptional);
        for (uint32_t i = 0; i < count; ++i) {
            int32_t turn = 0;
            serializer->SerializeInt32(turn, "Turn", 0);
            // Entries past the limit are still read, so that the stream stays in step, but
            // dropped. ReleaseAnimal draws the plan anew if its length then differs from the
            // number of animals inside.
            if (LeaveTurns.size() < kMaxLeaveTurns) LeaveTurns.push_back(turn);
        }
        serializer->EndOfCollection();
        return;
    }
    serializer->BeginOfCollection("LeaveTurns", static_cast<uint32_t>(LeaveTurns.size()), kDenOptional);
    for (int32_t& turn : LeaveTurns) serializer->SerializeInt32(turn, "Turn", 0);
    serializer->EndOfCollection();
}

// --- lifecycle -----------------------------------------------------------------------------------

const CDenProperties* CDen::GetDenProps() const {
    const CEntityProps* props = GetTypeProps();
    if (props == nullptr) {
        const CEntitiesProps* all = GetEntityServices().EntitiesProps;
        props = all != nullptr ? all->GetProps(EntityType) : nullptr;
    }
    // The cast yields null both for missing props and for props of another class, so one null test
    // by the caller covers both.
    return dynamic_cast<const CDenProperties*>(props);
}

// Deletes the den when its type can't work: it needs a known animal type, a roaming list, a radius
// that is not negative (NaN fails too) and, if it watches, a flee list. Without a props table the
// animal type is accepted by its id alone.
bool CDen::CheckProps() {
    const CDenProperties* props = GetDenProps();
    const CEntitiesProps* all = GetEntityServices().EntitiesProps;
    const bool typeKnown = props != nullptr && props->AnimalType != 0 &&
                           (all == nullptr || all->GetProps(props->AnimalType) != nullptr);
    const bool fits = typeKnown && props->RoamOutsideDenTL != 0 && props->SearchRadius >= 0.0f &&
                      (!props->IsWatching() || props->FleeToDenTL != 0);
    if (!fits && !IsRemoved()) Delete(false);
    return fits;
}

void CDen::InitEntityFromProperties() {
    CEntity::InitEntityFromProperties();
    if (IsRemoved() || !CheckProps()) return;
    // GetDenProps can't be null here, because CheckProps has just returned true.
    const int32_t interval = GetDenProps()->SearchIntervalTurns();
    // The random offset within one interval keeps dens created in the same turn from all searching
    // in the same turn.
    NextSearchTurn =
        GetLogicTurn() + static_cast<int32_t>(GetLogicRandom16(kDenInitTrace).Random(static_cast<uint32_t>(interval)));
}

void CDen::SetPosition(const C2DVector& position) {
    CEntity::SetPosition(position);
    // (0, 0) marks the cached point as unset, so the next GetEntrancePosition works it out from
    // the new place.
    ApproachPoint = C2DVector();
}

void CDen::SetOrientation(float radians) {
    CEntity::SetOrientation(radians);
    // The offset from the props turns with the den, so a new orientation makes the cached point
    // stale as well.
    ApproachPoint = C2DVector();
}

void CDen::RemoveFromWorld(bool keepEffect) {
    if (!keepEffect) {
        // Goes over a copy of the ids, so deleting an animal can't disturb the loop. The
        // inhabitant link also covers animals that are outside at the moment.
        for (const uint32_t id : AnimalsOf(ATTACHMENT_DEN_INHABITANT)) {
            if (CEntity* animal = LiveDenEntity(id)) animal->Delete(false);
        }
    }
    CEntity::RemoveFromWorld(keepEffect);
}

// --- the animals ---------------------------------------------------------------------------------

std::vector<uint32_t> CDen::AnimalsOf(int32_t attachmentType) const {
    std::vector<int32_t> ids;
    CEntity::CollectAttachedIDs(const_cast<CDen*>(this)->ObserverEntities, attachmentType, ids);
    std::vector<uint32_t> animals;
    for (const int32_t id : ids) {
        if (id > 0) animals.push_back(static_cast<uint32_t>(id));
    }
    return animals;
}

bool CDen::HasAnimal(int32_t attachmentType, uint32_t animalId) const {
    return const_cast<CDen*>(this)->ObserverEntities.Contains(attachmentType, static_cast<int32_t>(animalId));
}

uint32_t CDen::GetInhabitantCount() const {
    return const_cast<CDen*>(this)->ObserverEntities.Count(ATTACHMENT_DEN_INHABITANT);
}

uint32_t CDen::GetAnimalsInsideCount() const {
    return const_cast<CDen*>(this)->ObserverEntities.Count(ATTACHMENT_DEN_INHABITANT_ENTERED_DEN);
}

int32_t CDen::GetNewLeaveTurn(int32_t turn) const {
    const CDenProperties* props = GetDenProps();
    const float minimum = props != nullptr ? props->RemainInDenMinSeconds : 0.0f;
    const float maximum = props != nullptr ? props->RemainInDenMaxSeconds : 0.0f;
    // A range below one turn (equal stay times) draws all the same and adds
    // nothing: there is nothing to take the remainder of.
    const int32_t range = SecondsToTurns(maximum - minimum);
    // With stays of 1 to 3 seconds the draw is from a range of 20 turns and the shortest stay adds
    // 10, so a draw of 7 at turn 100 gives turn 117.
    const uint32_t r = GetLogicRandom16(kDenLeaveTurnTrace).Random(range > 0 ? static_cast<uint32_t>(range) : 0u);
    // Summed in 64 bits and then cut to the largest turn number, as two long stays could overflow
    // 32 bits.
    const int64_t leave = int64_t{turn} + r + std::max(0, SecondsToTurns(minimum));
    return static_cast<int32_t>(std::min<int64_t>(leave, INT32_MAX));
}

// A swap is enough because readers look at the last entry alone; the others stay unsorted. {5, 3,
// 9} becomes {5, 9, 3}.
void CDen::KeepSmallestLast() {
    if (LeaveTurns.empty()) return;
    auto smallest = std::min_element(LeaveTurns.begin(), LeaveTurns.end());
    std::iter_swap(smallest, LeaveTurns.end() - 1);
}

// Returns the cached point while its cell is inside the grid and unblocked, and otherwise looks
// for a new one. The cell is tested on each call, so a point that gets blocked later is replaced.
// Without a landscape the den's own position is returned and the cache left alone.
C2DVector CDen::GetEntrancePosition() const {
    const CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr) return GetPosition();
    // Cells are 100 units wide. Rounding down matters left of the map: -50 gives column -1, which
    // is outside, where a plain cast would give column 0.
    const int32_t column = static_cast<int32_t>(std::floor(ApproachPoint.X / 100.0f));
    const int32_t row = static_cast<int32_t>(std::floor(ApproachPoint.Y / 100.0f));
    CUnblockedWithSize free(*landscape, 1);
    const bool unset = ApproachPoint.X == 0.0f && ApproachPoint.Y == 0.0f;
    if (unset || !landscape->IsInsideSquareGrid(column, row) || !free.Test(column, row)) {
        const CEntityProps* props = GetTypeProps();
        const C2DVector offset = props != nullptr ? props->ApproachPos : C2DVector();
        const C2DVector wanted = GetPosition() + offset.GetRotated(Orientation);
        // Twice the side of the grid in world units, so the search reaches the whole map from a
        // den standing anywhere on it.
        const float anywhere = 2.0f * static_cast<float>(landscape->GetGrid().GetSide()) * 100.0f;
        C2DVector found;
        // If no free cell is found, the wanted point is used although it failed the test, and it
        // is tried again on the next call.
        ApproachPoint = landscape->FindNearestPositionWithPredicate(wanted, anywhere, free, found) ? found : wanted;
    }
    return ApproachPoint;
}

// Reverses the step from offset to world point in GetEntrancePosition: first the den's position is
// taken off, then its rotation undone.
C2DVector CDen::GetApproachPos() const { return (GetEntrancePosition() - GetPosition()).GetRotated(-Orientation); }

void CDen::NoteAnimalEntering(uint32_t animalId) {
    CEntity* animal = LiveDenEntity(animalId);
    if (animal == nullptr || HasAnimal(ATTACHMENT_DEN_INHABITANT_ENTERING_DEN, animalId)) return;
    // While this link stands, ReleaseAnimal lets no animal out and CallAnimalsHome leaves this one
    // alone.
    animal->AttachEntity(ATTACHMENT_DEN_INHABITANT_ENTERING_DEN, GetID(), 0, 0);
}

// Turns an entering animal into one inside and plans its exit. SpawnAnimal uses it too, for an
// animal that has no entering link yet.
void CDen::TakeInAnimal(uint32_t animalId) {
    CEntity* animal = LiveDenEntity(animalId);
    if (animal == nullptr) return;
    if (HasAnimal(ATTACHMENT_DEN_INHABITANT_ENTERING_DEN, animalId)) {
        animal->DetachEntity(ATTACHMENT_DEN_INHABITANT_ENTERING_DEN, GetID(), false);
    }
    // A second call for the same animal must stop here, or LeaveTurns would hold more entries than
    // there are animals inside.
    if (HasAnimal(ATTACHMENT_DEN_INHABITANT_ENTERED_DEN, animalId)) return;
    LeaveTurns.push_back(GetNewLeaveTurn(GetLogicTurn()));
    KeepSmallestLast();
    animal->AttachEntity(ATTACHMENT_DEN_INHABITANT_ENTERED_DEN, GetID(), 0, 0);
}

// Ends the leaving state. From then on another animal may be released, and this one can be called
// home.
void CDen::DropAnimalLeaving(uint32_t animalId) {
    CEntity* animal = LiveDenEntity(animalId);
    if (animal != nullptr && HasAnimal(ATTACHMENT_DEN_INHABITANT_LEAVING_DEN, animalId)) {
        animal->DetachEntity(ATTACHMENT_DEN_INHABITANT_LEAVING_DEN, GetID(), false);
    }
}

// --- the turn --------------------------------------------------------------------------------

void CDen::ExecuteTurn() {
    // The order counts: the watch comes first so that the later steps see a fresh EnemyNear, and a
    // spawned animal is already linked as inside when the others are called home. Removal is
    // tested again between steps, so a den removed on the way does nothing more.
    const CDenProperties* props = GetDenProps();
    if (props != nullptr && !IsRemoved()) {
        const int32_t turn = GetLogicTurn();
        Watch(*props, turn);
        // Adds at most one animal a turn, and none while an inactive season holds the gate shut.
        // Lost animals are replaced the same way once it opens.
        if (NextLeaveCheckTurn <= turn && GetInhabitantCount() < props->NumberOfAnimals) SpawnAnimal(*props);
        if (EnemyNear) CallAnimalsHome(*props);
        if (!IsRemoved()) ReleaseAnimal(*props, turn);
        if (!IsRemoved()) CullAnimal(turn);
    }
    if (!IsRemoved()) CEntity::ExecuteTurn();
}

void CDen::Watch(const CDenProperties& props, int32_t turn) {
    if (!props.IsWatching()) return;
    const int32_t interval = props.SearchIntervalTurns();
    // The first test is strict: after a search at turn 100 with an interval of 10 the next comes
    // at turn 111. The second skips searches during a seasonal pause until shortly before its end:
    // with the gate at turn 500 they resume at turn 491.
    if (!(NextSearchTurn < turn) || !(int64_t{NextLeaveCheckTurn} < int64_t{turn} + interval)) return;
    NextSearchTurn = turn + interval;
    CPickFirst first;
    CNotInhabitantOf stranger(GetID());
    // Each search sets or clears the flag; between searches the last answer stands.
    EnemyNear = FindEntitiesInRange(first, GetPosition(), props.SearchRadius, kDenWatchMask, &stranger) != 0;
}

void CDen::SpawnAnimal(const CDenProperties& props) {
    CGameLogic* logic = CGameLogic::Get();
    if (logic == nullptr) return;
    CEntityCreator creator;
    creator.EntityType = props.AnimalType;
    creator.Position = GetPosition();
    creator.PlayerID = PlayerID;
    creator.Scale = 1.0f;
    CEntity* made = LiveDenEntity(logic->CreateEntity(creator, true));
    // A failed creation leaves the inhabitant count as it was, so the next turn tries again.
    if (made == nullptr) return;
    auto* animal = dynamic_cast<CAnimal*>(made);
    // The type's props may name something that is no animal; it is deleted at once, before any
    // link to the den is made.
    if (animal == nullptr) {
        made->Delete(false);
        return;
    }
    // This link makes the animal count towards NumberOfAnimals, wherever it goes later.
    animal->AttachEntity(ATTACHMENT_DEN_INHABITANT, GetID(), 0, 0);
    // Season and flight are the den's business from here on: ReleaseAnimal checks the season and
    // CallAnimalsHome orders the retreat.
    animal->SeasonHandlingEnabled = false;
    animal->FleeingEnabled = false;
    animal->UseDefaultTLIfNoTLSet = false;
    // Inside the den: out of sight until its roaming list lets it appear.
    animal->SetVisible(false);
    TakeInAnimal(animal->GetID());
}

void CDen::CallAnimalsHome(const CDenProperties& props) {
    for (const uint32_t id : AnimalsOf(ATTACHMENT_DEN_INHABITANT)) {
        // Animals inside or on their way in need no call. One that is leaving is passed over until
        // its link is dropped; a later turn calls it if the stranger is still near.
        if (HasAnimal(ATTACHMENT_DEN_INHABITANT_ENTERED_DEN, id) || HasAnimal(ATTACHMENT_DEN_INHABITANT_ENTERING_DEN, id) ||
            HasAnimal(ATTACHMENT_DEN_INHABITANT_LEAVING_DEN, id)) {
            continue;
        }
        CEntity* animal = LiveDenEntity(id);
        if (animal == nullptr) continue;
        // One already running home keeps its walk.
        const STaskListItem* running = animal->GetCurrentTaskListItem();
        if (running != nullptr && running->TaskListID == props.FleeToDenTL) continue;
        animal->SetTaskList(props.FleeToDenTL, false, true);
    }
}

void CDen::ReleaseAnimal(const CDenProperties& props, int32_t turn) {
    if (EnemyNear || NextLeaveCheckTurn > turn) return;
    // One animal at a time: nobody sets out while another is still on its way in or out.
    if (ObserverEntities.Count(ATTACHMENT_DEN_INHABITANT_LEAVING_DEN) != 0 ||
        ObserverEntities.Count(ATTACHMENT_DEN_INHABITANT_ENTERING_DEN) != 0) {
        return;
    }
    const std::vector<uint32_t> inside = AnimalsOf(ATTACHMENT_DEN_INHABITANT_ENTERED_DEN);
    if (inside.empty()) return;
    // The counts part when an animal is deleted inside, for example by CullAnimal, which leaves
    // LeaveTurns alone. Entries belong to no particular animal, so the whole plan is drawn again
    // from the current turn.
    if (LeaveTurns.size() != inside.size()) {
        LeaveTurns.resize(inside.size());
        for (int32_t& leave : LeaveTurns) leave = GetNewLeaveTurn(turn);
        KeepSmallestLast();
    }
    if (LeaveTurns.back() > turn) return;
    auto* animal = dynamic_cast<CAnimal*>(LiveDenEntity(inside.back()));
    const CAnimalProps* animalProps = animal != nullptr ? animal->GetAnimalProps() : nullptr;
    if (animalProps == nullptr) return;
    const CSeasonsHandler* seasons = DenSeasons();
    // In an inactive season the gate moves one month ahead instead of an animal going out. With
    // months of 600 turns, a check at turn 1000 sets it to 1600. The due leave turn stays in the
    // list.
    if (seasons != nullptr && animalProps->IsInactiveInSeason(seasons->GetSeasonOfMonth(seasons->GetMonth(false)))) {
        const int64_t pause = int64_t{turn} + seasons->GetMonthDurationInTurns();
        NextLeaveCheckTurn = static_cast<int32_t>(std::min<int64_t>(pause, INT32_MAX));
        return;
    }
    LeaveTurns.pop_back();
    // The link changes from inside to leaving before the roaming list is set, so the den already
    // counts the animal as on its way when its task starts.
    animal->DetachEntity(ATTACHMENT_DEN_INHABITANT_ENTERED_DEN, GetID(), false);
    animal->AttachEntity(ATTACHMENT_DEN_INHABITANT_LEAVING_DEN, GetID(), 0, 0);
    animal->SetTaskList(props.RoamOutsideDenTL, false, true);
}

void CDen::CullAnimal(int32_t turn) {
    const CSeasonsHandler* seasons = DenSeasons();
    const int32_t halfMonth = seasons != nullptr ? seasons->GetMonthDurationInTurns() / 2 : 0;
    // Culls one animal a turn while at least half a month of the pause is left: with months of 600
    // turns and the gate at 1600, from turn 1000 through turn 1300. The second test is for a half
    // month of 0, where the first would let animals die without any pause.
    if (int64_t{NextLeaveCheckTurn} < int64_t{turn} + halfMonth || NextLeaveCheckTurn <= turn) return;
    const std::vector<uint32_t> inside = AnimalsOf(ATTACHMENT_DEN_INHABITANT_ENTERED_DEN);
    if (inside.empty()) return;
    if (CEntity* animal = LiveDenEntity(inside.back())) animal->Delete(false);
}

}  // namespace EGL
