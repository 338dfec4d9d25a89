#pragma once
// The ID managers the sound reads names from, by their global keys.

#include <cstdint>

namespace ESnd {

constexpr uint32_t kLogicSoundsKey = 0xDBC9684Du;
constexpr uint32_t kImpactTypesKey = 0xFDEE1D25u;
constexpr uint32_t kProjectileTypesKey = 0x039528E5u;
constexpr uint32_t kClimateZonesKey = 0x8D9985CDu;

}  // namespace ESnd
