/*
 * Reads and writes the settings of an attack mode through the serializer. Both directions share
 * one path: a member table handles the plain fields, then the splash list follows as a collection
 * with one block per entry. Only on reading is the list sized from the returned count and the
 * cooldown converted, which has to wait until the table has filled in its raw value. Reordering
 * the steps changes the layout that is written.
 */
#include "EGameLogic/Fight/AttackMode.h"

#include <algorithm>
#include <limits>

#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

// Put on every field and on the list itself, but not on the block around a list entry, which
// passes 0.
constexpr uint32_t kAttackModeOptional = Tw::SerializationFlagOptional;

void SerializeDamageRadius(Tw::ISerializer* serializer, SDamageRadius& radius) {
    // Built on the first call and kept. It holds member offsets and no object address, so one
    // table serves every radius entry.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SDamageRadius, Radius), "Radius", kAttackModeOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SDamageRadius, Percentage), "Percentage", kAttackModeOptional);
    });
    table.Serialize(serializer, &radius);
}

}  // namespace

void CAttackMode::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using M = CAttackMode;
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(M, MinRange), "MinRange", kAttackModeOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(M, MaxRange), "MaxRange", kAttackModeOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(M, MaxHeightDeltaToTarget), "MaxHeightDeltaToTarget",
                                kAttackModeOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(M, CanAttackOverWalls), "CanAttackOverWalls", kAttackModeOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(M, CooldownThousandths), "CooldownThousandths", kAttackModeOptional);
        // Goes through the ID manager under this key and not as a plain number, as BattleTL does
        // below.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(M, ProjectileEffect), kEffectTypesIDManagerKey,
                                   "ProjectileEffect", kAttackModeOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(M, ProjectileOffsetFront), "ProjectileOffsetFront",
                                kAttackModeOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(M, ProjectileOffsetRight), "ProjectileOffsetRight",
                                kAttackModeOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(M, ProjectileOffsetHeight), "ProjectileOffsetHeight",
                                kAttackModeOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(M, BattleTL), kTaskListsIDManagerKey, "BattleTL",
                                   kAttackModeOptional);
        Tw::InitMemberDescMemberObject<CDice>(b.Next(), TW_MEMBER_OFFSET(M, Damage), "Damage", kAttackModeOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(M, BuildingFireSize), "BuildingFireSize", kAttackModeOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(M, BuildingFireCap), "BuildingFireCap", kAttackModeOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(M, HeightDamageModifierSlope),
                                "HeightDamageModifierSlope", kAttackModeOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(M, HeightDamageModifierBase), "HeightDamageModifierBase",
                                kAttackModeOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(M, HeightDamageModifierMin), "HeightDamageModifierMin",
                                kAttackModeOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(M, HeightDamageModifierMax), "HeightDamageModifierMax",
                                kAttackModeOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(M, ConsumeAmmunition), "ConsumeAmmunition", kAttackModeOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(M, NoMinRangeWhenNotOnGround), "NoMinRangeWhenNotOnGround",
                               kAttackModeOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(M, ApplyDamageModifiers), "ApplyDamageModifiers",
                               kAttackModeOptional);
    });
    table.Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    // When writing, the size passed in is what counts; when reading, the returned count is the one
    // the input gives.
    const uint32_t count =
        serializer->BeginOfCollection("DamageRadiusList", static_cast<uint32_t>(DamageRadiusList.size()), kAttackModeOptional);
    if (reading) {
        // Tested before the list is sized, so an absurd count never turns into a huge allocation.
        // 256 entries are accepted, 257 throw.
        if (count > kMaxDamageRadii) {
            Tw::ThrowFormattedError("%u damage radii in an attack mode, at most %u are allowed", count,
                                    kMaxDamageRadii);
        }
        // Drops entries from an earlier load and starts each new one at radius 0 and percentage 0.
        // The loop below then runs the same way in both directions.
        DamageRadiusList.assign(count, SDamageRadius());
    }
    for (SDamageRadius& radius : DamageRadiusList) {
        serializer->BeginOfBlock("DamageRadius", 1, 1, 0);
        SerializeDamageRadius(serializer, radius);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    if (reading) {
        // Milliseconds in the file; a turn of 100 ms holds 1000 thousandths.
        // Values no int32 holds after the scaling are clamped.
        const int64_t scaled = static_cast<int64_t>(CooldownThousandths) * 1000 / 100;
        // 2500 ms become 2500 * 1000 / 100 = 25000 thousandths, or 25 turns. The result leaves the
        // int32 range above 214748364 ms, which is why it is formed in 64 bits and clamped before
        // the cast.
        CooldownThousandths = static_cast<int32_t>(
            std::max<int64_t>(std::numeric_limits<int32_t>::min(),
                              std::min<int64_t>(std::numeric_limits<int32_t>::max(), scaled)));
    }
}

}  // namespace EGL
