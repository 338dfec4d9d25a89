/*
 * Handles the building side of a marketplace: loading and saving its state, making the three slot
 * buildings and the ring of roads, and lending slots to merchants and entertainers. Slots are
 * known by index 0 to 2. MarketSlots maps an index to an entity id, FreeIndices lists what
 * merchants may take, and EntertainerPositions and TablePositions list what performers and
 * festival tables hold. The slot buildings are made in an executed turn rather than at
 * construction, so the slot ids are 0 until then. Festival code works on the same lists, so a
 * change to how an index is held affects both sides.
 */
#include "EGameLogic/Buildings/Marketplace.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/StoredList.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/Festivals.h"
#include "EGameLogic/Roads/RoadCreator.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

using namespace BuildingSupport;

TW_REGISTER_CLASS(EGL::CMarketplaceProps, CMarketplaceProps::kClassId);
TW_REGISTER_CLASS(EGL::CMarketplace, CMarketplace::kClassId);

namespace {

constexpr float kMarketTwoPi = 6.2831855f;
// Upper bound for the two lists in the props; the lists a marketplace stores for itself use
// kMaxStoredEntries.
constexpr uint32_t kMaxMarketPropsEntries = 4096;
// World coordinates beyond this (or no number) lie off any map: they have no
// square to ask for.
constexpr float kFarOffMap = 1.0e9f;

}  // namespace

CMarketplace* CastEntityToMarketplace(CEntity* entity) { return dynamic_cast<CMarketplace*>(entity); }

// The member table is static: it is built on the first call and holds offsets, not pointers, so
// one table serves all props objects. The two vectors cannot be described by an offset entry and
// are written element by element after it.
void CMarketplaceProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CMarketplaceProps, CWellProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CMarketplaceProps, SlotType), kEntityTypesIDManagerKey,
                                   "SlotType", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CMarketplaceProps, SlotPlacementRadius),
                                "SlotPlacementRadius", o);
    });
    table.Serialize(serializer, this);
    constexpr uint32_t o = Tw::SerializationFlagOptional;
    SerializeStoredList(serializer, MaxStockAmounts, "MaxStockAmounts", kMaxMarketPropsEntries, o,
                        [&](uint32_t& value) { serializer->SerializeUInt32(value, "MaxStockAmount", 0); });
    SerializeStoredList(serializer, RoadPoints, "RoadPoints", kMaxMarketPropsEntries, o,
                        [&](C2DVector& value) { SerializeC2DVector(serializer, value, "RoadPoint"); });
}

// HandleEventProduction takes a CEventGoodAmount, so EVENT_MARKETPLACE_PRODUCTION has to be raised
// with an object of that class. The second handler does nothing unless a festival is being hosted.
CMarketplace::CMarketplace() {
    AddEventHandler(EVENT_MARKETPLACE_SECOND, NewHandler<Tw::CEvent>(this, &CMarketplace::HandleEventSecond));
    AddEventHandler(EVENT_MARKETPLACE_PRODUCTION,
                    NewHandler<Tw::CEvent>(this, &CMarketplace::HandleEventProduction));
}

