/*
 * Keeps a stretch of wall between two turrets, and the rubble it can leave behind. A segment
 * enters itself in the wall manager on creation or after loading and is tied to its turrets by id;
 * their positions then give its free length, soldier slots and compensation. CWallSegment adds a
 * length of its own and stretches copied blocking rectangles to it, so blocking must come off at
 * the old length before the length changes. Knocking down runs through the turrets: KnockDown
 * stores which turret to approach, attaching a worker relies on that id, and StartKnockDown passes
 * the start on to both ends.
 */
#include "EGameLogic/Walls/WallEntities.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Core/AngleWrap.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/WallSegmentCreators.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallProps.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CWallBase, CWallBase::kClassId);
TW_REGISTER_CLASS(EGL::CWallSegmentBase, CWallSegmentBase::kClassId);
TW_REGISTER_CLASS(EGL::CWallSegment, CWallSegment::kClassId);
TW_REGISTER_CLASS(EGL::CWallSegmentRubble, CWallSegmentRubble::kClassId);

namespace {

constexpr uint32_t kWallEntityOptional = Tw::SerializationFlagOptional;
// Upper limit for the slot count read from a save; Serialize checks it before its loop, so a
// damaged count cannot make the list grow without bound.
constexpr uint32_t kMaxStoredSoldierSlots = 4096;
constexpr uint32_t kEventSegmentEntity = 0x20099;
constexpr uint32_t kEventLeaderLeaveWall = 0x20102;
CStaticTaskListID g_GoToKnockDownTL("TL_WORKER_GO_TO_BUILDING_TO_KNOCK_DOWN");

// The segment ignores this event; its receivers are the military's.
class CIgnoreEvent : public IEventHandler {
public:
    void Handle(Tw::CEvent& /*event*/) override {}
};

// Bounds of the first rectangle of a list, corners in min/max order.
bool FirstRect(const std::vector<CBlockingRect>& list, CBlockingRect& rect) {
    // An empty list returns false and leaves rect untouched, so callers may read rect only after a
    // true result.
    if (list.empty()) return false;
    rect.Blocked1 = C2DVector::ComponentMin(list[0].Blocked1, list[0].Blocked2);
    rect.Blocked2 = C2DVector::ComponentMax(list[0].Blocked1, list[0].Blocked2);
    return true;
}

// Smallest box around all corners of a list. The first corner replaces the zero start values;
// otherwise a list lying wholly on one side of the origin would get bounds that wrongly reach to
// zero. An empty list gives zero for both corners.
void ListBounds(const std::vector<CBlockingRect>& list, C2DVector& lower, C2DVector& upper) {
    lower = upper = C2DVector();
    bool first = true;
    for (const CBlockingRect& rect : list) {
        for (const C2DVector& corner : {rect.Blocked1, rect.Blocked2}) {
            lower = first ? corner : C2DVector::ComponentMin(lower, corner);
            upper = first ? corner : C2DVector::ComponentMax(upper, corner);
            first = false;
        }
    }
}

// The cast is unchecked, so this may only be handed to a display whose building is a wall segment;
// CWallSegment::QueryDisplayPart passes itself. HalfLengthOfRubble has the same condition for
// rubble.
float HalfLengthOfSegment(const CBuilding& building) {
    return static_cast<const CWallSegmentBase&>(building).GetHalfLength();
}

float HalfLengthOfRubble(const CBuilding& building) {
    return static_cast<const CWallSegmentRubble&>(building).HalfLength;
}

}  // namespace

// ---- CWallBase ----------------------------------------------------------------------------------

void CWallBase::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is a function-local static: it is built on the first call and reused for every
    // object after that, so nothing in the builder may depend on one instance.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CWallBase, CBuilding>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWallBase, StartedKnockDownProcess),
                               "StartedKnockDownProcess", kWallEntityOptional);
    });
    table.Serialize(serializer, this);
}

// The result is null when the type's properties are not wall properties, which is why users of
// m_WallProps test it first. The derived classes cast onwards from m_WallProps, so this has to run
// before their own casts.
void CWallBase::CacheWallProps() { m_WallProps = dynamic_cast<const CWallBaseProps*>(GetBuildingProps()); }

void CWallBase::InitEntityFromProperties() {
    CBuilding::InitEntityFromProperties();
    CacheWallProps();
}

// The cached pointer is not among the serialized members, so it has to be looked up again after
// loading.
void CWallBase::InitEntityAfterLoad() {
    CBuilding::InitEntityAfterLoad();
    CacheWallProps();
}

int32_t CWallBase::GetRepairAlarmGoodDamageModification() const {
    return GetLogicPropertiesOrDefaults().GetDamageModificationAmountPerRepairAlarmGoodWall();
}

float CWallBase::GetDamageModificationPerTurn() const {
    return GetLogicPropertiesOrDefaults().GetDamageModificationAmountPerTurnWall();
}

bool CWallBase::IsMountable() const { return m_WallProps != nullptr && m_WallProps->IsMountable; }

// Type 0 means the wall has no collapse effect. The effect is created first and turned afterwards,
// because the placement call needs its id; an id of 0 means nothing was created and nothing is
// placed.
void CWallBase::CreateCollapseEffect(uint32_t effectType) {
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (effectType == 0 || logic == nullptr) return;
    const uint32_t effect = logic->CreateEffect(effectType, Position, PlayerID);
    if (effect != 0) logic->SetEffectPlacement(effect, Position, WrapAngleToFullTurn(Orientation));
}

