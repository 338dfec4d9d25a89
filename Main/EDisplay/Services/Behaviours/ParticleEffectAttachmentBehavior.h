#pragma once
// ED::CParticleEffectAttachmentBehavior: up to five particle effects the
// logic starts on a model for a number of turns, entry i on node 500 + i
// (i = 0 .. 2) or 800 + (i - 3) (i = 3, 4).  An effect of the same
// particle system is kept running (or started again) rather than made
// anew; an effect whose time is over goes; when the logic clears an entry
// its effects stop emitting and go once their particles have died.

#include <cstdint>
#include <memory>
#include <vector>

#include "EDisplay/Props/BehaviorProps.h"
#include "EGameLogic/Entities/DisplaySlots.h"

namespace ED {

class ParticleEffectSlot;

class CParticleEffectAttachmentBehavior : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0x2DB43D17u;
    static constexpr int kEntries = 5;

    struct SRunning {
        std::unique_ptr<ParticleEffectSlot> Effect;
        float StartTime = 0.0f;
        float Duration = 0.0f;  // seconds
        int32_t StartTurn = 0;
    };

    CParticleEffectAttachmentBehavior();
    ~CParticleEffectAttachmentBehavior() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;
    void ReleaseModelResources() override;

    // The node entry i is shown at.
    static int32_t EntryNode(int entry) { return entry < 3 ? 500 + entry : 797 + entry; }
    const std::vector<SRunning>& GetRunning(int entry) const { return m_Running[entry]; }

private:
    void UpdateEntry(int entry, const EGL::SSlotArgsParticleEffectAttachment::SEntry& args, uint32_t turn, float time);

    CEntity* m_Entity = nullptr;
    const EGL::CParticleEffectAttachmentSlot* m_Slot = nullptr;
    std::vector<SRunning> m_Running[kEntries];
};

}  // namespace ED
