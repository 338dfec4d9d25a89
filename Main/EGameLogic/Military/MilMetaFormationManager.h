#pragma once
// EGL::CMilMetaFormationManager: the slot table of the military
// meta-formations (1024 slots) that the game logic ticks first in every
// turn and keeps in its saved state.  One exists per process, made with the
// game logic; formations enter it when they are made and leave it when
// they die.

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Entities/ItemManager.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Military/MilMetaFormation.h"

namespace EGL {

class CMilMetaFormationManager final : public TGLEItemManager<CMilMetaFormation, 1024>,
                                       public IMetaFormationManager,
                                       public ISavedState {
public:
    // Null while another manager exists.
    static std::unique_ptr<CMilMetaFormationManager> Create();
    static CMilMetaFormationManager* Get();
    ~CMilMetaFormationManager() override;

    CMilMetaFormation* GetMilMetaFormationByID(uint32_t id) const { return LookupEntityByID(id); }
    // Deletes the formation (its members leave it).
    void DeleteMilMetaFormation(uint32_t id);

    // IMetaFormationManager
    void ExecuteTurn() override;
    void RemoveAll() override;
    uint32_t CreateMetaFormation() override;
    bool HasMetaFormation(uint32_t id) const override { return GetMilMetaFormationByID(id) != nullptr; }
    uint32_t GetMetaFormationPaceMaker(uint32_t id) const override;
    void SetMetaFormationSpeedFactor(uint32_t id, float factor) override;
    int32_t RemoveMetaFormationMember(uint32_t id, uint32_t entityId) override;
    void DestroyMetaFormation(uint32_t id) override { DeleteMilMetaFormation(id); }
    bool GetMetaFormationPlayerSectorType(uint32_t id, int32_t& type) const override;
    bool GetMetaFormationInfo(uint32_t id, SMetaFormationInfo& info) const override;
    void SetUpMetaFormation(uint32_t id, const C2DVector& target, float orientation,
                            const std::vector<uint32_t>& members, std::vector<SMetaFormationPlace>& places) override;

    // The table (the block "root" of the logic's meta-formation save file).
    void SerializeState(Tw::ISerializer* serializer) override;

private:
    CMilMetaFormationManager() = default;
};

}  // namespace EGL
