#pragma once
// EGL::IEntitySound: what an ambient sound entity tells the sound side.

#include <cstdint>

namespace EGL {

struct SEntitySoundData {
    int32_t EntityID = 0;
    float X = 0.0f;
    float Y = 0.0f;
    float Size = 0.0f;  // Scale x 100
    int32_t Level = 0;  // Health
};

class IEntitySound {
public:
    virtual ~IEntitySound() = default;
    virtual void GetSoundData(SEntitySoundData& data) const = 0;
};

// The class of ambient sound entities.
constexpr uint32_t kAmbientSoundEntityClassId = 0xE12A3723u;

}  // namespace EGL