// One path serves both saving and loading: scalars go through the member table, lists follow, and
// after a load the lists are repaired so that the slot methods can index MarketSlots without
// further range checks.
void CMarketplace::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        using M = CMarketplace;
        Tw::InitMemberDescBaseClass<M, CWell>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(M, SlotsNotConstructed), "SlotsNotConstructed", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(M, HostingFestival), "HostingFestival", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(M, ForceGetSpouseAtFestival), "ForceGetSpouseAtFestival", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(M, SecondsTillFestivalEnd), "SecondsTillFestivalEnd", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(M, FestivalIndex), "FestivalIndex", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(M, LastFestivalMonth), "LastFestivalMonth", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(M, FestivalEndTurn), "FestivalEndTurn", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(M, Bachlors), "Bachlors", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(M, WorkersThatFoundSpousesAtFestival),
                                 "WorkersThatFoundSpousesAtFestival", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(M, WorkersThatFoundSpousesAtFestivalByBrisken),
                                 "WorkersThatFoundSpousesAtFestivalByBrisken", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(M, LastNrOfBachlorsCheckTurn), "LastNrOfBachlorsCheckTurn",
                                o);
    });
    (void)version;
    table.Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    // The lists are passed with flag 0, while the scalar members above are marked optional.
    const auto ids = [&](std::vector<int32_t>& list, const char* collection, const char* element) {
        SerializeStoredList(serializer, list, collection, kMaxStoredEntries, 0,
                            [&](int32_t& value) { serializer->SerializeInt32(value, element, 0); });
    };
    const auto indices = [&](std::vector<uint32_t>& list, const char* collection) {
        SerializeStoredList(serializer, list, collection, kMaxStoredEntries, 0,
                            [&](uint32_t& value) { serializer->SerializeUInt32(value, "Position", 0); });
    };
    ids(MarketSlots, "MarketSlots", "Slot");
    ids(FreeIndices, "FreeIndices", "Slot");
    ids(DecorEntities, "DecorEntities", "DecorEntity");
    SerializeStoredList(serializer, BachlorettePositions, "BachlorettePositions", kMaxStoredEntries, 0,
                        [&](C2DVector& value) { SerializeC2DVector(serializer, value, "Position"); });
    indices(EntertainerPositions, "EntertainerPositions");
    indices(TablePositions, "TablePositions");
    ids(RoadIDs, "RoadIDs", "RoadID");
    // The repairs below are for freshly read lists; saving leaves the live state as it is.
    if (!reading) return;
    // Slot indices outside the three slots are dropped, and the slot list
    // always has its three entries.
    MarketSlots.resize(kSlotCount, 0);
    // A free index listed twice would hand its slot to two merchants.
    std::vector<int32_t> free;
    // Order is kept because TakeFreeMarketSlot serves the list from the front. A stored {2, 5, 2,
    // 0} becomes {2, 0}: 5 is out of range and the second 2 is a repeat.
    for (int32_t i : FreeIndices) {
        if (i >= 0 && i < static_cast<int32_t>(kSlotCount) && std::find(free.begin(), free.end(), i) == free.end()) {
            free.push_back(i);
        }
    }
    FreeIndices = std::move(free);
    std::erase_if(EntertainerPositions, [](uint32_t i) { return i >= kSlotCount; });
    std::erase_if(TablePositions, [](uint32_t i) { return i >= kSlotCount; });
    // Places that are blocked on the loaded map are dropped, so TakeBachlorettePosition does not
    // hand them out. Without a landscape IsBlocked answers false and the list stays whole.
    std::erase_if(BachlorettePositions, [&](const C2DVector& p) { return IsBlocked(p); });
}

// The pointer is borrowed from the entity type's props. It becomes null when those props are of
// another class, which is why its users test it first.
void CMarketplace::TakeMarketplaceProps() {
    m_MarketplaceProps = dynamic_cast<const CMarketplaceProps*>(GetTypeProps());
}

void CMarketplace::InitEntityFromProperties() {
    CWell::InitEntityFromProperties();
    TakeMarketplaceProps();
}

// The props pointer is not among the stored members, so a loaded marketplace has to fetch it again
// just as a newly placed one does.
void CMarketplace::InitEntityAfterLoad() {
    CWell::InitEntityAfterLoad();
    TakeMarketplaceProps();
}

const CFestivalsProperties* CMarketplace::GetFestivalsProps() const { return GetLogicPointers().FestivalsProps; }

// Returns the address of an entry owned by the festivals props; the caller must not delete it.
const CFestivalProperties* CMarketplace::GetFestival(uint32_t index) const {
    const CFestivalsProperties* festivals = GetFestivalsProps();
    return festivals != nullptr ? &festivals->GetFestival(index) : nullptr;
}

// Without a landscape nothing counts as blocked.
bool CMarketplace::IsBlocked(const C2DVector& position) const {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return false;
    // The test is written as a negated "less than" because comparisons with NaN are false, so NaN
    // ends up here as blocked too. It must come before SquareOf, since such values have no
    // meaningful square.
    if (!(std::fabs(position.X) < kFarOffMap && std::fabs(position.Y) < kFarOffMap)) return true;
    return landscape->IsSquareBlocked(SquareOf(position.X), SquareOf(position.Y));
}

