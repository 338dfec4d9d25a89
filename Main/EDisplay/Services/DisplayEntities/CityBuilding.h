#pragma once
// ED::CCityBuilding: the display of a city house, assembled from the
// component models its type's ED::CCityBuildingProps name: a yard, one
// floor per level stacked on the node 210 of the floor below, a gable and
// a roof on the top floor, a night model, the construction or upgrade
// scaffold, and the ruined top that stays while a collapsed floor goes.
// The component functors walk the parts in a fixed order to make, place
// and measure them (ForEachComponent).
//
// A house whose type has other props shows no component.

#include <cstdint>

#include "EDisplay/Services/DisplayEntities/UpgradeableBuilding.h"
#include "Platform/Kit/Core/Types.h"

namespace ED {

class CCityBuildingProps;
class CCityBuilding;
class CRallyPointBehavior;
class CWealthBehavior;

// Visits the parts of a city house: OnYard, OnFloor or OnMissingFloor for
// the three floors, OnGable, OnRoof and OnRuinedTop, then OnUpgradeSite or
// OnNoUpgradeSite.  Every operation does nothing here.
class CCityBuildingComponentFunctor {
public:
    virtual ~CCityBuildingComponentFunctor() = default;
    virtual void OnYard() {}
    virtual void OnFloor(uint32_t index) { (void)index; }
    virtual void OnMissingFloor(uint32_t index) { (void)index; }
    virtual void OnGable() {}
    virtual void OnRoof() {}
    virtual void OnRuinedTop() {}
    virtual void OnUpgradeSite() {}
    virtual void OnNoUpgradeSite() {}
};

class CCityBuilding : public CUpgradeableBuilding {
public:
    static constexpr uint32_t kClassId = 0x9A1BC907u;
    // The node where the next component sits.
    static constexpr int32_t kAttachNode = 210;
    // The rise of a repaired top lasts this many turns.
    static constexpr uint32_t kRiseTurns = 10;

    CCityBuilding();
    // Destroys the yard, the upper floors, the gable and the roof.
    ~CCityBuilding() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void CreateModel(uint32_t modelOverride) override;
    void PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t pass) override;
    float GetClipHeight(Platform::Kit::Clump* clump) const override;
    float GetModelHeight() const override;
    void UpdatePlacement(const SLogicPlacement& placement) override;
    void FindHierarchy() override;
    Platform::Kit::Clump* GetClump() const override { return m_Yard; }
    void SetConstructionProgress(float progress) override;
    void SetFloorsDestroyed(int32_t count) override;
    void GetFireFrames(FrameList& list, int32_t level) override;
    void GetSmokeFrames(FrameList& list) override;
    void SplitFireNodes(float upper, float lower, FrameList& upperList, FrameList& lowerList) override;
    void UpdateConstructionDust(uint32_t turn, float time) override;
    void OnDestroyed() override;
    void StopEmitters(bool all) override;
    void StartEmitters(bool all) override;
    float GetUpgradeBaseHeight() const override;
    float GetUpgradeHeight() const override;
    void PlaceMainClump(const SLogicPlacement& placement, const Platform::Kit::Vec3& offset) override;
    void GetMainPosition(Platform::Kit::Vec3& out) const override;
    void OnConstructionFinished(uint32_t turn, float time) override;
    void SetUpgradeLevel(uint32_t level) override;
    void CollectAllFireFrames(FrameList& list, bool allLevels) override;

    // Visits the parts in their fixed order (nothing without floors).
    void ForEachComponent(CCityBuildingComponentFunctor& functor);
    // L + 1 floors, L + 2 while a collapsed floor waits for its swap.
    uint32_t GetFloorCount() const;

    // --- what the house shows (for the behaviours and tests)
    const CCityBuildingProps* GetCityProps() const { return m_Props; }
    // The house's luxury items and its rally point flag (null: none).
    const CWealthBehavior* GetWealthBehavior() const { return m_Wealth; }
    const CRallyPointBehavior* GetRallyPointBehavior() const { return m_RallyPoint; }
    Platform::Kit::Clump* GetYardClump() const { return m_Yard; }
    // Floor 0 is the main clump; null beyond the third.
    Platform::Kit::Clump* GetFloorClump(uint32_t index) const;
    Platform::Kit::Clump* GetGableClump() const { return m_Gable; }
    Platform::Kit::Clump* GetRoofClump() const { return m_Roof; }
    bool IsRoofDestroyed() const { return m_RoofDestroyed; }
    bool IsRoofHidden() const { return m_RoofHidden; }
    bool IsRiseRunning() const { return m_RiseCounter < kRiseTurns; }
    bool ArePartsDirty() const { return m_PartsDirty; }
    // The dirt the last drawn part showed (0 clean .. 1).
    float GetDirtFactor() const { return m_DirtFactor; }
    // The local position of the clump's node (210 unless given; its root
    // without one).
    static Platform::Kit::Vec3 GetAttachmentOffset(Platform::Kit::Clump* clump, int32_t node = kAttachNode);
    // The summed attachment heights of the first n floors.
    float GetStackedHeight(uint32_t floors) const;

private:
    friend class CCityBuildingUpdateFunctor;
    friend class CCityBuildingPositionFunctor;
    friend class CCityBuildingHeightFunctor;

    Platform::Kit::Clump*& FloorSlot(uint32_t index);
    void CollectFloorFires(FrameList& list, uint32_t floor) const;
    void CollectRoofFires(FrameList& list) const;
    void RunUpdateFunctor();
    void SwitchPartEmitters(bool on, bool all);

    const CCityBuildingProps* m_Props = nullptr;
    CWealthBehavior* m_Wealth = nullptr;
    CRallyPointBehavior* m_RallyPoint = nullptr;
    Platform::Kit::Clump* m_Yard = nullptr;
    Platform::Kit::Clump* m_Floor2 = nullptr;
    Platform::Kit::Clump* m_Floor3 = nullptr;
    Platform::Kit::Clump* m_Gable = nullptr;
    Platform::Kit::Clump* m_Roof = nullptr;
    bool m_PartsDirty = false;
    bool m_RoofHidden = false;
    bool m_RoofDestroyed = false;
    uint32_t m_RiseCounter = kRiseTurns;
    uint32_t m_RiseTurn = 0;
    bool m_WasUpgrading = false;
    float m_DirtFactor = 0.0f;
    Platform::Kit::HAnimHierarchy* m_FloorHierarchies[3] = {};
};

}  // namespace ED
