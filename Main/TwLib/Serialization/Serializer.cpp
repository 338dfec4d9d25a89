/*
 * Builds whole-object reading and writing on the block operations that concrete serializers
 * supply. An object travels as a class-factory block holding its class identifier and version,
 * with identifier 0 standing for null, and its own Serialize fills the part between Begin and End.
 * Member tables go through one shared dispatcher.
 */
#include "TwLib/Serialization/Serializer.h"

#include <exception>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Core/Object.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/MemberDispatch.h"

namespace Tw {

// The default passes the flags of the table entries on and ignores the index; an override may
// choose flags 0 for plain values.
void ISerializer::SerializeMembers(void* object, SMemberDescriptor* table, int32_t /*tableIndex*/) {
    SerializeMembersByOperations(object, table, false);
}

void ISerializer::ThrowMemberIDManagerMissing(uint32_t /*key*/) { ThrowFormattedError("ID manager not registered!"); }

void ISerializer::SerializeMembersByOperations(void* object, SMemberDescriptor* table, bool plainValueFlagsZero) {
    DispatchMembers(*this, object, table, plainValueFlagsZero);
}

// Returns an object the caller must delete, or null when the stored identifier is 0.
IObject* ISerializer::ReadNewObject(const char* name, uint32_t flags) {
    uint32_t classId = 0;
    const uint32_t version = BeginOfClassFactoryBlock(name, classId, 0, flags);
    IObject* object = nullptr;
    if (classId != 0) {
        object = GetClassFactory()->CreateObject(classId);
        if (object == nullptr) ThrowFormattedError("Class ID 0x%08x is not registered in the class factory!", classId);
        try {
            object->Serialize(this, version);
        } catch (...) {
            delete object;
            throw;
        }
    }
    // Closing the block can throw too, after the object is complete, so it needs its own cleanup.
    // Deleting null is harmless.
    try {
        EndOfClassFactoryBlock();
    } catch (...) {
        delete object;
        throw;
    }
    return object;
}

void ISerializer::ReadIntoObject(IObject* object, const char* name, uint32_t flags) {
    uint32_t classId = 0;
    const uint32_t version = BeginOfClassFactoryBlock(name, classId, 0, flags);
    const uint32_t ownId = object != nullptr ? object->GetClassIdentifier() : 0;
    // A null object counts as identifier 0, so without the optional flag it matches only a stored
    // null.
    if (classId != ownId && (flags & SerializationFlagOptional) == 0) {
        ThrowFormattedError("ID of the passed existing object (%d) is not equal to the serialized one (%d)!",
                            static_cast<int32_t>(ownId), static_cast<int32_t>(classId));
    }
    // With the optional flag, an object of another class still reads the block.
    if (classId != 0 && object != nullptr) object->Serialize(this, version);
    EndOfClassFactoryBlock();
}

void ISerializer::WriteObject(IObject* object, const char* name, uint32_t flags) {
    if (object != nullptr) {
        uint32_t classId = object->GetClassIdentifier();
        const uint32_t version =
            BeginOfClassFactoryBlock(name, classId, WrittenSerializationVersion(object->GetSerializationVersion()), flags);
        object->Serialize(this, version);
    } else {
        uint32_t classId = 0;
        BeginOfClassFactoryBlock(name, classId, 1, flags);
    }
    EndOfClassFactoryBlock();
}

void ISerializationWriter::FinishOnDeletion(const char* writerKind, int uncaughtAtStart,
                                            void (*finish)(ISerializationWriter&),
                                            ISerializationWriter& writer) noexcept {
    // More exceptions in flight than at the start means the writer is being destroyed by a
    // failure, so its output stays unfinished. With 1 at the start and 1 now, it is still
    // finished.
    if (std::uncaught_exceptions() > uncaughtAtStart) return;
    try {
        finish(writer);
    } catch (const CException& e) {
        LogPrintf("The %s was deleted without Finish and could not complete its output: %s\n", writerKind,
                  e.GetMessage().c_str());
    } catch (const std::exception& e) {
        LogPrintf("The %s was deleted without Finish and could not complete its output: %s\n", writerKind, e.what());
    } catch (...) {
        LogPrintf("The %s was deleted without Finish and could not complete its output.\n", writerKind);
    }
}

}  // namespace Tw
