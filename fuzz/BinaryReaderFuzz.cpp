// Feeds arbitrary bodies to the binary and lean binary readers, plain and
// with mapping, through a class whose member table covers every member kind.
// The first byte selects the form; the "bin1" header is put in front of the
// rest.  Bad input must end in Tw::CException, never in a crash, a hang or
// unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "TwLib/Core/Object.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// Two entry points share one set of classes. LLVMFuzzerInitialize can write sample bodies through
// CEveryKind::Serialize, and LLVMFuzzerTestOneInput reads a body back through the same method, so
// one member table defines both directions. CEveryKind reaches CBase and SPart through entries of
// its table, and each of those has a table of its own. The ID member refers to its manager only by
// key, so both entry points call FuzzManager() before an object is serialized. Names and order of
// the block, the collection and the last object must stay the same in writer and reader.
constexpr uint32_t kFuzzManagerKey = 0x7F0F0001;

struct SPart {
    uint32_t m_Value = 0;
    Tw::CStr m_Text;
    void Serialize(Tw::ISerializer* s, uint32_t) {
        // Built on the first call and then shared by all instances. It holds only offsets, and the
        // object is supplied by passing this to table.Serialize.
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
            Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SPart, m_Value), "Value", 0);
            Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SPart, m_Text), "Text", 0);
        });
        table.Serialize(s, this);
    }
};

class CBase : public Tw::IObject {
public:
    int32_t m_BaseValue = 0;
    uint32_t GetClassIdentifier() const override { return 0x7F0F0101; }
    uint32_t GetSerializationVersion() const override { return 1; }
    void Serialize(Tw::ISerializer* s, uint32_t) override {
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
            Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CBase, m_BaseValue), "BaseValue", 0);
        });
        table.Serialize(s, this);
    }
};

class CEveryKind : public CBase {
public:
    bool m_Bool = false;
    float m_Float = 0;
    double m_Double = 0;
    int8_t m_I8 = 0;
    int16_t m_I16 = 0;
    int32_t m_I32 = 0;
    int64_t m_I64 = 0;
    uint8_t m_U8 = 0;
    uint16_t m_U16 = 0;
    uint32_t m_U32 = 0;
    uint64_t m_U64 = 0;
    char m_Char = 0;
    uint32_t m_ID = 0;
    Tw::CStr m_Str;
    Tw::CWStr m_WStr;
    uint32_t m_Class = 0;
    SPart m_Part;

    uint32_t GetClassIdentifier() const override { return 0x7F0F0102; }
    void Serialize(Tw::ISerializer* s, uint32_t) override {
        using namespace Tw;
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            // Brings in m_BaseValue through CBase's own table. This method never calls
            // CBase::Serialize itself, so without this entry the base part would be left out.
            InitMemberDescBaseClass<CEveryKind, CBase>(b.Next(), nullptr, 0);
            InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEveryKind, m_Bool), "Bool", 0);
            InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEveryKind, m_Float), "Float", 0);
            // The number after the offset is the member's size in bytes: 8 for a double, 2 for an
            // int16_t. It has to change together with the field's type.
            InitMemberDescriptor(b.Next(), MemberKindDouble, "Double", TW_MEMBER_OFFSET(CEveryKind, m_Double), 8, 0, 0, nullptr);
            InitMemberDescriptor(b.Next(), MemberKindInt8, "I8", TW_MEMBER_OFFSET(CEveryKind, m_I8), 1, 0, 0, nullptr);
            InitMemberDescriptor(b.Next(), MemberKindInt16, "I16", TW_MEMBER_OFFSET(CEveryKind, m_I16), 2, 0, 0, nullptr);
            InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEveryKind, m_I32), "I32", 0);
            InitMemberDescriptor(b.Next(), MemberKindInt64, "I64", TW_MEMBER_OFFSET(CEveryKind, m_I64), 8, 0, 0, nullptr);
            InitMemberDescriptor(b.Next(), MemberKindUInt8, "U8", TW_MEMBER_OFFSET(CEveryKind, m_U8), 1, 0, 0, nullptr);
            InitMemberDescriptor(b.Next(), MemberKindUInt16, "U16", TW_MEMBER_OFFSET(CEveryKind, m_U16), 2, 0, 0, nullptr);
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CEveryKind, m_U32), "U32", 0);
            InitMemberDescriptor(b.Next(), MemberKindUInt64, "U64", TW_MEMBER_OFFSET(CEveryKind, m_U64), 8, 0, 0, nullptr);
            InitMemberDescriptor(b.Next(), MemberKindChar, "Char", TW_MEMBER_OFFSET(CEveryKind, m_Char), 1, 0, 0, nullptr);
            InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEveryKind, m_ID), kFuzzManagerKey, "ID", 0);
            InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEveryKind, m_Str), "Str", 0);
            InitMemberDescriptor(b.Next(), MemberKindWStr, "WStr", TW_MEMBER_OFFSET(CEveryKind, m_WStr), sizeof(CWStr), 0, 0, nullptr);
            InitMemberDescriptor(b.Next(), MemberKindClassID, "Class", TW_MEMBER_OFFSET(CEveryKind, m_Class), 4, 0, 0, nullptr);
            InitMemberDescMemberObject<SPart>(b.Next(), TW_MEMBER_OFFSET(CEveryKind, m_Part), "Part", 0);
        });
        table.Serialize(s, this);
    }
};

