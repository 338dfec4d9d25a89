/*
 * Carries out the AI's build orders against the running game. Questions about place and price go
 * to the command neighbours, the game logic or the wall plans, and the building itself goes
 * through the logic or the wall manager. Orders hold plain values, plans and entity ids rather
 * than pointers, so a standing building is looked up afresh on each call. A placed building passes
 * follow-up upgrade orders to the caller's sink. For saves, each kind has its own static member
 * table that opens with the base members.
 */
#include "AI/BuildOrders/BuildOrder.h"

#include <cstring>
#include <strings.h>

#include "AI/BuildOrders/BuildOrderMaking.h"
#include "AI/Tasks/FactoryObjectReader.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Walls/WallManager.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EAI {

// The class factory makes an order from the class id, so each kind that can stand in a save has to
// be registered.
TW_REGISTER_CLASS(CBuildOrderBuilding, CBuildOrderBuilding::kClassId);
TW_REGISTER_CLASS(CBuildOrderWallSegment, CBuildOrderWallSegment::kClassId);
TW_REGISTER_CLASS(CBuildOrderWallGate, CBuildOrderWallGate::kClassId);
TW_REGISTER_CLASS(CBuildOrderUpgrade, CBuildOrderUpgrade::kClassId);

namespace {

// Turns a stored id into a building that still stands, or null. Ids of 0 and below are refused
// before the cast, as -1 would otherwise be looked up as 4294967295. An entity that is still found
// but already marked removed counts as gone.
EGL::CBuilding* LiveBuildingOfOrder(int32_t id) {
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    EGL::CEntity* entity =
        entities != nullptr && id > 0 ? entities->LookupEntityByID(static_cast<uint32_t>(id)) : nullptr;
    return entity != nullptr && !entity->IsRemoved() ? EGL::CEntity::CastEntityToBuilding(entity) : nullptr;
}

Tw::CMemberTable& BuildOrderBaseMembers() {
    // Filled on the first call and shared by all orders after that; the table holds member
    // offsets, and the order to work on is passed in with each Serialize.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CBuildOrder, BuildPhase), "BuildPhase", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CBuildOrder, Timestamp), "Timestamp", 0);
    });
    return table;
}

// The kinds' tables open with the base class.
template <class TKind>
void InitBuildOrderBase(Tw::CMemberTable::CBuilder& b) {
    Tw::InitMemberDescBaseClass<TKind, CBuildOrder>(b.Next(), nullptr, 0);
}

}  // namespace

void CBuildOrder::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    BuildOrderBaseMembers().Serialize(serializer, this);
}

// ---- building ----------------------------------------------------------------------------

void CBuildOrderBuilding::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CBuildOrderBuilding;
        InitBuildOrderBase<T>(b);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, BuildingType), EGL::kEntityTypesIDManagerKey,
                                   "BuildingType", 0);
        Tw::InitMemberDescMemberObject<EGL::C2DVector>(b.Next(), TW_MEMBER_OFFSET(T, TargetPosition),
                                                       "TargetPosition", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(T, Orientation), "Orientation", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, m_UpgradeLevel), "m_UpgradeLevel", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, BuildingID), "BuildingID", 0);
    });
    table.Serialize(serializer, this);
}

bool CBuildOrderBuilding::CanBePlaced(int32_t player) {
    EGL::ICommandNeighbours* neighbours = EGL::GetCommandNeighbours();
    // The climate zone's outpost stands outside the own territory: asked
    // with the territory check, no claim could ever build one.  It is asked
    // as it is placed.
    const uint32_t flags = BuildingType == GetClimateZoneOutpostType() ? kOutpostPlaceFlags : kCheckFlags;
    // State 0 is the only answer that means the place is free. When no outpost type is found, a
    // type of 0 would equal it and pick the outpost flags above, but such an order is refused here
    // before the check is asked.
    return neighbours != nullptr && BuildingType != 0 &&
           neighbours->GetBuildingPlacementState(BuildingType, player, TargetPosition, Orientation, flags) == 0;
}

