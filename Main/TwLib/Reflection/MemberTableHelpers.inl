#pragma once
// Template bodies of the member-table helpers (need the serializer).

#include "TwLib/Serialization/Serializer.h"

namespace Tw {

template <class T>
void TSerializationSerializeMemberClass<T>::Serialize(ISerializer* serializer, void* pointer, const char* name,
                                                      uint32_t flags) {
    const uint32_t version = serializer->BeginOfBlock(name, 1, 1, flags);
    static_cast<T*>(pointer)->T::Serialize(serializer, version);
    serializer->EndOfBlock();
}

template <class T>
void TSerializationSerializeVersionedMemberClass<T>::Serialize(ISerializer* serializer, void* pointer,
                                                               const char* name, uint32_t flags) {
    T* object = static_cast<T*>(pointer);
    const uint32_t own = WrittenSerializationVersion(object->T::GetSerializationVersion());
    const uint32_t version = serializer->BeginOfBlock(name, 1, own, flags);
    object->T::Serialize(serializer, version);
    serializer->EndOfBlock();
}

template <class Derived, class Base>
void TSerializationSerializeBaseClass<Derived, Base>::Serialize(ISerializer* serializer, void* pointer,
                                                               const char* /*name*/, uint32_t /*flags*/) {
    Base* base = pointer != nullptr ? static_cast<Base*>(static_cast<Derived*>(pointer)) : nullptr;
    uint32_t baseVersion = base != nullptr ? base->Base::GetSerializationVersion() : 0;
    if (!serializer->IsReading()) baseVersion = WrittenSerializationVersion(baseVersion);
    const uint32_t version = serializer->BeginOfBlock(nullptr, 1, baseVersion, SerializationFlagBaseClass);
    if (base != nullptr) base->Base::Serialize(serializer, version);
    serializer->EndOfBlock();
}

}  // namespace Tw
