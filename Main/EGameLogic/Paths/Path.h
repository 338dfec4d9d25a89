#pragma once
// EGL::CPath: the fine path of a moving entity, a list of world positions
// found by the window search between two nearby positions, for the
// entity's player, player-sector kind and unit size.  EGL::CSettlerPath is
// the settlers' form: the same list, searched with the settler costs that
// prefer the tiles of the settler's coarse path.

#include <cstdint>
#include <deque>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "TwLib/Core/Object.h"

namespace EPath {
class CAStar64;
}

namespace EGL {

class CAStar64PlayerSector;
class CEntity;
class CLandscapeBase;

class CPath : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xA46A8293u;
    // The most moves one search yields.
    static constexpr uint32_t kMaxMoves = 32;

    CPath() = default;
    ~CPath() override = default;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // From start cell to goal cell (packed), starting in the direction (0
    // to 7).  Replaces the waypoints when a path is found, clears them when
    // the search fails; leaves them when no goal or start cell can be had.
    virtual void FindPath(uint32_t startCell, uint32_t goalCell, int32_t direction, int32_t unitSize);
    // Between two world positions, starting with the orientation (radians).
    void FindFinePath(const C2DVector& from, const C2DVector& to, float orientation, int32_t unitSize);

    void Reset();
    void InitFromEntity(const CEntity& entity);
    void InitFromEntityID(uint32_t entityId);
    void SetPlayer(int32_t player, int32_t playerSectorType) {
        PlayerID = player;
        PlayerSectorType = playerSectorType;
    }
    void SetTurnRadius(uint32_t radius) { TurnRadius = radius; }
    // Tiles the settlers' search prefers; not owned, kept until the next Reset.
    void SetPreferredTiles(const std::vector<uint16_t>* tiles) { m_PreferredTiles = tiles; }
    // The landscape searched on (the logic's when none is set).
    void SetLandscape(const CLandscapeBase* landscape) { m_Landscape = landscape; }

    // The search direction (0 to 7) nearest to an orientation.
    static int32_t DirectionOfOrientation(float radians);

    int32_t PlayerID = 0;
    int32_t PlayerSectorType = 0;
    int32_t UnitSize = 1;
    std::deque<C2DVector> WayPoints;
    uint32_t TurnRadius = 0;

protected:
    const CLandscapeBase* GetLandscape() const;
    // The search used by FindPath, set up for this path's player.
    virtual CAStar64PlayerSector& PrepareSearch();

    const std::vector<uint16_t>* m_PreferredTiles = nullptr;

private:
    const CLandscapeBase* m_Landscape = nullptr;
};

class CSettlerPath : public CPath {
public:
    static constexpr uint32_t kClassId = 0x9B502593u;

    CSettlerPath() = default;
    explicit CSettlerPath(uint32_t entityId) { InitFromEntityID(entityId); }

    uint32_t GetClassIdentifier() const override { return kClassId; }

protected:
    CAStar64PlayerSector& PrepareSearch() override;
};

}  // namespace EGL
