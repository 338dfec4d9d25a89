/*
 * Filling and storing work together here: CFillingReader poses as a serialization reader, so
 * calling Serialize with it puts made-up values into an object, and the write and read helpers
 * then carry that object through a memory stream. The EventClasses helpers go through the class
 * factory, while the EventBlock helpers open the block themselves and need an existing object to
 * read into. The write helpers take the form as a number; the read helpers are not told it, so the
 * reader finds it from the bytes. IDs can be filled only if their manager exists, which
 * CEventIDManagers sees to.
 */
#pragma once
// Test support of the event families: a reader that fills every stored
// field of an object and notes the stored names in order, and writing and
// reading in the XML (0) and binary (1) forms through the class factory.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TwLib/Core/Object.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace EventTest {

// A reader that invents a distinct value for everything it is asked for and
// notes the names in order: reading an object from it fills every stored
// field.
class CFillingReader final : public Tw::ISerializationReader {
public:
    // With blocks noted, "{" and "}" stand for every block's begin and end.
    explicit CFillingReader(bool noteBlocks = false) : m_NoteBlocks(noteBlocks) {}

    // Hands back the version it was offered, so the object reads itself in its current layout.
    uint32_t BeginOfBlock(const char* name, uint32_t, uint32_t version, uint32_t) override {
        Note(name);
        if (m_NoteBlocks) Note("{");
        return version;
    }
    void EndOfBlock() override {
        if (m_NoteBlocks) Note("}");
    }
    // Asked once per member table and serialization run.
    bool NeedsMemberMapping() override {
        ++m_TableRegistrations;
        return false;
    }
    uint32_t GetTableRegistrations() const { return m_TableRegistrations; }
    uint32_t BeginOfCollection(const char* name, uint32_t, uint32_t) override {
        Note(name);
        // Every collection claims two elements, enough to show that a list is repeated and its
        // elements are kept apart.
        return 2;
    }
    void EndOfCollection() override {}
    // Leaves the class identifier as it came in and notes no name, so such a block leaves no trace
    // in Names().
    uint32_t BeginOfClassFactoryBlock(const char*, uint32_t&, uint32_t version, uint32_t) override { return version; }
    void EndOfClassFactoryBlock() override {}
    void SerializeAttributeStr(Tw::CStr& value, const char* name, uint32_t) override { value = Text(name); }
    void SerializeAttributeUInt32(uint32_t& value, const char* name, uint32_t) override { value = Next(name); }
    void SerializeAttributeID(uint32_t& id, Tw::CIDManager* manager, const char* name, uint32_t flags) override {
        SerializeID(id, manager, name, flags);
    }
    void SerializeWStr(Tw::CWStr& value, const char* name, uint32_t) override { value = Text(name); }
    void SerializeStr(Tw::CStr& value, const char* name, uint32_t) override { value = Text(name); }
    void SerializeUInt64(uint64_t& value, const char* name, uint32_t) override { value = Next(name); }
    void SerializeUInt32(uint32_t& value, const char* name, uint32_t) override { value = Next(name); }
    void SerializeUInt16(uint16_t& value, const char* name, uint32_t) override {
        value = static_cast<uint16_t>(Next(name));
    }
    void SerializeUInt8(uint8_t& value, const char* name, uint32_t) override { value = static_cast<uint8_t>(Next(name)); }
    // Signed values are made negative, -10 for the first, so a sign lost in storing shows up.
    void SerializeInt64(int64_t& value, const char* name, uint32_t) override { value = -static_cast<int64_t>(Next(name)); }
    void SerializeInt32(int32_t& value, const char* name, uint32_t) override { value = -static_cast<int32_t>(Next(name)); }
    void SerializeInt16(int16_t& value, const char* name, uint32_t) override {
        value = static_cast<int16_t>(-static_cast<int32_t>(Next(name)));
    }
    void SerializeInt8(int8_t& value, const char* name, uint32_t) override {
        value = static_cast<int8_t>(-static_cast<int32_t>(Next(name)));
    }
    // A half here and a quarter in SerializeFloat are exact in binary and give each number a
    // fractional part, so a value cut to an integer is noticed.
    void SerializeDouble(double& value, const char* name, uint32_t) override { value = Next(name) + 0.5; }
    void SerializeFloat(float& value, const char* name, uint32_t) override {
        value = static_cast<float>(Next(name)) + 0.25f;
    }
    void SerializeBool(bool& value, const char* name, uint32_t) override {
        Note(name);
        value = !value;  // every default flips
    }
    // The first value gives 'a' + 10, which is 'k'.
    void SerializeChar(char& value, const char* name, uint32_t) override { value = static_cast<char>('a' + Next(name)); }
    void SerializeID(uint32_t& id, Tw::CIDManager* manager, const char* name, uint32_t) override {
        // Registers the invented name, so the ID has a name when the object is written later; an
        // unregistered number would make the writer throw.
        id = manager->RegisterID(Text(name));
    }
    void SerializeIDOrRegister(uint32_t& id, Tw::CIDManager* manager, const char* name, uint32_t flags) override {
        SerializeID(id, manager, name, flags);
    }
    void SerializeClassID(uint32_t& classId, const char* name, uint32_t) override { classId = Next(name); }
    // Text content comes without a name, so there is nothing to note.
    void SerializeTextW(Tw::CWStr& text) override { text = "wide"; }
    void SerializeText(Tw::CStr& text) override { text = "text"; }
    // Notes the name only; the buffer keeps its contents.
    void SerializeBytes(void*, uint32_t, const char* name, uint32_t) override { Note(name); }
    void SerializeFormatted(void* object, const Tw::SValueSerializer* valueSerializer, const char* name,
                            uint32_t) override {
        Note(name);
        // The value goes in as text, "10" for the first, and the member's own parser turns it into
        // the field. The name is already noted, so the counter is used directly instead of through
        // Next.
        valueSerializer->parse(object, std::to_string(10 + m_Counter++).c_str());
    }

