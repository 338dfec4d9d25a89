#pragma once
// The sound library's random numbers: 0..32767 (15 bits) on every platform,
// which the handlers' ranges rely on.  Tests install their own source.

#include <cstdint>

class ISndRandom {
public:
    virtual ~ISndRandom() = default;
    virtual void Seed(uint32_t seed) = 0;
    // 0..32767.
    virtual uint32_t Next() = 0;
};

// The library's own generator (a linear congruential one, 15 bits out).
class CSndRandom final : public ISndRandom {
public:
    void Seed(uint32_t seed) override { m_State = seed; }
    uint32_t Next() override {
        m_State = m_State * 214013u + 2531011u;
        return (m_State >> 16) & 0x7FFFu;
    }

private:
    uint32_t m_State = 1;
};

constexpr uint32_t kSndRandMax = 32767;

uint32_t SndRand();
void SndSeed(uint32_t seed);
// Installs a source (null: the library's own again); answers the previous
// one (null when it was the library's own).  The caller keeps ownership.
ISndRandom* SetSndRandom(ISndRandom* source);
