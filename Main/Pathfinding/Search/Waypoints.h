#pragma once
// EPath::CWaypoints: the result of a coarse search: the goal cell, the
// path's cost and a ring of up to 32 waypoint cells (packed x + (y << 16)).
// The search writes the goal first, then the waypoints backwards towards
// the start; reading from the tail backwards yields them in walking order,
// ending with the goal while it is still cached.

#include <cstdint>

namespace Tw {
class ISerializer;
}

namespace EPath {

class CWaypoints {
public:
    static constexpr int32_t kCacheSize = 32;

    CWaypoints() { Reset(true); }

    // Goal -1, nothing cached, tail 31; the full reset also zeroes the ring.
    void Reset(bool full = false);
    // Just the goal with its distance.
    void SetSingle(uint32_t cell, int32_t distance);
    // The next waypoint towards the start; once the ring is full the oldest
    // entry (the goal side) is overwritten.
    void Push(uint32_t cell);
    // Forgets the waypoint written last (the one nearest the start).
    void DropNearestToStart();
    // The next waypoint was reached (nothing when the ring is empty).
    void PopNext();
    // Copies up to n cached waypoints in walking order; answers how many.
    int32_t CopyWaypoints(uint32_t* cells, int32_t n) const;
    // The i-th cached waypoint in walking order (i below the cache count).
    uint32_t GetWaypoint(int32_t i) const { return m_Items[(m_CacheTail - i) & (kCacheSize - 1)]; }

    int32_t GetGoal() const { return m_Goal; }
    int32_t GetGoalDistance() const { return m_GoalDistance; }
    int32_t GetWaypointsCount() const { return m_WaypointsCount; }
    int32_t GetCacheCount() const { return m_CacheCount; }
    int32_t GetCacheTail() const { return m_CacheTail; }
    bool IsGoalCached() const { return m_GoalCached; }
    const int32_t* GetItems() const { return m_Items; }

    // "Goal", "GoalDistance", "WaypointsCount", "CacheCount", "CacheTail",
    // "GoalCached", then the collection "CacheItems" of 32 "CacheItem"s.
    // Reading refuses counts, a tail or a ring that do not fit the ring of
    // 32 (CException).
    void Serialize(Tw::ISerializer* serializer);

    bool operator==(const CWaypoints& other) const;

private:
    int32_t m_Goal = -1;
    int32_t m_GoalDistance = 0;
    int32_t m_WaypointsCount = 0;
    int32_t m_CacheCount = 0;
    int32_t m_CacheTail = 31;
    int32_t m_Items[kCacheSize] = {};
    bool m_GoalCached = false;
};

}  // namespace EPath
