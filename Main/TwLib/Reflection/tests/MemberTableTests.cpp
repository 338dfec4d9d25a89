/*
 * Exercises member tables, which describe an object's fields by kind, name, offset and flags so
 * that generic code can serialize them. Small fixture types each build one static table and hand
 * it to a serializer together with their own address. The tests run these tables against a
 * recording serializer, which logs its calls as text, and against real XML and binary serializers
 * for round trips and error messages. An ID member needs a manager with its key to exist before it
 * is serialized, and creating an object while reading needs the class registration made at
 * namespace scope.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using Tw::Testing::MessageOf;

using namespace Tw;

// Links the Weapon descriptor of CAllKinds to the manager built in WeaponManager(); both sides
// must use the same key or the lookup finds nothing.
constexpr uint32_t kWeaponKey = 0x7E57D001;
// Must stay without a manager, because one test expects the lookup to fail. The value also appears
// in that test's expected message as 0x7e57dead, so the two have to change together.
constexpr uint32_t kMissingKey = 0x7E57DEAD;

// A member object.
struct SInner {
    uint32_t m_A = 0;
    CStr m_Label;

    // The table is built on the first call and then shared by all instances. That works because it
    // stores offsets rather than addresses; the object's address is passed in for each Serialize
    // call.
    static CMemberTable& Table() {
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SInner, m_A), "A", 0);
            InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SInner, m_Label), "Label", 0);
        });
        return table;
    }
    // The version is ignored because no entry of the table depends on it. SVersionedPart below
    // shows the other case.
    void Serialize(ISerializer* serializer, uint32_t /*version*/) { Table().Serialize(serializer, this); }
};

class CBasePart : public IObject {
public:
    uint32_t m_BaseValue = 0;

    uint32_t GetClassIdentifier() const override { return 0x7E570101; }
    // Differs from the version 1 of CAllKinds, so the logged "Block(1,2)" proves that the base
    // part is stored with its own version and not with that of the derived class.
    uint32_t GetSerializationVersion() const override { return 2; }
    void Serialize(ISerializer* serializer, uint32_t /*version*/) override { Table().Serialize(serializer, this); }

    static CMemberTable& Table() {
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CBasePart, m_BaseValue), "BaseValue", 0);
        });
        return table;
    }
};

// Holds a field for each value kind the dispatch test expects, plus a base part and a member
// object, so that one object covers the whole dispatch.
class CAllKinds : public CBasePart {
public:
    bool m_Bool = false;
    float m_Float = 0;
    double m_Double = 0;
    int8_t m_Int8 = 0;
    int16_t m_Int16 = 0;
    int32_t m_Int32 = 0;
    int64_t m_Int64 = 0;
    uint8_t m_UInt8 = 0;
    uint16_t m_UInt16 = 0;
    uint32_t m_UInt32 = 0;
    uint64_t m_UInt64 = 0;
    char m_Char = 0;
    uint32_t m_Weapon = 0;
    CStr m_Str;
    CWStr m_WStr;
    uint32_t m_Class = 0;
    SInner m_Inner;

    uint32_t GetClassIdentifier() const override { return 0x7E570102; }
    uint32_t GetSerializationVersion() const override { return 1; }
    // Does not call CBasePart::Serialize. The base class entry in the table already covers the
    // base part, and a direct call as well would store BaseValue twice.
    void Serialize(ISerializer* serializer, uint32_t /*version*/) override { Table().Serialize(serializer, this); }