// A settler links itself by calling AttachEntity with the marketplace's id; the marketplace sees
// that link from the other end, in ObserverEntities.
bool CMarketplace::IsAttachedAs(int32_t type, uint32_t settler) {
    return ObserverEntities.Contains(type, static_cast<int32_t>(settler));
}

// The range check comes first because MarketSlots is indexed directly. A slot whose entity is
// gone, or is no building, also gives null.
CBuilding* CMarketplace::GetSlotBuilding(uint32_t index) const {
    return index < kSlotCount ? CastEntityToBuilding(LookupEntity(static_cast<uint32_t>(MarketSlots[index]))) : nullptr;
}

// The offset is turned by the building's orientation before it is added, so decor keeps its layout
// relative to the marketplace.
C2DVector CMarketplace::DecorSpot(const C2DVector& relative) const { return Position + relative.GetRotated(Orientation); }

// ---- turn, roads and removal ------------------------------------------------------------

void CMarketplace::ExecuteTurn() {
    CWell::ExecuteTurn();
    // The base turn may have removed the marketplace; making slots afterwards would leave them
    // behind without an owner to delete them.
    if (IsRemoved()) return;
    // The flag is saved with the marketplace, so one loaded with its slots already made does not
    // get a second set.
    if (SlotsNotConstructed) {
        CreateMarketSlots();
        SlotsNotConstructed = false;
    }
}

// Asking for the very next turn makes sure ExecuteTurn runs soon enough to make the slots, however
// long the base would idle.
int32_t CMarketplace::GetIdleUntil(int32_t turn) const {
    return SlotsNotConstructed ? turn + 1 : CWell::GetIdleUntil(turn);
}

// Places the slots a third of a turn apart, at 0, about 2.094 and about 4.189 radians from the
// direction (0, 1). The building's own orientation plays no part, so the slots keep the same world
// directions however it is turned.
void CMarketplace::CreateMarketSlots() {
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        C2DVector direction = C2DVector(0.0f, 1.0f).GetRotated(static_cast<float>(i) * kMarketTwoPi / 3.0f).GetNormalized();
        CEntityCreator creator;
        creator.EntityType = m_MarketplaceProps != nullptr ? m_MarketplaceProps->SlotType : 0;
        creator.PlayerID = PlayerID;
        creator.Position = Position + direction * (m_MarketplaceProps != nullptr ? m_MarketplaceProps->SlotPlacementRadius : 0.0f);
        creator.Orientation = direction.GetAngle();
        creator.Name = "Market slot";
        // Without a slot type nothing is created and the id stays 0, which the lookups treat as no
        // slot.
        MarketSlots[i] = creator.EntityType != 0 ? static_cast<int32_t>(CreateEntity(creator)) : 0;
    }
}

// Joins each road point to the next and the last back to the first: four points give the segments
// 0-1, 1-2, 2-3 and 3-0. Nothing is laid unless props, road manager and landscape are all there.
void CMarketplace::CreateRoads() {
    CRoadManager* roads = CRoadManager::Get();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (m_MarketplaceProps == nullptr || roads == nullptr || landscape == nullptr) return;
    const std::vector<C2DVector>& points = m_MarketplaceProps->RoadPoints;
    // Turns world coordinates into the nearest grid point, 100 units apart: 249 gives 2 and 250
    // gives 3. Only the success of GetBlockingWord matters here; the word itself is thrown away.
    // The far-off test comes first because casting such a float to an integer is undefined.
    const auto inGrid = [&](const C2DVector& p) {
        if (!(std::fabs(p.X) < kFarOffMap && std::fabs(p.Y) < kFarOffMap)) return false;
        uint32_t word = 0;
        return landscape->GetBlockingWord(static_cast<int32_t>(std::floor(p.X * 0.01f + 0.5f)),
                                          static_cast<int32_t>(std::floor(p.Y * 0.01f + 0.5f)), word);
    };
    for (size_t i = 0; i < points.size(); ++i) {
        const C2DVector start = Position + points[i].GetRotated(Orientation);
        const C2DVector end = Position + points[(i + 1) % points.size()].GetRotated(Orientation);
        // A single point is its own successor and gives no road. Two equal neighbours likewise end
        // the ring at that point.
        if (start == end) break;
        // A segment with an end off the grid is left out, and the remaining segments are still
        // laid.
        if (!inGrid(start) || !inGrid(end)) continue;
        CRoadCreator creator;
        creator.Start = start;
        creator.End = end;
        creator.PlayerID = PlayerID;
        creator.Trail = false;
        const uint32_t id = roads->CreateRoad(creator);
        if (id == 0) continue;
        // The ring belongs to the marketplace: a saved map does not keep it
        // (the marketplace lays it anew when the map is loaded).
        if (CRoad* road = roads->GetRoad(id)) road->CanBeSplit = false;
        // Remembered so that RemoveFromWorld can delete the roads again.
        RoadIDs.push_back(static_cast<int32_t>(id));
    }
}

