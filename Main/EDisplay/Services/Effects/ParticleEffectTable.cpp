/*
 * Puts a fixed particle slot behind the interface of the effect attachments. The factory looks up
 * the props of an effect type and builds a wrapper that attaches their model at once; later calls
 * go on to the slot. Factory and wrapper keep plain pointers to the props, which must outlive
 * both.
 */
#include "EDisplay/Services/Effects/ParticleEffectTable.h"

#include "EDisplay/Props/ModelEffectProps.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/Effects/ParticleSystemEffect.h"

namespace ED {

namespace {

class CSlotParticleSystem final : public IAttachmentParticleSystem {
public:
    CSlotParticleSystem(uint32_t model, const CEffectParticleSystemProps* props) : m_Slot(true), m_Props(props) {
        m_Slot.Attach(nullptr, model, props);
    }
    bool IsAlive() const override { return m_Slot.IsVisibleOrEmpty(); }
    bool HasLiveParticles() const override { return m_Slot.LiveParticleCount() > 0; }
    void SetEmitting(bool emitting) override {
        if (emitting) {
            m_Slot.StartEmitting();
        } else {
            m_Slot.StopEmitting();
        }
    }
    void SetPosition(float x, float y, float z) override {
        // Attach places the system at Position, so the coordinates have to be stored first.
        m_Slot.Position[0] = x, m_Slot.Position[1] = y, m_Slot.Position[2] = z;
        m_Slot.Attach(nullptr, m_Slot.ModelID, m_Props);
    }
    void Update(uint32_t turn, float time) override { m_Slot.Update(turn, time); }

private:
    ParticleEffectSlot m_Slot;
    const CEffectParticleSystemProps* m_Props;
};

}  // namespace

FAttachmentParticleFactory MakeParticleSlotFactory(const CEffectsProps* props) {
    return [props](uint32_t effectType) -> std::unique_ptr<IAttachmentParticleSystem> {
        const CEffectProps* entry = props != nullptr ? props->GetEffectProps(effectType) : nullptr;
        // The identifier check is what makes the static_cast below valid.
        if (entry == nullptr || entry->GetClassIdentifier() != CEffectParticleSystemProps::kClassId) return nullptr;
        const auto* particles = static_cast<const CEffectParticleSystemProps*>(entry);
        return std::make_unique<CSlotParticleSystem>(particles->Model, particles);
    };
}

}  // namespace ED
