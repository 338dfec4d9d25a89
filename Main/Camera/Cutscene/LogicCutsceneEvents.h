#pragma once
// The cutscene events that act on the game logic: they start task lists,
// animations and moves of the entity whose script name is the event's Name,
// delete or create entities and post sounds.  A name that no entity carries
// makes them do nothing.

#include <cstdint>

#include "Camera/Cutscene/CutsceneEvent.h"

namespace EGL {

class CEntity;

// The entity registered under the script name, or null.
CEntity* FindCutsceneEntity(const Tw::CStr& scriptName);
// The logic's terrain height at (x, y), 2000 without a game logic.
float GetCutsceneTerrainHeight(float x, float y);

class CCutsceneLogicEvent : public ECam::CCutsceneEvent {
protected:
    explicit CCutsceneLogicEvent(const char* name) : ECam::CCutsceneEvent(ECam::EventKindLogic, name) {}
};

#define EGL_CUTSCENE_EVENT_CLASS(ClassIdValue, TypeName)                                       \
public:                                                                                        \
    static constexpr uint32_t kClassId = ClassIdValue;                                         \
    uint32_t GetClassIdentifier() const override { return kClassId; }                          \
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;                    \
    Tw::CStr GetTypeName() const override { return TypeName; }                                 \
    void Execute() override;                                                                   \
    bool HasProperty(const char* name) const override;

class CCutsceneEventEntityStartTL final : public CCutsceneLogicEvent {
    EGL_CUTSCENE_EVENT_CLASS(0x00E01C95u, "E_TaskList")
    CCutsceneEventEntityStartTL() : CCutsceneLogicEvent("Entity") {}
    uint32_t TaskListID = 0;
};

class CCutsceneEventEntitySetCategory final : public CCutsceneLogicEvent {
    EGL_CUTSCENE_EVENT_CLASS(0x82C588D3u, "E_SetCategory")
    CCutsceneEventEntitySetCategory() : CCutsceneLogicEvent("Entity") {}
    void SetPosition(const ECam::Vec3&) override { m_Position = {0, 0, 0}; }
    uint32_t CategoryID = 0;
};

class CCutsceneEventEntitySetAnimation final : public CCutsceneLogicEvent {
    EGL_CUTSCENE_EVENT_CLASS(0x4F647233u, "E_SetAnim")
    CCutsceneEventEntitySetAnimation() : CCutsceneLogicEvent("Entity") {}
    void SetPosition(const ECam::Vec3&) override { m_Position = {0, 0, 0}; }
    uint32_t AnimationID = 0;
};

class CCutsceneEventPlayVoice final : public CCutsceneLogicEvent {
    EGL_CUTSCENE_EVENT_CLASS(0x1B4D5235u, "S_PlayVoice")
    CCutsceneEventPlayVoice() : CCutsceneLogicEvent("CCutsceneEventPlayVoice") {}
    uint32_t SoundID = 0;
};

class CCutsceneEventPlaySound3d final : public CCutsceneLogicEvent {
    EGL_CUTSCENE_EVENT_CLASS(0xF7FB20D5u, "S_Play3D")
    CCutsceneEventPlaySound3d() : CCutsceneLogicEvent("CCutsceneEventPlaySound3d") {}
    uint32_t SoundID = 0;
};

class CCutsceneEventPlaySound2d final : public CCutsceneLogicEvent {
    EGL_CUTSCENE_EVENT_CLASS(0xD09F9BC5u, "S_Play2D")
    CCutsceneEventPlaySound2d() : CCutsceneLogicEvent("CCutsceneEventPlaySound2d") {}
    uint32_t SoundID = 0;
    float Pan = 0.5f;
};

class CCutsceneEventEntityGoToPos final : public CCutsceneLogicEvent {
    EGL_CUTSCENE_EVENT_CLASS(0x3C527B24u, "E_GoTo")
    CCutsceneEventEntityGoToPos() : CCutsceneLogicEvent("Entity") {}
    // x and y as given, z on the terrain.
    void SetPosition(const ECam::Vec3& v) override;
    bool UsePathing = false;
};

class CCutsceneEventEntityDelete final : public CCutsceneLogicEvent {
    EGL_CUTSCENE_EVENT_CLASS(0x955CDE23u, "E_Delete")
    CCutsceneEventEntityDelete() : CCutsceneLogicEvent("Entity") {}
    void SetPosition(const ECam::Vec3&) override { m_Position = {0, 0, 0}; }
};

class CCutsceneEventEntityCreate final : public CCutsceneLogicEvent {
    EGL_CUTSCENE_EVENT_CLASS(0x3C527B23u, "E_Create")
    CCutsceneEventEntityCreate();
    // Held on the map and put on the terrain.
    void SetPosition(const ECam::Vec3& v) override;
    void SetLookAt(const ECam::Vec3& v) override;
    int32_t PlayerID = 0;
    uint32_t TypeID = 0;
    int32_t Health = 100;
};

#undef EGL_CUTSCENE_EVENT_CLASS

}  // namespace EGL
