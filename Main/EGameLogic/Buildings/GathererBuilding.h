#pragma once
// EGL::CGathererBuilding: the workplace of gatherers and hunters (the
// woodcutter's hut, the quarry, the hunter's lodge).  Beside the upgradable
// building it keeps whether its hunters also hunt the type's two optional
// huntable categories, and its type's props as gatherer-building props for
// the workers' searches.

#include <cstdint>

#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"

namespace EGL {

class CGathererBuildingProperties;

class CGathererBuilding : public CUpgradableBuilding, public IOptionalHuntables {
public:
    static constexpr uint32_t kClassId = 0x2A7F69E5u;

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // CEntity
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;

    // The type's props (null before initialisation or for a building being
    // removed).
    const CGathererBuildingProperties* GetGathererProps() const { return m_GathererProps; }
    // Kind 1 or 2: whether the optional huntable category is hunted; other
    // kinds answer false and are not set.
    bool IsOptionalHuntableActive(int32_t kind) const;
    void SetOptionalHuntableActive(int32_t kind, bool active);
    // IOptionalHuntables
    bool IsActive(int32_t kind) const override { return IsOptionalHuntableActive(kind); }
    void SetActive(int32_t kind, bool active) override { SetOptionalHuntableActive(kind, active); }

    bool OptionalHuntable1Active = false;
    bool OptionalHuntable2Active = false;

private:
    void TakeProps();

    const CGathererBuildingProperties* m_GathererProps = nullptr;
};

// The entity as a gatherer building; null for anything else.
CGathererBuilding* CastEntityToGathererBuilding(CEntity* entity);

}  // namespace EGL
