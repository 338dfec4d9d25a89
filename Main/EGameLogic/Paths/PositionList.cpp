/*
 * Writes or reads a list of positions through one template, so that vectors and deques share the
 * same stored form. When reading, the stored count replaces the list's own size, and the same loop
 * then fills the elements in place.
 */
#include "EGameLogic/Paths/PositionList.h"

#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

template <class TList>
void SerializeList(Tw::ISerializer* serializer, TList& list, const char* collection, const char* item,
                   uint32_t flags) {
    const uint32_t count = serializer->BeginOfCollection(collection, static_cast<uint32_t>(list.size()), flags);
    if (serializer->IsReading()) {
        // The count is checked before the list grows, so a damaged value such as 4000000000 raises
        // an error instead of a huge allocation. Exactly 4096 still passes. The collection is
        // closed before the throw.
        if (count > kMaxStoredPathPositions) {
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("The path list \"%s\" holds %u positions; at most %u are allowed.", collection,
                                    count, kMaxStoredPathPositions);
        }
        list.assign(count, C2DVector());
    }
    for (C2DVector& position : list) {
        serializer->BeginOfBlock(item, 1, 1, 0);
        position.Serialize(serializer, 1);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

}  // namespace

void SerializePositionList(Tw::ISerializer* serializer, std::vector<C2DVector>& list, const char* collection,
                           const char* item, uint32_t flags) {
    SerializeList(serializer, list, collection, item, flags);
}

void SerializePositionList(Tw::ISerializer* serializer, std::deque<C2DVector>& list, const char* collection,
                           const char* item, uint32_t flags) {
    SerializeList(serializer, list, collection, item, flags);
}

}  // namespace EGL
