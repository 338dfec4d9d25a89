/*
 * Keeps a formation's list of slots, each with an offset, an orientation, a priority and the ID of
 * the soldier holding it, where 0 marks a released slot. Soldiers take and leave slots by ID,
 * while the geometry code measures the offsets, moves them between local and world space in place,
 * or refits the list to another formation's layout. Nothing records which space the offsets are
 * in, so callers must pair ToWorld with a ToLocal that uses the same position and angle.
 * Serialization nests the data: a formation list holds formation blocks, and each of those holds a
 * slot list.
 */
#include "EGameLogic/Props/MilitaryFormation.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>

#include "EGameLogic/Core/AngleSerializer.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

constexpr float kZeroTolerance = 1e-10f;

Tw::CMemberTable& SlotMemberTable() {
    using SSlot = CMilitaryFormation::SSlot;
    // Built on the first call and shared by later ones. Orientation is absent here because
    // SSlot::Serialize passes it through the angle serializer instead.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SSlot, Priority), "Priority", Tw::SerializationFlagOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(SSlot, Offset), "Offset", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SSlot, SoldierID), "SoldierID",
                                Tw::SerializationFlagOptional);
    });
    return table;
}

Tw::CMemberTable& FormationMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CMilitaryFormation, FormationType),
                                   kFormationTypeIDManagerKey, "FormationType", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CMilitaryFormation, UsePathing), "UsePathing",
                               Tw::SerializationFlagOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CMilitaryFormation, UseSpeedUp), "UseSpeedUp",
                               Tw::SerializationFlagOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CMilitaryFormation, OrientationStyle),
                                   kFormationOrientationStyleIDManagerKey, "OrientationStyle",
                                   Tw::SerializationFlagOptional);
    });
    return table;
}

// Indices of the slots ordered by the distance of their offsets from the
// point, nearest first; equal distances keep the list order.  A distance
// that is not a number sorts last.
std::vector<size_t> OrderByDistance(const std::vector<CMilitaryFormation::SSlot>& slots, const C2DVector& point) {
    std::vector<std::pair<float, size_t>> keys;
    keys.reserve(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        // Squared distances sort in the same order as true ones, so no square root is needed.
        float d = slots[i].Offset.GetSquaredDistance(point);
        // A NaN key would break the strict weak ordering that std::stable_sort requires.
        if (std::isnan(d)) d = std::numeric_limits<float>::infinity();
        keys.emplace_back(d, i);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<size_t> order;
    order.reserve(keys.size());
    for (const auto& key : keys) order.push_back(key.second);
    return order;
}

}  // namespace

// ---------------------------------------------------------------------------
// Slot operations

bool CMilitaryFormation::HasFormationType() const { return FormationType != FORMATION_TYPE_NULL.GetID(); }

void CMilitaryFormation::SetDynamic() { FormationType = FORMATION_TYPE_DYNAMIC.GetID(); }

// An empty list yields INT32_MIN, which no slot's priority can fall below.
int32_t CMilitaryFormation::GetMaxPriority() const {
    int32_t best = INT32_MIN;
    for (const SSlot& slot : Slots) best = std::max(best, slot.Priority);
    return best;
}

// One pass finds both the soldier's present slot and the free slot of highest priority; among
// equal priorities the earliest in the list wins. Returns null if the soldier holds nothing and no
// slot is free. The pointer leads into Slots, so resizing or reordering the list makes it stale.
CMilitaryFormation::SSlot* CMilitaryFormation::AssignSlot(int32_t soldierID) {
    SSlot* held = nullptr;
    SSlot* bestFree = nullptr;
    for (SSlot& slot : Slots) {
        if (slot.SoldierID == soldierID) held = &slot;
        if (slot.IsFree() && (bestFree == nullptr || slot.Priority > bestFree->Priority)) bestFree = &slot;
    }
    if (held != nullptr) {
        // A soldier moves for a strictly higher priority, never an equal one. From a slot of
        // priority 2 he goes to a free one of priority 5, but stays put if the best free one is
        // also 2.
        if (bestFree != nullptr && bestFree != held && bestFree->Priority > held->Priority) {
            held->SoldierID = 0;
            bestFree->SoldierID = soldierID;
            return bestFree;
        }
        return held;
    }
    if (bestFree == nullptr) return nullptr;
    bestFree->SoldierID = soldierID;
    return bestFree;
}

