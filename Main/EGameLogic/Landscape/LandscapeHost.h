#pragma once
// What the landscape needs of the game logic that owns it: the type data,
// the entities whose blocking it re-applies after terrain changes, the
// region lists it tells of terrain changes and the roads it marks again.
// The game logic implements EGL::ILandscapeHost and hands it to its
// landscape; entities answer through EGL::ILandscapeEntity.

#include <cstdint>
#include <functional>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"

namespace EGL {

class CEntityProps;
class CLogicProperties;
class CTerrainProps;
class CWaterProps;

// An entity as the landscape sees it.
class ILandscapeEntity {
public:
    virtual uint32_t GetEntityID() const = 0;
    virtual C2DVector GetLandscapePosition() const = 0;
    // Where a moving entity is heading (its position when it stands).
    virtual C2DVector GetLandscapeTargetPosition() const { return GetLandscapePosition(); }
    // True for moving entities (settlers, soldiers, animals, carts).
    virtual bool IsMovingEntity() const = 0;
    virtual float GetBlockedAreaRadius() const = 0;
    // Marks the landscape under the type's areas.
    virtual void ApplyBlocking() = 0;
    // Removes the marks and clears the removed flag, so that ApplyBlocking
    // can mark again.
    virtual void LiftBlocking() = 0;

protected:
    ~ILandscapeEntity() = default;
};

// A road piece: a rectangle (two corners relative to its centre, turned by
// its orientation) of road or trail.
struct SRoadArea {
    C2DVector Centre;
    C2DVector CornerA;
    C2DVector CornerB;
    float Orientation = 0.0f;
    bool IsTrail = false;
};

class ILandscapeHost : public ITerrainRegionListener {
public:
    using EntityVisitor = std::function<void(ILandscapeEntity&)>;

    // The logic's type data (null while not loaded: neutral answers).
    virtual const CTerrainProps* GetTerrainProps() const = 0;
    virtual const CWaterProps* GetWaterProps() const = 0;
    virtual const CLogicProperties* GetLogicProperties() const = 0;
    // Null for an unknown type.
    virtual const CEntityProps* GetEntityProps(uint32_t entityType) const = 0;

    // Every entity of the logic.
    virtual void ForEachEntity(const EntityVisitor& visit) = 0;
    // The entities filed in the 32 x 32-square entity region whose access
    // category is in the mask (bit i = category i).
    virtual void ForEachEntityInRegion(int32_t regionX, int32_t regionY, uint32_t accessMask,
                                       const EntityVisitor& visit) = 0;
    // The entities of the mask within the radius of the position (world
    // units), nearest first.
    virtual void ForEachEntityNear(const C2DVector& position, float radius, uint32_t accessMask,
                                   const EntityVisitor& visit) = 0;
    // Every road of the road regions (3200 x 3200 world units) that the
    // world rectangle [lower, upper] touches.
    virtual void ForEachRoadInRegions(const C2DVector& lower, const C2DVector& upper,
                                      const std::function<void(const SRoadArea&)>& visit) = 0;

protected:
    ~ILandscapeHost() = default;
};

}  // namespace EGL