// ---- CWallSegmentBase ---------------------------------------------------------------------------

CWallSegmentBase::CWallSegmentBase() { AddEventHandler(kEventSegmentEntity, new CIgnoreEvent()); }

// The plain members go through the table, the soldier slots by hand as a counted collection.
// Reading and writing must make the same calls in the same order: the collection, one SlotPosition
// block per slot, the end. The order of the slots matters too, since SoldierSlotsInUse is saved as
// an index into them.
void CWallSegmentBase::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    using S = CWallSegmentBase;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<S, CWallBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(S, FirstTurret), "FirstTurret", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(S, SecondTurret), "SecondTurret", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(S, SoldierSlotsInUse), "SoldierSlotsInUse", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(S, TurretToApproachForKnockDown),
                                 "TurretToApproachForKnockDown", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, IsBeingRemovedFromLogic), "IsBeingRemovedFromLogic",
                               kWallEntityOptional);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading()) {
        // Cleared first, so that reading into a segment that already has slots replaces them and
        // does not append.
        SoldierSlots.clear();
        const uint32_t count = serializer->BeginOfCollection("SoldierSlots", 0, 0);
        if (count > kMaxStoredSoldierSlots) {
            Tw::ThrowFormattedError("%u soldier slots on a wall segment, at most %u are allowed", count,
                                    kMaxStoredSoldierSlots);
        }
        for (uint32_t i = 0; i < count; ++i) {
            C2DVector slot;
            const uint32_t version = serializer->BeginOfBlock("SlotPosition", 1, 1, 0);
            slot.Serialize(serializer, version);
            serializer->EndOfBlock();
            SoldierSlots.push_back(slot);
        }
    } else {
        serializer->BeginOfCollection("SoldierSlots", static_cast<uint32_t>(SoldierSlots.size()), 0);
        for (C2DVector& slot : SoldierSlots) {
            const uint32_t version = serializer->BeginOfBlock("SlotPosition", 1, 1, 0);
            slot.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

void CWallSegmentBase::InitFromCreator(const CEntityCreator& creator) {
    CBuilding::InitFromCreator(creator);
    if (CWallManager* manager = GetWallManager()) manager->AddSegment(GetID());
}

// The base call fills m_WallProps, from which the narrower pointer is cast; the other way round
// the cast would work on an unset pointer.
void CWallSegmentBase::InitEntityFromProperties() {
    CWallBase::InitEntityFromProperties();
    m_SegmentBaseProps = dynamic_cast<const CWallSegmentBaseProps*>(m_WallProps);
}

void CWallSegmentBase::InitEntityAfterLoad() {
    CWallBase::InitEntityAfterLoad();
    // The same registration as in InitFromCreator, repeated here so that a loaded segment is known
    // to the manager as well.
    if (CWallManager* manager = GetWallManager()) manager->AddSegment(GetID());
    m_SegmentBaseProps = dynamic_cast<const CWallSegmentBaseProps*>(m_WallProps);
}

// The flag lets the unlinking run only once, however often removal is asked for, while
// CBuilding::RemoveFromWorld runs on each call. With teardown set, the manager and the turrets are
// left alone and only the flag is set.
void CWallSegmentBase::RemoveFromWorld(bool teardown) {
    if (!IsBeingRemovedFromLogic) {
        IsBeingRemovedFromLogic = true;
        if (!teardown) {
            const uint32_t id = GetID();
            if (CWallManager* manager = GetWallManager()) manager->RemoveSegmentID(id);
            // LinkToTurrets works out the angles to withdraw from the positions of both turrets,
            // so it needs both ids still in place.
            if (FirstTurret != 0 && SecondTurret != 0) LinkToTurrets(false);
            // Tells the turrets whether the segment died or was merely taken away; the
            // busy-not-alive state stands for the first.
            const bool destroyed = CurrentEntityState == kEntityStateBusyNotAlive;
            for (const uint32_t turretId : {FirstTurret, SecondTurret}) {
                if (CWallTurret* turret = CWallManager::GetWallTurretByID(turretId)) turret->RemoveSegment(id, destroyed);
            }
        }
    }
    CBuilding::RemoveFromWorld(teardown);
}

// Points set for the type win. Otherwise the points are the middles of the two long sides of the
// blocking area, relative to the segment: bounds of (-300, -50) to (300, 50) give (0, -50) and (0,
// 50). Whatever the caller's list held before is replaced.
void CWallSegmentBase::GetAttackPoints(std::vector<C2DVector>& points) const {
    const CEntityProps* props = GetTypeProps();
    if (props != nullptr && !props->AttackPoints.empty()) {
        points = props->AttackPoints;
        return;
    }
    C2DVector lower;
    C2DVector upper;
    ListBounds(GetBlockingAreas(), lower, upper);
    const float middle = (lower.X + upper.X) * 0.5f;
    points.clear();
    points.emplace_back(middle, lower.Y);
    points.emplace_back(middle, upper.Y);
}

bool CWallSegmentBase::Hurt(int32_t damage) {
    const bool killed = CEntity::Hurt(damage);
    // At zero health the knock-down workers are let go: each loses its link to this segment and
    // then gets the release event, so it is already unlinked when it reacts.
    if (Health == 0) {
        const uint32_t id = GetID();
        if (const SAttachmentEntry* entry = ObserverEntities.FindEntry(kAttachmentKnockDownWorker)) {
            // A copy, because detaching a worker may change the very entry this loop would
            // otherwise walk.
            const std::vector<SAttachmentPair> pairs = entry->Pairs;
            for (const SAttachmentPair& pair : pairs) {
                CEntity* worker = BuildingSupport::LookupEntity(static_cast<uint32_t>(pair.ID));
                if (worker == nullptr) continue;
                worker->DetachEntity(kAttachmentKnockDownWorker, id, false);
                CEvent1Entity released(kEventKnockDownWorkerReleased, static_cast<int32_t>(id));
                worker->HandleEvent(released);
            }
        }
    }
    UpdateDamagedModel();
    return killed;
}

// The damaged model belongs to finished segments only and is taken at the first lost point of
// health. At full health model 0 is passed instead, so the same call also undoes the damaged look
// after a repair.
void CWallSegmentBase::UpdateDamagedModel() {
    if (!IsConstructionComplete() || m_SegmentBaseProps == nullptr) return;
    SetModel(Health < GetMaxHealth() ? m_SegmentBaseProps->DamagedModelID : 0);
}

void CWallSegmentBase::OnCollapseFinished() {
    OnDestroyed(false);
    CWallBase::OnCollapseFinished();
}

// Creates the collapse effect and the rubble, but only for a finished segment and only when
// keepRubble is false; passing true creates neither. OnCollapseFinished passes false.
void CWallSegmentBase::OnDestroyed(bool keepRubble) {
    if (!IsConstructionComplete() || keepRubble) return;
    if (m_SegmentBaseProps != nullptr) CreateCollapseEffect(m_SegmentBaseProps->CollapseEffectID);
    CreateRubble();
}

// The length has to travel in the creator, because the rubble keeps its own HalfLength and has no
// link back to the segment.
void CWallSegmentBase::CreateRubble() {
    CWallSegmentRubbleCreator creator;
    creator.HalfLength = GetHalfLength();
    CreateRubbleFrom(creator);
}

bool CWallSegmentBase::IsMountable() const { return CWallBase::IsMountable(); }

// Half the extent of the type's blocked area along X: bounds from -150 to 250 give 200. Without
// properties the length is 0, and start and end point both fall on Position.
float CWallSegmentBase::GetHalfLength() const {
    const CBuildingProps* props = GetBuildingProps();
    if (props == nullptr) return 0.0f;
    C2DVector lower;
    C2DVector upper;
    props->GetBlockedAreaBounds(lower, upper);
    return (upper.X - lower.X) * 0.5f;
}

// The wall runs along its local X axis, so a segment with orientation 0 points along +X. Start
// point, end point and soldier slots are all laid out along this direction.
C2DVector CWallSegmentBase::GetDirection() const { return C2DVector(1.0f, 0.0f).GetRotated(Orientation); }

C2DVector CWallSegmentBase::GetStartPoint() const { return Position - GetDirection() * GetHalfLength(); }

C2DVector CWallSegmentBase::GetEndPoint() const { return Position + GetDirection() * GetHalfLength(); }

// Counts against the slot number of the type, not against the list built. The comparison guards
// the unsigned subtraction: with 4 slots and 5 in use the answer is 0 and not a huge number.
uint32_t CWallSegmentBase::GetFreeSoldierSlotCount() const {
    const uint32_t count = m_SegmentBaseProps != nullptr ? m_SegmentBaseProps->SoldierSlotCount : 0;
    return count > SoldierSlotsInUse ? count - SoldierSlotsInUse : 0;
}

// Hands out slots in list order and counts up SoldierSlotsInUse. When all are taken the zero
// vector comes back and the counter stays, so callers should ask GetFreeSoldierSlotCount first or
// test the result.
C2DVector CWallSegmentBase::TakeNextSoldierSlot() {
    if (SoldierSlotsInUse >= SoldierSlots.size()) return C2DVector();
    return SoldierSlots[SoldierSlotsInUse++];
}

// Moves the first end to another turret: the old turret drops the segment, the new one takes it,
// then the id is stored. An id that names no turret, or the one already held, changes nothing.
void CWallSegmentBase::SetFirstTurret(uint32_t id) {
    CWallTurret* turret = CWallManager::GetWallTurretByID(id);
    if (id == FirstTurret || turret == nullptr) return;
    CWallTurret* old = CWallManager::GetWallTurretByID(FirstTurret);
    const uint32_t oldType = old != nullptr ? old->EntityType : 0;
    if (old != nullptr) old->RemoveSegment(GetID(), CurrentEntityState == kEntityStateBusyNotAlive);
    turret->AddSegment(GetID());
    FirstTurret = id;
    // The new id must be stored by now, since GetFreeLength looks both turrets up again. A
    // turret's type decides how much length it takes up, so a swap within one type keeps the
    // slots. While the other end is unset there is no length to divide, so the end that is set
    // last triggers the first build.
    if (SecondTurret != 0 && turret->EntityType != oldType) BuildSoldierSlots();
    if (SecondTurret != 0) LinkToTurrets(true);
}

void CWallSegmentBase::SetSecondTurret(uint32_t id) {
    CWallTurret* turret = CWallManager::GetWallTurretByID(id);
    // The turret at the first end is refused as well; a segment with both ends on one turret would
    // have no length or direction.
    if (id == SecondTurret || id == FirstTurret || turret == nullptr) return;
    CWallTurret* old = CWallManager::GetWallTurretByID(SecondTurret);
    const uint32_t oldType = old != nullptr ? old->EntityType : 0;
    if (old != nullptr) old->RemoveSegment(GetID(), CurrentEntityState == kEntityStateBusyNotAlive);
    turret->AddSegment(GetID());
    SecondTurret = id;
    if (FirstTurret != 0 && turret->EntityType != oldType) BuildSoldierSlots();
    if (FirstTurret != 0) LinkToTurrets(true);
}

// Swaps the stored id and nothing else: neither turret is told, and slots and orientations stay as
// they are. A caller that needs those changed has to use SetFirstTurret or SetSecondTurret.
void CWallSegmentBase::ReplaceTurretLink(uint32_t oldTurret, uint32_t newTurret) {
    if (FirstTurret == oldTurret) {
        FirstTurret = newTurret;
    } else if (SecondTurret == oldTurret) {
        SecondTurret = newTurret;
    }
}

// Each turret position gets the angle towards the other one, so a segment counts as two entries in
// the manager. Removal works the angles out afresh, so it matches the earlier entries only if the
// turrets still stand where they stood when the segment was added.
void CWallSegmentBase::LinkToTurrets(bool add) {
    CWallManager* manager = GetWallManager();
    CWallTurret* first = CWallManager::GetWallTurretByID(FirstTurret);
    CWallTurret* second = CWallManager::GetWallTurretByID(SecondTurret);
    if (manager == nullptr || first == nullptr || second == nullptr) return;
    const C2DVector a = first->Position;
    const C2DVector b = second->Position;
    if (add) {
        manager->AddSegmentOrientation(a, a.GetAngleTo(b));
        manager->AddSegmentOrientation(b, b.GetAngleTo(a));
    } else {
        manager->RemoveSegmentOrientation(a, a.GetAngleTo(b));
        manager->RemoveSegmentOrientation(b, b.GetAngleTo(a));
    }
}

void CWallSegmentBase::BuildSoldierSlots() {
    // Rebuilt from scratch: a turret change must not add a second set.
    SoldierSlots.clear();
    if (!IsMountable() || m_SegmentBaseProps == nullptr) return;
    const uint32_t n = m_SegmentBaseProps->SoldierSlotCount;
    if (n < 1) return;
    const float length = GetFreeLength();
    const C2DVector direction = GetDirection();
    for (uint32_t i = 1; i <= n; ++i) {
        // Divides the free length into n + 1 equal parts and puts a slot on each inner border, so
        // no slot lies on an end. Three slots over a length of 1000 get -0.25, 0 and 0.25, which
        // is 250 before the middle, the middle, and 250 after it.
        const float along = static_cast<float>(i) / static_cast<float>(n + 1) - 0.5f;
        SoldierSlots.push_back(Position + direction * (length * along));
    }
}

// The distance between the turret centres, less a fixed 400 and less the larger X reach of each
// turret. Turrets 1600 apart that each block from -100 to 100 leave 1600 - 400 - 100 - 100 = 1000.
// Turrets standing close together would give a negative value, which is raised to 0.
float CWallSegmentBase::GetFreeLength() const {
    CWallTurret* first = CWallManager::GetWallTurretByID(FirstTurret);
    CWallTurret* second = CWallManager::GetWallTurretByID(SecondTurret);
    if (first == nullptr || second == nullptr) return 0.0f;
    float length = first->Position.GetDistance(second->Position) - 400.0f;
    for (const CWallTurret* turret : {first, second}) {
        const CBuildingProps* props = turret->GetBuildingProps();
        if (props == nullptr) continue;
        C2DVector lower;
        C2DVector upper;
        props->GetBlockedAreaBounds(lower, upper);
        length -= std::max(std::fabs(lower.X), std::fabs(upper.X));
    }
    return std::max(length, 0.0f);
}

// Prices the wall by type and turret distance, then scales every good by the sale percentage. The
// cast drops fractions good by good: 7 units at 50 percent give 3, and a single unit at anything
// below 100 percent gives none. If a turret is gone, the price is asked for a distance of 0.
void CWallSegmentBase::GetKnockDownCompensation(CGoodAmounts& list) const {
    CWallTurret* first = CWallManager::GetWallTurretByID(FirstTurret);
    CWallTurret* second = CWallManager::GetWallTurretByID(SecondTurret);
    const float distance = first != nullptr && second != nullptr ? first->Position.GetDistance(second->Position) : 0.0f;
    CWallManager::GetWallCost(list, EntityType, distance);
    const float factor = GetLogicPropertiesOrDefaults().GetCompensationOnBuildingSale() * 0.01f;
    for (CGoodAmount& amount : list.Amounts) {
        amount.Amount = static_cast<uint32_t>(static_cast<float>(amount.Amount) * factor);
    }
}

// ---- CWallSegment -------------------------------------------------------------------------------

CWallSegment::CWallSegment() = default;
CWallSegment::~CWallSegment() = default;

void CWallSegment::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CWallSegment, CWallSegmentBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWallSegment, HalfLength), "HalfLength", 0);
    });
    table.Serialize(serializer, this);
    // Stored values are outside input: a length that is no finite number
    // would make areas no square walk can end on.
    if (serializer->IsReading() && !std::isfinite(HalfLength)) HalfLength = 0.0f;
}

