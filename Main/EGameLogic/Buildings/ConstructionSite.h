#pragma once
// EGL::CConstructionSite: the scaffolding around a building being built.
// The site is a building entity of its own that creates the real building
// at its place and holds it (ATTACHMENT_CONSTRUCTION_SITE_BUILDING), keeps
// the ground around the building's blocking areas repelling until the
// first builder arrives, turns the attached builders' work into
// construction progress each turn and goes when its building goes.  The
// wall construction sites derive from it.

#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Props/BlockingRect.h"

namespace EGL {

class CWallPlan;
class CWallGatePlan;

// Ground kept repelling around one building: rectangles in the building's
// frame, turned by Orientation around Pivot.
struct SRepellingAreas {
    std::vector<CBlockingRect> Areas;
    C2DVector Pivot;
    float Orientation = 0.0f;
};

class CConstructionSite : public CBuilding {
    friend class CConstructionStateHandler;

public:
    static constexpr uint32_t kClassId = 0x2B5B9C80u;
    // The site hears this when its building cuts the link.
    static constexpr uint32_t kEventBuildingDetached = 0x16005;
    // How far the repelling ground reaches past a blocking area.
    static constexpr float kRepellingMargin = 150.0f;
    // A saved site holds no more repelling entries or rectangles than this.
    static constexpr uint32_t kMaxStoredEntries = 4096;

    CConstructionSite();

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // CEntity / CBuilding
    void RemoveFromWorld(bool quiet) override;
    void InitFromCreator(const CEntityCreator& creator) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    // The site blocks no ground of its own: its building blocks its ground
    // once built, and the site's repelling areas keep units off until then.
    // (Blocking of its own would be lifted from under its finished building.)
    void ApplyBlocking() override {}
    void RemoveBlocking() override {}
    void ApplyBuildingBlocking(bool /*pushEntities*/) override {}
    void RemoveBuildingBlocking() override {}
    // The repelling areas again while the building is not started.
    void RestoreBlocking() override;
    C2DVector GetBuilderSlotPosition(int32_t index) const override;
    C2DVector GetBuilderSlotWorldPosition(int32_t index) override;
    float GetBuilderSlotOrientation(int32_t index) const override;
    C2DVector GetRandomPositionAtEdge(bool twoSidesOnly) override;
    void GetCosts(CGoodAmounts& costs) const override;
    bool IsOwnedAndFlagged() const override { return false; }
    int32_t GetBuilderSlotCount() const override;
    void OnConstructionComplete() override {}

    // The sum over the repelling entries of each entry's radius (the length
    // of the larger-magnitude corner coordinates of its bounding box).
    float GetBlockingAreaRadius() const;

    // --- the site's own operations -------------------------------------------------------
    // The building waits for its knock-down: the builder at work takes the
    // compensation and knocks it down, or without one the building is
    // destroyed.  0 without a building, else 1.
    virtual int32_t CancelConstruction();
    // The first builder arrived: the repelling ground goes, the building
    // stands on its ground and the site becomes active.
    virtual void StartConstruction(uint32_t builderId);
    // The building (complete or gone) leaves the site.
    virtual void OnBuildingRemoved(uint32_t entityId);
    virtual void AttachBuilderToApproach(uint32_t settlerId);
    virtual void SendWorkerAway(uint32_t settlerId);
    virtual void AttachBuilder(uint32_t settlerId);
    virtual void DeleteSelf();
    virtual const CWallPlan* GetWallPlan() const { return nullptr; }
    virtual const CWallGatePlan* GetWallGatePlan() const { return nullptr; }

    // A site for a building type at a place: the site type the building's
    // construction info names; 0 when it names none or creation fails.
    static uint32_t CreateConstructionSite(const C2DVector& position, float orientation, uint32_t buildingType,
                                           int32_t player, int32_t flags);

    // The building held under ATTACHMENT_CONSTRUCTION_SITE_BUILDING; null
    // when there is none.
    CBuilding* GetSiteBuilding() const;
    uint32_t BuildingType = 0;
    std::vector<SRepellingAreas> RepellingAreasList;

protected:
    // The building's blocking areas, each grown by the margin, as one entry
    // at the building's position and orientation; nothing when it has none.
    void CollectRepellingEntry(const CBuilding& building);
    void ApplyRepellingAreas();
    void RemoveRepellingAreas();
    // Every building held under ATTACHMENT_CONSTRUCTION_SITE_BUILDING.
    std::vector<CBuilding*> HeldBuildings() const;
    // Lifts the repelling ground, marks the building started, clears its
    // footprint and lets it take the arriving builder.
    void StartBuilding(CBuilding& building, uint32_t builderId);
    void HoldBuilding(uint32_t buildingId);
    int32_t HandleStateConstruction(int32_t budget);
    // The construction state's turn adds nothing: the site is not active,
    // holds no building or one waiting for its knock-down, or no builder
    // works at any building it holds.  What changes that wakes the site: a
    // builder or a site attached to or detached from a held building, and
    // the building's knock-down wait set.
    bool IsConstructionIdle() const;
    void HandleEventBuildingDetached(Tw::CEvent& event);
};

// The entity as a construction site; null for any other entity.
inline CConstructionSite* DynamicCastToConstructionSite(CEntity* entity) {
    return dynamic_cast<CConstructionSite*>(entity);
}

}  // namespace EGL
