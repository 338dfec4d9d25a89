#pragma once
// ED::COuterRimBuilding: the display of an upgradeable building of the
// outer rim (the land outside the city where gatherers and farmers work).
// A main model carries up to two upgrade models at its nodes 210 and 211;
// while an upgrade is built its scaffold stands at the same node, after a
// collapse the rubble of the lost upgrade; each level has a night model.
// The component functors walk the parts (ForEachOuterRimPart) to make,
// place and measure them.
//
// Parts by index: 0 the main model, 1 upgrade 1, 2 upgrade 2.  A building
// whose type has other props shows the plain upgradeable building.

#include <cstdint>

#include "EDisplay/Services/DisplayEntities/UpgradeableBuilding.h"
#include "Platform/Gfx/Math/MathTypes.h"

namespace ED {

class COuterRimBuildingProps;

// Visits the parts of an outer-rim building: OnMain, OnUpgrade1 or
// OnNoUpgrade1, OnUpgrade2 or OnNoUpgrade2, then the two site places.
// Every operation does nothing here.  The stage tells the upgrades visited
// so far: 0 none, 1 upgrade 1, 2 upgrade 2.
class COuterRimBuildingComponentFunctor {
public:
    virtual ~COuterRimBuildingComponentFunctor() = default;
    virtual void OnMain() {}
    virtual void OnUpgrade1() {}
    virtual void OnNoUpgrade1() {}
    virtual void OnUpgrade2() {}
    virtual void OnNoUpgrade2() {}
    virtual void OnUpgrade1Site() {}
    virtual void OnUpgrade2Site() {}

    uint32_t Stage = 0;
};

// The colour a part of an outer-rim building is drawn with.
struct SOuterRimColourInput {
    bool Highlighted = false;
    bool KnockedDown = false;
    // The option that blends the dirt into the colour itself.
    bool ColourDirt = false;
    float Dirt = 0.0f;  // 0 clean .. 1 dirtiest
    float DirtColour[3] = {0.4f, 0.5f, 0.3f};
    float Health = 1.0f, Progress = 1.0f;
    uint32_t Level = 0;
    uint32_t Part = 0;  // 0 main, 1 and 2 the upgrades
    float MaxDarkness = 0.6f;
};
// White, the dirt blended in with the option on, brown when knocked down,
// each part darkened by its share of the damage from the top part down
// (at most by the type's darkness), red when highlighted.
Platform::Gfx::Vec4 OuterRimPartColour(const SOuterRimColourInput& in);

class COuterRimBuilding : public CUpgradeableBuilding {
public:
    static constexpr uint32_t kClassId = 0xB8E19E11u;
    // The nodes of the main model that carry upgrade 1 and upgrade 2.
    static constexpr int32_t kUpgrade1Node = 210;
    static constexpr int32_t kUpgrade2Node = 211;

    COuterRimBuilding();
    // Destroys the upgrade and site clumps.
    ~COuterRimBuilding() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void CreateModel(uint32_t modelOverride) override;
    void PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t pass) override;
    float GetClipHeight(Platform::Kit::Clump* clump) const override;
    void UpdatePlacement(const SLogicPlacement& placement) override;
    // The tallest part the walk visits.
    float GetModelHeight() const override;
    void SplitFireNodes(float upper, float lower, FrameList& upperList, FrameList& lowerList) override;
    void GetFireFrames(FrameList& list, int32_t level) override;
    void GetSmokeFrames(FrameList& list) override;
    void CollectAllFireFrames(FrameList& list, bool allLevels) override;
    void SetConstructionProgress(float progress) override;
    void OnDestroyed() override;
    // Both ignore `all`: the emitters at nodes 100 .. 131 and 500 .. 502
    // keep their state.
    void StartEmitters(bool all) override;
    void StopEmitters(bool all) override;
    void SetUpgradeLevel(uint32_t level) override;
    void OnConstructionFinished(uint32_t turn, float time) override;
    Platform::Kit::Clump* GetBuildingClump() const override;
    void PlaceMainClump(const SLogicPlacement& placement, const Platform::Kit::Vec3& offset) override;
    void GetMainPosition(Platform::Kit::Vec3& out) const override;

    // Visits the parts per the level and the upgrade state; with `topOnly`
    // only the top part and the site places.
    void ForEachOuterRimPart(COuterRimBuildingComponentFunctor& functor, bool topOnly);
    // The clump of a part (any index but 1 and 2 is the main clump).
    Platform::Kit::Clump* GetOuterRimPart(uint32_t index) const;

    const COuterRimBuildingProps* GetOuterRimProps() const { return m_Props; }
    Platform::Kit::Clump* GetUpgradeClump(uint32_t upgrade) const { return upgrade == 2 ? m_Upgrade2 : m_Upgrade1; }
    Platform::Kit::Clump* GetUpgradeSiteClump(uint32_t upgrade) const { return upgrade == 2 ? m_Site2 : m_Site1; }
    // The dirt the last drawn part showed (0 clean .. 1).
    float GetDirtFactor() const { return m_DirtFactor; }

private:
    friend class COuterRimBuildingUpdateFunctor;
    friend class COuterRimBuildingPositionFunctor;
    friend class COuterRimBuildingClipPlaneFunctor;

    void RunUpdateFunctor();
    // The highest part of the level (two upgrades at most).
    uint32_t TopPart() const { return GetUpgradeLevel() < 2 ? GetUpgradeLevel() : 2u; }
    void CollectPartFires(FrameList& list, uint32_t part) const;
    // The main model's node (its origin without one) in the clump's space.
    Platform::Kit::Vec3 NodeOffset(int32_t node) const;

    const COuterRimBuildingProps* m_Props = nullptr;
    Platform::Kit::Clump* m_Upgrade1 = nullptr;
    Platform::Kit::Clump* m_Upgrade2 = nullptr;
    Platform::Kit::Clump* m_Site1 = nullptr;
    Platform::Kit::Clump* m_Site2 = nullptr;
    float m_DirtFactor = 0.0f;
    float m_DirtColour[3] = {0.4f, 0.5f, 0.3f};
};

}  // namespace ED
