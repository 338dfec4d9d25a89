#pragma once
// The object operations every serializable event class of the logic shares:
// a fixed class identifier, serialization version 1 and a Serialize that
// walks the class's own member table (whose first entry is its base class).
//
// Before an event is written, every ID member of its table must name an
// entry of its ID manager (0 names none): an unknown number is refused with
// the same error in every form, so no stored command holds a number that no
// name stands for.

#include <cstdint>

#include "TwLib/Reflection/MemberTable.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

// Throws Tw::CException when an ID member of the table (not its bases)
// holds a number its ID manager does not know.
void CheckEventIDMembersForWriting(Tw::CMemberTable& table, const void* object);

// Throws the same error for one ID kept outside a member table (inside a
// member object) when the ID manager under the key does not know it.
void CheckEventIDForWriting(uint32_t idManagerKey, uint32_t id, const char* name);

// The writing check, then the member loop.
void SerializeEventMembers(Tw::ISerializer* serializer, Tw::CMemberTable& table, void* object);

}  // namespace EGL

// Inside a class body: the class identifier, version 1, Serialize and the
// static member table (defined in the class's source file).
#define EGL_SERIALIZABLE_EVENT_CLASS(ClassIdValue)                                   \
public:                                                                              \
    static constexpr uint32_t kClassId = ClassIdValue;                               \
    uint32_t GetClassIdentifier() const override { return kClassId; }                \
    uint32_t GetSerializationVersion() const override { return 1; }                  \
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;          \
    static Tw::CMemberTable& MemberTable()

// The same for a class without an identifier of its own: it answers its
// base's identifier.
#define EGL_SERIALIZABLE_EVENT_MEMBERS()                                             \
public:                                                                              \
    uint32_t GetSerializationVersion() const override { return 1; }                  \
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;          \
    static Tw::CMemberTable& MemberTable()