    // The order of the b.Next() calls is the order of serialization, whatever the order of the
    // fields. Adding or moving an entry here also changes the expected call list and the XML text
    // checked below.
    static CMemberTable& Table() {
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CAllKinds, m_Bool), "Bool", 0);
            // The position of this entry decides when the base part is serialized: BaseValue comes
            // after Bool and before Float. It has no name, which is why the log shows <null> for
            // its block.
            InitMemberDescBaseClass<CAllKinds, CBasePart>(b.Next(), nullptr, 0);
            InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CAllKinds, m_Float), "Float", 0);
            // The general form takes the size by hand, and it must equal the size of the field.
            // The binary reader copies that many bytes to the offset, so a 4 given for the 2-byte
            // m_Int16 would overwrite its neighbour.
            InitMemberDescriptor(b.Next(), MemberKindDouble, "Double", TW_MEMBER_OFFSET(CAllKinds, m_Double), 8, 0, 0,
                                 nullptr);
            InitMemberDescriptor(b.Next(), MemberKindInt8, "Int8", TW_MEMBER_OFFSET(CAllKinds, m_Int8), 1, 0, 0, nullptr);
            InitMemberDescriptor(b.Next(), MemberKindInt16, "Int16", TW_MEMBER_OFFSET(CAllKinds, m_Int16), 2, 0, 0,
                                 nullptr);
            InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CAllKinds, m_Int32), "Int32", 0);
            InitMemberDescriptor(b.Next(), MemberKindInt64, "Int64", TW_MEMBER_OFFSET(CAllKinds, m_Int64), 8, 0, 0,
                                 nullptr);
            InitMemberDescriptor(b.Next(), MemberKindUInt8, "UInt8", TW_MEMBER_OFFSET(CAllKinds, m_UInt8), 1, 0, 0,
                                 nullptr);
            InitMemberDescriptor(b.Next(), MemberKindUInt16, "UInt16", TW_MEMBER_OFFSET(CAllKinds, m_UInt16), 2, 0, 0,
                                 nullptr);
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CAllKinds, m_UInt32), "UInt32", 0);
            InitMemberDescriptor(b.Next(), MemberKindUInt64, "UInt64", TW_MEMBER_OFFSET(CAllKinds, m_UInt64), 8, 0, 0,
                                 nullptr);
            InitMemberDescriptor(b.Next(), MemberKindChar, "Char", TW_MEMBER_OFFSET(CAllKinds, m_Char), 1, 0, 0,
                                 nullptr);
            // Stores the key and not a manager, so the table can be built before the manager
            // exists. The manager is looked up when the member is serialized.
            InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CAllKinds, m_Weapon), kWeaponKey, "Weapon", 0);
            InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CAllKinds, m_Str), "Str", 0);
            // The size is that of the string object. The length of the text is not known here and
            // comes from the stream when reading.
            InitMemberDescriptor(b.Next(), MemberKindWStr, "WStr", TW_MEMBER_OFFSET(CAllKinds, m_WStr),
                                 sizeof(CWStr), 0, 0, nullptr);
            InitMemberDescriptor(b.Next(), MemberKindClassID, "Class", TW_MEMBER_OFFSET(CAllKinds, m_Class), 4, 0, 0,
                                 nullptr);
            // The flag is passed on to the block that wraps the member; it is the 1 at the end of
            // "Block(1,1) Inner 1" in the expected log.
            InitMemberDescMemberObject<SInner>(b.Next(), TW_MEMBER_OFFSET(CAllKinds, m_Inner), "Inner",
                                               SerializationFlagOptional);
        });
        return table;
    }
};
// Runs before main, so the class is known by ID and by name when the tests start. The ID must
// equal the one from GetClassIdentifier(). The XML test relies on it to write the class name and
// to create the object again when reading.
const TClassRegistration<CAllKinds> s_AllKindsRegistration(0x7E570102, "CAllKinds");

// Has a single ID member whose key belongs to no manager, so serializing it must fail both when
// writing and when reading.
class CMissingManager : public IObject {
public:
    uint32_t m_Id = 0;
    uint32_t GetClassIdentifier() const override { return 0x7E570103; }
    void Serialize(ISerializer* serializer, uint32_t /*version*/) override {
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CMissingManager, m_Id), kMissingKey, "Id", 0);
        });
        table.Serialize(serializer, this);
    }
};

// Records every operation with its name, flags and, for blocks, versions.
class CRecordingSerializer final : public ISerializationWriter {
public:
    std::vector<std::string> calls;
    // The index the next registration will get. It rises by one per registration, so a test can
    // preset it and later see how many took place.
    int32_t nextTableIndex = 0;
    bool reading = false;

