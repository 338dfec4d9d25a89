#pragma once
// Small entity tests that the searches and their users share: an entity's
// place, whether an attachment blocks it, the answers of a military target
// query, and an entity as a bridge or a pasture.  (A type's farmer or
// gatherer building props: FarmerGathererBuildingProps.h.)

#include <cstdint>

namespace EGL {

class CAnimal;
class CBridgeEntity;
class CEntity;
class IPasture;

// The entity as that kind; null for others and for null.
CBridgeEntity* CastToBridge(CEntity* entity);
IPasture* AsPasture(CEntity* entity);

// The entity as an animal, or null.
CAnimal* CastToAnimal(CEntity* entity);
// x, y (world units) and orientation (radians).
void GetEntityPositionAndOrientation(const CEntity& entity, float& x, float& y, float& orientation);
// The entity blocks no wall segment, siege tower or mountable building.
bool IsNotBlockedByAttachment(CEntity& entity);
// The TargetFlag answer of a military target query refuses the target: 0,
// or any of its three lowest bits set.
bool IsMilitaryTargetRefused(int32_t targetFlag);
bool IsNeitherZeroNorOne(int32_t value);

}  // namespace EGL
