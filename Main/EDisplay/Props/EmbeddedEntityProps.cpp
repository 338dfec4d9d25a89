/*
 * Serializes the anchors and directions of an entity set into the ground, on top of the entity
 * props. Two tables work together: the props' table embeds four SAnchorVector members, and each of
 * those is described by the small table of X and Y. Model collection and preload hints are
 * inherited unchanged, since the added members hold no IDs.
 */
#include "EDisplay/Props/EmbeddedEntityProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kEmbeddedOptional = Tw::SerializationFlagOptional;

Tw::CMemberTable& AnchorVectorTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SAnchorVector, X), "X", kEmbeddedOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SAnchorVector, Y), "Y", kEmbeddedOptional);
    });
    return table;
}

Tw::CMemberTable& EmbeddedEntityPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // Keeps the entity props ahead of the anchors. This entry has no optional flag, unlike the
        // four vectors.
        Tw::InitMemberDescBaseClass<CEmbeddedEntityProps, CEntityProps>(b.Next(), nullptr, 0);
        // The vectors are stored by value within the props, so the entry needs just the offset and
        // the type; there is nothing to allocate or free.
        Tw::InitMemberDescMemberObject<SAnchorVector>(b.Next(), TW_MEMBER_OFFSET(CEmbeddedEntityProps, LeftAnchor),
                                                      "LeftAnchor", kEmbeddedOptional);
        Tw::InitMemberDescMemberObject<SAnchorVector>(b.Next(), TW_MEMBER_OFFSET(CEmbeddedEntityProps, RightAnchor),
                                                      "RightAnchor", kEmbeddedOptional);
        Tw::InitMemberDescMemberObject<SAnchorVector>(b.Next(), TW_MEMBER_OFFSET(CEmbeddedEntityProps, LeftDirection),
                                                      "LeftDirection", kEmbeddedOptional);
        Tw::InitMemberDescMemberObject<SAnchorVector>(b.Next(),
                                                      TW_MEMBER_OFFSET(CEmbeddedEntityProps, RightDirection),
                                                      "RightDirection", kEmbeddedOptional);
    });
    return table;
}

}  // namespace

void SAnchorVector::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    AnchorVectorTable().Serialize(serializer, this);
}

void CEmbeddedEntityProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    EmbeddedEntityPropsTable().Serialize(serializer, this);
}

// Only the props class is registered; SAnchorVector has no class ID of its own.
TW_REGISTER_CLASS(ED::CEmbeddedEntityProps, CEmbeddedEntityProps::kClassId);

}  // namespace ED
