#pragma once
// The events the logic posts to the sound object (group 0x22).  They carry
// their fields only for the call: each stores nothing but its event id.
// The impact sound of effects is in EffectEvents.h.

#include <cstdint>

#include "TwLib/Events/Event.h"
#include "TwLib/Strings/Str.h"

namespace EGL {

// The event id only, as every sound event stores it.
#define EGL_SOUND_EVENT_CLASS(ClassIdValue)                               \
public:                                                                   \
    static constexpr uint32_t kClassId = ClassIdValue;                    \
    uint32_t GetClassIdentifier() const override { return kClassId; }     \
    uint32_t GetSerializationVersion() const override { return 1; }

// An emitter ID the logic uses for sounds of no entity.
constexpr uint32_t kSoundEmitterNone = 0xFEED;

class CEventSound2d : public Tw::CEvent {
    EGL_SOUND_EVENT_CLASS(0x8B38ADF5u);

public:
    CEventSound2d(uint32_t soundId = 0, uint32_t emitterId = kSoundEmitterNone, bool play = true, float pan = 0.5f,
                  bool loop = false)
        : Tw::CEvent(0x22001), SoundID(soundId), EmitterID(emitterId), Play(play), Pan(pan), Loop(loop) {}

    uint32_t SoundID;
    uint32_t EmitterID;
    bool Play;
    float Pan;  // 0.5: the centre
    bool Loop;
};

// A sound at a place, started or stopped.
class CEventSound3d : public Tw::CEvent {
    EGL_SOUND_EVENT_CLASS(0x956FCE37u);

public:
    static constexpr uint32_t kEmitterOfEntity = 0x40000000u;  // or-ed into an entity's identifier

    CEventSound3d() : Tw::CEvent(0x22002) {}

    uint32_t SoundID = 0;
    uint32_t EmitterID = 0;
    bool Start = false;
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    bool Flag = false;  // looped
    int32_t Value = 0;  // volume
};

class CEventSoundCombat : public Tw::CEvent {
    EGL_SOUND_EVENT_CLASS(0x9E99A715u);

public:
    CEventSoundCombat(float x = 0.0f, float y = 0.0f, int32_t attackingPlayer = 0, int32_t attackedPlayer = 0)
        : Tw::CEvent(0x22003), X(x), Y(y), AttackingPlayer(attackingPlayer), AttackedPlayer(attackedPlayer) {}

    float X;
    float Y;
    int32_t AttackingPlayer;
    int32_t AttackedPlayer;  // 0 when there is only one
};

// Starts (On) or stops the sound point of an entity.
class CEventSoundPoint : public Tw::CEvent {
    EGL_SOUND_EVENT_CLASS(0x6CD9E005u);

public:
    CEventSoundPoint() : Tw::CEvent(0x22004) {}

    bool On = false;
    int32_t SoundPointID = 0;
    Tw::CStr SoundName;
    Tw::CStr Tag;
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
};

class CEventSoundVoice : public Tw::CEvent {
    EGL_SOUND_EVENT_CLASS(0x985738C5u);

public:
    CEventSoundVoice(float x = 0.0f, float y = 0.0f, uint32_t soundId = 0)
        : Tw::CEvent(0x22006), X(x), Y(y), SoundID(soundId) {}

    float X;
    float Y;
    uint32_t SoundID;
};

#undef EGL_SOUND_EVENT_CLASS

}  // namespace EGL