CMilitaryFormation::SSlot* CMilitaryFormation::FindSlot(int32_t soldierID) {
    for (SSlot& slot : Slots) {
        if (slot.SoldierID == soldierID) return &slot;
    }
    return nullptr;
}

// An ID that holds no slot is ignored.
void CMilitaryFormation::ReleaseSlot(int32_t soldierID) {
    SSlot* slot = FindSlot(soldierID);
    if (slot != nullptr) slot->SoldierID = 0;
}

// std::partition is not stable, so the order within the occupied and free groups may change. Slot
// indices and pointers obtained earlier may then refer to different slots.
void CMilitaryFormation::SortOccupiedFirst() {
    std::partition(Slots.begin(), Slots.end(), [](const SSlot& slot) { return !slot.IsFree(); });
}

// ---------------------------------------------------------------------------
// Geometry

float CMilitaryFormation::GetCentreAndRadius(C2DVector& centre) const {
    if (Slots.empty()) {
        centre = C2DVector(0.0f, 0.0f);
        return 0.0f;
    }
    // The bounds start inverted so that the first slot replaces both of them.
    C2DVector low(FLT_MAX, FLT_MAX);
    C2DVector high(-FLT_MAX, -FLT_MAX);
    for (const SSlot& slot : Slots) {
        low = C2DVector::ComponentMin(low, slot.Offset);
        high = C2DVector::ComponentMax(high, slot.Offset);
    }
    centre = C2DVector((low.X + high.X) * 0.5f, (low.Y + high.Y) * 0.5f);
    // Half the diagonal of the bounding box, so the circle reaches the box corners. Offsets (0,0)
    // and (6,8) give centre (3,4) and radius 5.
    return (high - low).GetLength() * 0.5f;
}

// This is the middle of the bounding box, not the mean of the offsets: x values 0, 0 and 6 give 3,
// not 2.
C2DVector CMilitaryFormation::GetCentre() const {
    C2DVector centre;
    GetCentreAndRadius(centre);
    return centre;
}

// Rotates about the local origin first and translates afterwards; the other order would swing the
// position around as well. Offsets are overwritten, so a second call would transform them again.
// Slot orientations stay unchanged.
void CMilitaryFormation::ToWorld(const C2DVector& position, float angle) {
    for (SSlot& slot : Slots) {
        if (slot.Offset.IsNearlyZero(kZeroTolerance)) {
            slot.Offset = position;
        } else {
            slot.Offset = slot.Offset.GetRotated(angle) + position;
        }
    }
}

// Undoes ToWorld in reverse order: subtract the position, then rotate by the negated angle. With
// position (10,5) and angle 0, (12,5) becomes (2,0).
void CMilitaryFormation::ToLocal(const C2DVector& position, float angle) {
    for (SSlot& slot : Slots) {
        const C2DVector difference = slot.Offset - position;
        slot.Offset = difference.IsNearlyZero(kZeroTolerance) ? difference : difference.GetRotated(-angle);
    }
}

// Copies whole slots, including SoldierID, unlike Reshape, which leaves the holders in place.
void CMilitaryFormation::CopyFrom(const CMilitaryFormation& other) {
    if (&other == this) return;
    FormationType = other.FormationType;
    UsePathing = other.UsePathing;
    UseSpeedUp = other.UseSpeedUp;
    OrientationStyle = other.OrientationStyle;
    // std::copy needs existing elements to write to. The list is never shortened, so slots past
    // the other's count keep their contents.
    if (Slots.size() < other.Slots.size()) Slots.resize(other.Slots.size());
    std::copy(other.Slots.begin(), other.Slots.end(), Slots.begin());
}

