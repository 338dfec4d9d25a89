/*
 * Keeps terrain, display and the entities on top in step with a bridge's life. The type's props,
 * range-checked when read, supply the areas that marking, killing and height raising work from.
 * Both init paths write the raised heights, the blocking overrides add or take away the bridge
 * marks around the base building's own blocking, and progress updates pick the model. A kill event
 * or a non-quiet removal kills what stands on the areas. A removing flag keeps marks from coming
 * back while the bridge leaves the world.
 */
#include "EGameLogic/Buildings/BridgeEntity.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

using BuildingSupport::LookupEntity;

namespace {

constexpr uint32_t kBridgeOptional = Tw::SerializationFlagOptional;
// How far beyond its areas a destroyed bridge kills, and how far the raised
// heights reach.
constexpr float kBridgeKillMargin = 100.0f;
constexpr int32_t kBridgeHeightMargin = 500;
// Only the first and last step are turned into nodes, so this value just decides where the last
// one lands.
constexpr int32_t kBridgeHeightStep = 100;
constexpr float kLowResNodeWorldUnits = 400.0f;
// The most IDs one area query may write; it is also the size of the buffer that receives them.
constexpr uint32_t kBridgeKillCapacity = 4096;

// May be null; each caller checks before use.
ILandscapeForEntities* BridgeLandscape() { return GetEntityServices().Landscape; }

// Node indices beyond any map; keeps far-off coordinates in range.
constexpr double kBridgeNodeLimit = 1 << 24;

// Needs a real number: clamp hands NaN back unchanged and casting that to an integer is undefined.
// ApplyBridgeHeights therefore turns away non-finite positions first.
int32_t BridgeNode(double node) { return static_cast<int32_t>(std::clamp(node, -kBridgeNodeLimit, kBridgeNodeLimit)); }

// A corner coordinate in whole world units, held to the largest offset a
// type file may give.
int32_t BridgeAreaOffset(float corner) {
    const float limit = CBridgeProperties::kMaxBridgeAreaOffset;
    // The cast drops the fraction toward zero, so -150.7 becomes -150. The clamp keeps the cast
    // and the later sums within int32_t.
    return std::isnan(corner) ? 0 : static_cast<int32_t>(std::clamp(corner, -limit, limit));
}

// The low-res nodes of the points position + x for x from lower - 500 in
// steps of 100 below upper + 500 (corners in whole world units), rounded
// down and rounded up.
struct SBridgeNodeRun {
    int32_t FloorFirst, FloorLast, CeilFirst, CeilLast;
};

// Expects lower <= upper. With position 1000, lower 0 and upper 800 the offsets run from -500 to
// 1200, the points from 500 to 2200, and the node values from 1.25 to 5.5. The run rounded down is
// 1 to 5, the run rounded up 2 to 6.
SBridgeNodeRun GetBridgeNodeRun(float position, float lower, float upper) {
    const int32_t first = BridgeAreaOffset(lower) - kBridgeHeightMargin;
    const int32_t end = BridgeAreaOffset(upper) + kBridgeHeightMargin;
    // The - 1 keeps the end itself out: for -500 to 1300, 1799 / 100 gives 17 whole steps and a
    // last offset of 1200, not 1300.
    const int32_t last = first + (end - first - 1) / kBridgeHeightStep * kBridgeHeightStep;
    const float from = (position + static_cast<float>(first)) / kLowResNodeWorldUnits;
    const float to = (position + static_cast<float>(last)) / kLowResNodeWorldUnits;
    return SBridgeNodeRun{BridgeNode(std::floor(from)), BridgeNode(std::floor(to)), BridgeNode(std::ceil(from)),
                          BridgeNode(std::ceil(to))};
}

// A corner exactly at the limit passes.
bool IsBridgeCornerInRange(const C2DVector& corner) {
    const float limit = CBridgeProperties::kMaxBridgeAreaOffset;
    return std::fabs(corner.X) <= limit && std::fabs(corner.Y) <= limit;  // false for NaN
}

}  // namespace

// ---- props ---------------------------------------------------------------------------------

void CBridgeProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CBridgeProperties;
        Tw::InitMemberDescBaseClass<P, CBuildingProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, Height), "Height", kBridgeOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, ConstructionModel0), kModelsIDManagerKey,
                                   "ConstructionModel0", kBridgeOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, ConstructionModel1), kModelsIDManagerKey,
                                   "ConstructionModel1", kBridgeOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, ConstructionModel2), kModelsIDManagerKey,
                                   "ConstructionModel2", kBridgeOptional);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading()) {
        BridgeAreas.clear();
        const uint32_t count = serializer->BeginOfCollection("BridgeAreas", 0, kBridgeOptional);
        // Checked before the resize, so a damaged count cannot cause a huge allocation.
        if (count > kMaxBridgeAreas) {
            Tw::ThrowFormattedError("%u bridge areas, at most %u are allowed", count, kMaxBridgeAreas);
        }
        BridgeAreas.resize(count);
    } else {
        serializer->BeginOfCollection("BridgeAreas", static_cast<uint32_t>(BridgeAreas.size()), kBridgeOptional);
    }
    for (CBlockingRect& area : BridgeAreas) {
        const uint32_t version = serializer->BeginOfBlock("BridgeArea", 1, 1, 0);
        area.Serialize(serializer, version);
        serializer->EndOfBlock();
        const bool inRange = IsBridgeCornerInRange(area.Blocked1) && IsBridgeCornerInRange(area.Blocked2);
        // Only reading rejects a corner; writing stores the areas as they are.
        if (serializer->IsReading() && !inRange) {
            Tw::ThrowFormattedError("a bridge area corner lies more than %d world units from the bridge",
                                    static_cast<int32_t>(kMaxBridgeAreaOffset));
        }
    }
    serializer->EndOfCollection();
}

