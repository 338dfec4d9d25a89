#pragma once
// Tw::ISerializer: one interface for the readers and writers of every
// serialization form.  A class's Serialize calls the same operations for
// loading and saving; a reader fills the referenced variables, a writer
// stores them.

#include <cstdint>

#include "TwLib/Serialization/SerializationFlags.h"
#include "TwLib/Strings/Str.h"
#include "TwLib/Strings/WStr.h"

namespace Tw {

class IObject;
class IStream;
class ISerializer;
class CIDManager;
struct SMemberDescriptor;

// Lets a class store one value in its own text and binary form.
struct SValueSerializer {
    void (*parse)(void* object, const char* text);
    // Fills buffer (bufferSize bytes, always 1024) with the value's text.
    void (*format)(ISerializer* serializer, char* buffer, uint32_t bufferSize, const void* object);
    void (*readBinary)(ISerializer* serializer, void* object, IStream& stream);
    void (*writeBinary)(ISerializer* serializer, IStream& stream, const void* object);
};

constexpr uint32_t kFormattedValueBufferSize = 1024;

// The version written for an object or base-class part: every reader asks
// for at least version 1, so a class that answers 0 (the default of
// IObject) is written as version 1.
constexpr uint32_t WrittenSerializationVersion(uint32_t version) { return version != 0 ? version : 1; }

class ISerializer {
public:
    // Deleting a writer completes its output when Finish did not run; it
    // never throws (a writer is often deleted by a smart pointer, where a
    // throw would end the process), so a failure there is only logged.
    virtual ~ISerializer() = default;

