/*
 * Reads and writes the properties of one good through two member tables and a hand-written loop.
 * CGoodProps::Serialize first hands the object to its table, then walks the required resources,
 * passing each item block on to SRequiredResource::Serialize and the second table. Both tables are
 * built once, on first use, and shared by all objects, so they hold names and offsets but no
 * values. The same functions serve reading and writing; the serializer's mode picks the branch.
 */
#include "EGameLogic/Props/GoodProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

constexpr uint32_t kAnimationCategoriesKey = 0xE2E1812Du;
constexpr uint32_t kEntityCategoriesKey = 0x6C908ECDu;
constexpr uint32_t kGoodPropsOptional = Tw::SerializationFlagOptional;

TW_REGISTER_CLASS(CGoodProps, CGoodProps::kClassId);

Tw::CMemberTable& RequiredResourceTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SRequiredResource, ProviderCategory),
                                   kEntityCategoriesKey, "ProviderCategory", kGoodPropsOptional);
        Tw::InitMemberDescMemberObject<CGoodAmount>(b.Next(), TW_MEMBER_OFFSET(SRequiredResource, GoodAmount),
                                                    "GoodAmount", kGoodPropsOptional);
    });
    return table;
}

Tw::CMemberTable& GoodPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // The file names the category, while the member holds its number, which
        // CGoodsProps::IndexGoods later uses as an index.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CGoodProps, GoodCategory), kGoodCategoriesIDManagerKey,
                                   "GoodCategory", kGoodPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CGoodProps, Value), "Value", kGoodPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CGoodProps, HygieneFactor), "HygieneFactor", kGoodPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CGoodProps, StandCarryAnimationCategory),
                                   kAnimationCategoriesKey, "StandCarryAnimationCategory", kGoodPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CGoodProps, WalkCarryAnimationCategory),
                                   kAnimationCategoriesKey, "WalkCarryAnimationCategory", kGoodPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CGoodProps, Worth), "Worth", kGoodPropsOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CGoodProps, ProductionTime), "ProductionTime",
                                kGoodPropsOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CGoodProps, WealthSlot), "WealthSlot", kGoodPropsOptional);
    });
    return table;
}

}  // namespace

void SRequiredResource::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    RequiredResourceTable().Serialize(serializer, this);
}

void CGoodProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    GoodPropsTable().Serialize(serializer, this);
    if (serializer->IsReading()) {
        RequiredResources.clear();
        // The 0 says nothing when reading: the number of items to loop over is the return value.
        const uint32_t count = serializer->BeginOfCollection("RequiredResources", 0, kGoodPropsOptional);
        for (uint32_t i = 0; i < count; ++i) {
            // A new resource for each pass leaves a member that one block omits at its default,
            // instead of carrying over the previous block's value.
            SRequiredResource resource;
            const uint32_t version = serializer->BeginOfBlock("Resource", 1, 1, 0);
            resource.Serialize(serializer, version);
            serializer->EndOfBlock();
            RequiredResources.push_back(resource);
        }
        serializer->EndOfCollection();
        return;
    }
    // When writing, the count goes out before the items, so the list must keep its size until the
    // collection ends.
    serializer->BeginOfCollection("RequiredResources", static_cast<uint32_t>(RequiredResources.size()), kGoodPropsOptional);
    for (SRequiredResource& resource : RequiredResources) {
        const uint32_t version = serializer->BeginOfBlock("Resource", 1, 1, 0);
        resource.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
