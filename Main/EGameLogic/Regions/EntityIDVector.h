#pragma once
// The stored form of a list of entities kept outside the region grids (the
// players' entities by type): the collection "Items" of "Item" entity
// identifiers (u32).  Reading clears the list and looks every identifier up
// in the entity manager; identifiers that name no live entity are dropped.

#include <cstdint>
#include <vector>

namespace Tw {
class ISerializer;
}

namespace EGL {

class CEntity;

// At most this many entities are read.
constexpr uint32_t kMaxStoredEntityIDs = 65535;

// Throws Tw::CException for a count beyond the limit or the input.
void SerializeEntityVector(Tw::ISerializer* serializer, std::vector<CEntity*>& entities);

}  // namespace EGL