void CWallSegment::InitFromCreator(const CEntityCreator& creator) {
    CWallSegmentBase::InitFromCreator(creator);
    if (const auto* segment = dynamic_cast<const CWallSegmentCreator*>(&creator)) {
        // A negative length counts by its size and one that is not finite becomes 0. This must
        // precede BuildAreaLists, which stretches the rectangles to HalfLength.
        HalfLength = std::isfinite(segment->HalfLength) ? std::fabs(segment->HalfLength) : 0.0f;
    }
    BuildAreaLists();
}

void CWallSegment::InitEntityFromProperties() {
    CWallSegmentBase::InitEntityFromProperties();
    m_SegmentProps = dynamic_cast<const CWallSegmentProps*>(m_WallProps);
}

void CWallSegment::InitEntityAfterLoad() {
    CWallSegmentBase::InitEntityAfterLoad();
    m_SegmentProps = dynamic_cast<const CWallSegmentProps*>(m_WallProps);
    // The area lists are not saved. HalfLength comes from the save, so they can be rebuilt from it
    // and the type's properties.
    BuildAreaLists();
}

// Copies the first rectangle of each kind from the type, because every segment has its own length
// and the shared properties must stay as they are. Further rectangles of the type are not used. A
// type without properties leaves both lists empty, and the segment then blocks nothing.
void CWallSegment::BuildAreaLists() {
    m_BlockingAreas.clear();
    m_BuildBlockingAreas.clear();
    const CBuildingProps* props = GetBuildingPropsByType(EntityType);
    if (props != nullptr) {
        CBlockingRect rect;
        if (FirstRect(props->BlockingAreas, rect)) m_BlockingAreas.push_back(rect);
        if (FirstRect(props->BuildBlockingAreas, rect)) m_BuildBlockingAreas.push_back(rect);
    }
    SetAreaLengths();
}

