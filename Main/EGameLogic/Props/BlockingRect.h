#pragma once
// EGL::CBlockingRect: a blocking rectangle of an entity type, two corner
// points in the entity's unrotated frame.  Serialized through its member
// table: `Blocked1` and `Blocked2`, both optional.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CBlockingRect {
public:
    C2DVector Blocked1;
    C2DVector Blocked2;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

}  // namespace EGL
