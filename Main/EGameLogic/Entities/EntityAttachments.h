#pragma once
// EGL::CEntityAttachments: the attachable part of an entity: typed links to
// the entities it observes (forward) and to those that observe it (reverse).
// Holds the links and answers the queries the entity base needs; the
// notifying detach and the effect links come with the attachment machinery.

#include <cstdint>
#include <vector>

namespace Tw {
class ISerializer;
}

namespace EGL {

struct SAttachment {
    int32_t AttachmentType;
    uint32_t EntityID;
    int32_t EventID;
};

class CEntityAttachments {
public:
    // Attachment types the entity base asks for.
    static constexpr int32_t kWorkerWorkplace = 11;           // ATTACHMENT_WORKER_WORKPLACE
    static constexpr int32_t kSpouseWorkplace = 39;           // ATTACHMENT_SPOUSE_WORKPLACE
    static constexpr int32_t kEntityOnWallSegment = 58;       // ATTACHMENT_ENTITY_ON_WALLSEGMENT

    void AddObservedEntity(int32_t type, uint32_t id, int32_t eventId) {
        ObservedEntities.push_back({type, id, eventId});
    }
    void AddObserverEntity(int32_t type, uint32_t id, int32_t eventId) {
        ObserverEntities.push_back({type, id, eventId});
    }
    void RemoveObserverEntity(int32_t type, uint32_t id);
    // The identifier of the last observed entity of the type, 0 when none.
    uint32_t GetAttachedEntityOfType(int32_t type) const;
    bool ObservesEntityOfType(int32_t type) const { return GetAttachedEntityOfType(type) != 0; }

    // The part as a base-class block of its entity.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 1; }

    std::vector<SAttachment> ObserverEntities;
    std::vector<SAttachment> ObservedEntities;
};

}  // namespace EGL
