#pragma once
// The 15-bit linear congruential generator that the platform's C run-time
// `rand` is: state = state * 214013 + 2531011, value = (state >> 16) & 0x7FFF.
// Every place where engine code draws from the C run-time's `rand` uses an
// instance of this instead, so sequences do not depend on the host's library.

#include <cstdint>

namespace Platform {

class Rand15 {
public:
    static constexpr int kMax = 0x7FFF;

    explicit Rand15(uint32_t seed = 1) : m_State(seed) {}
    void Seed(uint32_t seed) { m_State = seed; }
    int Next() {
        m_State = m_State * 214013u + 2531011u;
        return static_cast<int>((m_State >> 16) & 0x7FFFu);
    }
    uint32_t State() const { return m_State; }

private:
    uint32_t m_State;
};

}  // namespace Platform
