#pragma once
// Tw::IObject: root of every serializable and factory-made class, and the
// creator interfaces of the class factory.

#include <cstdint>

namespace Tw {

class ISerializer;

class IObject {
public:
    virtual ~IObject() = default;
    virtual uint32_t GetClassIdentifier() const = 0;
    // The sub-object implementing the interface named by an identifier.
    virtual void* CastToIdentifier(uint32_t /*interfaceId*/) { return nullptr; }
    virtual void Serialize(ISerializer* /*serializer*/, uint32_t /*version*/) {}
    virtual uint32_t GetSerializationVersion() const { return 0; }
};

constexpr uint32_t kIObjectCreatorId = 0x456C66DD;

class IObjectCreator {
public:
    virtual ~IObjectCreator() = default;
    virtual uint32_t GetClassID() const = 0;
    virtual const char* GetClassName() const = 0;
    virtual IObject* CreateObject() const = 0;  // owned by the caller
};

// The one shared "version 1" answer used by most serializable classes.
inline uint32_t SerializationVersionOne() { return 1; }

}  // namespace Tw