uint32_t CBridgeProperties::GetConstructionModel(float progress) const {
    // The condition is negated as a whole so that a NaN progress also gives 0.
    if (!(progress >= 0.0f && progress < 1.0f) || ConstructionModel0 == 0) return 0;
    // Counting stops at the first zero, so ConstructionModel2 is ignored when ConstructionModel1
    // is 0. With two models the share is 0.5: progress 0.49 shows the first, 0.5 already the
    // second. With one model the share is 1 and the first return takes every valid progress.
    const uint32_t count = ConstructionModel1 == 0 ? 1 : (ConstructionModel2 == 0 ? 2 : 3);
    const float share = 1.0f / static_cast<float>(count);
    if (progress < share) return ConstructionModel0;
    if (progress < 2.0f * share) return ConstructionModel1;
    return ConstructionModel2;
}

// ---- the bridge ------------------------------------------------------------------------------

CBridgeEntity::CBridgeEntity() {
    AddEventHandler(EVENT_ENTITY_KILLED, NewHandler<Tw::CEvent>(this, &CBridgeEntity::HandleEventKilled));
}

void CBridgeEntity::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CBridgeEntity, CBuilding>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

const CBridgeProperties* CBridgeEntity::GetBridgeProps() const {
    return dynamic_cast<const CBridgeProperties*>(GetBuildingProps());
}

void CBridgeEntity::HandleEventKilled(Tw::CEvent& /*event*/) { KillUnitsOnBridge(); }

void CBridgeEntity::InitEntityFromProperties() {
    CBuilding::InitEntityFromProperties();
    ApplyBridgeHeights();
}

void CBridgeEntity::InitEntityAfterLoad() {
    CBuilding::InitEntityAfterLoad();
    ApplyBridgeHeights();
}

void CBridgeEntity::MarkBridgeAreas() {
    const CBridgeProperties* props = GetBridgeProps();
    ILandscapeForEntities* landscape = BridgeLandscape();
    // The removing check matters for RestoreBlocking, which, unlike ApplyBlocking, does not test
    // the flag itself.
    if (!m_Removing && IsConstructionComplete() && props != nullptr && landscape != nullptr) {
        landscape->SetBridgeAreas(Position, props->BridgeAreas, Orientation);
    }
}

// Has no check for completion or removal, so RemoveFromWorld can still clear the marks after
// setting the flag.
void CBridgeEntity::ClearBridgeAreas() {
    const CBridgeProperties* props = GetBridgeProps();
    ILandscapeForEntities* landscape = BridgeLandscape();
    if (props != nullptr && landscape != nullptr) landscape->ClearBridgeAreas(Position, props->BridgeAreas, Orientation);
}

void CBridgeEntity::ApplyBlocking() {
    if (m_Removing) return;
    CBuilding::ApplyBlocking();
    MarkBridgeAreas();
}

// Undoes ApplyBlocking in reverse order: marks go first, then the building's blocking.
void CBridgeEntity::RemoveBlocking() {
    ClearBridgeAreas();
    CBuilding::RemoveBlocking();
}

void CBridgeEntity::RestoreBlocking() {
    CBuilding::RestoreBlocking();
    MarkBridgeAreas();
}

void CBridgeEntity::LiftBlocking() {
    ClearBridgeAreas();
    CBuilding::LiftBlocking();
}

void CBridgeEntity::RemoveFromWorld(bool quiet) {
    // Set before anything else, so that blocking reapplied during the calls below cannot mark the
    // areas again; reset only after the base class is done.
    m_Removing = true;
    if (!quiet) {
        KillUnitsOnBridge();
        ClearBridgeAreas();
        // A non-quiet removal also takes along the entity last attached as the building's base, if
        // it still exists.
        if (CEntity* base = LookupEntity(ObservedEntities.GetLast(ATTACHMENT_BUILDING_BASE))) base->Delete(false);
    }
    CBuilding::RemoveFromWorld(quiet);
    m_Removing = false;
}

