/*
 * Data carriers for animation requests: the constructors pass the event id to Tw::CEvent and put
 * the other arguments into public fields without checking them. Every parameter has a default, so
 * an event can also be created empty and filled in afterwards. A handler that receives a plain
 * Tw::CEvent has to know from the event id which class to cast to.
 */
#pragma once
// Entity events about animations: which animation an entity plays, its
// sub-animations, its spouse's animation at a building node, UV
// animations and facial animations.

#include <cstdint>

#include "EGameLogic/Events/EventClass.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Strings/Str.h"

namespace EGL {

// Shares its identifier with CEventPosition.
class CEventSubAnim : public Tw::CEvent {
    // Because of the shared identifier, this number alone cannot tell the two classes apart.
    EGL_SERIALIZABLE_EVENT_CLASS(0x0175247Du);

public:
    CEventSubAnim(uint32_t eventId = 0, uint32_t animId = 0, int32_t subAnimIndex = 0, bool playBackwards = false,
                  bool isLooped = false)
        : Tw::CEvent(eventId),
          AnimID(animId),
          SubAnimIndex(subAnimIndex),
          PlayBackwards(playBackwards),
          IsLooped(isLooped) {}

    uint32_t AnimID;
    int32_t SubAnimIndex;
    bool PlayBackwards;
    bool IsLooped;
};

// SenderEntityID: the sending entity, for the receiver only (not stored).
class CEventSpouseAnim : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x552B8505u);

public:
    // The building's category and node come before the spouse's animation, and all but the sender
    // are uint32_t or bool, so swapped arguments still compile.
    CEventSpouseAnim(uint32_t eventId = 0, uint32_t buildingAnimCategory = 0, uint32_t buildingNodeId = 0,
                     int32_t senderEntityId = 0, uint32_t spouseAnim = 0, bool loopSpouseAnim = false)
        : Tw::CEvent(eventId),
          BuildingAnimCategory(buildingAnimCategory),
          BuildingNodeID(buildingNodeId),
          SenderEntityID(senderEntityId),
          SpouseAnim(spouseAnim),
          LoopSpouseAnim(loopSpouseAnim) {}

    uint32_t BuildingAnimCategory;
    uint32_t BuildingNodeID;
    int32_t SenderEntityID;
    uint32_t SpouseAnim;
    bool LoopSpouseAnim;
};

class CEventUVAnim : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x396E174Du);

public:
    // Mind the order: CEventUVAnim(id, true) compiles, but true converts to slot 1 and Activate
    // stays false.
    CEventUVAnim(uint32_t eventId = 0, uint32_t slotIndex = 0, bool activate = false)
        : Tw::CEvent(eventId), SlotIndex(slotIndex), Activate(activate) {}

    uint32_t SlotIndex;
    bool Activate;
};

class CEventAnimation : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x3369F3D7u);

public:
    // The third argument is a category here, but a sub-animation index in CEventSubAnim.
    CEventAnimation(uint32_t eventId = 0, uint32_t animId = 0, uint32_t animCategory = 0, bool playBackwards = false)
        : Tw::CEvent(eventId), AnimID(animId), AnimCategory(animCategory), PlayBackwards(playBackwards) {}

    uint32_t AnimID;
    uint32_t AnimCategory;
    bool PlayBackwards;
};

class CEventFaceFXAnimation : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_CLASS(0x4D396A45u);

public:
    // The defaults are empty strings and not null, so both names are built from a valid pointer.
    CEventFaceFXAnimation(uint32_t eventId = 0, const char* animName = "", const char* animGroup = "")
        : Tw::CEvent(eventId), AnimName(animName), AnimGroup(animGroup) {}

    Tw::CStr AnimName;
    Tw::CStr AnimGroup;
};

}  // namespace EGL
