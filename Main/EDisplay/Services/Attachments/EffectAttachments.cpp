/*
 * Owns the particle effects and drives them from one update per frame. Add reads the frame's
 * position once, so an effect does not follow a frame that moves later. Update drops finished
 * effects and runs the others. A pointer from Add is valid only while its effect is in the set;
 * Find checks this by address without reading through it.
 */
#include "EDisplay/Services/Attachments/EffectAttachments.h"

#include "Platform/Kit/Scene/Frame.h"

namespace ED {

void SEffectAttachment::Place(const FLandscapeHeight& height) {
    float x = Current[0], y = Current[1], z = Current[2];
    // The offset replaces the stored height and is not written back: offset 2 over ground at 5
    // gives 7, or 2 without a height function.
    if (HeightOffset != 0.0f) z = (height ? height(x, y) : 0.0f) + HeightOffset;
    if (System != nullptr) System->SetPosition(x, y, z);
    Replace = false;
}

void SEffectAttachment::Update(uint32_t turn, float time, const FLandscapeHeight& height) {
    if (Replace) Place(height);
    if (System != nullptr) System->Update(turn, time);
}

SEffectAttachment* CEffectAttachmentSet::Add(Platform::Kit::Frame* frame, uint32_t effectType) {
    auto attachment = std::make_unique<SEffectAttachment>();
    attachment->EffectType = effectType;
    attachment->Serial = ++m_LastSerial;
    attachment->PlacementKind = 2;
    if (frame != nullptr) {
        const Platform::Kit::Matrix* ltm = frame->GetLTM();
        attachment->Start[0] = ltm->pos.x, attachment->Start[1] = ltm->pos.y, attachment->Start[2] = ltm->pos.z;
    }
    for (int i = 0; i < 3; ++i) attachment->Current[i] = attachment->Start[i];
    attachment->Replace = true;
    if (m_Factory) attachment->System = m_Factory(effectType);
    if (attachment->System != nullptr) {
        attachment->System->SetPosition(0, 0, 0);
        attachment->System->SetEmitting(true);
    }
    attachment->Emitting = true;
    // The offset is still 0 here, and Place clears Replace, so a caller who sets an offset later
    // must set Replace again.
    attachment->Place(m_Height);
    SEffectAttachment* raw = attachment.get();
    m_Attachments.emplace(raw, std::move(attachment));
    return raw;
}

void CEffectAttachmentSet::StopEmitting(SEffectAttachment* attachment) {
    if (Find(attachment) == nullptr) return;
    attachment->Emitting = false;
    if (attachment->System != nullptr) attachment->System->SetEmitting(false);
}

SEffectAttachment* CEffectAttachmentSet::Find(const SEffectAttachment* attachment) const {
    const auto it = m_Attachments.find(attachment);
    return it != m_Attachments.end() ? it->second.get() : nullptr;
}

void CEffectAttachmentSet::Remove(SEffectAttachment* attachment) { m_Attachments.erase(attachment); }

void CEffectAttachmentSet::Update(uint32_t turn, float time) {
    const bool newTurn = turn != m_LastTurn;
    for (auto it = m_Attachments.begin(); it != m_Attachments.end();) {
        SEffectAttachment& a = *it->second;
        // Asked only when the turn changes; within a turn an ended system stays.
        const bool alive = !newTurn || a.IsAlive();
        // A stopped effect stays until its last particles are gone.
        const bool burntOut = !a.Emitting && (a.System == nullptr || !a.System->HasLiveParticles());
        if (burntOut || !alive) {
            it = m_Attachments.erase(it);
            continue;
        }
        a.Update(turn, time, m_Height);
        ++it;
    }
    m_LastTurn = turn;
}

CEffectAttachmentSet& GetEffectAttachments() {
    static CEffectAttachmentSet set;
    return set;
}

}  // namespace ED
