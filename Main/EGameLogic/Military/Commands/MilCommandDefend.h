#pragma once
// EGL::CMilCommandDefend: a unit that walks defends the place where the
// command started.  It fights what comes within its defend range of that
// place, walks after targets out of reach (giving them up once they leave
// the range), and walks back to the place when it was drawn away.  Leaving
// repelling ground ends it.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Military/Commands/MilCommandAutoAttack.h"

namespace EGL {

class CFightBehavior;

class CMilCommandDefend : public CMilCommandAutoAttack {
public:
    static constexpr uint32_t kClassId = 0xD1D5B515u;

    CMilCommandDefend() { FinishOnLeavingRepellingGround = true; }
    CMilCommandDefend(CBaseFightBehavior* owner, uint32_t taskList) : CMilCommandAutoAttack(owner, taskList, true) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandDefend(*this); }
    // The place defended is where the unit stands now.
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override { StartTaskListOnUnit(TaskList); }
    // Drawn away, the unit walks back on its next turn.
    int32_t GetIdleUntil(int32_t turn) const override;

    bool GetSearchCentre(C2DVector& centre) const override;
    bool OnTargetTooNear(uint32_t target, const SAttackChoice& choice) override;
    bool OnTargetUnreachable(uint32_t target, const SAttackChoice& choice) override;
    bool OnTargetTooFar(uint32_t target, const SAttackChoice& choice) override;

    C2DVector DefendCenter;

private:
    CFightBehavior* GetWalker() const;
};

}  // namespace EGL
