#include "TwLib/Serialization/Serializer.h"

#include <exception>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Core/Object.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Reflection/MemberTable.h"

namespace Tw {

void ISerializer::SerializeMembers(void* object, SMemberDescriptor* table, int32_t /*tableIndex*/) {
    SerializeMembersByOperations(object, table, false);
}

void ISerializer::ThrowMemberIDManagerMissing(uint32_t /*key*/) { ThrowFormattedError("ID manager not registered!"); }

void ISerializer::SerializeMembersByOperations(void* object, SMemberDescriptor* table, bool plainValueFlagsZero) {
    if (table == nullptr) return;
    auto* base = static_cast<uint8_t*>(object);
    for (SMemberDescriptor* e = table + 1; e->kind != MemberKindEnd; ++e) {
        void* p = base + e->offset;
        const char* name = e->name;
        const uint32_t flags = plainValueFlagsZero ? 0 : e->flags;
        switch (e->kind) {
            case MemberKindBool: SerializeBool(*static_cast<bool*>(p), name, flags); break;
            case MemberKindFloat: SerializeFloat(*static_cast<float*>(p), name, flags); break;
            case MemberKindDouble: SerializeDouble(*static_cast<double*>(p), name, flags); break;
            case MemberKindInt8: SerializeInt8(*static_cast<int8_t*>(p), name, flags); break;
            case MemberKindInt16: SerializeInt16(*static_cast<int16_t*>(p), name, flags); break;
            case MemberKindInt32: SerializeInt32(*static_cast<int32_t*>(p), name, flags); break;
            case MemberKindInt64: SerializeInt64(*static_cast<int64_t*>(p), name, flags); break;
            case MemberKindUInt8: SerializeUInt8(*static_cast<uint8_t*>(p), name, flags); break;
            case MemberKindUInt16: SerializeUInt16(*static_cast<uint16_t*>(p), name, flags); break;
            case MemberKindUInt32: SerializeUInt32(*static_cast<uint32_t*>(p), name, flags); break;
            case MemberKindUInt64: SerializeUInt64(*static_cast<uint64_t*>(p), name, flags); break;
            case MemberKindChar: SerializeChar(*static_cast<char*>(p), name, flags); break;
            case MemberKindID: {
                CIDManager* manager = GetMemberIDManager(e);
                if (manager == nullptr) ThrowMemberIDManagerMissing(e->idManagerKey);
                SerializeID(*static_cast<uint32_t*>(p), manager, name, e->flags);
                break;
            }
            case MemberKindStr: SerializeStr(*static_cast<CStr*>(p), name, flags); break;
            case MemberKindWStr: SerializeWStr(*static_cast<CWStr*>(p), name, flags); break;
            case MemberKindClassID: SerializeClassID(*static_cast<uint32_t*>(p), name, flags); break;
            case MemberKindBaseClass:
                if (e->helper != nullptr) e->helper->Serialize(this, object, nullptr, 0);
                break;
            case MemberKindMemberObject:
                if (e->helper != nullptr) e->helper->Serialize(this, p, name, e->flags);
                break;
            default:
                ThrowFormattedError("Invalid member kind %d in a member table!", e->kind);
        }
    }
}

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
    if (classId != ownId && (flags & SerializationFlagOptional) == 0) {
        ThrowFormattedError("ID of the passed existing object (%d) is not equal to the serialized one (%d)!",
                            static_cast<int32_t>(ownId), static_cast<int32_t>(classId));
    }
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
