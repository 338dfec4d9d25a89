/*
 * Spreads the users of a well over a ring of positions and keeps track of who stands where. The
 * ring is laid from the radius of the current level; AssignPosition then picks a position, raises
 * its UseCount, notes the user in OccupiedPositionsAtWell and links the user to the well.
 * ReleasePosition undoes these steps, whether called directly, through LeaveWell or by the event
 * of a broken link. The two lists belong together: a Slot is an index into the ring, so laying a
 * new ring empties both.
 */
#include "EGameLogic/Buildings/Well.h"

#include <cmath>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/StoredList.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/EventFieldInterfaces.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CWellProps, CWellProps::kClassId);
TW_REGISTER_CLASS(EGL::CWell, CWell::kClassId);

namespace {

constexpr float kWellTwoPi = 6.2831855f;
// World units between neighbouring positions on the ring.
constexpr float kRingSpacing = 150.0f;
// A stored ring or user list longer than this is refused.
constexpr uint32_t kMaxStoredRingEntries = 65536;

// Angle of the offset in [0, 2 pi).
float WellWrapAngle(float angle) {
    // fmod keeps the sign, so a negative angle is lifted by one turn: -1 becomes about 5.28. For a
    // tiny negative angle that sum can round to a full turn, which the last line turns into 0 to
    // keep the range half open.
    angle = std::fmod(angle, kWellTwoPi);
    if (angle < 0.0f) angle += kWellTwoPi;
    return angle >= kWellTwoPi ? 0.0f : angle;
}

// The angle between two directions, across 2 pi where that is shorter.
float WellAngleBetween(float a, float b) {
    // Both angles must lie in [0, 2 pi). For 0.1 and 6.2 the plain difference is 6.1, but the way
    // across zero is only about 0.18.
    const float d = std::fabs(a - b);
    return std::min(d, kWellTwoPi - d);
}

C2DVector WellRotated(const C2DVector& v, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return C2DVector(v.X * c - v.Y * s, v.X * s + v.Y * c);
}

}  // namespace

void CWellProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CWellProps, CUpgradableBuildingProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWellProps, ShallowWaterWell), "ShallowWaterWell",
                               Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
    // The radii are stored after the table's members and outside the table, one float per level.
    BuildingSupport::SerializeStoredList(serializer, WellApproachDistances, "WellApproachDistances", 4096,
                                         Tw::SerializationFlagOptional, [&](float& value) {
                                             serializer->SerializeFloat(value, "WellApproachDistance", 0);
                                         });
}

CWell::CWell() {
    AddEventHandler(kEventUserDetached, NewHandler<Tw::CEvent>(this, &CWell::HandleEventUserDetached));
}

void CWell::HandleEventUserDetached(Tw::CEvent& event) {
    if (const auto* user = dynamic_cast<const IEventEntityID*>(&event)) {
        ReleasePosition(static_cast<uint32_t>(user->GetEntityID()));
    }
}

void CWell::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    CWorkerLessUpgradableBuilding::Serialize(serializer, version);
    using BuildingSupport::SerializeStoredList;
    // The use counts are stored with the ring, so reading takes them as they stood and does not
    // count them again from the user list.
    SerializeStoredList(serializer, PositionsAtWellAndUsageCounts, "PositionsAtWellAndUsageCounts",
                        kMaxStoredRingEntries, 0, [&](SPositionAndUseCount& entry) {
                            serializer->BeginOfBlock("PositionAndUseCount", 1, 1, 0);
                            serializer->SerializeFloat(entry.Orientation, "Orientation", 0);
                            serializer->SerializeUInt32(entry.UseCount, "UseCount", 0);
                            serializer->EndOfBlock();
                        });
    SerializeStoredList(serializer, OccupiedPositionsAtWell, "OccupiedPositionsAtWell", kMaxStoredRingEntries, 0,
                        [&](SEntityIDToSlotMapping& entry) {
                            serializer->BeginOfBlock("EntityIDToSlotMapping", 1, 1, 0);
                            serializer->SerializeInt32(entry.ID, "ID", 0);
                            serializer->SerializeUInt32(entry.Slot, "Slot", 0);
                            serializer->EndOfBlock();
                        });
    if (serializer->IsReading()) {
        // A user mapped to a position the ring does not have is dropped.
        std::erase_if(OccupiedPositionsAtWell, [&](const SEntityIDToSlotMapping& entry) {
            return entry.Slot >= PositionsAtWellAndUsageCounts.size();
        });
    }
}

// Keeps the cast props for later calls. Null, for a removed building or props of another class,
// makes the radius 0 and sends users to the entrance.
void CWell::TakeWellProps() { m_WellProps = IsRemoved() ? nullptr : dynamic_cast<const CWellProps*>(GetTypeProps()); }

void CWell::InitEntityFromProperties() {
    CWorkerLessUpgradableBuilding::InitEntityFromProperties();
    TakeWellProps();
    if (!IsRemoved()) RebuildPositions();
}