// Only the X borders follow the length; the Y borders, the thickness of the wall, stay as the type
// gives them. FirstRect has put the corners in min/max order, so Blocked1 is the lower side.
void CWallSegment::SetAreaLengths() {
    for (std::vector<CBlockingRect>* list : {&m_BlockingAreas, &m_BuildBlockingAreas}) {
        for (CBlockingRect& rect : *list) {
            rect.Blocked1.X = -HalfLength;
            rect.Blocked2.X = HalfLength;
        }
    }
}

// Takes the border farther from the centre on each axis and measures the distance to that corner.
// Bounds of (-30, -40) to (30, 20) give the corner (30, -40) and a radius of 50.
float CWallSegment::GetBlockedAreaRadius() const {
    C2DVector lower;
    C2DVector upper;
    ListBounds(m_BlockingAreas, lower, upper);
    const float x = std::fabs(lower.X) > std::fabs(upper.X) ? lower.X : upper.X;
    const float y = std::fabs(lower.Y) > std::fabs(upper.Y) ? lower.Y : upper.Y;
    return C2DVector(x, y).GetLength();
}

void CWallSegment::SetHalfLength(float length) {
    // A lifted segment stays lifted; a placed one blocks at its new length.
    const bool placed = BlocksGround();
    // Both removals use the area lists as they stand, so they must run before SetAreaLengths;
    // afterwards they would clear a different strip of ground than was blocked.
    RemoveBuildingBlocking();
    RemoveBlocking();
    HalfLength = std::isfinite(length) ? std::fabs(length) : 0.0f;
    SetAreaLengths();
    if (!placed) return;
    // RemoveBlocking has just set this flag; it is cleared because the segment goes back onto the
    // ground at its new length.
    EntityFlags &= ~kFlagBlockingRemoved;
    ApplyBlocking();
    ApplyBuildingBlocking(false);
}