    // Builds one log line from operation, name and flags: Add("U32", "BaseValue", 0) gives "U32
    // BaseValue 0". A null name is replaced by "<null>", since appending a null pointer to a
    // string is undefined.
    void Add(const std::string& op, const char* name, uint32_t flags) {
        calls.push_back(op + " " + (name != nullptr ? name : "<null>") + " " + std::to_string(flags));
    }
    // Both versions go into the operation text, as in "Block(1,2)". The current version is
    // returned as if the stream had stored it, so no caller sees an older one.
    uint32_t BeginOfBlock(const char* name, uint32_t minVersion, uint32_t version, uint32_t flags) override {
        Add("Block(" + std::to_string(minVersion) + "," + std::to_string(version) + ")", name, flags);
        return version;
    }
    void EndOfBlock() override { calls.push_back("EndBlock"); }
    uint32_t BeginOfCollection(const char* name, uint32_t count, uint32_t flags) override {
        Add("Collection", name, flags);
        return count;
    }
    void EndOfCollection() override { calls.push_back("EndCollection"); }
    uint32_t BeginOfClassFactoryBlock(const char* name, uint32_t&, uint32_t version, uint32_t flags) override {
        Add("ClassBlock", name, flags);
        return version;
    }
    void EndOfClassFactoryBlock() override { calls.push_back("EndClassBlock"); }
    void SerializeAttributeStr(CStr&, const char* name, uint32_t flags) override { Add("AttrStr", name, flags); }
    void SerializeAttributeUInt32(uint32_t&, const char* name, uint32_t flags) override { Add("AttrU32", name, flags); }
    void SerializeAttributeID(uint32_t&, CIDManager*, const char* name, uint32_t flags) override {
        Add("AttrID", name, flags);
    }
    void SerializeWStr(CWStr&, const char* name, uint32_t flags) override { Add("WStr", name, flags); }
    void SerializeStr(CStr&, const char* name, uint32_t flags) override { Add("Str", name, flags); }
    void SerializeUInt64(uint64_t&, const char* name, uint32_t flags) override { Add("U64", name, flags); }
    void SerializeUInt32(uint32_t&, const char* name, uint32_t flags) override { Add("U32", name, flags); }
    void SerializeUInt16(uint16_t&, const char* name, uint32_t flags) override { Add("U16", name, flags); }
    void SerializeUInt8(uint8_t&, const char* name, uint32_t flags) override { Add("U8", name, flags); }
    void SerializeInt64(int64_t&, const char* name, uint32_t flags) override { Add("I64", name, flags); }
    void SerializeInt32(int32_t&, const char* name, uint32_t flags) override { Add("I32", name, flags); }
    void SerializeInt16(int16_t&, const char* name, uint32_t flags) override { Add("I16", name, flags); }
    void SerializeInt8(int8_t&, const char* name, uint32_t flags) override { Add("I8", name, flags); }
    void SerializeDouble(double&, const char* name, uint32_t flags) override { Add("Double", name, flags); }
    void SerializeFloat(float&, const char* name, uint32_t flags) override { Add("Float", name, flags); }
    void SerializeBool(bool&, const char* name, uint32_t flags) override { Add("Bool", name, flags); }
    void SerializeChar(char&, const char* name, uint32_t flags) override { Add("Char", name, flags); }
    // Logs the name of the manager it was given, so the test can tell that the key in the
    // descriptor was resolved to the right manager and not just that an ID was serialized.
    void SerializeID(uint32_t&, CIDManager* manager, const char* name, uint32_t flags) override {
        Add(std::string("ID[") + (manager != nullptr ? manager->GetManagerName().c_str() : "none") + "]", name, flags);
    }
    void SerializeIDOrRegister(uint32_t&, CIDManager*, const char* name, uint32_t flags) override {
        Add("IDOrRegister", name, flags);
    }
    void SerializeClassID(uint32_t&, const char* name, uint32_t flags) override { Add("ClassID", name, flags); }
    void SerializeTextW(CWStr&) override { calls.push_back("TextW"); }
    void SerializeText(CStr&) override { calls.push_back("Text"); }
    void SerializeBytes(void*, uint32_t, const char* name, uint32_t flags) override { Add("Bytes", name, flags); }
    void SerializeFormatted(void*, const SValueSerializer*, const char* name, uint32_t flags) override {
        Add("Formatted", name, flags);
    }
    int32_t RegisterMemberTable(SMemberDescriptor*) override { return nextTableIndex++; }
    // Asks for the mapping step, in which a reader clears the checked byte of a table. The epoch
    // test depends on this being true.
    bool NeedsMemberMapping() override { return true; }
    void CloseBlockOnState(IStream&, CState*) override {}
    void CloseCollectionOnState(IStream&, CState*) override {}
    CState* SaveState() override { return nullptr; }
    void FreeState(CState*) override {}

