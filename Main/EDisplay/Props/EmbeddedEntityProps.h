#pragma once
// ED::CEmbeddedEntityProps: the display props of an entity type set into the
// ground (cliffs): the entity props plus two attach points and two attach
// directions in the model's frame, by which the editor lines such entities
// up with each other.  The ground mesh does not read them.

#include <cstdint>

#include "EDisplay/Props/EntityProps.h"

namespace ED {

// A 2D vector of the props ("X" and "Y", as the logic's vectors are written).
struct SAnchorVector {
    float X = 0.0f;
    float Y = 0.0f;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 1; }
    friend bool operator==(const SAnchorVector&, const SAnchorVector&) = default;
};

class CEmbeddedEntityProps : public CEntityProps {
public:
    static constexpr uint32_t kClassId = 0xF7236AB5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The entity props as a base-class block, then "LeftAnchor",
    // "RightAnchor", "LeftDirection" and "RightDirection", each optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    SAnchorVector LeftAnchor;
    SAnchorVector RightAnchor;
    SAnchorVector LeftDirection;
    SAnchorVector RightDirection;
};

}  // namespace ED