// Lays no ring: the one just read carries the use counts of the stored users, and a rebuild would
// wipe both.
void CWell::InitEntityAfterLoad() {
    CWorkerLessUpgradableBuilding::InitEntityAfterLoad();
    TakeWellProps();
}

// The base call comes first so that the ring is laid with the radius of the new level.
void CWell::SetUpgradeLevel(int32_t level) {
    CWorkerLessUpgradableBuilding::SetUpgradeLevel(level);
    RebuildPositions();
}

void CWell::OnUpgradeFinished() {
    CWorkerLessUpgradableBuilding::OnUpgradeFinished();
    RebuildPositions();
}

void CWell::CollapseUpgradeLevel() {
    CWorkerLessUpgradableBuilding::CollapseUpgradeLevel();
    RebuildPositions();
}

float CWell::GetRadius() const {
    if (m_WellProps == nullptr) return 0.0f;
    // A negative level is raised to 0 because LevelEntry would take it as past the end and give
    // the last radius. An entry that is negative, infinite or not a number ends as 0, which means
    // a ring without positions.
    const float* radius = LevelEntry(m_WellProps->WellApproachDistances, GetUpgradeLevel() < 0 ? 0 : GetUpgradeLevel());
    return radius != nullptr && *radius > 0.0f && std::isfinite(*radius) ? *radius : 0.0f;
}

uint32_t CWell::GetRingPositionCount() const {
    // A ring no larger than a stored ring list may hold.
    const float count = std::floor(kWellTwoPi * GetRadius() / kRingSpacing);
    // The comparison is made in float before the cast, since casting a value too large for the
    // integer is undefined. A radius of 300 gives 2 pi * 300 / 150 = 12.57, hence 12 positions; a
    // radius below about 23.9 gives none.
    return count < static_cast<float>(kMaxStoredRingEntries) ? static_cast<uint32_t>(count) : kMaxStoredRingEntries;
}

float CWell::GetAngleStep() const {
    const uint32_t count = GetRingPositionCount();
    // The positions share the full turn evenly, so the rounding down widens the gaps: 12 positions
    // on a radius of 300 lie about 0.52 radians or 157 units apart. An empty ring gives a full
    // turn instead of a division by zero.
    return count != 0 ? kWellTwoPi / static_cast<float>(count) : kWellTwoPi;
}

void CWell::RebuildPositions() {
    if (m_WellProps == nullptr || m_WellProps->ShallowWaterWell) return;
    // Users standing here keep their link but lose their entry, so their later release finds
    // nothing to count down and only unlinks them.
    OccupiedPositionsAtWell.clear();
    PositionsAtWellAndUsageCounts.clear();
    const float step = GetAngleStep();
    const uint32_t count = GetRingPositionCount();
    // The angles ascend from 0, and the search in AssignPosition relies on that order.
    for (uint32_t i = 0; i < count; ++i) {
        PositionsAtWellAndUsageCounts.push_back({static_cast<float>(i) * step, 0});
    }
}

