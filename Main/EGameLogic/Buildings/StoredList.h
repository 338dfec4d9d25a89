#pragma once
// A list of plain values stored as a collection of elements: reading
// replaces the list and refuses a count beyond the limit with
// Tw::CException (a stored count is outside input).

#include <cstdint>
#include <vector>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL::BuildingSupport {

template <class T, class F>
void SerializeStoredList(Tw::ISerializer* serializer, std::vector<T>& items, const char* collection, uint32_t limit,
                         uint32_t flags, F item) {
    if (serializer->IsReading()) {
        items.clear();
        const uint32_t count = serializer->BeginOfCollection(collection, 0, flags);
        if (count > limit) {
            Tw::ThrowFormattedError("%u entries in %s, at most %u are allowed", count, collection, limit);
        }
        for (uint32_t i = 0; i < count; ++i) {
            T value{};
            item(value);
            items.push_back(value);
        }
    } else {
        serializer->BeginOfCollection(collection, static_cast<uint32_t>(items.size()), flags);
        for (T& value : items) item(value);
    }
    serializer->EndOfCollection();
}

}  // namespace EGL::BuildingSupport
