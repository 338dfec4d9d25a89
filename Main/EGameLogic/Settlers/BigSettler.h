#pragma once
// EGL::CBigSettler: a settler for large units (siege towers).  It keeps
// itself on ground where it can stand: left in no sector of its player and
// kind, it moves to the nearest place that lies in one.  Its display shows
// the soldiers of the battalion its siege tower carries.

#include <cstdint>

#include "EGameLogic/Settlers/Settler.h"

namespace EGL {

class CLeaderFightBehavior;

class CBigSettler : public CSettler {
public:
    static constexpr uint32_t kClassId = 0x1941B465u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The moving entity's turn, then back onto valid ground when needed.
    void ExecuteTurn() override;
    // The soldiers of the battalion carried by the entity's siege tower; none
    // without a siege tower or a carried leader.
    uint32_t GetLeaderSoldierID(uint32_t index) const override;
    uint32_t GetLeaderSoldierCount() const override;

    // Moves the entity to the nearest place of a sector of its player and
    // kind when it stands in none; false when it did not move.
    bool KeepOnValidGround();

private:
    CLeaderFightBehavior* GetCarriedLeaderFight() const;
};

}  // namespace EGL