CWell::SAssignedPosition CWell::AssignPosition(uint32_t userId) {
    CEntity* user = BuildingSupport::LookupEntity(userId);
    const uint32_t self = GetID();
    // A shallow-water well has no ring; nor has a well whose ring is too
    // small for one position: its users stand at the entrance, uncounted.
    if (m_WellProps == nullptr || m_WellProps->ShallowWaterWell || PositionsAtWellAndUsageCounts.empty()) {
        // The place lies one unit from the entrance, against the direction of the user's
        // orientation; without a user the fixed offset (1, 1) serves.
        C2DVector away(1.0f, 1.0f);
        if (user != nullptr) {
            user->AttachEntityEx(ATTACHMENT_POSITION_AT_WELL, self, kEventUserDetached, 0);
            away = WellRotated(C2DVector(1.0f, 0.0f), user->Orientation);
        }
        return {GetEntrancePosition() - away, false};
    }
    const float radius = GetRadius();
    const uint32_t count = static_cast<uint32_t>(PositionsAtWellAndUsageCounts.size());
    // An unknown user gets the ring point in the well's own direction, with nothing counted or
    // linked.
    if (user == nullptr) return {Position + WellRotated(C2DVector(radius, 0.0f), Orientation), false};

    const C2DVector toUser = user->Position - Position;
    // The stored angles are relative to the well, so its own orientation is taken off before
    // comparing.
    const float angle = WellWrapAngle(std::atan2(toUser.Y, toUser.X) - Orientation);
    // The nearer of the positions either side of the user's direction.
    uint32_t next = 0;
    while (next < count && !(PositionsAtWellAndUsageCounts[next].Orientation > angle)) ++next;
    // next is the first position beyond the angle, or count when there is none, and the modulo
    // closes the ring. With 12 positions and an angle of 6.1, next is 12, after is 0 and before is
    // 11 (at 5.76); 0 is nearer, 0.18 against 0.34, and is chosen. A tie goes to before.
    const uint32_t after = next % count;
    const uint32_t before = (next + count - 1) % count;
    uint32_t chosen = WellAngleBetween(PositionsAtWellAndUsageCounts[after].Orientation, angle) <
                              WellAngleBetween(PositionsAtWellAndUsageCounts[before].Orientation, angle)
                          ? after
                          : before;
    // Taken: the nearest unused one round the ring, else the least used.
    if (PositionsAtWellAndUsageCounts[chosen].UseCount != 0) {
        const uint32_t start = chosen;
        uint32_t least = chosen;
        bool found = false;
        // Steps outwards on both sides, so half the count covers the ring: from position 3 of 12
        // it tries 4, 2, 5, 1 and so on. Adding count before subtracting keeps the unsigned value
        // from wrapping below zero. Only a strictly smaller count replaces least, so among equals
        // the one found first stays.
        for (uint32_t k = 1; k <= count / 2 && !found; ++k) {
            for (const uint32_t candidate : {(start + k) % count, (start + count - k % count) % count}) {
                if (PositionsAtWellAndUsageCounts[candidate].UseCount == 0) {
                    chosen = candidate;
                    found = true;
                    break;
                }
                if (PositionsAtWellAndUsageCounts[candidate].UseCount < PositionsAtWellAndUsageCounts[least].UseCount) {
                    least = candidate;
                }
            }
        }
        if (!found) chosen = least;
    }
    SPositionAndUseCount& slot = PositionsAtWellAndUsageCounts[chosen];
    const C2DVector point = Position + WellRotated(C2DVector(radius, 0.0f), slot.Orientation + Orientation);
    // More than two steps away, about 1.05 radians with 12 positions, the user only gets a walk
    // target. If the free spot is where it already stands, it is assigned after all, since sending
    // it there again would lead nowhere.
    if (WellAngleBetween(angle, slot.Orientation) > 2.0f * GetAngleStep()) {
        const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
        const C2DVector free = landscape != nullptr ? landscape->FindFreePositionNear(point, userId, 100.0f) : point;
        if (!(free == user->Position)) return {free, true};
    }
    ++slot.UseCount;
    OccupiedPositionsAtWell.push_back({static_cast<int32_t>(userId), chosen});
    user->AttachEntityEx(ATTACHMENT_POSITION_AT_WELL, self, kEventUserDetached, 0);
    return {point, false};
}

void CWell::ReleasePosition(uint32_t userId) {
    // A shallow-water well keeps no counts, so for it only the link is undone.
    if (m_WellProps == nullptr || !m_WellProps->ShallowWaterWell) {
        for (size_t i = 0; i < OccupiedPositionsAtWell.size(); ++i) {
            if (OccupiedPositionsAtWell[i].ID != static_cast<int32_t>(userId)) continue;
            const uint32_t slot = OccupiedPositionsAtWell[i].Slot;
            if (slot < PositionsAtWellAndUsageCounts.size() && PositionsAtWellAndUsageCounts[slot].UseCount > 0) {
                --PositionsAtWellAndUsageCounts[slot].UseCount;
            }
            // The last entry fills the gap, so the list keeps no order. The loop must end here, as
            // index i now holds another user or nothing.
            OccupiedPositionsAtWell[i] = OccupiedPositionsAtWell.back();
            OccupiedPositionsAtWell.pop_back();
            break;
        }
    }
    CEntity* user = BuildingSupport::LookupEntity(userId);
    // After a broken link there may be nothing left to detach, hence the check. The entry is
    // removed before this step, so should the unlinking call back here, that entry cannot be
    // released twice.
    if (user != nullptr && user->ObservesEntity(ATTACHMENT_POSITION_AT_WELL, GetID())) {
        user->DetachEntity(ATTACHMENT_POSITION_AT_WELL, GetID(), false);
    }
}

void CWell::LeaveWell(uint32_t entityId) {
    CEntity* entity = BuildingSupport::LookupEntity(entityId);
    if (entity == nullptr) return;
    // Runs until no link of this type is left, so each pass has to drop the link it found or the
    // loop would not end. That is why the link is checked again after ReleasePosition, even when
    // the ID leads to no well.
    for (;;) {
        const uint32_t wellId = entity->GetAttachedEntityOfType(ATTACHMENT_POSITION_AT_WELL);
        if (wellId == 0) return;
        auto* well = dynamic_cast<CWell*>(BuildingSupport::LookupEntity(wellId));
        if (well != nullptr) {
            well->ReleasePosition(entityId);
        }
        // A link the well no longer answers for is dropped all the same.
        if (entity->ObservesEntity(ATTACHMENT_POSITION_AT_WELL, wellId)) {
            entity->DetachEntity(ATTACHMENT_POSITION_AT_WELL, wellId, false);
        }
    }
}

}  // namespace EGL
