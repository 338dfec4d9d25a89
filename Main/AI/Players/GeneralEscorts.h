#pragma once
// The General's service that gives an army's idle support units their
// escort goals: ammunition carts follow the army's catapults, soldiers
// accompany its siege engines, and soldiers crew engines that lack a crew.
// Each pairs the two sides by distance (PairEntities with nearest) and
// gives a goal only to a unit of the army that has a record and no goal.

#include <cstdint>

namespace EAI {

class CMilitaryForces;

// How far an escort or a cart keeps from the unit it follows, and from
// which side (behind it).
constexpr float kEscortDistance = 800.0f;
constexpr int32_t kEscortDirection = 1;

// Each catapult of the army (side 0) takes its nearest ammunition cart: a
// cart without a goal gets CGoalUnitControlAmmoCart for that catapult.
void AssignAmmunitionCarts(CMilitaryForces& forces, int32_t army);
// Each siege engine of the army takes its nearest soldiers (melee and
// ranged battalions): one without a goal gets CGoalUnitAccompanyUnit.
void AssignSiegeEscorts(CMilitaryForces& forces, int32_t army);
// The same pairing; a soldier without a goal is sent to crew its engine
// (CGoalUnitOperateCatapult) when the engine has a plain stationary fight
// behavior, lacks its crew and no battalion is on its way to it already.
// An engine takes one crew per call.
void AssignCatapultCrews(CMilitaryForces& forces, int32_t army);

}  // namespace EAI
