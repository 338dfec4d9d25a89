#pragma once
// Animation phases (0..99 on a circle) for entities that should not move in
// step: a free phase is chosen in the first gap of more than 30 between the
// phases already used.  Draws come from the project's 15-bit generator.

#include <cstdint>
#include <vector>

#include "Platform/Common/Rand15.h"

namespace ED {

// One record: its used phases, ascending.
using PhaseList = std::vector<int32_t>;

// The generator the phase choice draws from.
Platform::Rand15& GetPhaseRandom();

// The phase, or -1 when no gap above 30 exists; an empty set gives a
// random phase below 100.
int32_t ChooseFreePhase(const std::vector<PhaseList>& records, uint32_t first, uint32_t count);
bool TestFreePhase(const std::vector<PhaseList>& records, uint32_t first, uint32_t count);
// Chooses, then inserts a valid phase into every record's list (kept
// ascending); -1 is returned but never inserted.
int32_t AssignFreePhase(std::vector<PhaseList>& records, uint32_t first, uint32_t count);

}  // namespace ED
