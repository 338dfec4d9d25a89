#pragma once
// EGL::CMilCommandLeaderFollowSoldier: a leader walks after one of his
// soldiers (one that went off on an errand of its own) to the nearest place
// of his sector by the soldier; it ends when the soldier dies or no such
// place is found.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Fight/MilCommand.h"

namespace EGL {

class CMilCommandLeaderFollowSoldier : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0x48370085u;
    // How far from the soldier a place in the leader's sector is searched.
    static constexpr float kFollowSearchDistance = 1000.0f;

    CMilCommandLeaderFollowSoldier() = default;
    CMilCommandLeaderFollowSoldier(CBaseFightBehavior* owner, uint32_t soldierId);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandLeaderFollowSoldier(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override { Start(); }

    // The soldier's position, or the nearest one of a sector of the leader
    // within the search distance; the zero vector when there is none.
    C2DVector GetFollowPosition() const;

    int32_t SoldierID = 0;

private:
    bool IsValid(C2DVector& position) const;
};

}  // namespace EGL
