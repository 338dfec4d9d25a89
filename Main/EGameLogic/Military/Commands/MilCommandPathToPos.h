#pragma once
// EGL::CMilCommandPathToPos: a unit that walks walks to a position along a
// path.  A blocked unit waits 1, 2, 4, 8 and then 16 turns between tries,
// fighting back attackers meanwhile; a failed step plays the defend list
// and the walk goes on from where the unit stands.  The unit finally turns
// to the orientation it was given.
//
// EGL::CMilCommandMoveWithoutPathing: walks straight to a position; it ends
// when someone else gives the unit another movement target.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Fight/MilCommand.h"

namespace EGL {

class CMilCommandPathToPos : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0x4E0725B5u;
    // The longest wait between two tries of a blocked unit, in turns.
    static constexpr uint8_t kLongestBlockWait = 16;

    CMilCommandPathToPos() = default;
    CMilCommandPathToPos(CBaseFightBehavior* owner, uint32_t moveTaskList, const C2DVector& position);
    // A unit still walking stops where it stands.
    ~CMilCommandPathToPos() override;
    CMilCommandPathToPos(const CMilCommandPathToPos&) = default;
    CMilCommandPathToPos& operator=(const CMilCommandPathToPos&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandPathToPos(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override { Start(); }
    // The soldiers walk in the walk formation towards the target.
    uint32_t GetFormation(C2DVector& position) const override;

    // The position walked to; the unit is sent there unless that is its
    // movement target already.
    void SetPathTarget(const C2DVector& position);

    uint32_t MoveTL = 0;
    C2DVector TargetPos;
    bool UsePathing = true;
    uint8_t BlockWaitTurns = 0;
    uint8_t BlockWaitCounter = 0;

protected:
    // An attacker in reach is fought (a battle above this command).
    bool TryEngage();
    uint32_t GetDefendTaskList() const;
};

class CMilCommandMoveWithoutPathing : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0x27433705u;

    CMilCommandMoveWithoutPathing() = default;
    CMilCommandMoveWithoutPathing(CBaseFightBehavior* owner, uint32_t moveTaskList, const C2DVector& position);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandMoveWithoutPathing(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override { Start(); }

    uint32_t MoveTL = 0;
    C2DVector TargetPos;
};

}  // namespace EGL
