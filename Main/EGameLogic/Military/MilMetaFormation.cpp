/*
 * Groups entities of one player into a formation that has a shared target, and gives each member a
 * place there. Members are kept grouped by kind, because places are computed from a member's index
 * and the three kind counts; adding and removing must keep list and counts in step. Entities are
 * asked and told about membership through events. SetTarget stores position and orientation, and
 * ComputeMemberPlaces, called after it, turns them into places. The slowest member sets the speed.
 */
#include "EGameLogic/Military/MilMetaFormation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

// The first two events are questions whose result the entity fills in; the last two tell it that
// it has joined or left.
constexpr uint32_t kEventCanJoin = 0x20103;
constexpr uint32_t kEventGetMetaFormation = 0x20104;
constexpr uint32_t kEventJoined = 0x20105;
constexpr uint32_t kEventLeft = 0x20106;
constexpr int32_t kSectorTypeMilitary = 2;
constexpr int32_t kSectorTypeMilitaryFair = 3;
// Below this length a vector has no usable direction, and dividing by it would blow up rounding
// errors.
constexpr float kShortest = 0.001f;

// The spacings of the places (the logic properties' values, their defaults
// while the logic has none).
struct SSpacing {
    // In GetFormationPlace the Row values are used as the sideways offset from the middle line,
    // and the Col values as the distance from one row to the next behind it.
    float DefaultRow = 450.0f;
    float DefaultCol = 650.0f;
    float CartRow = 400.0f;
    float CartCol = 700.0f;
    float EngineCol = 1000.0f;
};

SSpacing GetSpacing() {
    SSpacing spacing;
    if (const CLogicProperties* props = GetLogicPointers().LogicProperties) {
        spacing.DefaultRow = props->GetMetaFormationDefaultRowDistance();
        spacing.DefaultCol = props->GetMetaFormationDefaultColDistance();
        spacing.CartRow = props->GetMetaFormationCartRowDistance();
        spacing.CartCol = props->GetMetaFormationCartColDistance();
        spacing.EngineCol = props->GetMetaFormationEngineColDistance();
    }
    return spacing;
}

// IDs of zero or below give null without asking the manager. Members can vanish while still
// listed, so each caller has to expect null.
CEntity* LookupMember(int32_t entityId) {
    CEntityManager* entities = GetEntityManager();
    return entities != nullptr && entityId > 0 ? entities->LookupEntityByID(static_cast<uint32_t>(entityId)) : nullptr;
}

bool IsFinite(const C2DVector& v) { return std::isfinite(v.X) && std::isfinite(v.Y); }

// |cos| of the angle between the unit axis and the vector; negative when the
// vector is too short to have a direction.
float AxisAlignment(const C2DVector& axis, const C2DVector& v) {
    // The axis must have length 1. For axis (1, 0) and vector (3, 4) the result is 3 / 5 = 0.6.
    // Since the sign is dropped, a place straight behind scores as high as one straight ahead.
    const float length = v.GetLength();
    // Written as a negated comparison so that a NaN length is caught as well. The -1 lies below
    // each real result, which is between 0 and 1.
    if (!(length >= kShortest)) return -1.0f;
    return std::fabs((axis.X * v.X + axis.Y * v.Y) / length);
}

void ThrowIfBadCount(int32_t count, const char* name) {
    if (count < 0 || count > static_cast<int32_t>(CMilMetaFormation::kMaxMembers)) {
        Tw::ThrowFormattedError("A meta formation's %s of %d is out of range", name, count);
    }
}

void ThrowIfNotFinite(const C2DVector& v, const char* name) {
    if (!IsFinite(v)) Tw::ThrowFormattedError("A meta formation's %s is no position", name);
}

}  // namespace

TW_REGISTER_CLASS(EGL::CMilMetaFormation, CMilMetaFormation::kClassId);

// An entity that no longer exists has the kind None, which KindCount counts among the defaults.
uint32_t GetMetaFormationKind(uint32_t entityId) {
    const CEntity* entity = LookupMember(static_cast<int32_t>(entityId));
    return entity != nullptr ? entity->GetMilMetaFormationMemberType()
                             : static_cast<uint32_t>(MilMetaFormationMemberTypeNone);
}

CMilMetaFormation::CMilMetaFormation() {
    // Without an ID from the manager the formation can exist but stays empty, as AddMember refuses
    // ID 0.
    if (CMilMetaFormationManager* manager = CMilMetaFormationManager::Get()) m_ID = manager->AllocateItemSlot(this);
}

