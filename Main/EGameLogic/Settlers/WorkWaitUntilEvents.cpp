/*
 * Fires the sounds and effects that accompany a looping work animation. The caller feeds the
 * running time and the loop length to Update, which uses IsPassed to see whether the event's
 * moment lies between the previous update and this one. LastRunningDuration carries the previous
 * time from call to call, so it is written after the tests. A sound is posted once per hit, while
 * an effect has a start and an end moment.
 */
#include "EGameLogic/Settlers/WorkWaitUntilEvents.h"

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/SoundEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Reflection/MemberTable.h"

TW_REGISTER_CLASS(EGL::IWorkWaitUntilEvent, EGL::IWorkWaitUntilEvent::kClassId);
TW_REGISTER_CLASS(EGL::CWorkWaitUntilEventSound, EGL::CWorkWaitUntilEventSound::kClassId);
TW_REGISTER_CLASS(EGL::CWorkWaitUntilEventEffect, EGL::CWorkWaitUntilEventEffect::kClassId);

namespace EGL {

namespace {

// Whether the moment lies after the previous update and not after now.  A
// loop of no length has no moments: nothing fires.
bool IsPassed(int32_t previous, int64_t loopStartOffset, int32_t now, int32_t period) {
    if (period <= 0) return false;
    // Start of the loop that contains now; the moment of that loop alone is tested. With period
    // 3000, offset 500, previous 3400 and now 3600, the loop starts at 3000 and the moment 3500 is
    // hit. The next update begins at 3600 and does not hit it again.
    const int64_t loopStart = static_cast<int64_t>(period) * (now / period);
    const int64_t moment = loopStart + loopStartOffset;
    return previous < moment && moment <= now;
}

}  // namespace

// ---- sound -------------------------------------------------------------

void CWorkWaitUntilEventSound::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // LastRunningDuration is saved too, so that a moment already passed does not fire again after
    // loading.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using E = CWorkWaitUntilEventSound;
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(E, SoundTypeID), kLogicSoundsIDManagerKey, "SoundTypeID", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(E, SoundEntityID), "SoundEntityID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, SoundTriggerTime), "SoundTriggerTime", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, LastRunningDuration), "LastRunningDuration", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, Volume), "Volume", 0);
    });
    table.Serialize(serializer, this);
}

void CWorkWaitUntilEventSound::Update(int32_t now, int32_t period) {
    if (IsPassed(LastRunningDuration, SoundTriggerTime, now, period)) {
        const SEntityServices& services = GetEntityServices();
        CEntity* emitter = CBehavior::GetEntityIfValid(SoundEntityID);
        if (services.Sound != nullptr && emitter != nullptr) {
            const C2DVector position = emitter->GetPosition();
            CEventSound3d event;
            event.SoundID = SoundTypeID;
            // The entity's id is combined with a marker that tells the sound side the emitter is
            // an entity.
            event.EmitterID = SoundEntityID | CEventSound3d::kEmitterOfEntity;
            event.Start = false;
            event.X = position.X;
            event.Y = position.Y;
            event.Z = services.Landscape != nullptr ? static_cast<float>(services.Landscape->GetHeightAtPosition(position))
                                                    : 0.0f;
            event.Flag = false;
            event.Value = 0;
            services.Sound->PostEvent(event);
        }
    }
    // Moves on even when the sound could not be posted, so a missing emitter skips the sound
    // instead of delaying it.
    LastRunningDuration = now;
}

// ---- effect ------------------------------------------------------------

CWorkWaitUntilEventEffect::~CWorkWaitUntilEventEffect() { Stop(); }

void CWorkWaitUntilEventEffect::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using E = CWorkWaitUntilEventEffect;
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(E, EffectEntityID), "EffectEntityID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, EffectNumber), "EffectNumber", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, EffectStartTime), "EffectStartTime", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, EffectDuration), "EffectDuration", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(E, LastRunningDuration), "LastRunningDuration", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(E, EffectType), kEffectTypesIDManagerKey, "EffectType", 0);
    });
    table.Serialize(serializer, this);
}

void CWorkWaitUntilEventEffect::Update(int32_t now, int32_t period) {
    // Start is tested before stop, so an update that spans both moments switches the effect on and
    // then off.
    if (IsPassed(LastRunningDuration, EffectStartTime, now, period)) Start();
    // The sum is made in 64 bits to avoid overflow. An end at or beyond the loop length is not hit
    // here, as now stays below the end of its loop; the effect then stays on until the destructor
    // calls Stop.
    if (IsPassed(LastRunningDuration, static_cast<int64_t>(EffectStartTime) + EffectDuration, now, period)) Stop();
    LastRunningDuration = now;
}

void CWorkWaitUntilEventEffect::Start() {
    CEntity* entity = CBehavior::GetEntityIfValid(EffectEntityID);
    if (entity == nullptr) return;
    if (EffectType == 0) {
        CEventValueInt on(kEventParticleEffectOn, EffectNumber);
        entity->HandleEvent(on);
    } else {
        // A typed effect gets its length along with the event, in whole turns: a duration of 2500
        // is sent as 2, and one below 1000 as 0.
        CEventIndexAndEffectType spawn(kEventSpawnEffect, static_cast<uint32_t>(EffectNumber), EffectType,
                                       static_cast<uint32_t>(EffectDuration / 1000));
        entity->HandleEvent(spawn);
    }
}

// Typed effects were given their duration at the start and need no off event. Whether a model
// effect is on is not recorded, so the destructor may send off to one that is already off.
void CWorkWaitUntilEventEffect::Stop() {
    if (EffectType != 0) return;
    CEntity* entity = CBehavior::GetEntityIfValid(EffectEntityID);
    if (entity == nullptr) return;
    CEventValueInt off(kEventParticleEffectOff, EffectNumber);
    entity->HandleEvent(off);
}

}  // namespace EGL
