/*
 * Keeps the weapon slots of a building as two parallel lists, one of weapon types and one of the
 * entities standing in the slots, and fills them from a weapon or construction site. The
 * building's events drive it: handlers check the event's class and pass on to the ordering and
 * creating methods. An ordered weapon travels from OrderWeapon through a delivery worker, and
 * often a construction, to the install event, which puts the weapon in the slot. Links between
 * weapon, construction, worker and building report back when one of them goes, and the slot is
 * then freed. GetSlot must succeed before either list is indexed.
 */
#include "EGameLogic/Military/WeaponSlotBehavior.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/StoreHouseSettlers.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/BaseFightBehaviorProps.h"
#include "EGameLogic/Players/StoredCount.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Core/Downcast.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializationFlags.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CWeaponSlotBehaviorProps, CWeaponSlotBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CWeaponSlotBehavior, CWeaponSlotBehavior::kClassId);

namespace {

// Half a turn in radians, added to an angle in CreateSlotEntity.
constexpr float kWeaponSlotPi = 3.14159265f;

// A collection of entity types; a count beyond the limit is refused.
void SerializeSlotTypes(Tw::ISerializer* serializer, std::vector<uint32_t>& types, const char* collection) {
    // The same manager serves every entry, so types are stored through their IDs in the entity
    // type list and not as bare indices.
    Tw::CIDManager* names = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    const uint32_t count = serializer->BeginOfCollection(collection, static_cast<uint32_t>(types.size()),
                                                         Tw::SerializationFlagOptional);
    if (serializer->IsReading()) {
        // Checked before the list is sized, so an oversized count from the data never leads to an
        // allocation. Writing skips the check and stores the list as it stands.
        if (count > CWeaponSlotBehaviorProps::kMaxTypesPerSlot) {
            Tw::ThrowFormattedError("%u entries in %s, at most %u are allowed", count, collection,
                                    CWeaponSlotBehaviorProps::kMaxTypesPerSlot);
        }
        types.assign(count, 0u);
    }
    for (uint32_t& type : types) serializer->SerializeID(type, names, "Type", 0);
    serializer->EndOfCollection();
}

bool ListHolds(const std::vector<uint32_t>& list, uint32_t type) {
    // Zero means no type and never matches, even if a list entry was read as zero.
    return type != 0 && std::find(list.begin(), list.end(), type) != list.end();
}

// The construction stand-in of a weapon type: the first base fight props
// among its behaviors name it (0 without).
uint32_t ConstructionSiteTypeOf(uint32_t weaponType) {
    const CEntitiesProps* all = GetEntityServices().EntitiesProps;
    const CEntityProps* props = all != nullptr ? all->GetProps(weaponType) : nullptr;
    if (props == nullptr) return 0;
    for (const CBehaviorProps* entry : props->Behaviors) {
        // The search ends at the first fight props, even when their construction type is zero;
        // later ones are not tried. A zero makes OrderWeapon send the worker without putting a
        // construction in the slot.
        if (const auto* fight = dynamic_cast<const CBaseFightBehaviorProps*>(entry)) return fight->ConstructionSiteType;
    }
    return 0;
}

}  // namespace

// --- props ---------------------------------------------------------------------------------------

void CWeaponSlotBehaviorProps::SSlot::Serialize(Tw::ISerializer* serializer) {
    // The table is built on the first call and shared by all slots afterwards; it holds member
    // offsets, so it works for whichever slot is passed as this.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SSlot, OffsetX), "OffsetX", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SSlot, OffsetY), "OffsetY", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SSlot, OffsetHeight), "OffsetHeight", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SSlot, CreateOnCompletionWeaponType),
                                   kEntityTypesIDManagerKey, "CreateOnCompletionWeaponType", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SSlot, DeliverWorkerType), kEntityTypesIDManagerKey,
                                   "DeliverWorkerType", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SSlot, DeliverTL), kTaskListsIDManagerKey, "DeliverTL",
                                   o);
    });
    table.Serialize(serializer, this);
    // The two lists follow the table members in a fixed order, which reading and writing share.
    // Changing the order changes the stored layout.
    SerializeSlotTypes(serializer, WeaponTypes, "WeaponTypes");
    SerializeSlotTypes(serializer, ConstructionTypes, "ConstructionTypes");
    // A delivery needs both the worker and its list.
    if (serializer->IsReading() && (DeliverWorkerType == 0 || DeliverTL == 0)) {
        DeliverWorkerType = 0;
        DeliverTL = 0;
    }
}

