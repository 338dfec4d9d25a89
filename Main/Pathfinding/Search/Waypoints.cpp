/*
 * Keeps the end of a route next to the walker in a ring of 32 cells, filled from the goal
 * backwards and read from the tail in walking order. Push moves the tail forward and overwrites
 * the goal side when the ring is full, while PopNext moves it back as waypoints are reached. The
 * total count and the goal are kept apart from the ring and so survive an overflow.
 */
#include "Pathfinding/Search/Waypoints.h"

#include <algorithm>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"

namespace EPath {

void CWaypoints::Reset(bool full) {
    m_Goal = -1;
    m_GoalDistance = 0;
    m_WaypointsCount = 0;
    m_CacheCount = 0;
    // With the tail on the last slot, the first Push wraps round to slot 0.
    m_CacheTail = kCacheSize - 1;
    m_GoalCached = false;
    if (full) std::fill(std::begin(m_Items), std::end(m_Items), 0);
}

void CWaypoints::SetSingle(uint32_t cell, int32_t distance) {
    m_Goal = static_cast<int32_t>(cell);
    m_GoalDistance = distance;
    m_WaypointsCount = 1;
    m_CacheCount = 1;
    m_CacheTail = 0;
    m_Items[0] = static_cast<int32_t>(cell);
    m_GoalCached = true;
}

void CWaypoints::Push(uint32_t cell) {
    if (m_WaypointsCount == 0) {
        m_GoalCached = true;
    } else if (m_CacheCount == kCacheSize) {
        // After SetSingle has put the goal in slot 0, 31 pushes fill slots 1 to 31 and the 32nd
        // lands on slot 0 again, replacing the goal.
        m_GoalCached = false;
    }
    m_CacheTail = (m_CacheTail + 1) & (kCacheSize - 1);
    m_Items[m_CacheTail] = static_cast<int32_t>(cell);
    if (m_CacheCount < kCacheSize) ++m_CacheCount;
    ++m_WaypointsCount;
}

void CWaypoints::DropNearestToStart() {
    if (m_CacheCount <= 0) return;
    PopNext();
    // PopNext alone leaves the total as it is; here the waypoint is to count as never written.
    --m_WaypointsCount;
}

void CWaypoints::PopNext() {
    if (m_CacheCount <= 0) return;
    --m_CacheCount;
    // The mask also wraps downwards: from tail 0, -1 & 31 gives 31.
    m_CacheTail = (m_CacheTail - 1) & (kCacheSize - 1);
}

int32_t CWaypoints::CopyWaypoints(uint32_t* cells, int32_t n) const {
    const int32_t count = std::min(n, m_CacheCount);
    for (int32_t i = 0; i < count; ++i) cells[i] = GetWaypoint(i);
    return count < 0 ? 0 : count;
}

void CWaypoints::Serialize(Tw::ISerializer* serializer) {
    serializer->SerializeInt32(m_Goal, "Goal", 0);
    serializer->SerializeInt32(m_GoalDistance, "GoalDistance", 0);
    serializer->SerializeInt32(m_WaypointsCount, "WaypointsCount", 0);
    serializer->SerializeInt32(m_CacheCount, "CacheCount", 0);
    serializer->SerializeInt32(m_CacheTail, "CacheTail", 0);
    serializer->SerializeBool(m_GoalCached, "GoalCached", 0);
    const bool reading = serializer->IsReading();
    if (reading && (m_CacheCount < 0 || m_CacheCount > kCacheSize || m_CacheTail < 0 || m_CacheTail >= kCacheSize ||
                    m_WaypointsCount < m_CacheCount)) {
        // Copied first, because Reset clears the values the message reports.
        const int32_t count = m_CacheCount;
        const int32_t tail = m_CacheTail;
        Reset(true);
        Tw::ThrowFormattedError("Waypoints: cache count %d or tail %d out of range", count, tail);
    }
    const uint32_t stored = serializer->BeginOfCollection("CacheItems", kCacheSize, 0);
    if (reading && stored > static_cast<uint32_t>(kCacheSize)) {
        Reset(true);
        Tw::ThrowFormattedError("Waypoints: %u cache items for a ring of %d", stored, kCacheSize);
    }
    // Writing stores all 32 slots, used or not; reading accepts fewer and leaves the rest zero.
    const uint32_t items = reading ? stored : static_cast<uint32_t>(kCacheSize);
    if (reading) std::fill(std::begin(m_Items), std::end(m_Items), 0);
    for (uint32_t i = 0; i < items; ++i) serializer->SerializeInt32(m_Items[i], "CacheItem", 0);
    serializer->EndOfCollection();
}

// All 32 slots are compared, so leftovers outside the cached part can make two equal routes
// differ.
bool CWaypoints::operator==(const CWaypoints& other) const {
    return m_Goal == other.m_Goal && m_GoalDistance == other.m_GoalDistance &&
           m_WaypointsCount == other.m_WaypointsCount && m_CacheCount == other.m_CacheCount &&
           m_CacheTail == other.m_CacheTail && m_GoalCached == other.m_GoalCached &&
           std::equal(std::begin(m_Items), std::end(m_Items), std::begin(other.m_Items));
}

}  // namespace EPath
