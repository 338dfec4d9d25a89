#pragma once
// Small entity tests that the searches and their users share: an entity's
// place, whether an attachment blocks it, and the answers of a military
// target query.

#include <cstdint>

namespace EGL {

class CAnimal;
class CEntity;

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
