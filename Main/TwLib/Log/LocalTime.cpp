/*
 * Supplies the local time both to ordinary code and to signal handlers. GetLocalTime reads the
 * program's clock as local time and as UTC, turns both into seconds and keeps the difference in
 * one shared atomic. GetLocalTimeSafe adds that offset to the system's real-time clock, so until
 * GetLocalTime or PrimeLocalTime has run it answers UTC.
 */
#include "TwLib/Log/LocalTime.h"

#include <atomic>
#include <ctime>

#include "Platform/Common/Clock.h"

namespace Tw {
namespace {

std::atomic<int64_t> g_UtcOffsetSeconds{0};

// Seconds since 1970 of a calendar time (proleptic Gregorian calendar).
int64_t LocalTimeToSeconds(const Platform::SystemTime& t) {
    // Years start in March here, so a leap day is the last day of its year and needs no special
    // case.
    const int64_t year = int64_t{t.year} - (t.month <= 2 ? 1 : 0);
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t month = t.month;
    // Days since 1 March: that day gives 0, 1 January gives 306.
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + t.day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = era * 146097 + dayOfEra - 719468;
    return days * 86400 + int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 + t.second;
}

}  // namespace

void SecondsToCalendar(int64_t seconds, SLocalTime& time) {
    Platform::SystemTime t{};
    Platform::MillisecondsToSystemTime(seconds * 1000, &t);
    time = SLocalTime{t.year, t.month, t.day, t.hour, t.minute, t.second};
}

void GetLocalTime(SLocalTime& time) {
    // From the program's clock, so a test clock also drives the log's times.
    Platform::Clock& clock = Platform::Clock::Get();
    Platform::SystemTime local{}, utc{};
    clock.LocalTime(&local);
    clock.UtcTime(&utc);
    // The offset in whole minutes: the two readings may straddle a second.
    const int64_t difference = LocalTimeToSeconds(local) - LocalTimeToSeconds(utc);
    // Rounds to the nearest minute on either side of zero: 3599 seconds become 60 minutes, -3601
    // become -60.
    const int64_t minutes = (difference >= 0 ? difference + 30 : difference - 30) / 60;
    g_UtcOffsetSeconds.store(minutes * 60, std::memory_order_relaxed);
    time = SLocalTime{local.year, local.month, local.day, local.hour, local.minute, local.second};
}

void PrimeLocalTime() {
    SLocalTime ignored;
    GetLocalTime(ignored);
}

void GetLocalTimeSafe(SLocalTime& time) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    SecondsToCalendar(static_cast<int64_t>(now.tv_sec) + g_UtcOffsetSeconds.load(std::memory_order_relaxed), time);
}

}  // namespace Tw