bool CBuildOrderBuilding::CanBeBuilt(int32_t player) {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    // The place is asked first, so the price is looked up only for a nonzero type that can stand
    // there.
    return logic != nullptr && CanBePlaced(player) &&
           logic->CanAffordEntityType(BuildingType, player, TargetPosition, 0);
}

bool CBuildOrderBuilding::Build(int32_t player, IBuildOrderSink* sink) {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    if (logic == nullptr || BuildingType == 0) return false;
    // For ordinary types these flags differ from those of the question (0xFFFFFFC7 here,
    // 0xFFFFFFC6 in CanBePlaced), so an earlier yes does not bind the logic; its answer to this
    // call decides.
    const uint32_t flags = BuildingType == GetClimateZoneOutpostType() ? kOutpostPlaceFlags : kPlaceFlags;
    int32_t result = EGL::CGameLogic::PLACE_NO_RESULT;
    const uint32_t site =
        logic->PlaceBuilding(player, 0, BuildingType, TargetPosition, Orientation, result, flags, false, false, false);
    // Id 0 means nothing was placed. The order then keeps its old BuildingID and adds no upgrade
    // orders, so it can be tried again unchanged.
    if (site == 0) return false;
    BuildingID = static_cast<int32_t>(site);
    // An upgrade order stands for a single step, so the level is spread over several: level 2
    // gives two orders for the same site, level 0 or below gives none.
    for (int32_t i = 0; sink != nullptr && i < m_UpgradeLevel; ++i) sink->AddOrder(MakeUpgradeOrder(site));
    return true;
}

// ---- wall segment --------------------------------------------------------------------------

void CBuildOrderWallSegment::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        InitBuildOrderBase<CBuildOrderWallSegment>(b);
        Tw::InitMemberDescMemberObject<EGL::CWallPlan>(b.Next(), TW_MEMBER_OFFSET(CBuildOrderWallSegment, m_Plan),
                                                       "m_Plan", 0);
    });
    table.Serialize(serializer, this);
}

bool CBuildOrderWallSegment::CanBePlaced(int32_t /*player*/) {
    // The full check first: it finds the turrets at the ends again, which
    // the start check then relies on.
    return m_Plan.IsValid() && m_Plan.IsStartValid();
}

bool CBuildOrderWallSegment::CanBeBuilt(int32_t player) {
    // Asking clears both counts whatever the answer is, so attempts counted before this call are
    // lost.
    m_PlaceAttempts = 0;
    m_BuildAttempts = 0;
    return CanBePlaced(player) && m_Plan.CanAfford();
}

// The plan names its own player, so the argument is not used. Neither place nor price is asked
// again here; the wall manager's answer decides.
bool CBuildOrderWallSegment::Build(int32_t /*player*/, IBuildOrderSink* /*sink*/) {
    m_PlaceAttempts = 0;
    m_BuildAttempts = 0;
    EGL::CWallManager* walls = EGL::GetWallManager();
    return walls != nullptr && walls->BuildWallFromPlan(m_Plan, nullptr);
}

// ---- wall gate --------------------------------------------------------------------------------

void CBuildOrderWallGate::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        InitBuildOrderBase<CBuildOrderWallGate>(b);
        Tw::InitMemberDescMemberObject<EGL::CWallGatePlan>(b.Next(), TW_MEMBER_OFFSET(CBuildOrderWallGate, m_Plan),
                                                           "m_Plan", 0);
    });
    table.Serialize(serializer, this);
    // Without this, a loaded gate order would have to be paid for, unlike the one that was saved.
    // Writing leaves the plan as it is.
    if (serializer->IsReading()) m_Plan.IgnoreGateCost = true;
}

bool CBuildOrderWallGate::CanBePlaced(int32_t /*player*/) { return m_Plan.IsPlacementValid(); }

// The gate plan answers for place and price in one call. On a wall plan IsValid belongs to the
// placement question instead, and CanAfford is asked beside it.
bool CBuildOrderWallGate::CanBeBuilt(int32_t /*player*/) { return m_Plan.IsValid(); }

