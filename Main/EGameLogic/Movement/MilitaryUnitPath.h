#pragma once
// EGL::CMilitaryUnitPath: the fine path of a military unit.  It is the
// logic's path with what the military movement keeps on it: the unit's
// block radius and the switches the movement sets before each search
// (avoid standing units, prefer roads) and the one telling it whether a
// found path may be straightened: a path that avoids units is kept as
// found, since a straightened one would run over them again.
//
// EGL::CSoldierPath searches with the soldiers' costs (no roads),
// EGL::CMilitaryBigUnitPath with the big units' (no roads, narrow squares
// and big units nearby cost more).
//
// IsOccupiedByStandingUnit is the test the soldiers' commands and the
// attack-position searches use to find a free square for a unit.

#include <cstdint>

#include "EGameLogic/MovingEntities/MovementSpeed.h"
#include "EGameLogic/Paths/Path.h"

namespace EGL {

class CAStarMilitaryUnit;

class CMilitaryUnitPath : public CPath, public IFinePathComputation {
public:
    static constexpr uint32_t kClassId = 0xD7EE6535u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // The search with this path's switches; afterwards CanbeSmoothed is
    // set to not AvoidingCollisions.
    void FindPath(uint32_t startCell, uint32_t goalCell, int32_t direction, int32_t unitSize) override;

    // IFinePathComputation: data is the unit size.  Answers whether the
    // path holds a way (two waypoints or more).
    bool ComputeFinePath(const C2DVector& from, const C2DVector& to, float startOrientation,
                         uintptr_t data) override;

    // The occupation test for a unit of the block size and radius: a square
    // within the size + 1 around the test square where a standing unit of
    // that block size or more (no military leader) comes closer to the test
    // position than the radius plus its own block radius, where only
    // military leaders stand, or that more units cover than stand on it.
    // A square is tested at its corner position (column x 100, row x 100).
    static bool IsOccupiedByStandingUnit(int32_t blockSize, float radius, const C2DVector& position);
    static bool IsOccupiedByStandingUnit(int32_t blockSize, float radius, int32_t column, int32_t row);

    float BlockRadius = 0.0f;
    bool AvoidingCollisions = false;
    bool CanbeSmoothed = true;
    bool PrefersRoad = true;

protected:
    CAStar64PlayerSector& PrepareSearch() override;
    virtual CAStarMilitaryUnit& GetSearch();
    // Big units never take roads.
    virtual bool UsesRoads() const { return true; }
};

class CMilitaryBigUnitPath : public CMilitaryUnitPath {
public:
    static constexpr uint32_t kClassId = 0x6FA58B75u;
    uint32_t GetClassIdentifier() const override { return kClassId; }

protected:
    CAStarMilitaryUnit& GetSearch() override;
    bool UsesRoads() const override { return false; }
};

class CSoldierPath : public CMilitaryUnitPath {
public:
    static constexpr uint32_t kClassId = 0x0F3E6DA5u;
    uint32_t GetClassIdentifier() const override { return kClassId; }

protected:
    CAStarMilitaryUnit& GetSearch() override;
};

}  // namespace EGL
