#pragma once
// The construction sites of walls and gates.  One site stands for every
// piece its plan makes (segments, turrets, the gate): the wall manager
// builds the pieces unfinished (or finished at once for a build-immediately
// plan), the site holds them all, takes one construction worker from the
// player's storehouse, sends it to the turret nearest the storehouse and
// goes when its last piece is finished or removed.
//
// EGL::CWallConstructionSiteBase holds what both kinds share;
// EGL::CWallConstructionSite carries a wall plan (and a display part that
// shows where the wall runs), EGL::CWallGateConstructionSite a gate plan.

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Walls/WallConstructionSiteCreators.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"

namespace EGL {

class CWallConstructionSiteBase : public CConstructionSite {
public:
    static constexpr uint32_t kClassId = 0x523F60E5u;
    // A saved site holds no more pieces than this.
    static constexpr uint32_t kMaxStoredPieces = 65536;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    void InitFromCreator(const CEntityCreator& creator) override;
    void InitEntityFromProperties() override;
    void GetCosts(CGoodAmounts& costs) const override;

    // The worker knocks every piece down and carries all their
    // compensation; without one a gate is destroyed.
    int32_t CancelConstruction() override;
    // The worker reached the pieces it was sent to: they start.
    void StartConstruction(uint32_t workerId) override;
    // A held piece is finished or gone; the last one sends the worker away
    // and ends the site.
    void OnBuildingRemoved(uint32_t entityId) override;
    // The worker walks to the turret whose entrance is nearest the
    // storehouse's entrance (nothing without a storehouse).
    void AttachBuilderToApproach(uint32_t workerId) override;
    // A finished piece hands its builder on: a one-piece wall takes it as its
    // worker, otherwise it is sent to the nearest piece still unfinished.
    void AttachBuilder(uint32_t workerId) override;
    // Lets the pieces go; unless the construction is being cancelled the
    // unfinished gate goes with the site.
    void DeleteSelf() override;

    std::vector<uint32_t> CreatedEntities;
    int32_t WallComponentsInConstruction = 0;
    int32_t ConstructionWorkerID = 0;
    bool IsAbortingConstruction = false;

protected:
    // Has the wall manager build the plan and sends a worker to it.
    void StartWallPlan();
    void SendBuilderToNextPiece(uint32_t workerId);
};

class CWallConstructionSite : public CWallConstructionSiteBase {
public:
    static constexpr uint32_t kClassId = 0x26DF5185u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void InitFromCreator(const CEntityCreator& creator) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    void* QueryDisplayPart(uint32_t partId) override;
    void CreateDisplayPart() override;
    const CWallPlan* GetWallPlan() const override { return &WallPlan; }

    // A site for a wall plan: the construction site its segment type names;
    // 0 when it names none or creation fails.
    static uint32_t CreateWallConstructionSite(const CWallPlan& plan);

    CWallPlan WallPlan;

private:
    std::unique_ptr<IWallConstructionSiteDisplay> m_WallDisplay;
};

class CWallGateConstructionSite : public CWallConstructionSiteBase {
public:
    static constexpr uint32_t kClassId = 0x3CE7B805u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void InitFromCreator(const CEntityCreator& creator) override;
    void InitEntityFromProperties() override;
    const CWallGatePlan* GetWallGatePlan() const override { return &WallGatePlan; }

    // A site for a gate plan: the construction site the gate type names; 0
    // when it names none or creation fails.
    static uint32_t CreateWallGateConstructionSite(const CWallGatePlan& plan);
    // Only for a valid plan whose placement check finds nothing wrong.
    static uint32_t CreateWallGateConstructionSiteIfPlaceable(CWallGatePlan& plan);

    CWallGatePlan WallGatePlan;
};

}  // namespace EGL