CMilMetaFormation::~CMilMetaFormation() {
    // The members are told that they left while the formation still holds its ID; the slot is
    // freed afterwards, when no entity refers to it any more.
    RemoveAllMembers();
    if (CMilMetaFormationManager* manager = CMilMetaFormationManager::Get()) {
        if (m_ID != 0) manager->FreeItemSlot(m_ID);
    }
}

// Reads and writes through the same sequence of calls, so their order and names define the stored
// form. When reading, values are checked before they are relied on, and a bad one throws.
void CMilMetaFormation::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const bool reading = serializer->IsReading();
    try {
        serializer->SerializeInt32(PlayerID, "PlayerID", 0);
        serializer->SerializeInt32(PlayerSectorType, "PlayerSectorType", 0);
        const uint32_t count = serializer->BeginOfCollection("Members", static_cast<uint32_t>(Members.size()), 0);
        if (reading) {
            // Checked before the list is sized, so that a damaged count cannot cause a huge
            // allocation.
            if (count > kMaxMembers) {
                Tw::ThrowFormattedError("A meta formation with %u members, at most %u are allowed", count, kMaxMembers);
            }
            Members.assign(count, SMember());
        }
        for (uint32_t i = 0; i < count; ++i) {
            SMember& member = Members[i];
            serializer->BeginOfBlock("ID", 1, 1, 0);
            serializer->SerializeInt32(member.EntityID, "EntityID", 0);
            SerializeC2DVector(serializer, member.TargetPos, "TargetPos", 0);
            serializer->EndOfBlock();
            if (!reading) continue;
            // An ID with the free-slot bit set denotes an unused slot, not an entity.
            if (member.EntityID <= 0 || (static_cast<uint32_t>(member.EntityID) & kItemSlotFree) != 0) {
                Tw::ThrowFormattedError("A meta formation's member %d is no entity ID", member.EntityID);
            }
            // A double entry would break removal, since RemoveMember erases one record per call
            // and would leave the entity listed after it was told that it left. The pairwise
            // search stays cheap because the count is limited above.
            for (uint32_t j = 0; j < i; ++j) {
                if (Members[j].EntityID == member.EntityID) {
                    Tw::ThrowFormattedError("A meta formation lists the member %d twice", member.EntityID);
                }
            }
            ThrowIfNotFinite(member.TargetPos, "member's place");
        }
        serializer->EndOfCollection();
        SerializeC2DVector(serializer, TargetPos, "TargetPos", 0);
        serializer->SerializeFloat(TargetOrientation, "TargetOrientation", 0);
        serializer->SerializeInt32(PaceMakerID, "PaceMakerID", 0);
        serializer->SerializeFloat(Speed, "Speed", 0);
        serializer->SerializeFloat(SpeedFactor, "SpeedFactor", 0);
        serializer->SerializeInt32(DefaultMemberCount, "DefaultMemberCount", 0);
        serializer->SerializeInt32(CartMemberCount, "CartMemberCount", 0);
        serializer->SerializeInt32(EngineMemberCount, "EngineMemberCount", 0);
        serializer->SerializeFloat(ApproximatedOrientation, "ApproximatedOrientation", 0);
        if (reading) {
            ThrowIfNotFinite(TargetPos, "target");
            ThrowIfBadCount(DefaultMemberCount, "default member count");
            ThrowIfBadCount(CartMemberCount, "cart count");
            ThrowIfBadCount(EngineMemberCount, "engine count");
            // A Speed of FLT_MAX, which ChoosePaceMaker leaves when no member can move, is finite
            // and passes this test.
            if (!std::isfinite(TargetOrientation) || !std::isfinite(SpeedFactor) || !std::isfinite(Speed) ||
                !std::isfinite(ApproximatedOrientation)) {
                Tw::ThrowFormattedError("A meta formation's orientation or speed is no number");
            }
        }
    } catch (...) {
        // A formation that could not be read tells no entity that it left.
        if (reading) Members.clear();
        throw;
    }
}

bool CMilMetaFormation::IsMember(uint32_t entityId) const {
    return std::any_of(Members.begin(), Members.end(),
                       [entityId](const SMember& m) { return static_cast<uint32_t>(m.EntityID) == entityId; });
}

bool CMilMetaFormation::GetMemberPlace(uint32_t entityId, C2DVector& place) const {
    for (const SMember& member : Members) {
        if (static_cast<uint32_t>(member.EntityID) != entityId) continue;
        place = member.TargetPos;
        return true;
    }
    return false;
}

