/*
 * Hands out number handles for effect attachments that live in a shared set and may end without
 * the building's doing. Every operation on a handle goes through Find, which checks that the
 * attachment is still the one started, so a stale handle does nothing. An entry stays in the map
 * until Stop is called for it, even when its effect has long ended.
 */
#include "EDisplay/Services/DisplayEntities/BuildingParticles.h"

#include <algorithm>

#include "EDisplay/Config/BuildingEffectsProps.h"
#include "EDisplay/Services/Attachments/EffectAttachments.h"

namespace ED {

uint32_t CBuildingParticleService::Start(Platform::Kit::Frame* frame, uint32_t effect, int32_t kind) {
    if (m_Effects != nullptr) {
        if (kind == kKindConstruction) effect = m_Effects->GetRandomConstructionEffect();
        if (kind == kKindFire) effect = m_Effects->GetRandomFireEffect();
        if (kind == kKindDamage) effect = m_Effects->GetRandomDamageEffect();
        if (kind == kKindSiegeCart) effect = m_Effects->GetRandomSiegeCartEffect();
    }
    SEffectAttachment* attachment = m_Attachments.Add(frame, effect);
    // Handle 0 is skipped when the counter wraps, so it is never given out.
    if (++m_LastHandle == 0) ++m_LastHandle;
    m_Handles[m_LastHandle] = SHandle{attachment, attachment->Serial, attachment->Start[2]};
    return m_LastHandle;
}

SEffectAttachment* CBuildingParticleService::Find(uint32_t handle) const {
    const auto it = m_Handles.find(handle);
    if (it == m_Handles.end()) return nullptr;
    SEffectAttachment* attachment = m_Attachments.Find(it->second.Attachment);
    // The serial tells this attachment from a later one at the same address.
    return attachment != nullptr && attachment->Serial == it->second.Serial ? attachment : nullptr;
}

void CBuildingParticleService::Stop(uint32_t handle, bool fade) {
    if (SEffectAttachment* attachment = Find(handle)) {
        if (fade) {
            m_Attachments.StopEmitting(attachment);
        } else {
            m_Attachments.Remove(attachment);
        }
    }
    // The handle is dropped even for a fading effect, which from then on runs out without the
    // building being able to reach it.
    m_Handles.erase(handle);
}

bool CBuildingParticleService::Exists(uint32_t handle) const { return Find(handle) != nullptr; }

void CBuildingParticleService::Move(uint32_t handle, const Platform::Kit::Vec3& position) {
    SEffectAttachment* attachment = Find(handle);
    if (attachment == nullptr) return;
    attachment->Current[0] = position.x, attachment->Current[1] = position.y, attachment->Current[2] = position.z;
    attachment->Replace = true;
}

void CBuildingParticleService::SetHeightLimit(uint32_t handle, float height) {
    SEffectAttachment* attachment = Find(handle);
    if (attachment == nullptr) return;
    // The start height caps the limit: started at 120, a limit of 80 gives 80, while 200 or
    // infinity gives 120. Find has succeeded, so the lookup cannot create an entry.
    const float z = std::min(m_Handles[handle].StartZ, height);
    if (attachment->Current[2] == z) return;
    attachment->Current[2] = z;
    attachment->Replace = true;
}

}  // namespace ED
