#pragma once
// Reads a polymorphic object that must be of class T (or derived from it):
// the class is checked before the object reads anything, so stored data
// never makes a foreign class read itself.  None for an empty block; an
// unknown class or one that is no T fails with the serializer's exception.

#include <cstdint>
#include <memory>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"

namespace EAI {

template <class T>
std::unique_ptr<T> ReadObjectOfClass(Tw::ISerializer* serializer, const char* name, uint32_t flags) {
    uint32_t classId = 0;
    const uint32_t version = serializer->BeginOfClassFactoryBlock(name, classId, 0, flags);
    std::unique_ptr<T> result;
    if (classId != 0) {
        std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(classId));
        if (!object) Tw::ThrowFormattedError("Class ID 0x%08x is not registered in the class factory!", classId);
        T* typed = dynamic_cast<T*>(object.get());
        if (typed == nullptr) Tw::ThrowFormattedError("\"%s\": the class ID 0x%08x does not fit here", name, classId);
        object.release();
        result.reset(typed);
        result->Serialize(serializer, version);
    }
    serializer->EndOfClassFactoryBlock();
    return result;
}

}  // namespace EAI