    // Sets the base class's own flag, so code that asks for the direction sees a reader although
    // the class derives from the writer interface. The epoch test uses it to take the reading
    // path.
    void SetReading(bool value) { m_Reading = value ? 1 : 0; }
};

// The manager is created on the first call and lives until the program ends. Tests that serialize
// m_Weapon call this first, so they do not depend on the order in which tests run.
CIDManager& WeaponManager() {
    static CIDManager manager(kWeaponKey, "Weapons");
    return manager;
}

TEST(MemberTable, LoopDispatchesEveryKindInTableOrder) {
    // Called only for its effect: the manager has to exist before Serialize looks up the key of
    // the Weapon member.
    WeaponManager();
    CAllKinds object;
    CRecordingSerializer recorder;
    object.Serialize(&recorder, 1);
    // Each entry is operation, name and flags. The comparison covers the whole list, so a missing,
    // extra or reordered call fails the test.
    const std::vector<std::string> expected = {
        "Bool Bool 0",
        // The base class part: a flagged block with the base's version, no name.
        "Block(1,2) <null> 64", "U32 BaseValue 0", "EndBlock",
        "Float Float 0", "Double Double 0", "I8 Int8 0", "I16 Int16 0", "I32 Int32 0", "I64 Int64 0", "U8 UInt8 0",
        "U16 UInt16 0", "U32 UInt32 0", "U64 UInt64 0", "Char Char 0", "ID[Weapons] Weapon 0", "Str Str 0",
        "WStr WStr 0", "ClassID Class 0",
        // A member object: a child block named after the member, version 1, with its flags.
        "Block(1,1) Inner 1", "U32 A 0", "Str Label 0", "EndBlock"};
    EXPECT_EQ(recorder.calls, expected);
}

