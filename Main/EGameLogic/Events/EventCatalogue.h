#pragma once
// The logic's event classes that the class factory does not know (the
// entity events, the events without an identifier of their own and the
// sound events), each with its qualified name and a function that makes a
// default object.  Tools that list or read these events go through it;
// nothing in the logic itself needs it.

#include <cstdint>

namespace Tw {
class CEvent;
}

namespace EGL {

struct SLogicEventClass {
    const char* Name;            // "EGL::CEvent1Entity"
    Tw::CEvent* (*Create)();     // owned by the caller
};

// Every class once, in no particular order; Count receives the number.
const SLogicEventClass* GetLogicEventClasses(uint32_t& count);
// The class of that name, or null.
const SLogicEventClass* FindLogicEventClass(const char* name);

}  // namespace EGL