    std::string Names() const { return m_Names.str(); }

private:
    void Note(const char* name) {
        // The space goes before each name but the first, so the result has none at either end. A
        // null name is skipped.
        if (name != nullptr) m_Names << (m_Names.tellp() > 0 ? " " : "") << name;
    }
    uint32_t Next(const char* name) {
        Note(name);
        // Starts at 10, clear of common defaults such as 0, 1 and -1, so a filled field differs
        // from them.
        return 10 + m_Counter++;
    }
    Tw::CStr Text(const char* name) {
        Note(name);
        // Draws on the same counter as Next: after one number, 10, the first text is "Filled_1".
        return Tw::CStr(("Filled_" + std::to_string(m_Counter++)).c_str());
    }

    uint32_t m_Counter = 0;
    uint32_t m_TableRegistrations = 0;
    bool m_NoteBlocks = false;
    std::ostringstream m_Names;
};

// The text is taken from the stream after Finish, when the writer has nothing left to add.
inline std::string EventClassesWrite(Tw::IObject& object, uint32_t mode) {
    Tw::CMemoryStream out;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
    writer->WriteObject(&object, "Event", 0);
    writer->Finish();
    return Tw::Testing::StreamText(out);
}

// release() gives the stream up to the reader, which outlives this call's use of it; the caller
// owns the object returned.
inline std::unique_ptr<Tw::IObject> EventClassesRead(const std::string& bytes) {
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReader(Tw::Testing::StreamWith(bytes).release(), true, false));
    return std::unique_ptr<Tw::IObject>(reader->ReadNewObject("Event", 0));
}

// Members that the data lacks and that are optional keep the values object has on entry.
inline void EventClassesReadInto(Tw::IObject& object, const std::string& bytes) {
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReader(Tw::Testing::StreamWith(bytes).release(), true, false));
    reader->ReadIntoObject(&object, "Event", 0);
}

// The class factory knows no entity event: these are stored as a plain
// block "Event" holding the object.
inline std::string EventBlockWrite(Tw::IObject& object, uint32_t mode) {
    Tw::CMemoryStream out;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
    // The version returned by BeginOfBlock is the one passed to Serialize, and EndOfBlock has to
    // follow before Finish.
    const uint32_t version = writer->BeginOfBlock("Event", 1, object.GetSerializationVersion(), 0);
    object.Serialize(writer.get(), version);
    writer->EndOfBlock();
    writer->Finish();
    return Tw::Testing::StreamText(out);
}

inline void EventBlockReadInto(Tw::IObject& object, const std::string& bytes) {
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReader(Tw::Testing::StreamWith(bytes).release(), true, false));
    // Mirrors EventBlockWrite: the same block name and numbers, with the version now coming from
    // the reader.
    const uint32_t version = reader->BeginOfBlock("Event", 1, object.GetSerializationVersion(), 0);
    object.Serialize(reader.get(), version);
    reader->EndOfBlock();
}

// The ID managers of every ID member of the event families that no one
// has registered, for the life of the object.
class CEventIDManagers {
public:
    // Create this object before any event with ID members is filled, and keep it until the last
    // one is written.
    CEventIDManagers() {
        for (uint32_t key : {0x68D5322Du, 0x6C908ECDu, 0x94849E7Du, 0xA0773D5Du, 0xE2E1812Du, 0xD9EDD2FDu, 0x01B9E44Du,
                             0x644B28E4u}) {
            if (Tw::GetIDManagerByKey(key) == nullptr) m_Managers.push_back(std::make_unique<Tw::CIDManager>(key));
        }
    }

private:
    // Holds just the managers made here; those that were registered before are not owned.
    std::vector<std::unique_ptr<Tw::CIDManager>> m_Managers;
};

}  // namespace EventTest