TEST(MemberTable, EmptyTableSerializesNothing) {
    // Even a builder that adds nothing gives a table of two entries, a header at index 0 and an
    // end mark at index 1. Loops over members therefore start at table + 1 and stop at the end
    // mark, and CountMemberEntries counts neither of the two.
    static CMemberTable empty([](CMemberTable::CBuilder&) {});
    EXPECT_EQ(CountMemberEntries(empty.GetTable()), 0u);
    EXPECT_EQ(empty.GetTable()[0].kind, MemberKindHeader);
    EXPECT_EQ(empty.GetTable()[1].kind, MemberKindEnd);
    CRecordingSerializer recorder;
    // Any address will do, because a table without members never touches the object.
    int dummy = 0;
    empty.Serialize(&recorder, &dummy);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(MemberTable, IDMemberWithoutManagerFails) {
    CMissingManager object;
    CMemoryStream out;
    std::unique_ptr<ISerializationWriter> writer(CreateSerializationWriter(SerializationModeXml, &out, false));
    writer->BeginOfBlock("root", 1, 1, 0);
    // The writer reports the bare message, while the reader below adds the position in the file
    // and the key.
    EXPECT_EQ(MessageOf([&] { object.Serialize(writer.get(), 1); }), "ID manager not registered!");

    CMemoryStream in;
    const char xml[] = "<?xml version=\"1.0\"?><root><Id>x</Id></root>";
    // The - 1 leaves out the terminating zero of the literal, which is not part of the XML text.
    in.Write(xml, sizeof xml - 1);
    std::unique_ptr<ISerializationReader> reader(CreateSerializationReader(&in, false, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    EXPECT_EQ(MessageOf([&] { object.Serialize(reader.get(), 1); }),
              "Error while reading XML file!\nThe error location is <root> in line 1.\nID manager 0x7e57dead not registered!");
}

TEST(MemberTable, XmlRoundTripOfEveryKindWithBasePartInsideTheDerivedElement) {
    CIDManager& weapons = WeaponManager();
    CAllKinds source;
    // Most numbers lie outside the range of the next smaller or the signed type, so a wrong width
    // or sign shows up: 200 is above 127, -300 below -128, 60000 above 32767 and 4000000000 above
    // 2147483647.
    source.m_Bool = true;
    source.m_BaseValue = 77;
    source.m_Float = 0.25f;
    // Has no exact binary value and is compared for equality after reading, so the text must carry
    // enough digits to give back the same double.
    source.m_Double = -1.0 / 3.0;
    source.m_Int8 = -7;
    source.m_Int16 = -300;
    source.m_Int32 = -70000;
    source.m_Int64 = -5000000000LL;
    source.m_UInt8 = 200;
    source.m_UInt16 = 60000;
    source.m_UInt32 = 4000000000u;
    source.m_UInt64 = 10000000000000000000ull;
    // This character and the <, > and quotes in m_Str have a meaning in XML, so they come back
    // unchanged only if they are escaped on writing and restored on reading.
    source.m_Char = '&';
    source.m_Weapon = weapons.RegisterID("Axe");
    source.m_Str = "tab\there <lt> \"q\"";
    // Takes two and three bytes in UTF-8 for its last two characters, which checks the conversion
    // in both directions.
    source.m_WStr = u"wide \u00e9\u4e2d";
    source.m_Class = 0x7E570102;
    source.m_Inner.m_A = 12;
    source.m_Inner.m_Label = "inner";

    CMemoryStream stream;
    {
        std::unique_ptr<ISerializationWriter> writer(CreateSerializationWriter(SerializationModeXml, &stream, false));
        writer->WriteObject(&source, "Object", 0);
        writer->Finish();
    }
    const std::string text(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    // BaseValue stands directly after Bool at the same depth. In XML the base part gets no element
    // of its own, unlike the member object Inner below.
    EXPECT_NE(text.find("<Object classname=\"CAllKinds\">\r\n <Bool>true</Bool>\r\n <BaseValue>77</BaseValue>\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" <Inner>\r\n  <A>12</A>\r\n  <Label>inner</Label>\r\n </Inner>\r\n"), std::string::npos) << text;
    // The class ID is written as the registered class name, not as a number.
    EXPECT_NE(text.find(" <Class>CAllKinds</Class>\r\n"), std::string::npos);

    std::unique_ptr<ISerializationReader> reader(CreateSerializationReader(&stream, false, false));
    // The caller owns the new object. Its type comes from the classname attribute, so the cast
    // below also proves that the right class was created.
    std::unique_ptr<IObject> created(reader->ReadNewObject("Object", 0));
    auto* copy = dynamic_cast<CAllKinds*>(created.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->m_Bool);
    EXPECT_EQ(copy->m_BaseValue, 77u);
    EXPECT_EQ(copy->m_Float, 0.25f);
    EXPECT_EQ(copy->m_Double, -1.0 / 3.0);
    EXPECT_EQ(copy->m_Int8, -7);
    EXPECT_EQ(copy->m_Int16, -300);
    EXPECT_EQ(copy->m_Int32, -70000);
    EXPECT_EQ(copy->m_Int64, -5000000000LL);
    EXPECT_EQ(copy->m_UInt8, 200);
    EXPECT_EQ(copy->m_UInt16, 60000);
    EXPECT_EQ(copy->m_UInt32, 4000000000u);
    EXPECT_EQ(copy->m_UInt64, 10000000000000000000ull);
    EXPECT_EQ(copy->m_Char, '&');
    EXPECT_EQ(copy->m_Weapon, source.m_Weapon);
    EXPECT_STREQ(copy->m_Str.c_str(), source.m_Str.c_str());
    EXPECT_EQ(copy->m_WStr, source.m_WStr);
    EXPECT_EQ(copy->m_Class, 0x7E570102u);
    EXPECT_EQ(copy->m_Inner.m_A, 12u);
    EXPECT_STREQ(copy->m_Inner.m_Label.c_str(), "inner");
}

// A member object with a version of its own, as settings objects keep one:
// "Late" came with version 3 and is read only from version 3 on.
struct SVersionedPart {
    uint32_t m_Old = 0;
    uint32_t m_Late = 0;
    // Keeps the version passed in while reading. It starts at 0 and is not stored, so a 3 in the
    // copy can only have come through the Serialize call.
    uint32_t m_ReadVersion = 0;

    uint32_t GetSerializationVersion() const { return 3; }
    void Serialize(ISerializer* serializer, uint32_t version) {
        if (serializer->IsReading()) m_ReadVersion = version;
        serializer->SerializeUInt32(m_Old, "Old", 0);
        // Writing always includes Late, whereas reading takes it only for versions above 2. With a
        // stored version of 2 the data holds no Late, so reading it would take the bytes of
        // whatever follows; m_Late keeps its 0 instead.
        if (version > 2 || !serializer->IsReading()) serializer->SerializeUInt32(m_Late, "Late", 0);
    }
};

struct SVersionedHolder {
    SVersionedPart m_Part;

    void Serialize(ISerializer* serializer) {
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            // Unlike the plain member object descriptor, whose block is logged with version 1,
            // this one uses the part's own GetSerializationVersion().
            InitMemberDescVersionedMemberObject<SVersionedPart>(b.Next(), TW_MEMBER_OFFSET(SVersionedHolder, m_Part),
                                                                "Part", 0);
        });
        table.Serialize(serializer, this);
    }
};

TEST(MemberTable, AVersionedMemberObjectReadsWithTheVersionItStored) {
    for (const uint32_t mode : {uint32_t{SerializationModeXml}, uint32_t{SerializationModeBinary}}) {
        SCOPED_TRACE(mode);
        SVersionedHolder source;
        source.m_Part.m_Old = 5;
        source.m_Part.m_Late = 9;
        auto stream = std::make_unique<CMemoryStream>();
        {
            std::unique_ptr<ISerializationWriter> writer(CreateSerializationWriter(mode, stream.get(), false));
            writer->BeginOfBlock("Holder", 1, 1, 0);
            source.Serialize(writer.get());
            writer->EndOfBlock();
            writer->Finish();
        }
        // Writing leaves the position at the end, and reading has to start at the file header.
        stream->SetPosition(0);
        // The reader takes over the stream: release() gives up the pointer and the true makes the
        // reader delete it.
        std::unique_ptr<ISerializationReader> reader(CreateSerializationReader(stream.release(), true, false));
        SVersionedHolder copy;
        reader->BeginOfBlock("Holder", 1, 1, 0);
        copy.Serialize(reader.get());
        reader->EndOfBlock();
        EXPECT_EQ(copy.m_Part.m_ReadVersion, 3u);
        EXPECT_EQ(copy.m_Part.m_Old, 5u);
        EXPECT_EQ(copy.m_Part.m_Late, 9u);
    }
}

TEST(MemberTable, RegistrationStepRunsOncePerEpoch) {
    // Offset 0 lets a plain uint32_t stand in as the object, since its only member is the value
    // itself.
    static CMemberTable table([](CMemberTable::CBuilder& b) { InitMemberDescUInt32(b.Next(), 0, "V", 0); });
    uint32_t value = 0;
    CRecordingSerializer writer;
    // Starting at 4 makes the index recognisable: a first registration gives 4 and leaves 5 here,
    // while a second would give 5 and leave 6.
    writer.nextTableIndex = 4;
    // Opens a new epoch, so the next Serialize call has to register the table whatever happened
    // before.
    StartSerializationEpoch();
    table.Serialize(&writer, &value);
    EXPECT_EQ(table.GetTableIndex(), 4);
    table.Serialize(&writer, &value);  // same epoch: not registered again
    EXPECT_EQ(table.GetTableIndex(), 4);
    EXPECT_EQ(writer.nextTableIndex, 5);

    // A reader that needs mapping clears the checked byte once per epoch.
    CRecordingSerializer reader;
    reader.SetReading(true);
    // Set by hand as a marker, so that the checks below can tell whether the registration step has
    // run and cleared it.
    SetMemberTableChecked(table.GetTable(), true);
    table.Serialize(&reader, &value);  // still the same epoch: the bytes stay
    EXPECT_TRUE(IsMemberTableChecked(table.GetTable()));
    StartSerializationEpoch();
    table.Serialize(&reader, &value);
    EXPECT_FALSE(IsMemberTableChecked(table.GetTable()));
}

}  // namespace