bool CWeaponSlotBehaviorProps::SSlot::AcceptsWeapon(uint32_t type) const { return ListHolds(WeaponTypes, type); }

bool CWeaponSlotBehaviorProps::SSlot::AcceptsConstruction(uint32_t type) const {
    return ListHolds(ConstructionTypes, type);
}

void CWeaponSlotBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CWeaponSlotBehaviorProps, CBehaviorProps>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("WeaponSlots", static_cast<uint32_t>(WeaponSlots.size()),
                                                         Tw::SerializationFlagOptional);
    if (serializer->IsReading()) {
        // Refused before the list is sized. On reading, each slot starts from a default SSlot, so
        // optional members missing from the data keep their defaults.
        if (count > kMaxSlots) Tw::ThrowFormattedError("%u weapon slots, at most %u are allowed", count, kMaxSlots);
        WeaponSlots.assign(count, SSlot());
    }
    for (SSlot& slot : WeaponSlots) {
        serializer->BeginOfBlock("Slot", 1, 1, 0);
        slot.Serialize(serializer);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

// --- the behavior -----------------------------------------------------------------------------------

void CWeaponSlotBehavior::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    // The order is base, types, then entities, for reading and writing alike. The two counts are
    // stored separately and may differ from each other or from the props; InitAfterLoad brings
    // both to the slot count.
    CBehavior::Serialize(serializer, version);
    const bool reading = serializer->IsReading();
    uint32_t count = serializer->BeginOfCollection("WeaponTypes", static_cast<uint32_t>(WeaponTypes.size()), 0);
    if (reading) {
        CheckStoredCount(serializer, count, "The weapon slots' types");
        // The props' limit applies to saves too, since no set of props can describe more slots
        // than that.
        if (count > CWeaponSlotBehaviorProps::kMaxSlots) Tw::ThrowFormattedError("%u weapon slots stored", count);
        WeaponTypes.assign(count, 0u);
    }
    Tw::CIDManager* names = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    for (uint32_t& type : WeaponTypes) serializer->SerializeID(type, names, "Type", 0);
    serializer->EndOfCollection();
    count = serializer->BeginOfCollection("Weapons", static_cast<uint32_t>(Weapons.size()), 0);
    if (reading) {
        CheckStoredCount(serializer, count, "The weapon slots' entities");
        if (count > CWeaponSlotBehaviorProps::kMaxSlots) Tw::ThrowFormattedError("%u weapon slots stored", count);
        // The weapons are kept as entity IDs, not pointers, so nothing needs to be resolved while
        // the other entities may still be loading.
        Weapons.assign(count, 0);
    }
    for (int32_t& id : Weapons) serializer->SerializeInt32(id, "ID", 0);
    serializer->EndOfCollection();
}

