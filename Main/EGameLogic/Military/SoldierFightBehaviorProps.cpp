/*
 * Maps the soldier props to their stored names and picks formations from them. Loading goes
 * through one shared member table and then a check of the freedom range. Fight code asks
 * SoldierFormationOf for a formation, which reads the props through the owner and falls back to
 * the default one.
 */
#include "EGameLogic/Military/SoldierFightBehaviorProps.h"

#include <cmath>

#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Props/MilitaryFormation.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CSoldierFightBehaviorProps, EGL::CSoldierFightBehaviorProps::kClassId);

namespace EGL {

void CSoldierFightBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is built on the first call and shared by every object, so it holds only offsets
    // and names, never values of one object.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CSoldierFightBehaviorProps;
        constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
        // Task lists and formations are resolved under different ID manager keys, so a new member
        // must go through the helper that matches its kind.
        const auto list = [&b](uint32_t offset, const char* name) {
            Tw::InitIDMemberDescriptor(b.Next(), offset, kTaskListsIDManagerKey, name, kOptional);
        };
        const auto formation = [&b](uint32_t offset, const char* name) {
            Tw::InitIDMemberDescriptor(b.Next(), offset, kFormationTypeIDManagerKey, name, kOptional);
        };
        Tw::InitMemberDescBaseClass<P, CFightBehaviorProps>(b.Next(), nullptr, 0);
        list(TW_MEMBER_OFFSET(P, IdleTaskList), "IdleTaskList");
        list(TW_MEMBER_OFFSET(P, OperateTaskList), "OperateTaskList");
        formation(TW_MEMBER_OFFSET(P, DefaultFormation), "DefaultFormation");
        formation(TW_MEMBER_OFFSET(P, StandFormation), "StandFormation");
        formation(TW_MEMBER_OFFSET(P, StationaryDefendFormation), "StationaryDefendFormation");
        formation(TW_MEMBER_OFFSET(P, WalkFormation), "WalkFormation");
        formation(TW_MEMBER_OFFSET(P, AttackFormation), "AttackFormation");
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, OperateWaitTurns), "OperateWaitTurns", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, BattleFreedomRange), "BattleFreedomRange", kOptional);
        list(TW_MEMBER_OFFSET(P, KidnapFatSpouseIdleTL), "KidnapFatSpouseIdleTL");
        list(TW_MEMBER_OFFSET(P, KidnapFatSpouseMoveTL), "KidnapFatSpouseMoveTL");
        list(TW_MEMBER_OFFSET(P, KidnapSexySpouseIdleTL), "KidnapSexySpouseIdleTL");
        list(TW_MEMBER_OFFSET(P, KidnapSexySpouseMoveTL), "KidnapSexySpouseMoveTL");
    });
    table.Serialize(serializer, this);
    // Checked only after reading, when the value is in place. Both infinity and NaN are refused,
    // since comparisons with NaN are always false and would make range tests meaningless.
    if (serializer->IsReading() && !std::isfinite(BattleFreedomRange)) {
        Tw::ThrowFormattedError("A soldier's BattleFreedomRange is no number");
    }
}

uint32_t SoldierFormationOf(const CBaseFightBehavior* owner, uint32_t CSoldierFightBehaviorProps::*wanted) {
    // A null owner, missing props and props of another class all end in the same null and give 0.
    const auto* props = owner != nullptr ? dynamic_cast<const CSoldierFightBehaviorProps*>(owner->GetProps()) : nullptr;
    if (props == nullptr) return 0;
    // With WalkFormation 0 and DefaultFormation 7 a request for walking gives 7; with
    // WalkFormation 12 it gives 12. The result is still 0 when both are unset.
    return props->*wanted != 0 ? props->*wanted : props->DefaultFormation;
}

}  // namespace EGL
