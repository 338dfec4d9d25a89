/*
 * Carries the one model ID of a rally point flag between a serializer and the object, using a
 * member table shared by all instances, and reports that model for preloading.
 */
#include "EDisplay/Props/RallyPointBehaviorProps.h"

#include "EDisplay/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

Tw::CMemberTable& RallyPointPropsTable() {
    using P = CRallyPointBehaviorProps;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, RallyPointModel), kModelsIDManagerKey,
                                   "RallyPointModel", Tw::SerializationFlagOptional);
    });
    return table;
}

}  // namespace

void CRallyPointBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    RallyPointPropsTable().Serialize(serializer, this);
}

void CRallyPointBehaviorProps::CollectPreloadHints(std::vector<uint32_t>& models,
                                                   std::vector<uint32_t>& /*animations*/) const {
    // The ID is appended, so entries gathered from other props stay in the list and a repeated
    // model is not filtered out. A 0 is skipped because it stands for no model.
    if (RallyPointModel != 0) models.push_back(RallyPointModel);
}

TW_REGISTER_CLASS(ED::CRallyPointBehaviorProps, CRallyPointBehaviorProps::kClassId);

}  // namespace ED