// Returns false and changes nothing in the formation unless the entity exists, belongs to the same
// player, is in no formation and agrees to join.
bool CMilMetaFormation::AddMember(uint32_t entityId) {
    // A formation the full manager gave no ID can never be looked up: its
    // members would be told they belong to formation 0, which is none.
    if (m_ID == 0) return false;
    if (Members.size() >= kMaxMembers || IsMember(entityId) || !IsValidEntityId(entityId)) return false;
    CEntity* entity = LookupMember(static_cast<int32_t>(entityId));
    // The first member may belong to any player, as it decides the formation's player below; later
    // ones must match it.
    if (entity == nullptr || (!Members.empty() && entity->PlayerID != PlayerID)) return false;
    // The entity itself is asked both which formation it is in, with 0 meaning none, and whether
    // it may join. Both events are sent before either answer is judged.
    CEventGetValueInt formation(kEventGetMetaFormation);
    entity->HandleEvent(formation);
    CEventGetValueBool canJoin(kEventCanJoin);
    entity->HandleEvent(canJoin);
    if (formation.Result != 0 || !canJoin.Result) return false;
    if (Members.empty()) {
        PlayerID = entity->PlayerID;
        const int32_t type = entity->GetPlayerSectorType();
        // The fair variant is stored as the plain military type, so that places for all members
        // are searched in the same kind of sector.
        PlayerSectorType = type == kSectorTypeMilitaryFair ? kSectorTypeMilitary : type;
    }
    // Inserts behind the last member of an equal or lower kind. With kinds 1, 1, 3 a new 2 lands
    // at index 2. GetFormationPlace and the early breaks in the loops over Members depend on this
    // grouping.
    const uint32_t kind = entity->GetMilMetaFormationMemberType();
    auto at = Members.begin();
    while (at != Members.end() && GetMetaFormationKind(static_cast<uint32_t>(at->EntityID)) <= kind) ++at;
    SMember member;
    member.EntityID = static_cast<int32_t>(entityId);
    Members.insert(at, member);
    ++*KindCount(kind);
    // Sent after the record and count are in place, so an entity that looks the formation up while
    // handling the event already finds itself listed.
    CEventValueInt joined(kEventJoined, static_cast<int32_t>(m_ID));
    entity->HandleEvent(joined);
    return true;
}

// An ID that is not listed is ignored. The record is erased before the entity hears of it, so a
// further removal triggered by the event finds nothing and returns.
void CMilMetaFormation::RemoveMember(uint32_t entityId) {
    const auto found = std::find_if(Members.begin(), Members.end(), [entityId](const SMember& m) {
        return static_cast<uint32_t>(m.EntityID) == entityId;
    });
    if (found == Members.end()) return;
    Members.erase(found);
    // An empty formation forgets its player and sector type, and the next first member sets them
    // anew.
    if (Members.empty()) {
        PlayerID = -1;
        PlayerSectorType = 0;
        TargetPos = C2DVector(0.0f, 0.0f);
        Speed = 0.0f;
    }
    if (CEntity* entity = LookupMember(static_cast<int32_t>(entityId))) {
        ReduceKindCount(entity->GetMilMetaFormationMemberType(), 1);
        Tw::CEvent left(kEventLeft);
        entity->HandleEvent(left);
    } else {
        // The kind of a vanished entity can no longer be asked, so there is no telling which count
        // to reduce. The counts are rebuilt from the remaining members instead.
        RecountKinds();
    }
    // The one removed may have been the slowest, so speed and pace maker are chosen again.
    ChoosePaceMaker();
}

// Goes through RemoveMember so that each entity still present gets its event. The resets after the
// loop also cover a formation that was already empty.
void CMilMetaFormation::RemoveAllMembers() {
    // Each call erases the front record (the first one of its ID).
    while (!Members.empty()) RemoveMember(static_cast<uint32_t>(Members.front().EntityID));
    PlayerID = -1;
    TargetPos = C2DVector(0.0f, 0.0f);
    Speed = 0.0f;
    DefaultMemberCount = 0;
    CartMemberCount = 0;
    EngineMemberCount = 0;
}

// A position or orientation that is not finite, or a position off the map, leaves the previous
// target in force. Without a landscape the map test is skipped. The members' places are not
// updated here.
void CMilMetaFormation::SetTarget(const C2DVector& position, float orientation) {
    if (!IsFinite(position) || !std::isfinite(orientation)) return;
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape != nullptr && !landscape->IsInsideMap(position)) return;
    TargetPos = position;
    TargetOrientation = orientation;
}

