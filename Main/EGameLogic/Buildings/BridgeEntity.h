#pragma once
// EGL::CBridgeEntity: the building class of bridges.  Once built, a bridge
// marks its areas as bridge squares (never blocking); it raises the bridge
// heights of the low-res terrain under and around its areas to its own
// height; while it is being built it shows one of up to three construction
// models; when it is destroyed every entity standing on it is killed.
// EGL::CBridgeProperties: the bridge areas, the height above the terrain
// and the construction models.

#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Props/BlockingRect.h"

namespace EGL {

class CBridgeProperties : public CBuildingProps {
public:
    static constexpr uint32_t kClassId = 0x7706B02Eu;
    // A type file holds no more bridge areas than this.
    static constexpr uint32_t kMaxBridgeAreas = 256;
    // Nor a corner farther from the bridge (in either coordinate) than this.
    static constexpr float kMaxBridgeAreaOffset = 409600.0f;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // The model for a construction progress in [0, 1): the N leading
    // non-zero models share the range equally; 0 outside the range or
    // without ConstructionModel0.
    uint32_t GetConstructionModel(float progress) const;

    std::vector<CBlockingRect> BridgeAreas;
    int32_t Height = 0;
    uint32_t ConstructionModel0 = 0;
    uint32_t ConstructionModel1 = 0;
    uint32_t ConstructionModel2 = 0;
};

class CBridgeEntity : public CBuilding {
public:
    static constexpr uint32_t kClassId = 0x3736FF8Eu;
    // Entity flag bit 18, read by the display.
    static constexpr uint32_t kBridgeFlag = 1u << 18;

    CBridgeEntity();

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    void ApplyBlocking() override;
    void RemoveBlocking() override;
    // A rebuild of the grid's blocking (the map load's last pass, an edit
    // of the terrain) clears the bridge marks with the rest: the bridge
    // lifts and restores them with its building's blocking.
    void RestoreBlocking() override;
    void LiftBlocking() override;
    void RemoveFromWorld(bool quiet) override;
    void SetConstructionProgress(float value) override;
    // The stored progress while the bridge has no health, else 1.
    float GetConstructionProgress() const override;

    // Null when the type's props are no bridge props.
    const CBridgeProperties* GetBridgeProps() const;
    // Hurts every other entity within 100 world units of the (unturned)
    // bridge areas by its full health.
    void KillUnitsOnBridge();
    // Writes the height of the terrain under the bridge plus the type's
    // Height into the low-res bridge heights within 500 of each area.
    void ApplyBridgeHeights();

    bool IsRemoving() const { return m_Removing; }

private:
    void HandleEventKilled(Tw::CEvent& event);
    // Marks the bridge areas walkable once the bridge is built (not while
    // it leaves the world).
    void MarkBridgeAreas();
    void ClearBridgeAreas();

    bool m_Removing = false;
};

}  // namespace EGL
