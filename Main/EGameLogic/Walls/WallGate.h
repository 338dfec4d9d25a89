#pragma once
// EGL::CWallGate: a wall segment that units can pass.  Its owner's units
// pass freely; against hostile military (thieves only once its player has
// detected them) it shuts by itself, and it can be
// opened, closed, guarded and switched to automatic.  It does this with four
// marks over its type's "GateAreas" in the blocking grid: the owner byte,
// the hostile mark (0x2000000), the military mark (0x1000000) and the
// blocked mark (0x100), with open and close animations; units caught in the
// gateway when it shuts are moved out, the weapons mounted on it are not.
//
// States: 0 automatic, 1 guarded, 2 open, 3 closed.
//   automatic  owner; hostile mark while enemies are near; military mark
//              while a military unit is in the gateway
//   guarded    owner, hostile and military marks
//   open       no marks
//   closed     blocked
// A gate that was never fully built is automatic without marks.
//
// Stored after the segment's block: the three search ranges, GateState,
// PriorToForceGateState, HasMilitaryUnitInGateArea, HasEnemiesNear,
// HasUnitInGateArea, DbgForcedHasEnemiesNear, then
// "PlayerIDsMilitaryUnitsInGateArea" as 9 bytes (players 0 to 8).

#include <array>
#include <cstdint>

#include "EGameLogic/Search/AdaptiveSearchRange.h"
#include "EGameLogic/Walls/WallEntities.h"

namespace EGL {

class CLandscapeBase;
class CWallGateProps;

class CWallGate : public CWallSegmentBase {
public:
    static constexpr uint32_t kClassId = 0x57AF66C4u;
    enum EGateState : int32_t { GateAutomatic = 0, GateGuarded = 1, GateOpen = 2, GateClosed = 3 };
    static constexpr uint32_t kEventOpenGate = 0x20068;
    static constexpr uint32_t kEventCloseGate = 0x20069;
    static constexpr uint32_t kEventSuspendGate = 0x2010C;
    static constexpr uint32_t kEventResumeGate = 0x2010D;
    static constexpr uint32_t kEventPlayAnimation = 0x20006;
    static constexpr uint32_t kEventIsTrap = 0x200DF;
    static constexpr uint32_t kEventWeaponKnockDown = 0x20089;

    CWallGate();
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void RemoveFromWorld(bool teardown) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    void ExecuteTurn() override;
    // An automatic gate with no enemies near waits for its next search.
    int32_t GetIdleUntil(int32_t turn) const override;
    void OnConstructionComplete() override;
    void KnockDown() override;
    // The building's: the costs of the type.
    void GetKnockDownCompensation(CGoodAmounts& list) const override;

    // Commands.
    void SetGateAutomatic(bool on);
    void GuardGate();
    void UnguardGate();
    void OpenGate();
    void CloseGate();
    void SuspendGate();
    void ResumeGate();
    int32_t GetGateState() const { return GateState; }
    void SetDbgForcedHasEnemiesNear(bool forced) {
        WakeUp();
        DbgForcedHasEnemiesNear = forced;
    }
    void SetGateState(int32_t newState, int32_t oldState);
    void ResetToOpen();
    float GetGateAreaExtent() const { return m_GateAreaExtent; }
    const CWallGateProps* GetGateProps() const { return m_GateProps; }

    CAdaptiveSearchRange HostilesSearchRange;
    CAdaptiveSearchRange MilitaryUnitInGateAreaSearchRange;
    CAdaptiveSearchRange UnitInGateAreaSearchRange;
    int32_t GateState = GateOpen;
    int32_t PriorToForceGateState = GateOpen;
    bool HasMilitaryUnitInGateArea = false;
    bool HasEnemiesNear = false;
    bool HasUnitInGateArea = false;
    bool DbgForcedHasEnemiesNear = false;
    std::array<uint8_t, 9> PlayerIDsMilitaryUnitsInGateArea{};

private:
    void HandleEventOpenGate(Tw::CEvent&) { OpenGate(); }
    void HandleEventCloseGate(Tw::CEvent&) { CloseGate(); }
    void HandleEventSuspendGate(Tw::CEvent&) { SuspendGate(); }
    void HandleEventResumeGate(Tw::CEvent&) { ResumeGate(); }
    void CacheGateProps();
    void UpdateAutomaticGate();
    void UpdateEnemiesNear(bool reset);
    void UpdateUnitInGateArea(bool reset);
    void PushUnitsOutOfGateArea();
    void SendAnimation(bool open);
    // The marks over the gate areas; nothing without a landscape.
    enum EMark { MarkOwner, MarkHostile, MarkMilitary, MarkBlocked };
    void SetMark(EMark mark, bool on);

    int32_t m_SuspendedState = GateOpen;
    const CWallGateProps* m_GateProps = nullptr;
    float m_GateAreaExtent = 0.0f;
};

// The landscape the gates mark (the game logic's, or one given); null when
// there is none.
CLandscapeBase* GetGateLandscape();
void SetGateLandscape(CLandscapeBase* landscape);

}  // namespace EGL