// Kinds other than cart and engine, None included, share the default count. The pointer refers to
// a field of this object, so callers can change the count through it.
int32_t* CMilMetaFormation::KindCount(uint32_t kind) {
    if (kind == kKindCart) return &CartMemberCount;
    if (kind == kKindEngine) return &EngineMemberCount;
    return &DefaultMemberCount;
}

// Stops at 0 instead of going negative, since GetFormationPlace derives rows and index ranges from
// these counts.
void CMilMetaFormation::ReduceKindCount(uint32_t kind, int32_t n) {
    int32_t* count = KindCount(kind);
    *count = *count > n ? *count - n : 0;
}

void CMilMetaFormation::RecountKinds() {
    DefaultMemberCount = 0;
    CartMemberCount = 0;
    EngineMemberCount = 0;
    for (const SMember& member : Members) ++*KindCount(GetMetaFormationKind(static_cast<uint32_t>(member.EntityID)));
}

// The slowest member that has a movement behavior sets the pace. Of speeds 300, 250, 250 the
// second member is chosen, as a tie does not replace it. If none can move, the ID is 0 and Speed
// stays at FLT_MAX.
void CMilMetaFormation::ChoosePaceMaker() {
    PaceMakerID = 0;
    Speed = FLT_MAX;
    for (const SMember& member : Members) {
        CEntity* entity = LookupMember(member.EntityID);
        const CMovementBehaviorBase* movement =
            entity != nullptr ? entity->GetBehavior<CMovementBehaviorBase>() : nullptr;
        if (movement == nullptr) continue;
        const float speed = movement->GetSpeed();
        if (PaceMakerID == 0 || speed < Speed) {
            PaceMakerID = member.EntityID;
            Speed = speed;
        }
    }
}

// Turns a member index into a place relative to the target: defaults stand three to a row, then
// carts in pairs, then engines one behind another. Each kind multiplies its row number by its own
// row distance. The result ignores the terrain; PlaceInMemberSector corrects that.
C2DVector CMilMetaFormation::GetFormationPlace(int32_t i) const {
    const SSpacing spacing = GetSpacing();
    const C2DVector forward(std::cos(TargetOrientation), std::sin(TargetOrientation));
    // The forward vector turned by a quarter: at orientation 0 forward is (1, 0) and side is (0,
    // 1).
    const C2DVector side(-forward.Y, forward.X);
    const int32_t defaults = DefaultMemberCount;
    const int32_t carts = CartMemberCount;
    // Rounds up to whole rows, so 4 defaults take (4 - 1) / 3 + 1 = 2. Zero needs its own case
    // because -1 / 3 is 0 in integer division, which would give an empty group one row.
    const int32_t defaultRows = defaults == 0 ? 0 : (defaults - 1) / 3 + 1;
    const auto cartRow = [&](int32_t index) { return defaultRows + (index - defaults) / 2; };
    if (i < defaults) {
        // Within a row the first member stands in the middle and the next two on either side. With
        // the default spacings, index 4 is in row 1 with k = 1 and a positive sign: 450 to the
        // side and 650 behind the target.
        const int32_t row = i / 3;
        const int32_t k = ((i % 3) + 1) / 2;
        const float sign = (i % 3) % 2 == 1 ? 1.0f : -1.0f;
        return TargetPos + side * (sign * static_cast<float>(k) * spacing.DefaultRow) -
               forward * (static_cast<float>(row) * spacing.DefaultCol);
    }
    if (i < defaults + carts) {
        // Two carts in a row have neighbouring indices, so their parity differs and they take
        // opposite sides. After 4 defaults, index 4 and 5 share row 2, which is 2 * 700 = 1400
        // behind the target.
        const float sign = i % 2 == 1 ? 1.0f : -1.0f;
        return TargetPos + side * (sign * spacing.CartRow) -
               forward * (static_cast<float>(cartRow(i)) * spacing.CartCol);
    }
    // Engines start one row behind the last cart, or right after the default rows if there are no
    // carts. With 4 defaults and 2 carts, index 6 gets row 2 + 0 + 1 = 3; without carts, index 4
    // gets row 2.
    const int32_t row = carts > 0 ? cartRow(defaults + carts - 1) + (i - defaults - carts) + 1
                                  : defaultRows + (i - defaults);
    return TargetPos - forward * (static_cast<float>(row) * spacing.EngineCol);
}

