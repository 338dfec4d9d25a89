#pragma once
// Stand-ins for the building display tests: the logic building as its
// display parts show it (the upgrade part over a logic upgradable building
// that is in no logic) and a spy of the building particles.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "EDisplay/Services/DisplayEntities/BuildingDisplayRules.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "Platform/Kit/Scene/Frame.h"

namespace EDEntityTest {

namespace Kit = Platform::Kit;

// The name of the model a clump shows ("" for none).
inline std::string ShownModelName(Kit::Clump* clump) {
    const ED::CLoadedModel* model = clump != nullptr ? ED::GetLoadedModel(clump) : nullptr;
    return model != nullptr ? model->Name : "";
}

// The logic building as its display part shows it.
class CBuildingPartStandIn final : public EGL::IBuildingDisplay {
public:
    float GetConstructionProgress() const override { return Progress; }
    uint32_t GetWorkerCount() const override { return 0; }
    int32_t GetMaxWorkers() const override { return 0; }
    bool IsDestroyed() const override { return Health == 0.0f; }
    float GetFireRatio() const override { return Fire; }
    int32_t GetCrushEffectID() const override { return Crush; }
    float GetNeedState() const override { return Need; }
    float GetNeedAttentionThreshold() const override { return 0.6f; }
    float GetNeedCriticalThreshold() const override { return 0.3f; }
    bool IsWaitingForKnockDown() const override { return KnockDown; }
    bool WasEverFullyConstructed() const override { return Ever; }
    float GetHealthRatio() const override { return Health; }
    float GetOrientation() const override { return 0.0f; }
    bool HasSettlerInside() const override { return Inside; }

    float Progress = 1.0f, Fire = 0.0f, Health = 1.0f, Need = 1.0f;
    bool KnockDown = false, Ever = true, Inside = false;
    int32_t Crush = 0;
};

class CBuildingLogic final : public EGL::IEntityDisplay {
public:
    EGL::ISlot* GetTypeSlotValue(uint32_t index) const override { return index == 2 ? Slot : nullptr; }
    void GetIDs(uint32_t& id, uint32_t& type, uint32_t& model, float& x, float& y) const override {
        id = 0x10009, type = 4, model = 0, x = X, y = Y;
    }
    void GetIdentity(uint32_t& type, uint32_t& id, int32_t& player, uint32_t& model) const override {
        type = 4, id = 0x10009, player = 1, model = 0;
    }
    void GetPlacement(float& x, float& y, float& height, float& orientation, float& scale, uint8_t& flags) override {
        x = X, y = Y, height = 0, orientation = 0, scale = 1, flags = 0;
    }
    bool IsDoNotExecute() const override { return false; }
    uint32_t GetAccessCategoryMask() const override { return 0; }
    bool IsVisible() const override { return true; }
    void* QueryDisplayPart(uint32_t part) override {
        if (part == EGL::IBuildingDisplay::kPartId) return &Part;
        return part == EGL::IUpgradableBuildingDisplay::kPartId ? Upgrade : nullptr;
    }

    CBuildingPartStandIn Part;
    // The upgrade part of an upgradable building (null: none).
    EGL::IUpgradableBuildingDisplay* Upgrade = nullptr;
    EGL::ISlot* Slot = nullptr;
    float X = 0.0f, Y = 0.0f;
};

// Records the particles the building starts and stops.
class CBuildingParticleSpy final : public ED::IBuildingParticles {
public:
    uint32_t Start(Kit::Frame* frame, uint32_t, int32_t kind) override {
        Alive[++m_Next] = {frame != nullptr ? frame->GetHAnimNodeID() : -1, kind};
        return m_Next;
    }
    void Stop(uint32_t handle, bool) override { Alive.erase(handle); }
    bool Exists(uint32_t handle) const override { return Alive.count(handle) != 0; }
    void Move(uint32_t handle, const Kit::Vec3& at) override { Moved[handle] = at; }
    void SetHeightLimit(uint32_t handle, float height) override { Limits[handle] = height; }

    // The nodes of the live particles of a kind, in start order.
    std::vector<int32_t> Nodes(int32_t kind) const {
        std::vector<int32_t> nodes;
        for (const auto& [handle, entry] : Alive) {
            if (entry.second == kind) nodes.push_back(entry.first);
        }
        return nodes;
    }

    std::map<uint32_t, std::pair<int32_t, int32_t>> Alive;  // handle -> node, kind
    std::map<uint32_t, Kit::Vec3> Moved;
    std::map<uint32_t, float> Limits;

private:
    uint32_t m_Next = 0;
};

}  // namespace EDEntityTest
