#pragma once
// The choosers of the entity searches: EGL::IEntitySearchPredicate is
// offered the candidates of a search one by one and keeps the best (and
// optionally every counted ID); EGL::IEntitySortPredicate orders two
// entities.  EGL::CDistanceCompare chooses by a distance that its
// subclasses compute: straight-line, or on foot through a walk-distance
// service.

#include <cfloat>
#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CEntity;

class IEntitySearchPredicate {
public:
    virtual ~IEntitySearchPredicate() = default;
    // Clears the results (when kept), the count and the best entity.
    virtual void Reset();
    // Called once when a search ends.
    virtual void Finish() {}
    // Offers one entity; true when it was counted.
    virtual bool Consider(CEntity* entity) = 0;
    // Appends the entity's ID to the results (when kept) and counts it.
    virtual void Count(CEntity* entity);

    // Every counted ID is appended here when set (not owned).
    void SetResults(std::vector<uint32_t>* results) { m_Results = results; }
    std::vector<uint32_t>* GetResults() const { return m_Results; }
    // A search stops as soon as the count reaches the maximum.
    void SetMaximum(uint32_t maximum) { m_Maximum = maximum; }
    uint32_t GetMaximum() const { return m_Maximum; }
    uint32_t GetCount() const { return m_Count; }
    bool IsFull() const { return m_Count >= m_Maximum; }
    CEntity* GetBest() const { return m_Best; }
    // The best entity's ID, 0 when none.
    uint32_t GetBestID() const;

protected:
    std::vector<uint32_t>* m_Results = nullptr;
    CEntity* m_Best = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_Maximum = 0xFFFFFFFFu;
};

class IEntitySortPredicate {
public:
    explicit IEntitySortPredicate(int32_t mode) : m_Mode(mode) {}
    virtual ~IEntitySortPredicate() = default;
    virtual void Reset() {}
    virtual bool Less(CEntity* a, CEntity* b) = 0;
    int32_t GetMode() const { return m_Mode; }

protected:
    int32_t m_Mode;  // 0 ascending, 1 descending
};

// Keeps the first entity offered.
class CPickFirst : public IEntitySearchPredicate {
public:
    bool Consider(CEntity* entity) override;
};

class CDistanceCompare : public IEntitySearchPredicate, public IEntitySortPredicate {
public:
    static constexpr float kUnreachable = FLT_MAX;

    explicit CDistanceCompare(int32_t mode) : IEntitySortPredicate(mode) {}
    void Reset() override;
    // Counts every entity with a distance; the best is the strictly nearest
    // (mode 0) or farthest (mode 1), ties keep the first offered.
    bool Consider(CEntity* entity) override;
    bool Less(CEntity* a, CEntity* b) override;
    // kUnreachable: out of range or unreachable.
    virtual float GetDistance(CEntity* entity) = 0;
    float GetBestDistance() const { return m_BestDistance; }

protected:
    float m_BestDistance = kUnreachable;
};

class CDistanceLess : public CDistanceCompare {
public:
    CDistanceLess() : CDistanceCompare(0) {}
};

// The squared straight-line distance, refused at or beyond the range.
class CLineOfSightDistanceLess : public CDistanceLess {
public:
    explicit CLineOfSightDistanceLess(const C2DVector& reference) : m_Reference(reference) {}
    CLineOfSightDistanceLess(const C2DVector& reference, float range)
        : m_Reference(reference), m_SquaredRange(range * range) {}
    float GetDistance(CEntity* entity) override;

private:
    C2DVector m_Reference;
    float m_SquaredRange = kUnreachable;
};