void CWeaponSlotBehavior::AttachToEntity(uint32_t entityId) {
    // Set before the lookup, so the ID is held even if the entity cannot be found; in that case no
    // handler is registered.
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntityIfValid(entityId);
    if (entity == nullptr) return;
    using W = CWeaponSlotBehavior;
    entity->AddEventHandler(EVENT_HAS_WEAPON_SLOTS, NewHandler<Tw::CEvent>(this, &W::HandleQueryHasSlots));
    entity->AddEventHandler(EVENT_IS_VALID_SLOT, NewHandler<Tw::CEvent>(this, &W::HandleQueryIsValidSlot));
    entity->AddEventHandler(EVENT_GET_SLOT_WEAPON_TYPE, NewHandler<Tw::CEvent>(this, &W::HandleQuerySlotWeaponType));
    entity->AddEventHandler(EVENT_GET_SLOT_WEAPON, NewHandler<Tw::CEvent>(this, &W::HandleQuerySlotWeapon));
    entity->AddEventHandler(EVENT_CREATE_WEAPON, NewHandler<Tw::CEvent>(this, &W::HandleEventCreateWeapon));
    entity->AddEventHandler(EVENT_INSTALL_DELIVERED_WEAPON,
                            NewHandler<Tw::CEvent>(this, &W::HandleEventInstallDelivered));
    entity->AddEventHandler(EVENT_ORDER_WEAPON, NewHandler<Tw::CEvent>(this, &W::HandleEventOrderWeapon));
    entity->AddEventHandler(EVENT_IS_SLOT_BUSY, NewHandler<Tw::CEvent>(this, &W::HandleQuerySlotBusy));
    entity->AddEventHandler(EVENT_SET_SLOT_WEAPON_TYPE, NewHandler<Tw::CEvent>(this, &W::HandleEventSetSlotWeaponType));
    entity->AddEventHandler(EVENT_CONSTRUCTION_COMPLETE,
                            NewHandler<Tw::CEvent>(this, &W::HandleEventConstructionComplete));
    // Weapons and constructions share one handler, because both sit in the same Weapons list and
    // only the ID is needed to free the slot.
    entity->AddEventHandler(EVENT_WEAPON_LEFT, NewHandler<Tw::CEvent>(this, &W::HandleEventSlotEntityLeft));
    entity->AddEventHandler(EVENT_CONSTRUCTION_LEFT, NewHandler<Tw::CEvent>(this, &W::HandleEventSlotEntityLeft));
    entity->AddEventHandler(EVENT_WORKER_LEFT, NewHandler<Tw::CEvent>(this, &W::HandleEventWorkerLeft));
}

void CWeaponSlotBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    // GetSlotCount is virtual, so the lists follow a subclass's count: a trap building gets one
    // entry even if its props list several slots. Zero in both lists marks an empty slot.
    const auto count = static_cast<size_t>(GetSlotCount());
    WeaponTypes.assign(count, 0u);
    Weapons.assign(count, 0);
}

void CWeaponSlotBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    // A save made with other props holds as many slots as these have.
    const auto count = static_cast<size_t>(GetSlotCount());
    // Unlike assign, resize keeps what was loaded. With three slots saved and two in the props,
    // the third entry is dropped; with one saved, the second is added empty.
    WeaponTypes.resize(count, 0u);
    Weapons.resize(count, 0);
}

const CWeaponSlotBehaviorProps* CWeaponSlotBehavior::GetSlotProps() const {
    // Null when the props are missing or of another class; callers treat that as a building
    // without slots.
    return dynamic_cast<const CWeaponSlotBehaviorProps*>(m_Props);
}

int32_t CWeaponSlotBehavior::GetSlotCount() const {
    const CWeaponSlotBehaviorProps* props = GetSlotProps();
    return props != nullptr ? static_cast<int32_t>(props->WeaponSlots.size()) : 0;
}

// The gate to a slot: a result other than null means that the index is valid and that both Weapons
// and WeaponTypes have an entry for it. The other methods index the lists without further checks
// on the strength of this. The pointer refers into the props, which the slot does not own.
const CWeaponSlotBehaviorProps::SSlot* CWeaponSlotBehavior::GetSlot(int32_t slot) const {
    const CWeaponSlotBehaviorProps* props = GetSlotProps();
    if (props == nullptr || !IsValidSlot(slot) || static_cast<size_t>(slot) >= Weapons.size() ||
        static_cast<size_t>(slot) >= WeaponTypes.size()) {
        return nullptr;
    }
    return &props->WeaponSlots[static_cast<size_t>(slot)];
}

