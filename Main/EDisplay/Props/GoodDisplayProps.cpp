/*
 * Binds the goods' display props to their file form through static member tables and registers the
 * class of a single good with the class factory.
 */
#include "EDisplay/Props/GoodDisplayProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

// Must stay equal to kModelsIDManagerKey of EntityProps.h, so that Model refers to the same set of
// IDs.
constexpr uint32_t kModelsKey = 0xC861F72Du;

TW_REGISTER_CLASS(CDisplayGoodProps, CDisplayGoodProps::kClassId);

Tw::CMemberTable& DisplayGoodTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CDisplayGoodProps, Model), kModelsKey, "Model",
                                   Tw::SerializationFlagOptional);
    });
    return table;
}

Tw::CMemberTable& GoodsTable() {
    // Empty on purpose: the list of goods is filled through AppendGoodProps and is not serialized.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder&) {});
    return table;
}

}  // namespace

void CDisplayGoodProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    DisplayGoodTable().Serialize(serializer, this);
}

void CGoodsProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    GoodsTable().Serialize(serializer, this);
}

}  // namespace ED
