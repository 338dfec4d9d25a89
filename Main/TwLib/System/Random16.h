#pragma once
// Tw::CRandom16: the game logic's 16-bit linear congruential random source.
// Its exact arithmetic is part of the game's determinism: every draw steps
// seed <- seed * 1812433253 + 1 (32-bit, wrapping) and uses the upper 16
// bits of the new seed.

#include <cstdint>

namespace Tw {

class CMemberTable;
class ISerializer;

class CRandom16 {
public:
    static constexpr uint32_t kMultiplier = 0x6C078965u;  // 1812433253
    static constexpr uint32_t kInitialSeed = 1000;

    // Steps the generator; the 16-bit value of the new seed.
    uint32_t Step() {
        Seed = Seed * kMultiplier + 1u;
        return Seed >> 16;
    }

    // Integer draw: one step, the value modulo n (a range of 0 steps too and
    // answers 0).
    uint32_t Random(uint32_t n) {
        const uint32_t value = Step();
        return n != 0 ? value % n : 0;
    }

    // Float draw in [a, b]: one step, a + (b - a) * (1/65535) * v in single
    // precision; v = 0 gives a, v = 65535 gives b within rounding.
    float RandomFloat(float a, float b) {
        const float v = static_cast<float>(Step());
        constexpr float kScale = 1.0f / 65535.0f;
        const float span = b - a;
        const float scaled = span * kScale;
        const float offset = scaled * v;
        return a + offset;
    }

    // The member table: one unsigned 32-bit "Seed".
    void Serialize(ISerializer* serializer, uint32_t version);
    static CMemberTable& MemberTable();

    uint32_t Seed = kInitialSeed;
};

}  // namespace Tw