uint32_t CWeaponSlotBehavior::GetWeapon(int32_t slot) const {
    // Zero stands for an empty slot and for an invalid index alike; a caller who must tell them
    // apart has to ask for the slot's validity as well. The ID may also be that of a construction,
    // not a finished weapon.
    return GetSlot(slot) != nullptr ? static_cast<uint32_t>(Weapons[static_cast<size_t>(slot)]) : 0u;
}

uint32_t CWeaponSlotBehavior::GetSlotWeaponType(int32_t slot) const {
    // The type can be set while no weapon stands there, since an order notes it as soon as the
    // delivery starts.
    return GetSlot(slot) != nullptr ? WeaponTypes[static_cast<size_t>(slot)] : 0u;
}

void CWeaponSlotBehavior::GetWeaponTypes(int32_t slot, std::vector<uint32_t>& types) const {
    // Cleared first, so an invalid slot gives an empty list and not the caller's old contents.
    types.clear();
    if (const CWeaponSlotBehaviorProps::SSlot* entry = GetSlot(slot)) types = entry->WeaponTypes;
}

// Only forgets the entries. The entities in the slots are neither detached nor told, so any that
// still stand keep their links to the building.
void CWeaponSlotBehavior::ResetSlots() {
    std::fill(WeaponTypes.begin(), WeaponTypes.end(), 0u);
    std::fill(Weapons.begin(), Weapons.end(), 0);
}

CBuilding* CWeaponSlotBehavior::GetBuilding() const { return CEntity::CastEntityToBuilding(GetEntity()); }

// --- making the slot entities -------------------------------------------------------------------------

CEntity* CWeaponSlotBehavior::CreateSlotEntity(uint32_t type, CBuilding& building) {
    CEntityCreator creator;
    creator.EntityType = type;
    creator.Position = building.GetPosition();
    creator.PlayerID = building.PlayerID;
    // Faces away from the entrance: with the entrance at angle 0 from the building's position, the
    // entity is turned to about 3.14.
    creator.Orientation = building.GetPosition().GetAngleTo(building.GetEntrancePosition()) + kWeaponSlotPi;
    creator.Scale = 1.0f;
    const uint32_t id = BuildingSupport::CreateEntity(creator);
    return id != 0 ? GetEntityIfValid(id) : nullptr;
}

// Puts a finished weapon in an empty slot and returns its ID, or 0 if nothing was made. It asks
// for no price and does not look at whether the building is complete, so callers that need either
// must see to it themselves.
uint32_t CWeaponSlotBehavior::CreateWeapon(uint32_t type, int32_t slot) {
    const CWeaponSlotBehaviorProps::SSlot* entry = GetSlot(slot);
    CBuilding* building = GetBuilding();
    // An occupied slot is refused, and a construction counts as occupying. On delivery, the
    // construction must therefore have left the slot before the weapon can be installed.
    if (entry == nullptr || building == nullptr || Weapons[static_cast<size_t>(slot)] != 0 ||
        !entry->AcceptsWeapon(type)) {
        return 0;
    }
    CEntity* weapon = CreateSlotEntity(type, *building);
    if (weapon == nullptr) return 0;
    const uint32_t buildingId = building->GetID();
    // The weapon observes the building. When it goes, the building receives EVENT_WEAPON_LEFT,
    // which empties the slot through HandleEventSlotEntityLeft.
    weapon->AttachEntity(ATTACHMENT_SLOT_WEAPON, buildingId, EVENT_WEAPON_LEFT, EVENT_RELEASED_BY_BUILDING);
    Weapons[static_cast<size_t>(slot)] = static_cast<int32_t>(weapon->GetID());
    WeaponTypes[static_cast<size_t>(slot)] = type;
    // On a wall the entity gets a second link to the same building, with no events, beside the
    // slot link.
    if (dynamic_cast<CWallBase*>(building) != nullptr) {
        weapon->AttachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, buildingId, 0, 0);
    }
    // The weapon learns its height by event, while a construction has its HeightOffset written
    // directly.
    CEventValueFloat height(EVENT_SET_HEIGHT_OFFSET, entry->OffsetHeight);
    weapon->HandleEvent(height);
    // Virtual, and called last, when the entity is linked and noted in its slot; the trap slot
    // overrides it with its own turning.
    TurnNewSlotEntity(*weapon, *building);
    return weapon->GetID();
}