    virtual uint32_t BeginOfBlock(const char* name, uint32_t minVersion, uint32_t version, uint32_t flags) = 0;
    virtual void EndOfBlock() = 0;
    virtual uint32_t BeginOfCollection(const char* name, uint32_t count, uint32_t flags) = 0;
    virtual void EndOfCollection() = 0;
    virtual uint32_t BeginOfClassFactoryBlock(const char* name, uint32_t& classId, uint32_t version,
                                              uint32_t flags) = 0;
    virtual void EndOfClassFactoryBlock() = 0;
    virtual void SerializeAttributeStr(CStr& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeAttributeUInt32(uint32_t& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeAttributeID(uint32_t& id, CIDManager* manager, const char* name, uint32_t flags) = 0;
    virtual void SerializeWStr(CWStr& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeStr(CStr& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeUInt64(uint64_t& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeUInt32(uint32_t& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeUInt16(uint16_t& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeUInt8(uint8_t& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeInt64(int64_t& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeInt32(int32_t& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeInt16(int16_t& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeInt8(int8_t& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeDouble(double& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeFloat(float& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeBool(bool& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeChar(char& value, const char* name, uint32_t flags) = 0;
    virtual void SerializeID(uint32_t& id, CIDManager* manager, const char* name, uint32_t flags) = 0;
    virtual void SerializeIDOrRegister(uint32_t& id, CIDManager* manager, const char* name, uint32_t flags) = 0;
    virtual void SerializeClassID(uint32_t& classId, const char* name, uint32_t flags) = 0;
    virtual void SerializeTextW(CWStr& text) = 0;
    virtual void SerializeText(CStr& text) = 0;
    virtual void SerializeBytes(void* buffer, uint32_t count, const char* name, uint32_t flags) = 0;
    virtual void SerializeFormatted(void* object, const SValueSerializer* valueSerializer, const char* name,
                                    uint32_t flags) = 0;
    // The member loop over a member table.
    virtual void SerializeMembers(void* object, SMemberDescriptor* table, int32_t tableIndex);
    virtual int32_t RegisterMemberTable(SMemberDescriptor* /*table*/) { return 0; }
    virtual bool NeedsMemberMapping() { return false; }

    bool IsReading() const { return m_Reading != 0; }

    // Reading: no value still to be read can take more bytes of input than
    // this (a bound, not a count), so that a length read from a file can be
    // checked before anything is allocated for it.  Readers that cannot
    // tell answer the largest number.
    virtual uint64_t GetInputBytesLeft() const { return UINT64_MAX; }

    // Polymorphic objects through the class factory.
    IObject* ReadNewObject(const char* name, uint32_t flags);
    void ReadIntoObject(IObject* object, const char* name, uint32_t flags);
    void WriteObject(IObject* object, const char* name, uint32_t flags);

protected:
    explicit ISerializer(uint32_t reading) : m_Reading(reading) {}
    ISerializer(const ISerializer&) = delete;
    ISerializer& operator=(const ISerializer&) = delete;

    // The member loop of the text forms: dispatches every entry to the value
    // operations.  plainValueFlags: pass 0 instead of the entry's flags for
    // plain values (member objects and ID members keep theirs).
    void SerializeMembersByOperations(void* object, SMemberDescriptor* table, bool plainValueFlagsZero);
    // The same loop for a serializer of a known (final) class, whose value
    // operations it then calls directly (TwLib/Serialization/MemberDispatch.h).
    template <class Self>
    static void DispatchMembers(Self& self, void* object, SMemberDescriptor* table, bool plainValueFlagsZero);
    // Kind 14 without a registered ID manager.
    [[noreturn]] virtual void ThrowMemberIDManagerMissing(uint32_t key);

    uint32_t m_Reading;
};

class ISerializationReader : public ISerializer {
protected:
    ISerializationReader() : ISerializer(1) {}
};

class ISerializationWriter : public ISerializer {
public:
    // A heap copy of the writer's nesting state.
    class CState {
    public:
        virtual ~CState() = default;
    };

    // The closing output of EndOfBlock / EndOfCollection for the innermost
    // level of a saved state, written into another stream; the saved state
    // is updated, the writer is not touched.
    virtual void CloseBlockOnState(IStream& stream, CState* state) = 0;
    virtual void CloseCollectionOnState(IStream& stream, CState* state) = 0;
    virtual CState* SaveState() = 0;
    virtual void FreeState(CState* state) = 0;

    // Completes the output (footers, compression) once and throws when that
    // fails.  Call it on every path that keeps the output: deletion calls it
    // when it has not run, but can only log a failure.
    virtual void Finish() {}

protected:
    ISerializationWriter() : ISerializer(0) {}
    // For destructors: runs finish unless an exception is unwinding past the
    // writer (the half-written document is then abandoned); a failure is
    // logged with the writer's kind.
    static void FinishOnDeletion(const char* writerKind, int uncaughtAtStart, void (*finish)(ISerializationWriter&),
                                 ISerializationWriter& writer) noexcept;
};

}  // namespace Tw

// Declares every value and structure operation of ISerializer in a class
// that implements them all (the readers and writers of each form).
#define TW_SERIALIZER_OPERATIONS_OVERRIDE \
    uint32_t BeginOfBlock(const char* name, uint32_t minVersion, uint32_t version, uint32_t flags) override; \
    void EndOfBlock() override; \
    uint32_t BeginOfCollection(const char* name, uint32_t count, uint32_t flags) override; \
    void EndOfCollection() override; \
    uint32_t BeginOfClassFactoryBlock(const char* name, uint32_t& classId, uint32_t version, uint32_t flags) override; \
    void EndOfClassFactoryBlock() override; \
    void SerializeAttributeStr(CStr& value, const char* name, uint32_t flags) override; \
    void SerializeAttributeUInt32(uint32_t& value, const char* name, uint32_t flags) override; \
    void SerializeAttributeID(uint32_t& id, CIDManager* manager, const char* name, uint32_t flags) override; \
    void SerializeWStr(CWStr& value, const char* name, uint32_t flags) override; \
    void SerializeStr(CStr& value, const char* name, uint32_t flags) override; \
    void SerializeUInt64(uint64_t& value, const char* name, uint32_t flags) override; \
    void SerializeUInt32(uint32_t& value, const char* name, uint32_t flags) override; \
    void SerializeUInt16(uint16_t& value, const char* name, uint32_t flags) override; \
    void SerializeUInt8(uint8_t& value, const char* name, uint32_t flags) override; \
    void SerializeInt64(int64_t& value, const char* name, uint32_t flags) override; \
    void SerializeInt32(int32_t& value, const char* name, uint32_t flags) override; \
    void SerializeInt16(int16_t& value, const char* name, uint32_t flags) override; \
    void SerializeInt8(int8_t& value, const char* name, uint32_t flags) override; \
    void SerializeDouble(double& value, const char* name, uint32_t flags) override; \
    void SerializeFloat(float& value, const char* name, uint32_t flags) override; \
    void SerializeBool(bool& value, const char* name, uint32_t flags) override; \
    void SerializeChar(char& value, const char* name, uint32_t flags) override; \
    void SerializeID(uint32_t& id, CIDManager* manager, const char* name, uint32_t flags) override; \
    void SerializeIDOrRegister(uint32_t& id, CIDManager* manager, const char* name, uint32_t flags) override; \
    void SerializeClassID(uint32_t& classId, const char* name, uint32_t flags) override; \
    void SerializeTextW(CWStr& text) override; \
    void SerializeText(CStr& text) override; \
    void SerializeBytes(void* buffer, uint32_t count, const char* name, uint32_t flags) override; \
    void SerializeFormatted(void* object, const SValueSerializer* valueSerializer, const char* name, uint32_t flags) override;
