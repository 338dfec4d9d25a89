#pragma once
// The events of logic effects: the detach notification an effect sends
// (the counterpart of EGL::CEvent1Entity) and the impact sound an effect
// posts to the sound object when it dies (which stores its event id only).

#include <cstdint>

#include "EGameLogic/Events/EventClass.h"
#include "TwLib/Events/Event.h"

namespace EGL {

enum EEffectEventId : uint32_t {
    EVENT_SOUND_IMPACT = 0x22005,
};

class CEvent1Effect : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x38FA92DDu);

public:
    CEvent1Effect(uint32_t eventId = 0, int32_t effectId = 0) : Tw::CEvent(eventId), EffectID(effectId) {}

    int32_t EffectID;  // stored as "EGL_EffectID"
};

// Always sent under EVENT_SOUND_IMPACT.
class CEventSoundImpact : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0x4B28D375u;
    CEventSoundImpact(int32_t sourceClass = 0, int32_t targetClass = 0, float x = 0.0f, float y = 0.0f,
                      float z = 0.0f)
        : Tw::CEvent(EVENT_SOUND_IMPACT), SourceClass(sourceClass), TargetClass(targetClass), X(x), Y(y), Z(z) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    int32_t SourceClass;
    int32_t TargetClass;
    float X;
    float Y;
    float Z;
};

}  // namespace EGL
