#pragma once
// Stored lists of world positions: a collection with its element count,
// each element a block holding a C2DVector.  A stored list longer than the
// limit is refused with Tw::CException.

#include <cstdint>
#include <deque>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

// The most positions a stored path list may hold.
constexpr uint32_t kMaxStoredPathPositions = 4096;

void SerializePositionList(Tw::ISerializer* serializer, std::vector<C2DVector>& list, const char* collection,
                           const char* item, uint32_t flags);
void SerializePositionList(Tw::ISerializer* serializer, std::deque<C2DVector>& list, const char* collection,
                           const char* item, uint32_t flags);

}  // namespace EGL
