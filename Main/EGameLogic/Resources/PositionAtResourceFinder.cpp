/*
 * Picks a place for a worker at a resource and finds the building a settler works at. The search
 * takes the first source that applies: the resource's own approach position, its type's fixed one,
 * then a circle or line of spots. For circles and lines a finder first collects the workers
 * already attached with their spots, then tries seven evenly spaced parameters per round, shifting
 * them between rounds until one passes or the rounds run out. A parameter becomes a world position
 * through the finder's local frame, turned and moved by the resource. Finders live for one search
 * and keep nothing between calls.
 */
#include "EGameLogic/Resources/PositionAtResourceFinder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "EGameLogic/Buildings/Approachable.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Resources/ResourceDoodadProps.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"

namespace EGL {

using BuildingSupport::LookupEntity;

namespace {

constexpr float kCircleStep = 0.8975979f;       // 2 pi / 7
constexpr float kCircleFirstTurn = 0.44879895f;  // pi / 7
constexpr float kCircleLastTurn = 0.05609987f;   // pi / 56
constexpr float kLineFirstShift = 0.071428575f;  // 1 / 14
constexpr float kLineLastShift = 0.008928572f;   // 1 / 112
constexpr float kVectorTolerance = 1e-10f;
constexpr int32_t kWorkerUnitSize = 1;

class CPathfindingResourcePositions : public IResourcePositionService {
public:
    // Hands its flag on as ignoreOtherWorkers and drops the parameter, so users of the service get
    // the position alone.
    C2DVector FindPositionAtResource(int32_t player, int32_t sectorType, const C2DVector& reference,
                                     uint32_t resourceID, bool flag) const override {
        return EGL::FindPositionAtResource(player, sectorType, reference, resourceID, flag).Position;
    }
};

}  // namespace

int32_t GetPlayerSectorAtPosition(int32_t player, int32_t sectorType, const C2DVector& position) {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    // The search reads 0 as no sector and gives up on it, so a missing landscape ends in no
    // position.
    if (landscape == nullptr) return 0;
    return landscape->GetPlayerSectorAt(player, sectorType, EntityWorldToSquare(position.X),
                                        EntityWorldToSquare(position.Y), kWorkerUnitSize);
}

// ---- the finder base ----------------------------------------------------------------------

C2DVector CPositionAtResourceFinder::GetWorldPosition(float parameter) const {
    // Written as a negated comparison so that NaN is turned away along with negative values.
    // Without the test a failed search would give the resource's own position, because the zero
    // local vector would still be moved there.
    if (!(parameter >= 0.0f)) return C2DVector();
    return GetLocalPosition(parameter).GetRotated(m_Resource.Orientation) + m_Resource.GetPosition();
}

bool CPositionAtResourceFinder::IsParameterUsable(float parameter, int32_t sector) const {
    const C2DVector position = GetWorldPosition(parameter);
    // The world test comes first, so no sector is asked for a position outside the world.
    return IsInsideEntityWorld(position) && GetPlayerSectorAtPosition(m_Player, m_SectorType, position) == sector;
}

std::vector<CPositionAtResourceFinder::SWorkerSpot> CPositionAtResourceFinder::CollectWorkers() const {
    std::vector<SWorkerSpot> workers;
    // An empty list means that no spot counts as held, which is how ignoring the others takes
    // effect in both finders.
    if (m_IgnoreOtherWorkers) return workers;
    if (const SAttachmentEntry* entry = m_Resource.ObserverEntities.FindEntry(ATTACHMENT_ENTITY_RESOURCE)) {
        for (const SAttachmentPair& pair : entry->Pairs) {
            CEntity* worker = LookupEntity(static_cast<uint32_t>(pair.ID));
            // An attached ID that no longer leads to an entity holds no spot.
            if (worker == nullptr) continue;
            CEventGetValueFloat query(kEventGetWorkerParameter);
            // A worker that does not answer holds no spot (every spot is 0 or more).
            query.Result = -1.0f;
            worker->HandleEvent(query);
            const int32_t sector = worker->GetPlayerSectorFor(m_Player, m_SectorType, kWorkerUnitSize);
            workers.push_back(SWorkerSpot{query.Result, sector});
        }
    }
    return workers;
}

bool CPositionAtResourceFinder::SWorkerSpot::Holds(float parameter) const {
    // Floats from 0.125 upwards lie further apart than the tolerance, so there a worker holds a
    // spot only if it answers exactly the same float. The -1 of a silent worker matches no
    // candidate.
    return std::fabs(Parameter - parameter) <= kHeldTolerance;
}

// ---- circle --------------------------------------------------------------------------------

C2DVector CPositionAtCircularResourceFinder::GetLocalPosition(float parameter) const {
    if (!(parameter >= 0.0f)) return C2DVector();
    return m_Center + C2DVector(m_Radius, 0.0f).GetRotated(parameter);
}

float CPositionAtCircularResourceFinder::FindParameter(const C2DVector& worker) {
    // A spot on the circle must lie in the sector the worker stands in now; the sectors of the
    // other workers play no part here.
    m_WorkerSector = GetPlayerSectorAtPosition(m_Player, m_SectorType, worker);
    const float own = (m_Resource.GetPosition() + m_Center).GetAngleTo(worker);
    const std::vector<SWorkerSpot> workers = CollectWorkers();
    float turn = 0.0f;
    for (;;) {
        std::array<float, 7> candidates;
        for (size_t i = 0; i < candidates.size(); ++i) candidates[i] = static_cast<float>(i) * kCircleStep + turn;
        // Sorted anew each round. With an own angle of 2.0 the first round tries 1.795, then
        // 2.693, then 0.898. The stable sort keeps the smaller angle first when two are equally
        // near.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [own](float a, float b) { return std::fabs(a - own) < std::fabs(b - own); });
        for (float candidate : candidates) {
            const bool held = std::any_of(workers.begin(), workers.end(),
                                          [candidate](const SWorkerSpot& w) { return w.Holds(candidate); });
            if (!held && IsParameterUsable(candidate, m_WorkerSector)) return candidate;
        }
        // The turns run 0, 0.449, 0.224, 0.112, 0.0561 and 0.0280. The fifth equals the limit and
        // is not below it, so one more round follows, which makes at most 42 candidates. The test
        // for 0 keeps the unturned first round from ending the search.
        if (turn != 0.0f && turn < kCircleLastTurn) return -1.0f;
        turn = turn == 0.0f ? kCircleFirstTurn : turn / 2.0f;
    }
}

// ---- line ----------------------------------------------------------------------------------

C2DVector CPositionAtLinearResourceFinder::GetLocalPosition(float parameter) const {
    if (!(parameter >= 0.0f)) return C2DVector();
    return m_LineStart + (m_LineEnd - m_LineStart) * parameter;
}

float CPositionAtLinearResourceFinder::FindParameter(const C2DVector& /*worker*/) {
    // The worker's position is not used: fractions are tried from the start of the line upwards,
    // whichever end is nearer.
    const std::vector<SWorkerSpot> workers = CollectWorkers();
    float shift = 0.0f;
    for (;;) {
        for (int32_t i = 0; i < 7; ++i) {
            // The largest candidate is 6/7 + 1/14 = 13/14, so the end of the line itself is not
            // offered.
            const float fraction = shift + static_cast<float>(i) / 7.0f;
            // A fraction is refused if a listed worker holds it or if it is unusable for that
            // worker's sector. With an empty list nothing is refused and fraction 0 is returned at
            // once.
            const bool refused = std::any_of(workers.begin(), workers.end(), [&](const SWorkerSpot& w) {
                return w.Holds(fraction) || !IsParameterUsable(fraction, w.Sector);
            });
            if (!refused) return fraction;
        }
        // Gives the start of the line when the rounds run out, where the circle gives -1; the
        // result looks the same as a free fraction 0.
        if (shift != 0.0f && shift < kLineLastShift) return 0.0f;
        shift = shift == 0.0f ? kLineFirstShift : shift / 2.0f;
    }
}

// ---- the search --------------------------------------------------------------------------------

SPositionAtResource FindPositionAtResource(int32_t player, int32_t sectorType, const C2DVector& worker,
                                           uint32_t resourceID, bool ignoreOtherWorkers) {
    const SPositionAtResource none;
    const int32_t sector = GetPlayerSectorAtPosition(player, sectorType, worker);
    CEntity* resource = LookupEntity(resourceID);
    if (sector == 0 || resource == nullptr) return none;

    C2DVector candidate;
    // A resource that names its own approach position for the player goes before the data of its
    // type.
    if (const auto* approachable = dynamic_cast<const IApproachable*>(resource)) {
        candidate = approachable->GetApproachPositionForPlayer(player, sectorType, kWorkerUnitSize);
    } else {
        const CEntitiesProps* all = GetEntityServices().EntitiesProps;
        const CEntityProps* props = all != nullptr ? all->GetProps(resource->EntityType) : nullptr;
        if (props == nullptr) return none;
        // A position of nearly zero length counts as not set and leads on to the work area. A set
        // one is in the entity's frame, so it is turned before it is moved.
        if (!props->ApproachPos.IsNearlyZero(kVectorTolerance)) {
            candidate = props->ApproachPos.GetRotated(resource->Orientation) + resource->GetPosition();
        } else {
            // The work area of the resource type (a standing resource's doodad type).
            const CResourceDoodadProperties* area = GetResourceEntityProps(*resource);
            if (area == nullptr) return none;
            float parameter;
            C2DVector position;
            // A positive radius selects the circle, even if the type has a line as well.
            if (area->Radius > 0.0f) {
                CPositionAtCircularResourceFinder finder(*resource, ignoreOtherWorkers, player, sectorType,
                                                         area->Radius, area->Center);
                parameter = finder.FindParameter(worker);
                // A circle without a free spot gives -1, which becomes the zero vector here; the
                // position is what shows the miss.
                position = finder.GetWorldPosition(parameter);
            } else {
                // Two ends in the same place are no line, so the type has no work area.
                if (area->LineStart.IsNearlyEqual(area->LineEnd, kVectorTolerance)) return none;
                CPositionAtLinearResourceFinder finder(*resource, ignoreOtherWorkers, player, sectorType,
                                                       area->LineStart, area->LineEnd);
                parameter = finder.FindParameter(worker);
                position = finder.GetWorldPosition(parameter);
            }
            return SPositionAtResource{position, parameter};
        }
    }
    // Only the approach positions come this far; they must lie in the worker's own sector, or the
    // worker is taken to have no way there.
    if (GetPlayerSectorAtPosition(player, sectorType, candidate) != sector) return none;
    return SPositionAtResource{candidate, 0.0f};
}

const IResourcePositionService& GetPathfindingResourcePositions() {
    // Made on the first call and kept until the program ends, so the reference can be held. It has
    // no state and one instance serves all callers.
    static const CPathfindingResourcePositions service;
    return service;
}

// ---- the workplace ---------------------------------------------------------------------------------

CBuilding* GetWorkplaceBuilding(CEntity& settler, uint32_t& cachedID) {
    // A remembered building that fails the test gives nothing in this call; with the cache
    // cleared, the next call asks the civil behavior again.
    if (cachedID != 0) {
        CBuilding* building = CEntity::CastEntityToBuilding(LookupEntity(cachedID));
        if (building == nullptr || building->Health <= 0 || building->IsRemoved()) {
            cachedID = 0;
            return nullptr;
        }
        return building;
    }
    CCivilUnitBehavior* civil = settler.GetBehavior<CCivilUnitBehavior>();
    CBuilding* building = civil != nullptr ? civil->GetWorkplace() : nullptr;
    // Nothing is remembered on failure, so a settler without a workplace is asked again on each
    // call.
    if (building == nullptr || building->IsRemoved()) return nullptr;
    cachedID = building->GetID();
    return building;
}

}  // namespace EGL
