/*
 * Serializes the two slave flags through a member table and the list of models that carry no goods
 * by hand, then answers from that list whether a model may show goods.
 */
#include "EDisplay/Props/SettlerWithSlaveProps.h"

#include <algorithm>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kSettlerWithSlaveOptional = Tw::SerializationFlagOptional;

Tw::CMemberTable& SettlerWithSlavePropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CDisplaySettlerWithSlaveProps;
        Tw::InitMemberDescBaseClass<P, CEntityProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, SlaveAlwaysVisible), "SlaveAlwaysVisible",
                               kSettlerWithSlaveOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, StaticSlave), "StaticSlave", kSettlerWithSlaveOptional);
    });
    return table;
}

}  // namespace

void CDisplaySettlerWithSlaveProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table covers the base block and the two flags; the list is no table member and follows
    // as its own collection.
    SettlerWithSlavePropsTable().Serialize(serializer, this);
    Tw::CIDManager* models = Tw::GetIDManagerByKey(kModelsIDManagerKey);
    // One call serves both directions: writing announces the current size, while reading takes the
    // number of elements from the returned count.
    const uint32_t count = serializer->BeginOfCollection(
        "DisableCarryResources", static_cast<uint32_t>(DisableCarryResources.size()), kSettlerWithSlaveOptional);
    if (serializer->IsReading()) {
        DisableCarryResources.clear();
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            serializer->SerializeID(id, models, "Model", 0);
            DisableCarryResources.push_back(id);
        }
    } else {
        // The loop variable is a reference to the stored ID because SerializeID takes its ID by
        // reference, the way it also fills one in on reading.
        for (uint32_t& id : DisableCarryResources) serializer->SerializeID(id, models, "Model", 0);
    }
    serializer->EndOfCollection();
}

bool CDisplaySettlerWithSlaveProps::IsCarryAllowed(uint32_t model) const {
    // An empty list allows every model. With {4, 9} in the list, 9 is refused and 5 is allowed.
    return std::find(DisableCarryResources.begin(), DisableCarryResources.end(), model) == DisableCarryResources.end();
}

TW_REGISTER_CLASS(ED::CDisplaySettlerWithSlaveProps, CDisplaySettlerWithSlaveProps::kClassId);

}  // namespace ED
