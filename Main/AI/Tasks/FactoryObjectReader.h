#pragma once
// Reads one polymorphic object of the AI's save data from a class-factory
// block and makes sure it is of the kind the caller holds: a save names any
// registered class, and an object of another kind fails the read with the
// serializer's exception instead of being taken for one.

#include <cstdint>
#include <memory>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"

namespace EAI {

// Null for an empty block.  kindName names the expected kind in the error.
template <class T>
std::unique_ptr<T> ReadFactoryObjectOfKind(Tw::ISerializer& serializer, const char* name, const char* kindName) {
    uint32_t classId = 0;
    const uint32_t version = serializer.BeginOfClassFactoryBlock(name, classId, 0, 0);
    std::unique_ptr<T> read;
    if (classId != 0) {
        std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(classId));
        if (object == nullptr) {
            Tw::ThrowFormattedError("Class ID 0x%08x is not registered in the class factory!", classId);
        }
        auto* kind = dynamic_cast<T*>(object.get());
        if (kind == nullptr) Tw::ThrowFormattedError("An object of class 0x%08x is no %s", classId, kindName);
        object.release();
        read.reset(kind);
        read->Serialize(&serializer, version);
    }
    serializer.EndOfClassFactoryBlock();
    return read;
}

}  // namespace EAI
