#pragma once
// EGL::CRoad: a straight piece of road or trail between two points, owned by
// a player and held by the road manager under its road ID.  While it is held
// it marks its band on the blocking grid and is listed in the road regions
// it passes near; building it clears what stands on its band.
//
// The band: half-width 120.00001 on either side of the line from start to
// end, handed to the grid as a rectangle in the road's own frame (corners
// turned by minus the road angle, placed at the origin with the road angle).

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Landscape/LandscapeHost.h"
#include "TwLib/Core/Object.h"

namespace EGL {

class CRoadCreator;

struct SPointPair {
    C2DVector First;
    C2DVector Second;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

// What the display reads of a road.
class IRoadDisplay {
public:
    virtual ~IRoadDisplay() = default;
    virtual C2DVector GetStartPoint() const = 0;
    virtual C2DVector GetEndPoint() const = 0;
    virtual uint32_t GetRoadID() const = 0;
    virtual bool GetIsTrail() const = 0;
};

constexpr float kRoadBandHalfWidth = 120.00001f;

// The band of a road from start to end as the blocking grid takes it.
SRoadArea GetRoadBand(const C2DVector& start, const C2DVector& end, bool isTrail);

class CRoad : public Tw::IObject, public IRoadDisplay {
public:
    static constexpr uint32_t kClassId = 0x853E8A33u;

    // Loading: only registers with the road manager (its regions and grid
    // marks come back with theirs).
    CRoad();
    CRoad(bool isTrail, const C2DVector& start, const C2DVector& end, int32_t player, bool canBeSplit);
    ~CRoad() override;
    CRoad(const CRoad&) = delete;
    CRoad& operator=(const CRoad&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    C2DVector GetStartPoint() const override { return RoadPoints.First; }
    C2DVector GetEndPoint() const override { return RoadPoints.Second; }
    uint32_t GetRoadID() const override { return m_RoadID; }
    bool GetIsTrail() const override { return IsTrail; }
    bool IsRegistered() const { return m_Registered; }

    // The road manager's per-turn update: roads do nothing.
    void ExecuteTurn() {}

    void FillCreator(CRoadCreator& creator) const;
    void SetIsTrail(bool isTrail);
    void Remark();
    bool CoversCell(int32_t column, int32_t row) const;
    bool IsPointOnRoad(const C2DVector& point) const;
    void AssignOwnerFromTerritory();
    // Where the road first crosses a territory border more than 100 from
    // both ends; (0, 0) for none.
    C2DVector FindTerritoryBorderPoint() const;
    SRoadArea GetBand() const { return GetRoadBand(RoadPoints.First, RoadPoints.Second, IsTrail); }
    float GetLength() const { return RoadPoints.First.GetDistance(RoadPoints.Second); }

    SPointPair RoadPoints;
    int32_t PlayerID = 0;
    bool CanBeSplit = false;
    bool IsTrail = false;
    bool Deletable = true;

private:
    void Register();
    void ClearBand();

    uint32_t m_RoadID = 0;
    bool m_Registered = false;
};

// Splits the road at the point into two new roads (built before the old one
// goes); both IDs 0 when the road is unknown, may not be split or the point
// is one of its ends.
void SplitRoad(uint32_t roadId, const C2DVector& point, uint32_t& firstId, uint32_t& secondId);
// Splits the road wherever it crosses a territory border more than 100 from
// its ends; false only without a road.
bool SplitRoadAtTerritoryBorders(CRoad* road);
// The first road in slot order whose band covers the cell; 0 for none.
uint32_t FindRoadAtCell(int32_t column, int32_t row);

}  // namespace EGL
