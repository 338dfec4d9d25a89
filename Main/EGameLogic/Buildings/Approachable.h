#pragma once
// EGL::IApproachable: what units ask of the object they walk up to: the
// position to approach for a player, sector kind and unit size, and the
// object's own placement and approach offset.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class IApproachable {
public:
    virtual ~IApproachable() = default;
    // The zero vector when there is no such position.
    virtual C2DVector GetApproachPositionForPlayer(int32_t player, int32_t playerSectorType,
                                                   int32_t unitSize) const = 0;
    virtual C2DVector GetPosition() const = 0;
    virtual float GetOrientation() const = 0;
    virtual C2DVector GetApproachPos() const = 0;

    // An empty base-class block of the owner's stored form.
    void Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) {}
    uint32_t GetSerializationVersion() const { return 1; }
};

}  // namespace EGL
