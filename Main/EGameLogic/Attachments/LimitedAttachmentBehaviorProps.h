#pragma once
// EGL::CLimitedAttachmentBehaviorProps: the attachment types an entity
// limits, each with the number of entities that may attach under it and
// whether the type is open at all.

#include <cstdint>
#include <vector>

#include "EGameLogic/Props/BehaviorProps.h"
#include "TwLib/Strings/Str.h"

namespace EGL {

class CLimitedAttachmentBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xE4461E77u;
    // An "Attachments" list longer than this is refused.
    static constexpr uint32_t kMaxAttachments = 1024;

    struct SAttachment {
        Tw::CStr Type;  // a name of the attachment-type ID manager
        int32_t Limit = 0;
        bool IsActive = false;

        void Serialize(Tw::ISerializer* serializer, uint32_t version);
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base's members, then the collection "Attachments" of "Attachment"
    // blocks.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    std::vector<SAttachment> Attachments;
};

}  // namespace EGL