void CWallSegment::ApplyBlocking() {
    if (!BlocksGround()) return;
    if (ILandscapeForEntities* landscape = GetEntityServices().Landscape) {
        landscape->BlockAreaList(Position, m_BlockingAreas, Orientation);
    }
}

void CWallSegment::RemoveBlocking() {
    if (!BlocksGround()) return;
    if (ILandscapeForEntities* landscape = GetEntityServices().Landscape) {
        landscape->UnblockAreaList(Position, m_BlockingAreas, Orientation);
    }
    EntityFlags |= kFlagBlockingRemoved;
}

// Enters the blocking areas as well as the build-blocking ones, so ApplyBlocking followed by this
// enters m_BlockingAreas twice. The two removals take them out twice in turn; a change to one side
// needs the same change on the other.
void CWallSegment::ApplyBuildingBlocking(bool pushEntities) {
    if (!BlocksGround()) return;
    if (ILandscapeForEntities* landscape = GetEntityServices().Landscape) {
        landscape->BlockAreaList(Position, m_BlockingAreas, Orientation);
        landscape->BuildBlockAreaList(Position, m_BuildBlockingAreas, Orientation);
    }
    if (pushEntities) PushEntitiesOutOfFootprint();
}

// Leaves kFlagBlockingRemoved alone, unlike RemoveBlocking. SetHalfLength and LiftBlocking
// therefore call this one first, before the flag is set.
void CWallSegment::RemoveBuildingBlocking() {
    if (!BlocksGround()) return;
    if (ILandscapeForEntities* landscape = GetEntityServices().Landscape) {
        landscape->UnblockAreaList(Position, m_BlockingAreas, Orientation);
        landscape->BuildUnblockAreaList(Position, m_BuildBlockingAreas, Orientation);
    }
}