// Works like CreateWeapon but checks the slot's construction types and leaves WeaponTypes alone,
// so the type of the ordered weapon stays noted while the construction stands.
uint32_t CWeaponSlotBehavior::CreateSlotConstruction(uint32_t type, int32_t slot, uint32_t worker) {
    const CWeaponSlotBehaviorProps::SSlot* entry = GetSlot(slot);
    CBuilding* building = GetBuilding();
    if (entry == nullptr || building == nullptr || Weapons[static_cast<size_t>(slot)] != 0 ||
        !entry->AcceptsConstruction(type)) {
        return 0;
    }
    CEntity* construction = CreateSlotEntity(type, *building);
    if (construction == nullptr) return 0;
    const uint32_t buildingId = building->GetID();
    construction->AttachEntity(ATTACHMENT_SLOT_CONSTRUCTION, buildingId, EVENT_CONSTRUCTION_LEFT,
                               EVENT_RELEASED_BY_BUILDING);
    Weapons[static_cast<size_t>(slot)] = static_cast<int32_t>(construction->GetID());
    if (dynamic_cast<CWallBase*>(building) != nullptr) {
        construction->AttachEntity(ATTACHMENT_ENTITY_ON_WALLSEGMENT, buildingId, 0, 0);
    }
    construction->HeightOffset = entry->OffsetHeight;
    // The worker observes the construction it is bringing material for. Without a worker, or with
    // one already gone, the construction stands unlinked to any.
    if (CEntity* deliverer = worker != 0 ? GetEntityIfValid(worker) : nullptr) {
        deliverer->AttachEntity(ATTACHMENT_WORKER_SLOT_CONSTRUCTION, construction->GetID(), EVENT_WORKER_LEFT,
                                EVENT_CONSTRUCTION_LEFT);
    }
    TurnNewSlotEntity(*construction, *building);
    return construction->GetID();
}

// --- ordering ----------------------------------------------------------------------------------------

bool CWeaponSlotBehavior::IsSlotBusy(int32_t slot) {
    const CWeaponSlotBehaviorProps::SSlot* entry = GetSlot(slot);
    CBuilding* building = GetBuilding();
    if (entry == nullptr || building == nullptr) return false;
    // Before completion a slot is busy only if a weapon is already planned for it.
    if (!building->IsConstructionComplete()) return entry->CreateOnCompletionWeaponType != 0;
    // While any delivery is under way every empty slot counts as busy.
    return building->ObserverEntities.Count(ATTACHMENT_WORKER_WEAPONSLOT) != 0 &&
           Weapons[static_cast<size_t>(slot)] == 0;
}

bool CWeaponSlotBehavior::CanOrderWeapon(uint32_t type, int32_t slot) {
    const CWeaponSlotBehaviorProps::SSlot* entry = GetSlot(slot);
    CBuilding* building = GetBuilding();
    if (entry == nullptr || building == nullptr || Weapons[static_cast<size_t>(slot)] != 0 ||
        !building->IsConstructionComplete() || building->WaitingForKnockDown || IsSlotBusy(slot) ||
        !entry->AcceptsWeapon(type)) {
        return false;
    }
    const CGameLogic* logic = CGameLogic::Get();
    // The price is asked last, after the cheap checks, and nothing is taken here; OrderWeapon
    // pays.
    return logic != nullptr && logic->CanAffordEntityType(type, building->PlayerID, building->GetPosition(), 0);
}

