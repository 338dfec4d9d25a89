#pragma once
// ED::CCastleBuilding: the display of the castle, whose keep (the main
// model), depot and treasury are upgraded apart.  While one of them is
// upgraded its previous model stays, the new one grows out of it under the
// clip plane and its scaffold stands around it; one part at a time, the
// keep first.

#include <cstdint>

#include "EDisplay/Services/DisplayEntities/UpgradeableBuilding.h"

namespace ED {

class CCastleBuildingProps;

class CCastleBuilding : public CUpgradeableBuilding {
public:
    static constexpr uint32_t kClassId = 0x5E75C811u;

    CCastleBuilding();
    ~CCastleBuilding() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Display objects are never saved.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void CreateModel(uint32_t modelOverride) override;
    void SetUpgradeLevel(uint32_t level) override;
    void OnConstructionFinished(uint32_t turn, float time) override;
    void SetConstructionProgress(float progress) override;
    float GetClipHeight(Platform::Kit::Clump* clump) const override;
    float GetModelHeight() const override;
    void UpdatePlacement(const SLogicPlacement& placement) override;
    // The castle's fires are not tied to levels: nothing.
    void GetFireFrames(FrameList& list, int32_t level) override { (void)list, (void)level; }

    const CCastleBuildingProps* GetCastleProps() const { return m_Props; }
    uint32_t GetPartLevel(uint32_t part) const;
    // The keep is the main clump.
    Platform::Kit::Clump* GetPartClump(uint32_t part) const;
    Platform::Kit::Clump* GetOldPartClump() const { return m_OldPart; }
    bool IsHierarchyRefreshed() const { return m_HierarchyRefreshed; }

private:
    Platform::Kit::Clump*& PartSlot(uint32_t part);
    // The first part being upgraded (keep, depot, treasury), or 3.
    uint32_t FirstUpgradingPart() const;
    bool IsPartUpgrading(uint32_t part) const;

    const CCastleBuildingProps* m_Props = nullptr;
    uint32_t m_DepotLevel = 0;
    uint32_t m_TreasuryLevel = 0;
    Platform::Kit::Clump* m_Depot = nullptr;
    Platform::Kit::Clump* m_Treasury = nullptr;
    Platform::Kit::Clump* m_OldPart = nullptr;
    bool m_HierarchyRefreshed = true;
};

}  // namespace ED
