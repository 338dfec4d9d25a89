/*
 * Keeps a table of armed names with the hits each has left, guarded by a mutex. An atomic copy of
 * the table's size lets Hit answer without locking while nothing is armed. Arm, Hit and Reset
 * therefore update that count under the lock whenever the number of entries changes.
 */
#include "Platform/Common/FailPoints.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace Platform::FailPoints {
namespace {

struct FailPointTable {
    std::mutex mutex;
    // A positive value is the hits left, a negative one has no limit, and zero is never stored.
    // std::less<> allows lookup by string_view without building a string.
    std::map<std::string, int, std::less<>> armed;
};

std::atomic<int> g_FailPointsArmedCount{0};

FailPointTable& FailPointsTable() {
    static FailPointTable table;
    return table;
}

}  // namespace

void Arm(std::string_view name, int count) {
    FailPointTable& t = FailPointsTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (count == 0) {
        t.armed.erase(std::string(name));
    } else {
        // Arming again replaces the hits left; it does not add to them.
        t.armed[std::string(name)] = count;
    }
    g_FailPointsArmedCount.store(static_cast<int>(t.armed.size()), std::memory_order_release);
}

void Disarm(std::string_view name) { Arm(name, 0); }

bool Hit(std::string_view name) {
    if (g_FailPointsArmedCount.load(std::memory_order_acquire) == 0) return false;
    FailPointTable& t = FailPointsTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.armed.find(name);
    if (it == t.armed.end()) return false;
    // With a count of 2, two hits answer true and the second removes the entry; negative counts
    // are left alone.
    if (it->second > 0 && --it->second == 0) {
        t.armed.erase(it);
        g_FailPointsArmedCount.store(static_cast<int>(t.armed.size()), std::memory_order_release);
    }
    return true;
}

void Reset() {
    FailPointTable& t = FailPointsTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.armed.clear();
    g_FailPointsArmedCount.store(0, std::memory_order_release);
}

Scoped::Scoped(std::string_view name, int count) {
    // The name is copied, at most 127 bytes of it, because the view may not outlive the
    // constructor. Arming and disarming both use this copy, so they address the same entry.
    const size_t n = name.size() < sizeof(m_Name) - 1 ? name.size() : sizeof(m_Name) - 1;
    std::memcpy(m_Name, name.data(), n);
    m_Name[n] = '\0';
    Arm(m_Name, count);
}

Scoped::~Scoped() { Disarm(m_Name); }

}  // namespace Platform::FailPoints
