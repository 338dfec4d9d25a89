#pragma once
// Where a worker stands to harvest a resource entity.  The resource type
// gives a fixed approach position, or a circle ("Radius" around "Center")
// or a line ("LineStart" to "LineEnd") in the entity's own frame; a finder
// spreads the workers over the circle by angle or over the line by
// fraction, asking each worker already at the resource (attachment type 2)
// which spot it holds (value query 0x20053).  The search answers a world
// position and the spot's parameter; the zero vector and 0 when there is
// none.  It is the default resource position service of the searches.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"

namespace EGL {

class CBuilding;
class CEntity;

class CPositionAtResourceFinder {
public:
    static constexpr uint32_t kEventGetWorkerParameter = 0x20053;
    // A worker holds a spot when its answer lies this close to it.
    static constexpr float kHeldTolerance = 1e-8f;

    CPositionAtResourceFinder(CEntity& resource, bool ignoreOtherWorkers, int32_t player, int32_t sectorType)
        : m_Resource(resource), m_IgnoreOtherWorkers(ignoreOtherWorkers), m_Player(player), m_SectorType(sectorType) {}
    virtual ~CPositionAtResourceFinder() = default;

    // The parameter of the spot for a worker at the position.
    virtual float FindParameter(const C2DVector& worker) = 0;
    // The spot in the resource's own frame; the zero vector for a negative
    // parameter.
    virtual C2DVector GetLocalPosition(float parameter) const = 0;

    // The spot turned by the resource's orientation and placed at it; the
    // zero vector for a negative parameter.
    C2DVector GetWorldPosition(float parameter) const;
    // The spot lies inside the world, in the given player sector (unit size 1).
    bool IsParameterUsable(float parameter, int32_t sector) const;

protected:
    // A worker at the resource: the spot it holds (-1 when it does not
    // answer) and its own player sector.
    struct SWorkerSpot {
        float Parameter;
        int32_t Sector;
        // The worker holds the spot of the parameter.
        bool Holds(float parameter) const;
    };
    // The workers at the resource, asked once each; none when other workers
    // are ignored.
    std::vector<SWorkerSpot> CollectWorkers() const;

    CEntity& m_Resource;
    bool m_IgnoreOtherWorkers;
    int32_t m_Player;
    int32_t m_SectorType;
};

// Parameters are angles in radians around the centre.
class CPositionAtCircularResourceFinder : public CPositionAtResourceFinder {
public:
    CPositionAtCircularResourceFinder(CEntity& resource, bool ignoreOtherWorkers, int32_t player, int32_t sectorType,
                                      float radius, const C2DVector& center)
        : CPositionAtResourceFinder(resource, ignoreOtherWorkers, player, sectorType),
          m_Radius(radius),
          m_Center(center) {}

    // Seven angles 2 pi / 7 apart, nearest to the worker's own angle first;
    // each further round turns them by pi / 7, then by half the last turn;
    // -1 after the round at pi / 112.
    float FindParameter(const C2DVector& worker) override;
    C2DVector GetLocalPosition(float parameter) const override;

private:
    float m_Radius;
    C2DVector m_Center;
    int32_t m_WorkerSector = 0;
};

// Parameters are fractions from 0 to 1 along the line.
class CPositionAtLinearResourceFinder : public CPositionAtResourceFinder {
public:
    CPositionAtLinearResourceFinder(CEntity& resource, bool ignoreOtherWorkers, int32_t player, int32_t sectorType,
                                    const C2DVector& lineStart, const C2DVector& lineEnd)
        : CPositionAtResourceFinder(resource, ignoreOtherWorkers, player, sectorType),
          m_LineStart(lineStart),
          m_LineEnd(lineEnd) {}

    // Seven fractions 1/7 apart from 0, then from 1/14 and half of that each
    // round; 0 after the round from 1/224.
    float FindParameter(const C2DVector& worker) override;
    C2DVector GetLocalPosition(float parameter) const override;

private:
    C2DVector m_LineStart;
    C2DVector m_LineEnd;
};

struct SPositionAtResource {
    C2DVector Position;
    float Parameter = 0.0f;
};

// The spot of a worker of the player (and player-sector kind) at the
// position at the resource; the zero vector and 0 when there is none.
SPositionAtResource FindPositionAtResource(int32_t player, int32_t sectorType, const C2DVector& worker,
                                           uint32_t resourceID, bool ignoreOtherWorkers);

// The player sector (unit size 1) of the square of a world position; 0
// without a landscape.
int32_t GetPlayerSectorAtPosition(int32_t player, int32_t sectorType, const C2DVector& position);

// The search above as the searches' resource position service.
const IResourcePositionService& GetPathfindingResourcePositions();

// The settler's workplace, remembered by its ID in cachedID: nothing once
// the remembered building has gone, burnt out or been removed (the cache is
// cleared then); without a remembered one, the building the settler's civil
// behavior works at, which is remembered.
CBuilding* GetWorkplaceBuilding(CEntity& settler, uint32_t& cachedID);

}  // namespace EGL