void CWeaponSlotBehavior::OrderWeapon(uint32_t type, int32_t slot) {
    // Repeats the full check even if the caller has asked before, as money or slot may have
    // changed since. It also guarantees that slot, building and game logic used below are not
    // null.
    if (!CanOrderWeapon(type, slot)) return;
    const CWeaponSlotBehaviorProps::SSlot& entry = *GetSlot(slot);
    // A slot without a delivery takes no orders at all, even when the player has no storehouse and
    // no worker would be needed.
    if (entry.DeliverWorkerType == 0 || entry.DeliverTL == 0) return;
    CBuilding* building = GetBuilding();
    const CGameLogic* logic = CGameLogic::Get();
    const int32_t player = building->PlayerID;
    // Paid where the price was asked: at the building.
    const C2DVector at = building->GetPosition();
    IStoreHouseSettlers* storehouse = IStoreHouseSettlers::OfPlayer(player);
    if (storehouse == nullptr) {
        // Without a storehouse nobody can carry the weapon, so it is created at once, and paid for
        // only if it really came into being.
        if (CreateWeapon(type, slot) != 0) logic->PayForEntityType(type, player, at, 0);
        return;
    }
    // A gate is reached through a turret beside it; a gate with neither
    // turret left cannot be reached, so nobody is sent and nothing is paid.
    const uint32_t approach = EntityToApproach(*building);
    if (approach == 0) return;
    // Noted now because the install event names only a slot: HandleEventInstallDelivered reads the
    // type back from here.
    WeaponTypes[static_cast<size_t>(slot)] = type;
    const uint32_t constructionType = ConstructionSiteTypeOf(type);
    const uint32_t buildingId = building->GetID();
    CEntity* worker = GetEntityIfValid(storehouse->CreateSettlerAtStoreHouse(entry.DeliverWorkerType, 0));
    CWorkerBehavior* behavior = worker != nullptr ? worker->GetBehavior<CWorkerBehavior>() : nullptr;
    if (behavior == nullptr) return;
    // The worker carries what the weapon costs.
    const CEntitiesProps* all = GetEntityServices().EntitiesProps;
    if (const CEntityProps* weaponProps = all != nullptr ? all->GetProps(type) : nullptr) {
        behavior->TakeConstructionMaterial(weaponProps->Cost);
    }
    // The worker carries its slot number; SlotOfWorker reads it to find which slot to give up if
    // the worker goes.
    behavior->ConstructionSlotIdx = slot;
    worker->SetTaskList(entry.DeliverTL, true, false);
    // This link is what IsSlotBusy counts, and its event tells the building that the worker went.
    // The approach link below marks the worker as still on its way; except at a gate, both lead to
    // the same building.
    worker->AttachEntity(ATTACHMENT_WORKER_WEAPONSLOT, buildingId, EVENT_WORKER_LEFT, EVENT_RELEASED_BY_BUILDING);
    worker->AttachEntity(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON, approach, 0, 0);
    // Paid only once the worker exists and is linked, so the earlier returns cost the player
    // nothing.
    logic->PayForEntityType(type, player, at, 0);
    // Last, since the construction is linked to the worker. If the slot does not accept this
    // construction type, none is placed and the delivery goes on without it.
    if (constructionType != 0) CreateSlotConstruction(constructionType, slot, worker->GetID());
}

uint32_t CWeaponSlotBehavior::EntityToApproach(CBuilding& building) {
    auto* gate = dynamic_cast<CWallGate*>(&building);
    if (gate == nullptr) return building.GetID();
    // The turret the gate connects to on the storehouse's side while the
    // gate stands finished, else the first, else the second turret.
    if (const CWallTurret* turret = gate->GetTurretToApproachIfMountable()) return turret->GetID();
    for (const uint32_t turret : {gate->FirstTurret, gate->SecondTurret}) {
        // A turret ID may outlast its turret, so a nonzero ID counts only if the wall manager
        // still finds the turret.
        if (turret != 0 && CWallManager::GetWallTurretByID(turret) != nullptr) return turret;
    }
    return 0;
}

// --- slot entities and workers that go -----------------------------------------------------------------