Tw::CIDManager& FuzzManager() {
    static Tw::CIDManager manager(kFuzzManagerKey, "Fuzz");
    // The initializer of this static runs once per process, so the names are not registered again
    // for every input.
    static const bool filled = [] {
        manager.RegisterID("A");
        manager.RegisterID("B");
        // Entries 1 and 2 are swapped and 0 keeps its value, so a remapped 1 or 2 differs from the
        // number stored.
        manager.GetRemapTable() = {0, 2, 1};
        return true;
    }();
    (void)filled;
    return manager;
}

}  // namespace

// With TW_FUZZ_WRITE_SEEDS set, writes one seed per form (selector byte and
// the body behind the 12-byte header, made by our own writers) and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = getenv("TW_FUZZ_WRITE_SEEDS");
    if (folder == nullptr) return 0;
    FuzzManager();
    for (uint8_t selector = 0; selector < 4; ++selector) {
        const bool lean = (selector & 1) != 0;
        // Bit 1 asks the writer for descriptions here and the reader for mapping in the fuzz
        // target. Selector 2 therefore writes the plain form with descriptions, which is later
        // read with mapping.
        const bool descriptions = (selector & 2) != 0;
        Tw::CMemoryStream out;
        {
            // The inner scope destroys the writer before out is read, and out outlives the pointer
            // the writer was given.
            std::unique_ptr<Tw::ISerializationWriter> w(Tw::CreateSerializationWriter(lean ? 2 : 1, &out, descriptions));
            // The first object keeps its defaults, so the seed holds empty as well as filled
            // strings.
            CEveryKind objects[2];
            objects[1].m_Str = "text";
            objects[1].m_ID = 1;
            objects[1].m_Part.m_Text = "part";
            w->BeginOfBlock("Root", 1, 1, 0);
            // The count must equal the number of objects the loop writes.
            w->BeginOfCollection("Objects", 2, 0);
            for (CEveryKind& o : objects) o.Serialize(w.get(), 1);
            w->EndOfCollection();
            // Gives the target's ReadNewObject call a matching entry, here a null object.
            w->WriteObject(nullptr, "Polymorphic", 0);
            w->EndOfBlock();
            w->Finish();
        }
        const std::string path = std::string(folder) + "/form-" + std::to_string(selector);
        if (FILE* file = fopen(path.c_str(), "wb")) {
            fwrite(&selector, 1, 1, file);
            // Drops the header, since the target builds its own from the selector byte.
            fwrite(out.GetData() + 12, 1, out.GetSize() - 12, file);
            fclose(file);
        }
    }
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // data[0] needs at least one byte. The 1 MiB limit also keeps the cast of size - 1 to 32 bits
    // lossless.
    if (size < 1 || size > (1u << 20)) return 0;
    FuzzManager();
    const bool lean = (data[0] & 1) != 0;
    const bool mapping = (data[0] & 2) != 0;
    try {
        auto stream = std::make_unique<Tw::CMemoryStream>();
        // Stored little-endian, the first word is the bytes 62 69 6E 31, "bin1". Three words of 4
        // bytes give the 12 that the seeds leave out.
        const uint32_t header[3] = {0x316E6962u, 1u, lean ? 1u : 0u};
        stream->Write(header, sizeof header);
        stream->Write(data + 1, static_cast<uint32_t>(size - 1));
        stream->SetName("fuzz.bin");
        // release() gives up the stream before the call, so the reader has to take it over.
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, mapping));
        reader->BeginOfBlock("Root", 1, 0, 0);
        const uint32_t count = reader->BeginOfCollection("Objects", 0, 0);
        // The count comes from the input. A claimed 1000 still reads only 64 objects, and
        // EndOfCollection then runs with elements left unread.
        for (uint32_t i = 0; i < count && i < 64; ++i) {
            CEveryKind object;
            object.Serialize(reader.get(), 1);
        }
        reader->EndOfCollection();
        // May be null, as it is in the seeds; otherwise the unique_ptr deletes the object, also
        // when EndOfBlock throws.
        std::unique_ptr<Tw::IObject> created(reader->ReadNewObject("Polymorphic", 0));
        reader->EndOfBlock();
    } catch (const Tw::CException&) {
    }
    return 0;
}
