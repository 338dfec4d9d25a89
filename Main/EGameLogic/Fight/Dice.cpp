/*
 * Rolls an attack's points by stepping the logic random generator, first once per die and then at
 * most once for a critical hit. The number and order of draws are part of the behavior, because
 * each one moves the generator on for whoever draws next. BaseValue is stored with the dice but
 * not read by the throw, so a caller who wants it passes it in as the start.
 */
#include "EGameLogic/Fight/Dice.h"

#include "EGameLogic/Core/RandomSource.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {
constexpr const char* kThrowCaller = "int __thiscall EGL::CDice::Throw(const int) const";
}

int32_t CDice::Throw(int32_t start) const {
    // The sum is unsigned so that large settings wrap instead of overflowing a signed integer.
    uint32_t value = static_cast<uint32_t>(start);
    if (FaceCount > 0 && DiceCount > 0) {
        for (int32_t i = 0; i < DiceCount; ++i) {
            const uint32_t r = GetLogicRandom16(kThrowCaller).Step();
            value += r % static_cast<uint32_t>(FaceCount) + 1u;
        }
    }
    if (CriticalHitChance > 0 && CriticalHitDamage > 0) {
        const uint32_t r = GetLogicRandom16(kThrowCaller).Step();
        // A chance of 30 gives 19660, so draws 0..19659 hit; 100 gives 65536, above any 16-bit
        // draw.
        if (r < static_cast<uint32_t>(CriticalHitChance) * 65536u / 100u) {
            value += static_cast<uint32_t>(CriticalHitDamage);
        }
    }
    return static_cast<int32_t>(value);
}

void CDice::Serialize(Tw::ISerializer* serializer) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CDice, FaceCount), "FaceCount", Tw::SerializationFlagOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CDice, DiceCount), "DiceCount", Tw::SerializationFlagOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CDice, BaseValue), "BaseValue", Tw::SerializationFlagOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CDice, CriticalHitChance), "CriticalHitChance",
                                Tw::SerializationFlagOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CDice, CriticalHitDamage), "CriticalHitDamage",
                                Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

}  // namespace EGL