// While IsTriggeringUpdateOfBlocking is set the segment does not block again itself, but the call
// still goes on to its construction site. The comparison with this stops the segment from calling
// itself forever if it is its own site.
void CWallSegment::RestoreBlocking() {
    if (!IsTriggeringUpdateOfBlocking) {
        ApplyBlocking();
        ApplyBuildingBlocking(false);
    }
    CEntity* site = GetConstructionSite();
    if (site != nullptr && site != this) site->RestoreBlocking();
}

void CWallSegment::LiftBlocking() {
    RemoveBuildingBlocking();
    RemoveBlocking();
    // Undoes the mark left by RemoveBlocking, so that after lifting the segment is not recorded as
    // having lost its blocking for good.
    EntityFlags &= ~kFlagBlockingRemoved;
}

// Besides the type's permission the wall must be longer than the minimum, not just equal to it:
// with a minimum of 500, a HalfLength of 250 is refused and 251 is accepted.
bool CWallSegment::IsMountable() const {
    return CWallSegmentBase::IsMountable() && m_SegmentProps != nullptr &&
           m_SegmentProps->MinMountableLength < 2.0f * HalfLength;
}

void* CWallSegment::QueryDisplayPart(uint32_t partId) {
    // The wall display also answers for the general building display, so both ids return the same
    // object. It is made on the first request and stays owned by the segment; callers must not
    // delete it.
    if (partId != IWallSegmentDisplay::kPartId && partId != IBuildingDisplay::kPartId) return nullptr;
    if (m_SegmentDisplay == nullptr) m_SegmentDisplay = std::make_unique<IWallSegmentDisplay>(*this, &HalfLengthOfSegment);
    return m_SegmentDisplay.get();
}

// ---- CWallSegmentRubble -------------------------------------------------------------------------

void CWallSegmentRubble::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CWallSegmentRubble, CBuilding>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWallSegmentRubble, HalfLength), "HalfLength", 0);
    });
    table.Serialize(serializer, this);
}

void CWallSegmentRubble::InitFromCreator(const CEntityCreator& creator) {
    CBuilding::InitFromCreator(creator);
    if (const auto* rubble = dynamic_cast<const CWallSegmentRubbleCreator*>(&creator)) HalfLength = rubble->HalfLength;
}

// The counterpart of InitFromCreator: it writes the length back, so rubble recreated from a filled
// creator keeps its size. A creator of another kind is left without it.
void CWallSegmentRubble::FillEntityCreator(CEntityCreator& creator) const {
    CBuilding::FillEntityCreator(creator);
    if (auto* rubble = dynamic_cast<CWallSegmentRubbleCreator*>(&creator)) rubble->HalfLength = HalfLength;
}

void* CWallSegmentRubble::QueryDisplayPart(uint32_t partId) {
    if (partId != IWallSegmentDisplay::kPartId && partId != IBuildingDisplay::kPartId) return nullptr;
    if (m_SegmentDisplay == nullptr) m_SegmentDisplay = std::make_unique<IWallSegmentDisplay>(*this, &HalfLengthOfRubble);
    return m_SegmentDisplay.get();
}

}  // namespace EGL

