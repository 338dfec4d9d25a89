#pragma once
// EGL::CEntityCreator: what a new entity is made from: its type, place,
// player, health, names and creation flags.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "TwLib/Strings/Str.h"

namespace EGL {

class CEntityCreator {
public:
    static constexpr uint32_t kFlagNotInRegionLists = 0x1;

    virtual ~CEntityCreator() = default;

    uint32_t EntityType = 0;
    C2DVector Position;
    float Orientation = 0.0f;  // radians
    float Scale = 1.0f;
    int32_t PlayerID = 0;
    int32_t Health = -1;  // -1: the type's maximum
    Tw::CStr Name;
    Tw::CStr ScriptCommandLine;
    uint32_t Flags = 0;
    bool FB = false;
};

}  // namespace EGL