bool CBuildOrderWallGate::Build(int32_t /*player*/, IBuildOrderSink* /*sink*/) {
    EGL::CWallManager* walls = EGL::GetWallManager();
    return walls != nullptr && walls->BuildWallGateFromPlan(m_Plan, nullptr, false) != 0;
}

// ---- upgrade ------------------------------------------------------------------------------------

void CBuildOrderUpgrade::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        InitBuildOrderBase<CBuildOrderUpgrade>(b);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CBuildOrderUpgrade, UpgradedBuildingID),
                                "UpgradedBuildingID", 0);
    });
    table.Serialize(serializer, this);
}

bool CBuildOrderUpgrade::CanBePlaced(int32_t /*player*/) { return LiveBuildingOfOrder(UpgradedBuildingID) != nullptr; }

bool CBuildOrderUpgrade::CanBeBuilt(int32_t /*player*/) {
    const EGL::CBuilding* building = LiveBuildingOfOrder(UpgradedBuildingID);
    return building != nullptr && building->IsUpgradable(false);
}

bool CBuildOrderUpgrade::Build(int32_t player, IBuildOrderSink* /*sink*/) {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    const EGL::CBuilding* building = LiveBuildingOfOrder(UpgradedBuildingID);
    if (logic == nullptr || building == nullptr) return false;
    // The command pays and starts the upgrade, or refuses without a trace:
    // the order is done only when an upgrade began.
    const int32_t before = building->GetNumberOfUpgrades();
    EGL::CNetEventEntityIDAndInteger command(kUpgradeCommand, player, UpgradedBuildingID, 0);
    // The count is compared right after this call, so the method relies on the command being
    // handled before PostEvent returns; one left waiting would look like a refusal.
    logic->PostEvent(command);
    // Looked up again because handling the command may have removed the building. With one upgrade
    // before, a count of 2 is a success and a count of 1 a refusal.
    building = LiveBuildingOfOrder(UpgradedBuildingID);
    return building != nullptr && building->GetNumberOfUpgrades() > before;
}

std::unique_ptr<CBuildOrder> ReadBuildOrder(Tw::ISerializer& serializer, const char* name) {
    return ReadFactoryObjectOfKind<CBuildOrder>(serializer, name, "build order");
}

// ---- climate zone --------------------------------------------------------------------------------

const char* GetOutpostTypeNameOfClimateZone(const char* zone, bool ignoreCase) {
    static constexpr struct {
        const char* Zone;
        const char* Outpost;
    } kOutposts[] = {{"SouthEurope", "B_Outpost_SE"},
                     {"MiddleEurope", "B_Outpost_ME"},
                     {"NorthEurope", "B_Outpost_NE"},
                     {"NorthAfrica", "B_Outpost_NA"}};
    for (const auto& entry : kOutposts) {
        // A null name leaves before any comparison and ends at the default below, as an unknown
        // zone does.
        if (zone == nullptr) break;
        // "northafrica" matches "NorthAfrica" only with ignoreCase; without it the search runs
        // through and gives "B_Outpost_ME".
        if ((ignoreCase ? strcasecmp(zone, entry.Zone) : std::strcmp(zone, entry.Zone)) == 0) return entry.Outpost;
    }
    return "B_Outpost_ME";
}

// Goes from the map's zone id to the zone's name, from there to the outpost's name and then to its
// type id. Nothing is kept between calls, so each placement question repeats the lookups.
uint32_t GetClimateZoneOutpostType(bool ignoreCase) {
    const EGL::CGameLogic* logic = EGL::GetGameLogic();
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    if (logic == nullptr || types == nullptr) return 0;
    const Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    const char* zone = zones != nullptr ? zones->GetName(logic->GetClimateZone()).c_str() : "";
    return types->GetIDByName(GetOutpostTypeNameOfClimateZone(zone, ignoreCase));
}

}  // namespace EAI