void CWeaponSlotBehavior::ClearSlotOfEntity(int32_t entityId) {
    if (entityId == 0) return;
    const auto it = std::find(Weapons.begin(), Weapons.end(), entityId);
    // Only the entity is forgotten; the type stays. A construction that leaves on delivery thus
    // empties the slot for CreateWeapon while the ordered type can still be read.
    if (it != Weapons.end()) *it = 0;
}

int32_t CWeaponSlotBehavior::SlotOfWorker(uint32_t workerId) const {
    CEntity* worker = GetEntityIfValid(workerId);
    const CEntity* entity = GetEntity();
    if (worker == nullptr || entity == nullptr) return -1;
    // Only a worker still on its way here: the workers of the building's
    // own work and a delivery that has ended are none of the slots' concern.
    // (The worker's links go smallest type first, so the way here is still
    // held when the delivery link is dissolved.)
    bool onTheWay = worker->ObservesEntity(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON, entity->GetID());
    // A worker sent to a gate approaches a turret, not the gate, so its link is looked for at both
    // turrets. Testing the gate alone would miss these workers and leave their slot taken.
    if (const auto* gate = dynamic_cast<const CWallGate*>(entity); gate != nullptr && !onTheWay) {
        for (const uint32_t turret : {gate->FirstTurret, gate->SecondTurret}) {
            onTheWay = onTheWay ||
                       (turret != 0 && worker->ObservesEntity(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON,
                                                              turret));
        }
    }
    if (!onTheWay) return -1;
    const CWorkerBehavior* behavior = worker->GetBehavior<CWorkerBehavior>();
    // The number comes from the worker and may not fit this building's slots, so it is checked
    // before use; -1 means that no slot is concerned.
    if (behavior == nullptr || !IsValidSlot(behavior->ConstructionSlotIdx)) return -1;
    return behavior->ConstructionSlotIdx;
}

// --- events -------------------------------------------------------------------------------------------

void CWeaponSlotBehavior::HandleQueryHasSlots(Tw::CEvent& event) {
    // An event of another class is ignored and left as it came, here and in the other handlers.
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
}

void CWeaponSlotBehavior::HandleQueryIsValidSlot(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventWeaponSlotGetBool*>(&event)) query->Value = IsValidSlot(query->SlotIdx);
}

void CWeaponSlotBehavior::HandleQuerySlotWeaponType(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventWeaponSlotGetInt*>(&event)) {
        query->Value = static_cast<int32_t>(GetSlotWeaponType(query->SlotIdx));
    }
}

void CWeaponSlotBehavior::HandleQuerySlotWeapon(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventWeaponSlotGetInt*>(&event)) {
        query->Value = static_cast<int32_t>(GetWeapon(query->SlotIdx));
    }
}

void CWeaponSlotBehavior::HandleEventCreateWeapon(Tw::CEvent& event) {
    if (auto* order = dynamic_cast<CEventWeaponTypeAndSlot*>(&event)) {
        // The result is dropped, so the sender has to query the slot to learn whether a weapon was
        // made.
        CreateWeapon(static_cast<uint32_t>(order->WeaponType), order->SlotIdx);
    }
}

void CWeaponSlotBehavior::HandleEventInstallDelivered(Tw::CEvent& event) {
    auto* install = dynamic_cast<CEventWeaponSlot*>(&event);
    if (install == nullptr || !IsValidSlot(install->SlotIdx)) return;
    // A slot with no type noted gives type 0, which no slot accepts, so nothing is created.
    CreateWeapon(GetSlotWeaponType(install->SlotIdx), install->SlotIdx);
}

void CWeaponSlotBehavior::HandleEventOrderWeapon(Tw::CEvent& event) {
    if (auto* order = dynamic_cast<CEventWeaponTypeAndSlot*>(&event)) {
        OrderWeapon(static_cast<uint32_t>(order->WeaponType), order->SlotIdx);
    }
}

void CWeaponSlotBehavior::HandleQuerySlotBusy(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventWeaponSlotGetBool*>(&event)) query->Value = IsSlotBusy(query->SlotIdx);
}

