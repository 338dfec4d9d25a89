#include "TwLib/Log/LocalTime.h"

#include <atomic>
#include <ctime>

namespace Tw {
namespace {

std::atomic<int64_t> g_UtcOffsetSeconds{0};

}  // namespace

void SecondsToCalendar(int64_t seconds, SLocalTime& time) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    time.hour = static_cast<int32_t>(rest / 3600);
    time.minute = static_cast<int32_t>((rest % 3600) / 60);
    time.second = static_cast<int32_t>(rest % 60);
    // Civil date from a day count (proleptic Gregorian calendar).
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    time.year = static_cast<int32_t>(year);
    time.month = static_cast<int32_t>(month);
    time.day = static_cast<int32_t>(day);
}

void GetLocalTime(SLocalTime& time) {
    const time_t now = ::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    g_UtcOffsetSeconds.store(local.tm_gmtoff, std::memory_order_relaxed);
    time.year = local.tm_year + 1900;
    time.month = local.tm_mon + 1;
    time.day = local.tm_mday;
    time.hour = local.tm_hour;
    time.minute = local.tm_min;
    time.second = local.tm_sec;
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