namespace EGL {

namespace {

constexpr int32_t kIdleWorkerTaskState = 47;
constexpr float kUnreachable = CDistanceCompare::kUnreachable;

// A walk for the player and sector type; kUnreachable when there is none.
float Walk(int32_t player, int32_t sectorType, const C2DVector& from, const C2DVector& to, int32_t size) {
    return GetWalkDistanceService()->GetWalkDistance(player, sectorType, from, to, kUnreachable, size);
}

// An idle worker: in the idle task state, of the sector type, with nothing
// in its hands or their load stacks.
bool IsIdleWorker(CEntity& entity, int32_t sectorType) {
    // The checks run from cheap to costly, and the behavior is fetched only for a settler that has
    // passed them.
    if (dynamic_cast<CSettler*>(&entity) == nullptr || entity.CurrentTaskState != kIdleWorkerTaskState ||
        entity.GetPlayerSectorType() != sectorType) {
        return false;
    }
    const auto* worker = entity.GetBehavior<CWorkerBehavior>();
    return worker != nullptr && !worker->IsCarryingGood(CCivilUnitBehavior::kLeftHand, true) &&
           !worker->IsCarryingGood(CCivilUnitBehavior::kRightHand, true);
}

}  // namespace

// Chooses by player sector first and by distance second. A turret outside the storehouse's sector
// is never returned, and without a storehouse or with a turret missing the answer is null.
CWallTurret* CWallSegmentBase::GetTurretToApproach() const {
    CWallTurret* first = CWallManager::GetWallTurretByID(FirstTurret);
    CWallTurret* second = CWallManager::GetWallTurretByID(SecondTurret);
    auto* storehouse = dynamic_cast<CBuilding*>(PlayerStoreHouse());
    if (first == nullptr || second == nullptr || storehouse == nullptr) return nullptr;
    const int32_t sectorType = storehouse->GetPlayerSectorType();
    const int32_t sector = storehouse->GetPlayerSector(sectorType, 1);
    const bool firstMatches = first->GetPlayerSector(sectorType, 1) == sector;
    const bool secondMatches = second->GetPlayerSector(sectorType, 1) == sector;
    if (firstMatches && secondMatches) {
        const C2DVector door = storehouse->GetEntrancePosition();
        const float toFirst = Walk(PlayerID, sectorType, door, first->GetEntrancePosition(), 1);
        const float toSecond = Walk(PlayerID, sectorType, door, second->GetEntrancePosition(), 1);
        // Measured from door to door. Equal walks go to the second turret, which includes the case
        // where neither can be reached.
        return toFirst < toSecond ? first : second;
    }
    return firstMatches ? first : secondMatches ? second : nullptr;
}

// Writes both positions in the order of the turrets and returns how many are usable, from 0 to 2.
// A missing turret yields the zero vector, and a position at zero is not counted, so with a result
// of 1 the caller must still see which one is set.
uint32_t CWallSegmentBase::GetTurretApproachPositions(C2DVector& first, C2DVector& second, int32_t unitSize) const {
    uint32_t found = 0;
    for (const auto& [turretId, out] : {std::pair<uint32_t, C2DVector*>{FirstTurret, &first}, {SecondTurret, &second}}) {
        const CWallTurret* turret = CWallManager::GetWallTurretByID(turretId);
        *out = turret != nullptr ? turret->GetApproachPositionForSize(unitSize) : C2DVector();
        if (!out->IsNearlyZero(1e-10f)) ++found;
    }
    return found;
}

// Tests that the wall was once finished and is not waiting to be knocked down; whether soldiers
// can mount it is not asked here.
CWallTurret* CWallSegmentBase::GetTurretToApproachIfMountable() const {
    return WasEverFullyConstructed() && !WaitingForKnockDown ? GetTurretToApproach() : nullptr;
}

// Tries every idle worker of the player against both turrets and keeps the shortest walk. If none
// is found it returns null and sets *worker to 0; the worker pointer itself may be null when only
// the turret is wanted.
CWallTurret* CWallSegmentBase::FindTurretNearestToIdleWorker(uint32_t* worker) const {
    const IPlayersForEntities* players = GetEntityServices().Players;
    const uint32_t workerType = GetWorker();
    const std::vector<uint32_t>* candidates =
        players != nullptr && workerType != 0 ? players->GetEntitiesOfType(PlayerID, workerType) : nullptr;
    CWallTurret* best = nullptr;
    float bestDistance = kUnreachable;
    uint32_t bestWorker = 0;
    for (const uint32_t turretId : {FirstTurret, SecondTurret}) {
        CWallTurret* turret = CWallManager::GetWallTurretByID(turretId);
        if (turret == nullptr || candidates == nullptr) continue;
        for (const uint32_t candidateId : *candidates) {
            CEntity* candidate = BuildingSupport::LookupEntity(candidateId);
            if (candidate == nullptr || !IsIdleWorker(*candidate, GetPlayerSectorType())) continue;
            const int32_t size = candidate->GetBlockSize();
            const C2DVector target = turret->GetApproachPositionForPlayer(PlayerID, candidate->GetPlayerSectorType(), size);
            const float distance = Walk(PlayerID, candidate->GetPlayerSectorType(), candidate->GetPosition(), target, size);
            // The best distance starts at kUnreachable and the comparison is strict, so a worker
            // without a path is never chosen and a tie stays with the pair found first.
            if (distance < bestDistance) {
                best = turret;
                bestDistance = distance;
                bestWorker = candidateId;
            }
        }
    }
    if (worker != nullptr) *worker = bestWorker;
    return best;
}

// Refused while burning, while already waiting, or for a type that forbids it. Both turrets must
// exist, and someone must be able to get there: either the storehouse shares a sector with a
// turret or an idle worker can walk to one. The costly worker search runs only if the first route
// fails.
bool CWallSegmentBase::CanBeKnockedDown(bool /*feedback*/) {
    if (FireSize > 0.0f || WaitingForKnockDown || !CanBeKnockedDownByType()) return false;
    if (CWallManager::GetWallTurretByID(FirstTurret) == nullptr ||
        CWallManager::GetWallTurretByID(SecondTurret) == nullptr) {
        return false;
    }
    return GetTurretToApproach() != nullptr || FindTurretNearestToIdleWorker() != nullptr;
}

// A segment that was never finished is handled like any other building. A finished one sends the
// worker to the stored turret and links it to the segment as well, so TurretToApproachForKnockDown
// must be set before this is called.
void CWallSegmentBase::AttachKnockDownWorker(uint32_t workerId) {
    if (!WasEverFullyConstructed()) {
        CBuilding::AttachKnockDownWorker(workerId);
        return;
    }
    CEntity* worker = BuildingSupport::LookupEntity(workerId);
    if (worker == nullptr) return;
    if (CWallTurret* turret = CWallManager::GetWallTurretByID(TurretToApproachForKnockDown)) {
        turret->AttachKnockDownWorker(workerId);
    }
    // A worker handed on to another turret keeps its one link to the segment.
    if (!worker->ObservesEntity(ATTACHMENT_WORKER_WALL_SEGMENT_TO_KNOCK_DOWN, GetID())) {
        worker->AttachEntity(ATTACHMENT_WORKER_WALL_SEGMENT_TO_KNOCK_DOWN, GetID(), 0, 0);
    }
}

// Undoes both links made for a finished wall, at the turret and at the segment. The general
// building step runs in every case, even for worker id 0.
void CWallSegmentBase::DetachKnockDownWorker(uint32_t workerId) {
    if (WasEverFullyConstructed() && workerId != 0) {
        if (CWallTurret* turret = CWallManager::GetWallTurretByID(TurretToApproachForKnockDown)) {
            turret->DetachKnockDownWorker(workerId);
        }
        if (CEntity* worker = BuildingSupport::LookupEntity(workerId)) {
            worker->DetachEntity(ATTACHMENT_WORKER_WALL_SEGMENT_TO_KNOCK_DOWN, GetID(), false);
        }
    }
    CBuilding::DetachKnockDownWorker(workerId);
}

// The flag is set before anything is started, so a call that comes back here while the knock-down
// is starting returns at once.
void CWallSegmentBase::StartKnockDown(uint32_t workerId) {
    if (StartedKnockDownProcess) return;
    StartedKnockDownProcess = true;
    CBuilding::StartKnockDown(workerId);
    for (const uint32_t turretId : {FirstTurret, SecondTurret}) {
        CWallTurret* turret = CWallManager::GetWallTurretByID(turretId);
        // A turret already being knocked down is skipped, as it may have been started from
        // elsewhere. Its flag is set before its own start for the same reason as above.
        if (turret == nullptr || turret->StartedKnockDownProcess) continue;
        turret->StartedKnockDownProcess = true;
        turret->StartKnockDown(workerId);
    }
}

// Finds the worker through its link to this segment and takes away its building targets before the
// general cancelling. The turrets were set waiting by KnockDown, so both are asked to stop as
// well.
void CWallSegmentBase::CancelKnockDown() {
    const uint32_t workerId =
        static_cast<uint32_t>(ObserverEntities.GetLast(ATTACHMENT_WORKER_WALL_SEGMENT_TO_KNOCK_DOWN));
    if (CEntity* worker = BuildingSupport::LookupEntity(workerId)) {
        for (const uint32_t target : BuildingSupport::LinkedTo(worker->ObservedEntities, ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN)) {
            worker->DetachEntity(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN, target, false);
        }
    }
    CBuilding::CancelKnockDown();
    for (const uint32_t turretId : {FirstTurret, SecondTurret}) {
        if (CWallTurret* turret = CWallManager::GetWallTurretByID(turretId)) turret->CancelKnockDownIfWaiting();
    }
}

void CWallSegmentBase::KnockDown() {
    // A battalion standing on the wall leaves it.
    if (CEntity* leader = GetBlockingLeader()) {
        Tw::CEvent leave(kEventLeaderLeaveWall);
        leader->HandleEvent(leave);
    }
    CWallTurret* approach = GetTurretToApproach();
    uint32_t idleWorker = 0;
    // Idle workers are searched only when no turret shares the storehouse's sector. If a turret
    // was found above, idleWorker stays 0 and the worker is requested from the storehouse, even
    // when an idle one stands nearby.
    if (approach == nullptr) approach = FindTurretNearestToIdleWorker(&idleWorker);
    // Stored before a worker is attached, because AttachKnockDownWorker and DetachKnockDownWorker
    // both find the turret through this id.
    TurretToApproachForKnockDown = approach != nullptr ? approach->GetID() : 0;
    if (!WasEverFullyConstructed()) {
        CBuilding::KnockDown();
        return;
    }
    SetWaitingForKnockDown(true);
    // Cleared so that StartKnockDown, which returns at once when the flag is set, can run for this
    // new order.
    StartedKnockDownProcess = false;
    CWallTurret* first = CWallManager::GetWallTurretByID(FirstTurret);
    CWallTurret* second = CWallManager::GetWallTurretByID(SecondTurret);
    if (first == nullptr || second == nullptr) return;
    first->KnockDown();
    second->KnockDown();
    // Without an idle worker near the wall the storehouse sends one.
    const uint32_t workerId = idleWorker != 0 ? idleWorker : CWallManager::GetWorkerFromStoreHouse(GetWorker(), PlayerID);
    if (CEntity* worker = BuildingSupport::LookupEntity(workerId)) {
        // The links are made before the task list is set, so the worker already has its target
        // when it begins the walk.
        AttachKnockDownWorker(workerId);
        worker->SetTaskList(g_GoToKnockDownTL, false, true);
    }
}

}  // namespace EGL