void CBridgeEntity::SetConstructionProgress(float value) {
    CBuilding::SetConstructionProgress(value);
    const CBridgeProperties* props = GetBridgeProps();
    uint32_t model = 0;
    // Reads the stored field because GetConstructionProgress reports 1 for a bridge with health,
    // which would rule out every construction model.
    if (Health != 0 && ConstructionProgress < 1.0f && props != nullptr) {
        model = props->GetConstructionModel(ConstructionProgress);
    }
    // Without a construction model the bridge keeps its own.
    SetModel(model != 0 ? model : DefaultModelID);
}

float CBridgeEntity::GetConstructionProgress() const { return Health == 0 ? ConstructionProgress : 1.0f; }

// Runs in two passes, collecting before hurting, so deaths cannot disturb the area queries. It can
// run twice for one bridge, on the kill event and on removal; the health test in the second pass
// skips those already dead.
void CBridgeEntity::KillUnitsOnBridge() {
    const CBridgeProperties* props = GetBridgeProps();
    CEntityManager* manager = GetEntityManager();
    if (props == nullptr || manager == nullptr) return;
    std::vector<uint32_t> found(kBridgeKillCapacity);
    std::vector<uint32_t> victims;
    for (const CBlockingRect& area : props->BridgeAreas) {
        const C2DVector margin(kBridgeKillMargin, kBridgeKillMargin);
        const C2DVector lower = Position + C2DVector::ComponentMin(area.Blocked1, area.Blocked2) - margin;
        const C2DVector upper = Position + C2DVector::ComponentMax(area.Blocked1, area.Blocked2) + margin;
        const C2DVector centre = (lower + upper) * 0.5f;
        // The circle around the centre reaches the box's corners, with 1 added as slack for
        // rounding. For a bridge at (1000, 1000) and an area from (0, 0) to (400, 200), the box is
        // (900, 900) to (1500, 1300), the centre (1200, 1100) and the value 130001.
        const float squared = centre.GetSquaredDistance(upper) + 1.0f;
        const uint32_t count =
            manager->GetEntitiesInArea(found.data(), centre, squared, 0, kBridgeKillCapacity, nullptr, false);
        for (uint32_t i = 0; i < count; ++i) {
            CEntity* entity = LookupEntity(found[i]);
            if (entity == nullptr || entity == this) continue;
            const C2DVector p = entity->GetPosition();
            // The circle covers more than the box, so entities beyond its sides are dropped here.
            if (p.X < lower.X || p.Y < lower.Y || p.X > upper.X || p.Y > upper.Y) continue;
            // Areas may overlap once widened by the margin; an entity found in several is listed
            // once.
            if (std::find(victims.begin(), victims.end(), found[i]) == victims.end()) victims.push_back(found[i]);
        }
    }
    // Each victim is looked up again: an earlier death may have taken others.
    for (const uint32_t id : victims) {
        CEntity* entity = LookupEntity(id);
        if (entity != nullptr && !entity->IsRemoved() && entity->Health > 0) entity->Hurt(entity->Health);
    }
}

void CBridgeEntity::ApplyBridgeHeights() {
    const CBridgeProperties* props = GetBridgeProps();
    ILandscapeForEntities* landscape = BridgeLandscape();
    if (props == nullptr || landscape == nullptr || !std::isfinite(Position.X) || !std::isfinite(Position.Y)) return;
    // The ground is sampled once, at the bridge's own position, so all areas get the same level
    // height however the terrain varies below them.
    const int32_t ground =
        landscape->GetTerrainHeightAtCell(EntityWorldToSquare(Position.X), EntityWorldToSquare(Position.Y));
    const int32_t height = ground + props->Height;
    for (const CBlockingRect& area : props->BridgeAreas) {
        const C2DVector lower = C2DVector::ComponentMin(area.Blocked1, area.Blocked2);
        const C2DVector upper = C2DVector::ComponentMax(area.Blocked1, area.Blocked2);
        // Every 100 from 500 before the area to below 500 after it, the
        // world point is written at its node rounded down and rounded up:
        // steps shorter than a node make both a closed run of nodes.
        const SBridgeNodeRun xs = GetBridgeNodeRun(Position.X, lower.X, upper.X);
        const SBridgeNodeRun ys = GetBridgeNodeRun(Position.Y, lower.Y, upper.Y);
        // The two blocks overlap, shifted by at most one node per axis. With runs 1 to 5 and 2 to
        // 6 on both axes, nodes (1, 6) and (6, 1) lie in neither and keep their height.
        landscape->SetBridgeHeights(xs.FloorFirst, ys.FloorFirst, xs.FloorLast, ys.FloorLast, height);
        landscape->SetBridgeHeights(xs.CeilFirst, ys.CeilFirst, xs.CeilLast, ys.CeilLast, height);
    }
}

// Registered under the same constants that GetClassIdentifier returns; the two must stay equal.
TW_REGISTER_CLASS(EGL::CBridgeProperties, CBridgeProperties::kClassId);
TW_REGISTER_CLASS(EGL::CBridgeEntity, CBridgeEntity::kClassId);

}  // namespace EGL