void CWeaponSlotBehavior::HandleEventSetSlotWeaponType(Tw::CEvent& event) {
    auto* order = dynamic_cast<CEventWeaponTypeAndSlot*>(&event);
    if (order == nullptr || GetSlot(order->SlotIdx) == nullptr) return;
    // Takes the type unchecked, zero included; whether the slot accepts it is tested only when
    // CreateWeapon runs.
    WeaponTypes[static_cast<size_t>(order->SlotIdx)] = static_cast<uint32_t>(order->WeaponType);
}

void CWeaponSlotBehavior::CreateCompletionWeapons() {
    const CWeaponSlotBehaviorProps* props = GetSlotProps();
    if (props == nullptr) return;
    for (int32_t slot = 0; slot < GetSlotCount(); ++slot) {
        const uint32_t type = props->WeaponSlots[static_cast<size_t>(slot)].CreateOnCompletionWeaponType;
        // A slot that is already occupied keeps what it has, since CreateWeapon refuses it.
        if (type != 0) CreateWeapon(type, slot);
    }
}

// A building set up from a map gets its completion weapons when its set-up
// completes, after the entities that the map places of its own accord: the
// weapons are numbered alike whether the map file holds those entities or
// not (a copy saved from the loaded map does).
void CWeaponSlotBehavior::HandleEventConstructionComplete(Tw::CEvent& /*event*/) {
    const CGameLogic* logic = CGameLogic::Get();
    if (logic != nullptr && logic->IsSettingUpMapEntities()) {
        // Only noted here; OnBuildingSetUpCompleted makes the weapons later.
        m_CompletionWeaponsDue = true;
        return;
    }
    CreateCompletionWeapons();
}

void CWeaponSlotBehavior::OnBuildingSetUpCompleted() {
    if (!m_CompletionWeaponsDue) return;
    // Reset before creating, so that another call makes no second round of weapons.
    m_CompletionWeaponsDue = false;
    CreateCompletionWeapons();
}

void CWeaponSlotBehavior::HandleEventSlotEntityLeft(Tw::CEvent& event) {
    if (auto* left = dynamic_cast<CEvent1Entity*>(&event)) ClearSlotOfEntity(left->EntityID);
}

// A delivery worker that went before installing gives up only its own
// slot: the construction standing in it goes, the weapons in the other
// slots stay.
void CWeaponSlotBehavior::HandleEventWorkerLeft(Tw::CEvent& event) {
    auto* left = dynamic_cast<CEvent1Entity*>(&event);
    if (left == nullptr) return;
    const int32_t slot = SlotOfWorker(static_cast<uint32_t>(left->EntityID));
    // Workers without a delivery here end at this point, as do those bound for a slot that no
    // longer exists.
    if (slot < 0 || GetSlot(slot) == nullptr) return;
    const int32_t occupant = Weapons[static_cast<size_t>(slot)];
    CEntity* entity = occupant != 0 ? GetEntityIfValid(static_cast<uint32_t>(occupant)) : nullptr;
    // Only a construction is let go; a weapon already installed stays.
    const bool isConstruction = entity != nullptr && entity->ObservesEntity(ATTACHMENT_SLOT_CONSTRUCTION, GetEntity()->GetID());
    // An empty slot, or one whose entity no longer exists, passes on and is cleared, so the
    // ordered type does not linger after its worker is gone.
    if (entity != nullptr && !isConstruction) return;
    // Emptied before the construction is detached and told, so whatever those calls set off
    // already finds the slot free.
    Weapons[static_cast<size_t>(slot)] = 0;
    WeaponTypes[static_cast<size_t>(slot)] = 0;
    if (isConstruction) {
        entity->DetachEntity(ATTACHMENT_SLOT_CONSTRUCTION, GetEntity()->GetID(), false);
        Tw::CEvent released(EVENT_RELEASED_BY_BUILDING);
        entity->HandleEvent(released);
    }
}

}  // namespace EGL
