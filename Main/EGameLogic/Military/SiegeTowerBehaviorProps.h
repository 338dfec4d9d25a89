#pragma once
// EGL::CSiegeTowerBehaviorProps: what a siege tower adds to the props of a
// unit that walks: its door animations, the height of its platform and of
// its open door, the formation of the battalion on the platform and where,
// in the tower's frame, that battalion steps off.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Military/FightBehaviorProps.h"

namespace EGL {

class CSiegeTowerBehaviorProps : public CFightBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x0AF12985u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Reading refuses heights that are no numbers.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t OpenDoorAnimID = 0;
    // None when 0.
    uint32_t CloseDoorAnimID = 0;
    float PlatformHeight = 0.0f;
    uint32_t PlatformFormation = 0;
    float OpenDoorHeight = 0.0f;
    C2DVector ApproachPosition;
};

}  // namespace EGL
