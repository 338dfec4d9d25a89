#pragma once
// Reading a polymorphic object whose class the reader knows in advance.
// Files name the class of such an object; only the expected class may be
// made from them, so another class is refused before anything of it is
// created (its constructor could have effects of its own).

#include <cstdint>
#include <memory>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

// The object stored under name as a new T (class identifier T::kClassId);
// null for a stored none (class 0, or a missing optional object).  Another
// class throws Tw::CException.
template <class T>
std::unique_ptr<T> ReadObjectOfClass(Tw::ISerializer* serializer, const char* name, uint32_t flags) {
    uint32_t classId = 0;
    const uint32_t version = serializer->BeginOfClassFactoryBlock(name, classId, 0, flags);
    std::unique_ptr<T> object;
    if (classId != 0) {
        if (classId != T::kClassId) {
            Tw::ThrowFormattedError("The object \"%s\" is of class 0x%08x, not of the expected class 0x%08x",
                                    name != nullptr ? name : "", classId, T::kClassId);
        }
        object = std::make_unique<T>();
        object->Serialize(serializer, version);
    }
    serializer->EndOfClassFactoryBlock();
    return object;
}

}  // namespace EGL
