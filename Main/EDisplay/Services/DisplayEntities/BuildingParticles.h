#pragma once
// ED::CBuildingParticleService: the particle effects buildings start at the
// nodes of their models (construction dust, fire, damage and the collapse
// smoke), as attachments of the display's effect attachment set, which
// places, updates and ends them with the other attachments every frame.
// Dust, fire, damage and a siege engine's assembly draw their effect type
// at random from the display's building effects; a particle that ends on its own (its system
// burnt out or no longer seen) no longer exists for the building, which
// then starts its list anew.

#include <cstdint>
#include <map>

#include "EDisplay/Services/DisplayEntities/BuildingDisplayRules.h"

namespace ED {

class CBuildingEffectsProps;
class CEffectAttachmentSet;
struct SEffectAttachment;

class CBuildingParticleService final : public IBuildingParticles {
public:
    static constexpr int32_t kKindConstruction = 1, kKindFire = 2, kKindDamage = 3, kKindSiegeCart = 4;

    explicit CBuildingParticleService(CEffectAttachmentSet& attachments) : m_Attachments(attachments) {}
    // Kinds 1 to 4 draw their effect from these (null: the effect given).
    void SetBuildingEffects(CBuildingEffectsProps* effects) { m_Effects = effects; }

    uint32_t Start(Platform::Kit::Frame* frame, uint32_t effect, int32_t kind) override;
    void Stop(uint32_t handle, bool fade) override;
    bool Exists(uint32_t handle) const override;
    void Move(uint32_t handle, const Platform::Kit::Vec3& position) override;
    void SetHeightLimit(uint32_t handle, float height) override;

    // The attachment of a live particle (null: none).
    SEffectAttachment* Find(uint32_t handle) const;
    // The particles started and not yet stopped, live or not.
    size_t GetHandleCount() const { return m_Handles.size(); }

private:
    struct SHandle {
        SEffectAttachment* Attachment = nullptr;
        uint32_t Serial = 0;
        float StartZ = 0.0f;  // where it was started, the top of a limit
    };

    CEffectAttachmentSet& m_Attachments;
    CBuildingEffectsProps* m_Effects = nullptr;
    std::map<uint32_t, SHandle> m_Handles;
    uint32_t m_LastHandle = 0;
};

}  // namespace ED