// How far a unit walks between two positions, kUnreachable when it cannot
// (or only beyond the limit).  Unless another is installed (tests install
// their own), the walks go over the game logic's current landscape.
class IWalkDistanceService {
public:
    virtual float GetWalkDistance(int32_t player, int32_t sectorType, const C2DVector& from, const C2DVector& to,
                                  float limit, int32_t sizeClass) const = 0;
    // A walk planned with best effort past the sectors' test: false when
    // no way leads towards the target, else `goal` is where the way ends
    // (the target itself unless it cannot be reached).  By default the
    // target, when the walk distance reaches it.
    virtual bool FindWalkGoal(int32_t player, int32_t sectorType, const C2DVector& from, const C2DVector& to,
                              int32_t sizeClass, C2DVector& goal) const;

protected:
    ~IWalkDistanceService() = default;
};
// The installed service, else the logic landscape's (never null).
const IWalkDistanceService* GetWalkDistanceService();
// Answers the previously installed one (null: none was).
const IWalkDistanceService* SetWalkDistanceService(const IWalkDistanceService* service);

// Inside the world the entity regions cover (anywhere while there are none).
bool IsInsideEntityWorld(const C2DVector& position);

// Where a worker of a player stands to work a resource entity, the zero
// vector when nowhere.  Unless another is installed (tests install their
// own), the resource work-position search answers.
class IResourcePositionService {
public:
    virtual C2DVector FindPositionAtResource(int32_t player, int32_t sectorType, const C2DVector& reference,
                                             uint32_t resourceID, bool flag) const = 0;

protected:
    ~IResourcePositionService() = default;
};
// The installed service, else the work-position search (never null).
const IResourcePositionService* GetResourcePositionService();
// Answers the previously installed one (null: none was).
const IResourcePositionService* SetResourcePositionService(const IResourcePositionService* service);

class CWalkDistanceLess : public CDistanceLess {
public:
    CWalkDistanceLess(int32_t player, int32_t sectorType, const C2DVector& start, float limit = kUnreachable,
                      int32_t sizeClass = 1)
        : m_Player(player), m_SectorType(sectorType), m_Start(start), m_Limit(limit), m_SizeClass(sizeClass) {}
    float GetDistance(CEntity* entity) override;

private:
    int32_t m_Player;
    int32_t m_SectorType;
    C2DVector m_Start;
    float m_Limit;
    int32_t m_SizeClass;
};

namespace SearchPredicatesImpl {
// The parameters of the resource work-position search.
struct CResourceSlotPositionFinder {
    void Init(int32_t player, int32_t sectorType, const C2DVector& start, bool flag) {
        m_Player = player;
        m_SectorType = sectorType;
        m_Flag = flag;
        m_Start = start;
    }

    int32_t m_Player;
    int32_t m_SectorType;
    bool m_Flag;
    C2DVector m_Start;
};
// The walker and target of the approach-position comparator.
struct CWalkDistanceToApproachPositionEvaluator {
    C2DVector m_Reference;
    float m_Limit;
    int32_t m_Player;
    int32_t m_SectorType;
    int32_t m_SizeClass;
};
}  // namespace SearchPredicatesImpl

// The walk (size class 1) to where a worker stands to work the entity;
// kUnreachable when it has no such place or the place is outside the world.
class CWalkDistanceToResourceSlotLess : public CDistanceLess, private SearchPredicatesImpl::CResourceSlotPositionFinder {
public:
    CWalkDistanceToResourceSlotLess(int32_t player, int32_t sectorType, const C2DVector& start, float limit,
                                    bool flag)
        : SearchPredicatesImpl::CResourceSlotPositionFinder{player, sectorType, flag, start}, m_Limit(limit) {}
    float GetDistance(CEntity* entity) override;

private:
    float m_Limit;
};

// The walk to the entity's approach position for the walker; kUnreachable
// for an entity that cannot be approached.
class CWalkDistanceToApproachPositionLess : public CDistanceLess,
                                            private SearchPredicatesImpl::CWalkDistanceToApproachPositionEvaluator {
public:
    CWalkDistanceToApproachPositionLess(int32_t player, int32_t sectorType, const C2DVector& reference, float limit,
                                        int32_t sizeClass)
        : SearchPredicatesImpl::CWalkDistanceToApproachPositionEvaluator{reference, limit, player, sectorType,
                                                                         sizeClass} {}
    float GetDistance(CEntity* entity) override;
};

}  // namespace EGL
