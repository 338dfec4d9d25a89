#pragma once
// EAI::CAreaDefinition: a region of the map given as an ordered list of
// spots, each a territory or a circle around an entity.  Scripts build them
// for attack plans (through the core's registry) and the army goals ask
// them where to go and what lies inside.  Everything is read from the live
// logic on each call, so a spot whose entity is gone simply stops matching.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace Tw {
class ISerializer;
}

namespace EAI {

struct STargetCandidate;

class CAreaDefinition {
public:
    enum ESpotType : int32_t {
        SpotTerritory = 0,
        SpotEntity = 1,
    };
    // Radii are stored in world units; an entity spot never reaches further
    // than 64 map squares.
    static constexpr float kWorldUnitsPerSquare = 100.0f;
    static constexpr float kMaxRadius = 6400.0f;

    struct SSpot {
        int32_t Type = SpotTerritory;
        int32_t ID = 0;
        float Radius = 0.0f;  // world units
        bool operator==(const SSpot&) const = default;
    };

    // A territory spot (radius 0).
    void AddTerritory(int32_t territory);
    // An entity spot; the radius is given in map squares.
    void AddEntity(int32_t entity, float radiusInSquares);

    // False without spots or when an entity spot's entity no longer exists.
    bool HasValidSpots() const;
    // Some spot holds the position: the logic's territory there is a
    // territory spot's, or the position lies closer than an entity spot's
    // radius to its entity (a building's entrance).
    bool Contains(const EGL::C2DVector& position) const;
    // The first spot's entity position and radius when the first spot is an
    // entity spot (whether or not the entity still exists: a gone entity
    // gives (-1, -1)); otherwise (-1, -1) and -1.
    EGL::C2DVector GetCenter() const;
    float GetRadius() const;

    // The hostile targets of the wanted classes that the player has
    // explored, spot by spot: a territory's units and buildings, or those
    // within an entity spot's radius of its entity (nothing for a spot
    // whose entity is gone); distances from the centre.  The list is
    // emptied first and kept in candidate order.  Answers whether it is
    // not empty.  (Built with the target searches.)
    bool CollectTargets(int32_t player, const EGL::C2DVector& centre, std::vector<STargetCandidate>& list,
                        uint32_t preferred, uint32_t other) const;

    const std::vector<SSpot>& GetSpots() const { return m_Spots; }
    bool IsEmpty() const { return m_Spots.empty(); }
    void Clear() { m_Spots.clear(); }

    // The collection "Spots" of "Spot" blocks.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    bool operator==(const CAreaDefinition&) const = default;

private:
    std::vector<SSpot> m_Spots;
};

}  // namespace EAI
