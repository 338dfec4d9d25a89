#pragma once
// The one clock of the program.  Every millisecond counter, performance
// counter, calendar time and sleep of the stand-ins (and the foundation
// library's stopwatches and log times) reads Clock::Get(), which tests
// replace by a ManualClock: virtual time then moves only when a test advances
// it or code sleeps, and Sleep returns at once.

#include <cstdint>

namespace Platform {

// Calendar time in the Win32 SYSTEMTIME shape (dayOfWeek 0 = Sunday).
struct SystemTime {
    uint16_t year;
    uint16_t month;
    uint16_t dayOfWeek;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t TimeGetTime() = 0;   // ms, wraps at 2^32
    virtual uint32_t GetTickCount() = 0;  // ms, wraps at 2^32
    virtual uint64_t PerfCounter() = 0;
    virtual uint64_t PerfFrequency() = 0;  // counts per second
    virtual void LocalTime(SystemTime* time) = 0;
    virtual void UtcTime(SystemTime* time) = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;

    // The installed clock, or the system clock when none is installed.
    static Clock& Get();
    // Installs `clock` (null: the system clock again); answers the previous
    // one (null when it was the system clock).  The caller keeps ownership.
    static Clock* Install(Clock* clock);
};

// The real clock: monotonic counters, the system's calendar and sleep.
class SystemClock final : public Clock {
public:
    uint32_t TimeGetTime() override;
    uint32_t GetTickCount() override;
    uint64_t PerfCounter() override;
    uint64_t PerfFrequency() override;
    void LocalTime(SystemTime* time) override;
    void UtcTime(SystemTime* time) override;
    void Sleep(uint32_t milliseconds) override;
};

// Virtual time for tests.  Counters start at `startMilliseconds`; the
// calendar starts at `utcSeconds` (seconds since 1970) and moves with the
// counters; local time is UTC plus the given offset.
class ManualClock final : public Clock {
public:
    explicit ManualClock(uint64_t startMilliseconds = 0, int64_t utcSeconds = 946684800 /* 2000-01-01 */,
                         int32_t utcOffsetMinutes = 0);

    void Advance(uint64_t milliseconds) { m_Microseconds += milliseconds * 1000; }
    void AdvanceMicroseconds(uint64_t microseconds) { m_Microseconds += microseconds; }
    void SetUtcOffsetMinutes(int32_t minutes) { m_UtcOffsetMinutes = minutes; }
    uint64_t Milliseconds() const { return m_Microseconds / 1000; }

    uint32_t TimeGetTime() override;
    uint32_t GetTickCount() override;
    uint64_t PerfCounter() override;      // microseconds
    uint64_t PerfFrequency() override;    // 1,000,000
    void LocalTime(SystemTime* time) override;
    void UtcTime(SystemTime* time) override;
    void Sleep(uint32_t milliseconds) override;  // advances, returns at once

private:
    uint64_t m_Microseconds;
    uint64_t m_StartMicroseconds;
    int64_t m_UtcSeconds;
    int32_t m_UtcOffsetMinutes;
};

// Installs a clock for the life of the object and restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) : m_Previous(Clock::Install(&clock)) {}
    ~ScopedClock() { Clock::Install(m_Previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_Previous;
};

// Calendar fields of a time given in milliseconds since 1970 (no C library:
// usable anywhere).
void MillisecondsToSystemTime(int64_t milliseconds, SystemTime* time);

}  // namespace Platform