// A quiet removal leaves festival, roads and slots alone and runs just the base's part.
void CMarketplace::RemoveFromWorld(bool quiet) {
    // A running festival ends while its tables and guests are still linked:
    // the base's removal drops every link.
    if (!quiet && HostingFestival) EndFestival();
    CWell::RemoveFromWorld(quiet);
    if (quiet) return;
    if (CRoadManager* roads = CRoadManager::Get()) {
        for (int32_t id : RoadIDs) {
            // A road may have been deleted by other means since it was laid, so its id is looked
            // up first.
            if (roads->GetRoad(static_cast<uint32_t>(id)) != nullptr) roads->DeleteRoad(static_cast<uint32_t>(id));
        }
    }
    RoadIDs.clear();
    for (int32_t& slot : MarketSlots) {
        if (CEntity* entity = LookupEntity(static_cast<uint32_t>(slot)); entity != nullptr && !entity->IsRemoved()) {
            entity->Delete(false);
        }
        // Cleared so that GetMarketSlotIndex no longer matches the deleted entity's id.
        slot = 0;
    }
}

// Amounts of goods other than the one this building produces are ignored and do not reach the
// production log.
void CMarketplace::HandleEventProduction(CEventGoodAmount& event) {
    if (event.GoodAmount.GoodType == GetProducedGood().GoodType) {
        LogProduction(event.GoodAmount.GoodType, event.GoodAmount.Amount);
    }
}

// ---- market slots -----------------------------------------------------------------------

int32_t CMarketplace::GetMarketSlotIndex(uint32_t entityId) const {
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        // Id 0 is refused because slots not yet made also hold 0; without this test it would match
        // the first of them.
        if (entityId != 0 && MarketSlots[i] == static_cast<int32_t>(entityId)) return static_cast<int32_t>(i);
    }
    return -1;
}

// A caller cannot tell the fallback (0, 0) from a real position, so PlaceFestivalTable checks
// GetSlotBuilding before it uses the answer.
C2DVector CMarketplace::GetMarketSlotPosition(uint32_t index) const {
    const CBuilding* slot = GetSlotBuilding(index);
    return slot != nullptr ? slot->GetEntrancePosition() : C2DVector(0.0f, 0.0f);
}

// An entertainer's index stays in FreeIndices while it performs, so that list alone does not tell
// whether a slot can be given. With FreeIndices {2, 0, 1} and EntertainerPositions {2}, index 2 is
// passed over, 0 is removed from the list and the id in MarketSlots[0] is returned.
uint32_t CMarketplace::TakeFreeMarketSlot() {
    for (auto it = FreeIndices.begin(); it != FreeIndices.end(); ++it) {
        const auto index = static_cast<uint32_t>(*it);
        if (std::find(EntertainerPositions.begin(), EntertainerPositions.end(), index) != EntertainerPositions.end()) {
            continue;
        }
        FreeIndices.erase(it);
        return static_cast<uint32_t>(MarketSlots[index]);
    }
    // Every free index is held by an entertainer: there is no slot to give.
    return 0;
}