// Moves a place to the nearest position in the sector the member is in, so that it is not sent
// somewhere it cannot walk to. The zero vector means that no such position was found within the
// search distance.
C2DVector CMilMetaFormation::PlaceInMemberSector(const C2DVector& place, CEntity* member) const {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    C2DVector found(0.0f, 0.0f);
    if (landscape == nullptr || member == nullptr) return found;
    const int32_t size = member->GetBlockSize();
    const int32_t sector = member->GetPlayerSectorFor(PlayerID, PlayerSectorType, size);
    if (sector == 0 || !landscape->FindNearestPositionInPlayerSector(place, PlayerID, PlayerSectorType, sector, size,
                                                                     kPlaceSearchDistance, found)) {
        return C2DVector(0.0f, 0.0f);
    }
    return found;
}

// Works in two passes: places are first handed out by index, then exchanged between members of the
// same kind so that each walks as nearly along the formation's axis as possible. TargetPos,
// TargetOrientation and the kind counts must be up to date beforehand.
void CMilMetaFormation::ComputeMemberPlaces() {
    if (Members.empty()) return;
    for (size_t i = 0; i < Members.size(); ++i) {
        Members[i].TargetPos =
            PlaceInMemberSector(GetFormationPlace(static_cast<int32_t>(i)), LookupMember(Members[i].EntityID));
    }
    const C2DVector axis(std::cos(TargetOrientation), std::sin(TargetOrientation));
    for (size_t j = 0; j < Members.size(); ++j) {
        const CEntity* entity = LookupMember(Members[j].EntityID);
        if (entity == nullptr) continue;
        const C2DVector from = entity->GetPosition();
        const float own = AxisAlignment(axis, Members[j].TargetPos - from);
        // A member that is already at its place has no direction to compare and keeps it.
        if (own < 0.0f) continue;
        const uint32_t kind = GetMetaFormationKind(static_cast<uint32_t>(Members[j].EntityID));
        size_t best = j;
        float bestAlignment = -1.0f;
        // Searching from j + 1 leaves the places of earlier members settled. The break relies on
        // Members being grouped by kind, so that a cart does not trade places with an engine.
        for (size_t k = j + 1; k < Members.size(); ++k) {
            if (GetMetaFormationKind(static_cast<uint32_t>(Members[k].EntityID)) > kind) break;
            const float alignment = AxisAlignment(axis, Members[k].TargetPos - from);
            if (alignment > bestAlignment) {
                bestAlignment = alignment;
                best = k;
            }
        }
        // Places are swapped, not copied, so none is lost or given twice. With an own alignment of
        // 0.6 and later places at 0.9 and 0.8, the member trades with the first of them.
        if (best != j && bestAlignment > own) std::swap(Members[j].TargetPos, Members[best].TargetPos);
    }
}

// Any movement flag still set counts as moving. Members that have vanished or are no moving
// entities do not hold the answer back, and an empty formation counts as stopped.
bool CMilMetaFormation::AreAllMembersStopped() const {
    for (const SMember& member : Members) {
        CEntity* entity = LookupMember(member.EntityID);
        const CMovingEntity* unit = entity != nullptr ? entity->AsMovingEntity() : nullptr;
        if (unit != nullptr && unit->MovingEntityFlags != 0) return false;
    }
    return true;
}

// Averages the facing of the members of the front kind by adding unit vectors, not angles. Angles
// of 0.1 and 2 pi - 0.1 add up to about (1.99, 0) and give 0, where a plain mean would give pi,
// the opposite direction.
float CMilMetaFormation::ComputeApproximatedOrientation() const {
    if (Members.empty()) return 0.0f;
    const uint32_t leading = GetMetaFormationKind(static_cast<uint32_t>(Members.front().EntityID));
    C2DVector sum(0.0f, 0.0f);
    for (const SMember& member : Members) {
        if (GetMetaFormationKind(static_cast<uint32_t>(member.EntityID)) > leading) break;
        if (const CEntity* entity = LookupMember(member.EntityID)) {
            sum = sum + C2DVector(std::cos(entity->Orientation), std::sin(entity->Orientation));
        }
    }
    return CEntity::WrapOrientation(std::atan2(sum.Y, sum.X));
}

// Refreshes the stored orientation from the members' present facing, so between turns the value is
// that of the last call.
void CMilMetaFormation::ExecuteTurn() { ApproximatedOrientation = ComputeApproximatedOrientation(); }

}  // namespace EGL
