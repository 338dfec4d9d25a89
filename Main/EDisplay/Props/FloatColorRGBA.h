#pragma once
// ED::CFloatColorRGBA: a colour of four floats (red, green, blue, alpha) as
// the building props keep their colour members (dirt colour, roof colour
// multiplier).  In files it is a member class: a block named after the
// member, version 1, holding "Red", "Green", "Blue" and "Alpha".

#include <cstdint>

namespace Tw {
class ISerializer;
struct SMemberDescriptor;
}  // namespace Tw

namespace ED {

struct CFloatColorRGBA {
    float Red = 0.0f;
    float Green = 0.0f;
    float Blue = 0.0f;
    float Alpha = 0.0f;

    // The four members through the colour's member table.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 1; }
    friend bool operator==(const CFloatColorRGBA&, const CFloatColorRGBA&) = default;
};

// The colour's member table (for the serializers that attach it).
Tw::SMemberDescriptor* GetFloatColorMemberTable();

}  // namespace ED