void CMarketplace::ReleaseMarketSlot(uint32_t entityId) {
    const int32_t index = GetMarketSlotIndex(entityId);
    // A slot that is no market slot, or is free already, is not added twice.
    if (index < 0 || std::find(FreeIndices.begin(), FreeIndices.end(), index) != FreeIndices.end()) return;
    // A released index goes to the back, so slots that have been free longer are handed out before
    // it.
    FreeIndices.push_back(index);
}

uint32_t CMarketplace::CountEntertainers() { return ObserverEntities.Count(ATTACHMENT_MARKETPLACE_ENTERTAINER); }

// Counts attached visitors rather than occupied slots, so one on the way without a slot already
// uses up room. One entertainer and two merchants make 3, which leaves none.
bool CMarketplace::HasRoomForEntertainer() {
    return CountEntertainers() + ObserverEntities.Count(ATTACHMENT_MERCHANT_MARKETPLACE) < kSlotCount;
}

// The entertainer has to be attached first, and one performs at a time, since any held position
// refuses the next. During a festival a slot must also be left over from the tables: two tables
// leave one, three leave none.
bool CMarketplace::CanTakeEntertainerPosition(uint32_t entertainer) {
    if (!IsAttachedAs(ATTACHMENT_MARKETPLACE_ENTERTAINER, entertainer) || !EntertainerPositions.empty()) return false;
    return !IsFestivalActive() || EntertainerPositions.size() + GetNumberOfTables() < kSlotCount;
}

int32_t CMarketplace::TakeEntertainerPosition(uint32_t entertainer) {
    if (!CanTakeEntertainerPosition(entertainer)) return -1;
    const bool festival = IsFestivalActive();
    const auto holds = [](const auto& list, uint32_t i) { return std::find(list.begin(), list.end(), i) != list.end(); };
    // Searches from the highest index down, the opposite end from the initial order of
    // FreeIndices, which keeps entertainers and merchants apart for as long as possible. With no
    // festival and FreeIndices {0, 2}, the answer is 2. During a festival TablePositions decides
    // instead of FreeIndices: tables on 0 and 1 also give 2.
    for (int32_t i = static_cast<int32_t>(kSlotCount) - 1; i >= 0; --i) {
        const auto index = static_cast<uint32_t>(i);
        const bool free = festival ? !holds(EntertainerPositions, index) && !holds(TablePositions, index)
                                   : holds(FreeIndices, static_cast<int32_t>(index)) && !holds(EntertainerPositions, index);
        if (!free) continue;
        // The index is not taken out of FreeIndices; TakeFreeMarketSlot skips it for as long as it
        // is listed here.
        EntertainerPositions.push_back(index);
        if (festival) {
            // Guests standing where the entertainer performs make room.
            const CFestivalsProperties* festivals = GetFestivalsProps();
            const float range = festivals != nullptr ? festivals->EntertainerKeepOutRange : 0.0f;
            const C2DVector spot = GetMarketSlotPosition(index);
            CEntityManager* manager = GetEntityManager();
            // Entity slots count from 1 and may be empty, hence the null test inside.
            for (int32_t n = 1; manager != nullptr && n <= manager->GetHighestUsedSlot(); ++n) {
                CEntity* guest = manager->GetSlot(n).Item;
                if (guest == nullptr || guest->IsRemoved() || !(guest->IsInCategory(13) || guest->IsInCategory(23))) continue;
                // Without festival props the range is 0, and as the comparison is strict, nobody
                // is sent away.
                if ((guest->Position - spot).GetLength() < range) {
                    Tw::CEvent leave(EVENT_LEAVE_FOR_ENTERTAINER);
                    guest->HandleEvent(leave);
                }
            }
        }
        return i;
    }
    return -1;
}

// An index that is not held changes nothing. FreeIndices needs no update, as the index was left in
// it when the position was taken.
void CMarketplace::ReleaseEntertainerPosition(uint32_t index) { std::erase(EntertainerPositions, index); }

}  // namespace EGL