// Gives this formation the other's layout while each soldier keeps his slot. Slots nearest the
// reference point choose first, each taking the closest target still untaken. With the point at 0,
// slots at 1 and 5 and targets at 2 and 4, the first takes 2 and the second 4.
void CMilitaryFormation::Reshape(const CMilitaryFormation& other, const C2DVector& referencePoint) {
    if (&other == this) {
        // The steps below reorder and overwrite Slots while still reading the other's, so
        // reshaping to itself needs a separate copy.
        const CMilitaryFormation copy = other;
        Reshape(copy, referencePoint);
        return;
    }
    FormationType = other.FormationType;
    UsePathing = other.UsePathing;
    UseSpeedUp = other.UseSpeedUp;
    OrientationStyle = other.OrientationStyle;

    std::vector<SSlot> sorted;
    sorted.reserve(Slots.size());
    for (size_t index : OrderByDistance(Slots, referencePoint)) sorted.push_back(Slots[index]);
    Slots = std::move(sorted);

    const std::vector<size_t> targets = OrderByDistance(other.Slots, referencePoint);
    std::vector<bool> taken(targets.size(), false);
    // With three slots and two targets, the slot farthest from the reference point keeps its old
    // values; with more targets than slots, the surplus targets go unused.
    const size_t pairs = std::min(Slots.size(), targets.size());
    for (size_t i = 0; i < pairs; ++i) {
        SSlot& slot = Slots[i];
        size_t best = targets.size();
        float bestDistance = 0.0f;
        for (size_t t = 0; t < targets.size(); ++t) {
            if (taken[t]) continue;
            const float d = slot.Offset.GetSquaredDistance(other.Slots[targets[t]].Offset);
            // The first untaken target is accepted whatever its distance, so best is always a
            // valid index: i stays below the target count, which leaves at least one untaken. Ties
            // go to the target nearer the reference point.
            if (best == targets.size() || d < bestDistance) {
                best = t;
                bestDistance = d;
            }
        }
        taken[best] = true;
        // best is a position in targets, as in taken, and must be mapped back to an index in the
        // other's list.
        const SSlot& target = other.Slots[targets[best]];
        slot.Priority = target.Priority;
        slot.Offset = target.Offset;
        slot.Orientation = target.Orientation;
    }
}

// ---------------------------------------------------------------------------
// Serialization

void CMilitaryFormation::SSlot::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SlotMemberTable().Serialize(serializer, this);
    serializer->SerializeFormatted(&Orientation, GetAngleSerializer(), "Orientation", Tw::SerializationFlagOptional);
}

void CMilitaryFormation::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    FormationMemberTable().Serialize(serializer, this);
    if (serializer->IsReading()) {
        // Reading replaces the current slots rather than appending to them.
        Slots.clear();
        const uint32_t count = serializer->BeginOfCollection("SlotList", 0, 0);
        for (uint32_t i = 0; i < count; ++i) {
            SSlot slot;
            const uint32_t version = serializer->BeginOfBlock("Slot", 1, 1, 0);
            slot.Serialize(serializer, version);
            serializer->EndOfBlock();
            Slots.push_back(slot);
        }
    } else {
        serializer->BeginOfCollection("SlotList", static_cast<uint32_t>(Slots.size()), 0);
        for (SSlot& slot : Slots) {
            // Names and nesting must match the reading branch, or written data could not be read
            // back.
            const uint32_t version = serializer->BeginOfBlock("Slot", 1, 1, 0);
            slot.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

void CMilitaryFormations::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    if (serializer->IsReading()) {
        // Works like the slot list one level down, with each formation's block enclosing its own
        // SlotList.
        Formations.clear();
        const uint32_t count = serializer->BeginOfCollection("FormationList", 0, 0);
        for (uint32_t i = 0; i < count; ++i) {
            CMilitaryFormation formation;
            const uint32_t version = serializer->BeginOfBlock("Formation", 1, 1, 0);
            formation.Serialize(serializer, version);
            serializer->EndOfBlock();
            Formations.push_back(std::move(formation));
        }
    } else {
        serializer->BeginOfCollection("FormationList", static_cast<uint32_t>(Formations.size()), 0);
        for (CMilitaryFormation& formation : Formations) {
            const uint32_t version = serializer->BeginOfBlock("Formation", 1, 1, 0);
            formation.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
