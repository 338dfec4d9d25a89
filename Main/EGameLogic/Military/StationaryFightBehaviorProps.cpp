/*
 * Serializes the target categories and defence settings of a unit that fights from where it
 * stands, and finds the longest reach among its attack modes. The same Serialize code serves
 * reading and writing: on reading, each list is first sized from the stored count, then one loop
 * passes every element through the serializer. CStationaryFightBehaviorProps runs
 * CTargetCategory::Serialize for each category, which in turn runs CAttackMode's. The order of the
 * calls is the order of the data, so fields and lists cannot be moved without changing the format.
 */
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"

#include <algorithm>

#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CStationaryFightBehaviorProps, EGL::CStationaryFightBehaviorProps::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kFightPropsOptional = Tw::SerializationFlagOptional;

// Returns the count unchanged up to kMaxEntries and throws above it. It is called before a list is
// resized, so a damaged count such as 4000000000 ends in an error instead of a huge allocation.
// The second argument only fills in the message.
uint32_t CheckedCount(uint32_t count, const char* what) {
    if (count > CTargetCategory::kMaxEntries) {
        Tw::ThrowFormattedError("%u %s in a target category list, at most %u are allowed", count, what,
                                CTargetCategory::kMaxEntries);
    }
    return count;
}

}  // namespace

void CTargetCategory::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built once, on the first call, and shared by all objects: it records member offsets, and the
    // object itself is passed in on each Serialize.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CTargetCategory;
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, DisableAutoAttack), "DisableAutoAttack", kFightPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, RememberCategory), "RememberCategory", kFightPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, IgnoreGuards), "IgnoreGuards", kFightPropsOptional);
    });
    table.Serialize(serializer, this);
    const bool reading = serializer->IsReading();

    Tw::CIDManager* categories = Tw::GetIDManagerByKey(kEntityCategoriesIDManagerKey);
    // The current size goes in for writing; the returned count matters only on reading, where it
    // sizes the list.
    uint32_t count = serializer->BeginOfCollection("EntityCategoryList",
                                                   static_cast<uint32_t>(EntityCategoryList.size()), kFightPropsOptional);
    if (reading) EntityCategoryList.assign(CheckedCount(count, "entity categories"), 0);
    // Runs by reference, so the same loop fills the zeros just assigned or writes the stored IDs.
    for (uint32_t& category : EntityCategoryList) serializer->SerializeID(category, categories, "EntityCategory", 0);
    serializer->EndOfCollection();

    count = serializer->BeginOfCollection("AttackModeList", static_cast<uint32_t>(AttackModeList.size()), kFightPropsOptional);
    if (reading) AttackModeList.assign(CheckedCount(count, "attack modes"), CAttackMode());
    for (CAttackMode& mode : AttackModeList) {
        const uint32_t version = serializer->BeginOfBlock("AttackMode", 1, 1, 0);
        mode.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    if (reading) {
        // Runs only after the whole collection has been read, since each stored mode must be
        // consumed to keep the stream in step. Modes with BattleTL 7, 0 and 9 leave two, in their
        // old order. Writing drops nothing, so the element count announced at the start stays
        // true.
        std::erase_if(AttackModeList, [](const CAttackMode& mode) { return mode.BattleTL == 0; });
    }
}

// The members are split into two tables because the category list sits between DefendTL and
// DefendRange in the data. Head, list and tail must run in this order for both directions.
void CStationaryFightBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    using P = CStationaryFightBehaviorProps;
    static Tw::CMemberTable head([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<P, CBaseFightBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DefendTL), kTaskListsIDManagerKey, "DefendTL",
                                   kFightPropsOptional);
    });
    static Tw::CMemberTable tail([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, DefendRange), "DefendRange", kFightPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, TerritoryBonusOverride), "TerritoryBonusOverride",
                                kFightPropsOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, OperatingSoldierCount), "OperatingSoldierCount",
                                kFightPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, RaiseShieldTaskList), kTaskListsIDManagerKey,
                                   "RaiseShieldTaskList", kFightPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, RaiseShieldRunTaskList), kTaskListsIDManagerKey,
                                   "RaiseShieldRunTaskList", kFightPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, IdleWhileDefended), "IdleWhileDefended", kFightPropsOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, RaiseShieldFactor), "RaiseShieldFactor", kFightPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, GuardingRange), "GuardingRange", kFightPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, StandToArmsTaskList), kTaskListsIDManagerKey,
                                   "StandToArmsTaskList", kFightPropsOptional);
    });
    head.Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    const uint32_t count = serializer->BeginOfCollection("TargetCategoryList",
                                                        static_cast<uint32_t>(TargetCategoryList.size()), kFightPropsOptional);
    // Replaces whatever the list held with default categories, so reading into a used object
    // leaves no old entries behind.
    if (reading) TargetCategoryList.assign(CheckedCount(count, "target categories"), CTargetCategory());
    for (CTargetCategory& category : TargetCategoryList) {
        const uint32_t version = serializer->BeginOfBlock("TargetCategory", 1, 1, 0);
        category.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    tail.Serialize(serializer, this);
}

// Walks all modes of all categories on every call and caches nothing, so changed lists need no
// update. Ranges of 300, 1200 and 800 give 1200; as the search starts at 0, a negative range
// cannot become the result.
float CStationaryFightBehaviorProps::GetLargestMaxRange() const {
    float largest = 0.0f;
    for (const CTargetCategory& category : TargetCategoryList) {
        for (const CAttackMode& mode : category.AttackModeList) largest = std::max(largest, mode.MaxRange);
    }
    return largest;
}

}  // namespace EGL
