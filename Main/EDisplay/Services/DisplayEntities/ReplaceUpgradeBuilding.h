#pragma once
// ED::CReplaceUpgradeBuilding: the display of an upgradeable building that
// swaps its whole model per upgrade level (levels 0 .. 4) instead of
// stacking parts: the main model of the level, its scaffold while an
// upgrade or the first construction runs, its destroyed model once the
// health falls to the type's threshold, and its night model.  The props
// are the type's ED::CReplaceUpgradeBuildingProps; a type with other props
// shows the plain upgradeable building.

#include <cstdint>

#include "EDisplay/Services/DisplayEntities/UpgradeableBuilding.h"

namespace ED {

class CReplaceUpgradeBuildingProps;

class CReplaceUpgradeBuilding : public CUpgradeableBuilding {
public:
    static constexpr uint32_t kClassId = 0xF4413B71u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Not stored with a map: asking raises the not-serializable error.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void CreateModel(uint32_t modelOverride) override;
    void OnConstructionFinished(uint32_t turn, float time) override;
    float GetClipHeight(Platform::Kit::Clump* clump) const override;
    void GetFireFrames(FrameList& list, int32_t level) override;
    void SetUpgradeLevel(uint32_t level) override;

    const CReplaceUpgradeBuildingProps* GetReplaceProps() const { return m_Props; }
    bool WasScaffoldShown() const { return m_ScaffoldShown; }

private:
    const CReplaceUpgradeBuildingProps* m_Props = nullptr;
    bool m_ScaffoldShown = false;
    // The health fraction of the previous turn's model choice.
    float m_LastHealth = 1.0f;
};

}  // namespace ED
