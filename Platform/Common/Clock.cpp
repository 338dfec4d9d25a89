/*
 * Supplies time to the program through one replaceable clock. Clock::Get answers the installed
 * clock or falls back to a shared SystemClock, which reads the monotonic clock for counters and
 * the real-time clock for the calendar. ManualClock derives counters and calendar from a single
 * microsecond count, so they move together. Its calendar goes through MillisecondsToSystemTime,
 * whereas SystemClock uses the C library's conversion.
 */
#include "Platform/Common/Clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace Platform {
namespace {

// Null stands for the system clock. The pointer is not owned, so an installed clock must outlive
// its use.
std::atomic<Clock*> g_ClockInstalled{nullptr};

// Built on first use, so it is ready even for callers that run during static initialisation.
SystemClock& ClockSystemInstance() {
    static SystemClock clock;
    return clock;
}

uint64_t ClockMonotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// The C library counts years from 1900 and months from 0, hence the two additions; its weekday
// already has Sunday as 0.
void ClockFromTm(const tm& t, uint32_t milliseconds, SystemTime* time) {
    time->year = static_cast<uint16_t>(t.tm_year + 1900);
    time->month = static_cast<uint16_t>(t.tm_mon + 1);
    time->dayOfWeek = static_cast<uint16_t>(t.tm_wday);
    time->day = static_cast<uint16_t>(t.tm_mday);
    time->hour = static_cast<uint16_t>(t.tm_hour);
    time->minute = static_cast<uint16_t>(t.tm_min);
    time->second = static_cast<uint16_t>(t.tm_sec);
    time->milliseconds = static_cast<uint16_t>(milliseconds);
}

}  // namespace

Clock& Clock::Get() {
    // Acquire pairs with the exchange in Install, so a thread that sees the pointer also sees the
    // clock fully constructed.
    Clock* installed = g_ClockInstalled.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : ClockSystemInstance();
}

Clock* Clock::Install(Clock* clock) { return g_ClockInstalled.exchange(clock, std::memory_order_acq_rel); }

// The cast keeps the low 32 bits, so the count wraps after about 49.7 days; intervals stay right
// when taken by unsigned subtraction.
uint32_t SystemClock::TimeGetTime() { return static_cast<uint32_t>(ClockMonotonicNanoseconds() / 1000000ull); }
uint32_t SystemClock::GetTickCount() { return TimeGetTime(); }
uint64_t SystemClock::PerfCounter() { return ClockMonotonicNanoseconds(); }
uint64_t SystemClock::PerfFrequency() { return 1000000000ull; }

void SystemClock::LocalTime(SystemTime* time) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    ClockFromTm(local, static_cast<uint32_t>(now.tv_nsec / 1000000), time);
}

void SystemClock::UtcTime(SystemTime* time) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    ClockFromTm(utc, static_cast<uint32_t>(now.tv_nsec / 1000000), time);
}

void SystemClock::Sleep(uint32_t milliseconds) {
    // nanosleep wants the nanosecond part below one second: 2500 ms becomes 2 s and 500,000,000
    // ns.
    timespec request{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal can end the sleep early; the time left is stored here and slept next, so the full
    // duration is kept.
    timespec rest{};
    while (nanosleep(&request, &rest) != 0 && errno == EINTR) request = rest;
}

// Both microsecond fields start equal, so the calendar begins exactly at utcSeconds whatever the
// counters start at.
ManualClock::ManualClock(uint64_t startMilliseconds, int64_t utcSeconds, int32_t utcOffsetMinutes)
    : m_Microseconds(startMilliseconds * 1000),
      m_StartMicroseconds(startMilliseconds * 1000),
      m_UtcSeconds(utcSeconds),
      m_UtcOffsetMinutes(utcOffsetMinutes) {}

uint32_t ManualClock::TimeGetTime() { return static_cast<uint32_t>(m_Microseconds / 1000); }
uint32_t ManualClock::GetTickCount() { return TimeGetTime(); }
uint64_t ManualClock::PerfCounter() { return m_Microseconds; }
uint64_t ManualClock::PerfFrequency() { return 1000000; }

void ManualClock::UtcTime(SystemTime* time) {
    const int64_t elapsed = static_cast<int64_t>((m_Microseconds - m_StartMicroseconds) / 1000);
    MillisecondsToSystemTime(m_UtcSeconds * 1000 + elapsed, time);
}

void ManualClock::LocalTime(SystemTime* time) {
    const int64_t elapsed = static_cast<int64_t>((m_Microseconds - m_StartMicroseconds) / 1000);
    // The offset is widened to 64 bits before it becomes seconds; 120 minutes puts local time 7200
    // s ahead of UTC.
    MillisecondsToSystemTime((m_UtcSeconds + int64_t{m_UtcOffsetMinutes} * 60) * 1000 + elapsed, time);
}

void ManualClock::Sleep(uint32_t milliseconds) { Advance(milliseconds); }

void MillisecondsToSystemTime(int64_t milliseconds, SystemTime* time) {
    int64_t seconds = milliseconds / 1000;
    int64_t ms = milliseconds % 1000;
    // Division rounds toward zero, so times before 1970 need a borrow here and again for days: -1
    // ms becomes 999 ms of second -1, which is 23:59:59 on day -1.
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from a day count (proleptic Gregorian calendar).
    const int64_t z = days + 719468;
    // z counts days from 1 March of year 0, which puts the leap day at the end of a year. An era
    // is 400 years, or 146097 days; the subtraction makes negative z round down. For 2000-01-01,
    // days is 10957, z is 730425, era 4 and dayOfEra 146037.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    // Taking out the leap days first makes every year 365 days long for the division; the example
    // gives year 399 and dayOfYear 306.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, and each run of five starting there has 153 days. Day 306
    // gives mp 10, day 1, month 1.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the year that began the March before, so they add one: 399 +
    // 1600 + 1 = 2000.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    int64_t weekday = (days + 4) % 7;  // 1970-01-01 was a Thursday
    if (weekday < 0) weekday += 7;
    time->year = static_cast<uint16_t>(year);
    time->month = static_cast<uint16_t>(month);
    time->dayOfWeek = static_cast<uint16_t>(weekday);
    time->day = static_cast<uint16_t>(day);
    time->hour = static_cast<uint16_t>(rest / 3600);
    time->minute = static_cast<uint16_t>((rest % 3600) / 60);
    time->second = static_cast<uint16_t>(rest % 60);
    time->milliseconds = static_cast<uint16_t>(ms);
}

}  // namespace Platform
