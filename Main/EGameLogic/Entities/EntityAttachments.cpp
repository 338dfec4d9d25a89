#include "EGameLogic/Entities/EntityAttachments.h"

namespace EGL {

void CEntityAttachments::RemoveObserverEntity(int32_t type, uint32_t id) {
    for (auto it = ObserverEntities.begin(); it != ObserverEntities.end(); ++it) {
        if (it->AttachmentType == type && it->EntityID == id) {
            ObserverEntities.erase(it);
            return;
        }
    }
}

uint32_t CEntityAttachments::GetAttachedEntityOfType(int32_t type) const {
    for (auto it = ObservedEntities.rbegin(); it != ObservedEntities.rend(); ++it) {
        if (it->AttachmentType == type) return it->EntityID;
    }
    return 0;
}

void CEntityAttachments::Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) {}

}  // namespace EGL
