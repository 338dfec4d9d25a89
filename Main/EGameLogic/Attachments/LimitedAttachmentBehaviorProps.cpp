/*
 * Stores the configured attachment limits as the base members followed by a list, with each
 * element in a block of its own. Types are kept here as names; CLimitedAttachmentBehavior turns
 * them into numbers when it is initialized from these properties.
 */
#include "EGameLogic/Attachments/LimitedAttachmentBehaviorProps.h"

#include "EGameLogic/Buildings/StoredList.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

// Type files name the class "EGL::CLimitedAttachmentBehaviorProperties".
static const Tw::TClassRegistration<EGL::CLimitedAttachmentBehaviorProps> s_LimitedAttachmentPropsRegistration{
    EGL::CLimitedAttachmentBehaviorProps::kClassId, "EGL::CLimitedAttachmentBehaviorProperties"};

namespace EGL {

// Handles just the three members and opens no block, so the caller has to open and close one
// around each element.
void CLimitedAttachmentBehaviorProps::SAttachment::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using A = SAttachment;
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(A, Type), "Type", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(A, Limit), "Limit", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(A, IsActive), "IsActive", 0);
    });
    table.Serialize(serializer, this);
}

void CLimitedAttachmentBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CLimitedAttachmentBehaviorProps, CBehaviorProps>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
    // The list is not part of the member table and is handled after it. That order is the stored
    // layout, for reading as well as writing.
    BuildingSupport::SerializeStoredList(serializer, Attachments, "Attachments", kMaxAttachments,
                                         Tw::SerializationFlagOptional, [&](SAttachment& attachment) {
                                             serializer->BeginOfBlock("Attachment", 1, 1, 0);
                                             attachment.Serialize(serializer, version);
                                             serializer->EndOfBlock();
                                         });
}

}  // namespace EGL
