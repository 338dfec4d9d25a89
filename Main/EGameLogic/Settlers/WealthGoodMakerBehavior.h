#pragma once
// EGL::CWealthGoodMakerBehavior: a processor whose product is a wealth good
// for the player's houses.  The worker takes a finished good from the
// workplace's out-stock, carries it to the nearest house that wants it,
// installs it there over a waiting time (the house's wealth-good amount of
// that good grows by the good's value) and brings the good back when no
// house can take it.  A house takes one maker at a time and one good of a
// kind while it still holds that kind.
// EGL::CWealthGoodMakerBehaviorProperties: the two task lists and the
// installation time, kept in turns and stored in milliseconds (100 a
// turn: a stored time reads back as the same number of turns).

#include <cstdint>

#include "EGameLogic/Settlers/ProcessorBehavior.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CUpgradableBuilding;

class CWealthGoodMakerBehaviorProperties : public CProcessorBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xCC87B975u;
    static constexpr int32_t kDefaultInstallationTurns = 20;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The processor's members, SearchRadius, the two task lists, then
    // "InstallationWaitTime" in milliseconds.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    float SearchRadius = 500.0f;  // kept; the search goes by walking distance
    uint32_t InstallWealthGoodTL = 0;
    uint32_t ReturnWealthGoodTL = 0;
    int32_t InstallationWaitTime = kDefaultInstallationTurns;  // turns
};

class CWealthGoodMakerBehavior : public CProcessorBehavior {
public:
    static constexpr uint32_t kClassId = 0x2DEFCCD5u;
    // The link to the target house broke.
    static constexpr uint32_t kEventBuildingLost = 0x2008A;
    static constexpr int32_t kStateInstalling = 42;
    // A search for a house waits this many turns after the last one.
    static constexpr int32_t kSearchInterval = 30;
    static constexpr uint32_t kTaskTypeDeliveringWealthGood = 12;
    static constexpr int32_t kIdleReasonNoHouse = 12;
    static constexpr int32_t kIdleReasonBuildingStopped = 4;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Props without both task lists delete the entity.
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    // Lets go of the target house, then back to the framework.
    void ResetActivity() override;

    // Whether a search may run in the turn (and then counts it as made).
    bool MaySearch(int32_t turn);
    // The workplace's out-stock has a product ready.
    bool IsGoodInStock() const;
    // Whether the entity may receive the workplace's product now.
    bool IsEligible(CEntity* entity) const;
    // The house of the player with the shortest walk from the workplace's
    // entrance that may receive the product; 0 when none.
    uint32_t FindBuilding() const;

    int32_t LastTurnSearchedForEligableBuilding = 0;
    int32_t InstallationCompleteTurn = 0;

protected:
    bool HasOtherWork() override;

private:
    const CWealthGoodMakerBehaviorProperties* GetMakerProps() const;
    bool CheckMakerProps(CBehaviorProps* props);
    CGoodAmount GetProduct() const;
    void StartInstalling(uint32_t buildingId);
    void ReturnOrRetry();
    // The good in the right hand goes back into the workplace's out-stock
    // (when it has room for the output) and the hand is emptied.
    void PutBackCarriedGood();
    void DetachTargets();
    void HandleTaskStartWork(CTaskArgs& task);
    void HandleTaskInstall(CTaskArgs& task);
    void HandleTaskReturn(CTaskArgs& task);
    void HandleEventBuildingLost(Tw::CEvent& event);
    void HandleEventSecond(Tw::CEvent& event);
    int32_t HandleStateInstalling(int32_t budget);
};

}  // namespace EGL
