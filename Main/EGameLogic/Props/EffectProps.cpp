/*
 * Loads, prepares and looks up the logic data of effect types. A CEffectProps is filled through
 * its member table, and ComputeDuration has to run after that, because it turns the seconds just
 * read into the whole turns that no table entry covers. CEffectsProps holds pointers to such
 * props, indexed by effect type ID, and answers lookups and checks over them.
 */
#include "EGameLogic/Props/EffectProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

constexpr uint32_t kLogicSoundsKey = 0xDBC9684Du;
constexpr uint32_t kEffectPropsOptional = Tw::SerializationFlagOptional;
// One logic turn lasts 0.1 seconds.
constexpr float kTurnsPerSecond = 1.0f / 0.1f;

TW_REGISTER_CLASS(CEffectProps, CEffectProps::kClassId);

Tw::CMemberTable& EffectPropsTable() {
    // Built once, on the first call; the entries hold member offsets, so one table serves every
    // CEffectProps.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindClassID, "Class", TW_MEMBER_OFFSET(CEffectProps, Class), 4,
                                 kEffectPropsOptional, 0, nullptr);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEffectProps, Global), "Global", kEffectPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEffectProps, Duration), "Duration", kEffectPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEffectProps, SoundID), kLogicSoundsKey, "SoundID",
                                   kEffectPropsOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEffectProps, SoundVolume), "SoundVolume", kEffectPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEffectProps, SoundLooped), "SoundLooped", kEffectPropsOptional);
    });
    return table;
}

Tw::CMemberTable& EffectsPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder&) {});
    return table;
}

}  // namespace

void CEffectProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    EffectPropsTable().Serialize(serializer, this);
}

void CEffectProps::CollectResourceIDs(SPreloadResourceIDs& lists) {
    // ID 0 means no sound. Types that share a sound each add it, so the list can hold duplicates.
    if (SoundID != 0) lists.Sounds.push_back(SoundID);
}

void CEffectProps::ComputeDuration() {
    // Negative durations (and a text that is no number) count as 0.
    if (!(Duration >= 0.0f)) Duration = 0.0f;
    // 3 s gives 30 turns, while 0.25 s gives 2.5 and ends as 2.
    const float turns = Duration * kTurnsPerSecond;
    // Durations beyond the 32-bit range are held at its top.
    DurationInTurns = turns >= 2147483647.0f ? 2147483647 : static_cast<int32_t>(turns);
}

void CEffectsProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    EffectsPropsTable().Serialize(serializer, this);
}

const CEffectProps& CEffectsProps::GetEffectProps(uint32_t effectType) const {
    // Lives until the program ends, so the returned reference stays valid; an empty slot inside
    // the list gets it as well.
    static const CEffectProps s_Default;
    if (effectType < m_Effects.size() && m_Effects[effectType] != nullptr) return *m_Effects[effectType];
    return s_Default;
}

bool CEffectsProps::CheckData(const char* /*context*/) {
    for (uint32_t type = 1; type < m_Effects.size(); ++type) {
        if (m_Effects[type] == nullptr) continue;
        // Stays empty without an ID manager or for a slot whose ID the manager does not know.
        const char* name = "";
        if (m_IDManager != nullptr && m_IDManager->IsValidID(type)) name = m_IDManager->GetName(type).c_str();
        m_Effects[type]->CheckData(name);
    }
    return true;
}

}  // namespace EGL
