/*
 * Runs the reader and writer factories end to end: small objects are written to memory as XML,
 * binary or gzip, the bytes or texts are compared, and a reader chosen from the first bytes of the
 * stream brings the values back. The classes at the top are the objects stored, and their
 * registrations let a reader create them. Some tests swap process-wide state, namely the gzip
 * inflater, the log file and the notify sink, and put it back or close it before they end. Streams
 * written and then read need their position set to 0 in between.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "TwLib/Compression/Gzip.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Errors/UserNotify.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/GzipSerializationWriters.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Serialization/tests/InMemoryFileSystem.h"
#include "TwLib/FileSystem/OSFileSystem.h"
#include "TwLib/Streams/FileStream.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Xml/XmlSerializationReader.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using Tw::Testing::MessageOf;
using Tw::Testing::StreamWith;

using namespace Tw;

// Takes the bytes from the start of the buffer up to the size, whatever the current position is,
// so a stream just written needs no rewinding. The explicit length keeps zero bytes too.
std::string Text(const CMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

class CPoint : public IObject {
public:
    int32_t m_X = 0;
    int32_t m_Y = 0;
    // In decimal this is 2119631361, the number the mismatch message in PolymorphicObjects shows
    // for the stored object. The registration below must carry the same value.
    uint32_t GetClassIdentifier() const override { return 0x7E570201; }
    uint32_t GetSerializationVersion() const override { return 1; }
    void Serialize(ISerializer* s, uint32_t /*version*/) override {
        s->SerializeInt32(m_X, "X", 0);
        // The optional flag is on Y alone, so a stored point has to hold an X.
        s->SerializeInt32(m_Y, "Y", SerializationFlagOptional);
    }
};
// ReadNewObject gets only what the stream holds about the class, for example classname="CPoint" in
// XML. This entry connects that name and the identifier with a class that can be created.
const TClassRegistration<CPoint> s_PointRegistration(0x7E570201, "CPoint");

class CLine : public IObject {
public:
    CStr m_Label;
    uint32_t GetClassIdentifier() const override { return 0x7E570202; }
    void Serialize(ISerializer* s, uint32_t /*version*/) override { s->SerializeStr(m_Label, "Label", 0); }
};
const TClassRegistration<CLine> s_LineRegistration(0x7E570202, "CLine");

// Another class that reads the same values as CPoint.
class CPointLike : public IObject {
public:
    // Only X is read, so the Y of a stored CPoint is passed over. The class has no registration
    // because the tests only read into an existing object of it.
    int32_t m_X = 0;
    uint32_t GetClassIdentifier() const override { return 0x7E570204; }
    void Serialize(ISerializer* s, uint32_t /*version*/) override { s->SerializeInt32(m_X, "X", 0); }
};

struct SConfig : public IObject {
    uint32_t m_Limit = 0;
    uint32_t GetClassIdentifier() const override { return 0x7E570203; }
    uint32_t GetSerializationVersion() const override { return 3; }
    // Keeps the version that Serialize was given, so a test can tell which one the reader passed
    // when the document itself holds none.
    uint32_t m_ReadVersion = 0;
    void Serialize(ISerializer* s, uint32_t version) override {
        m_ReadVersion = version;
        s->SerializeUInt32(m_Limit, "Limit", 0);
    }
};

// Classes answering version 0 (the default of IObject), one as the base part
// of the other.
class CUnversionedBase : public IObject {
public:
    int32_t m_Base = 0;
    uint32_t GetClassIdentifier() const override { return 0x7E570205; }
    void Serialize(ISerializer* s, uint32_t) override { s->SerializeInt32(m_Base, "Base", 0); }
};

class CUnversioned : public CUnversionedBase {
public:
    int32_t m_Own = 0;
    uint32_t GetClassIdentifier() const override { return 0x7E570206; }
    void Serialize(ISerializer* s, uint32_t) override {
        // The table is built once, on the first call, and then serves all objects of the class. It
        // therefore holds member offsets, and the object itself is handed over with each Serialize
        // call. The base class entry brings in m_Base, which this class would otherwise leave out
        // of its stored form.
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            InitMemberDescBaseClass<CUnversioned, CUnversionedBase>(b.Next(), nullptr, 0);
            InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CUnversioned, m_Own), "Own", 0);
        });
        table.Serialize(s, this);
    }
};
const TClassRegistration<CUnversioned> s_UnversionedRegistration(0x7E570206, "CUnversioned");

// Gives the complete XML text that the body produces. The stream is declared before the writer so
// that it outlives it, and Finish runs before the text is taken, so that nothing the writer still
// holds back is missing.
std::string WriteXml(const std::function<void(ISerializationWriter&)>& body) {
    CMemoryStream out;
    std::unique_ptr<ISerializationWriter> writer(CreateSerializationWriter(SerializationModeXml, &out, false));
    body(*writer);
    writer->Finish();
    return Text(out);
}

TEST(SerializerFactory, ReaderChoiceByStreamHead) {
    const std::string xml = "<?xml version=\"1.0\"?><r><v>5</v></r>";
    const std::string bom = "\xEF\xBB\xBF" + xml;
    // The same document with and without the three-byte UTF-8 mark must lead to the XML reader and
    // the same value.
    for (const std::string& bytes : {xml, bom}) {
        // The true hands the stream to the reader, which is why the smart pointer releases it
        // here. In the calls that pass false the test keeps the stream and must let it outlive the
        // reader.
        std::unique_ptr<ISerializationReader> reader(CreateSerializationReader(StreamWith(bytes).release(), true, false));
        ASSERT_NE(dynamic_cast<CXmlSerializationReader*>(reader.get()), nullptr);
        uint32_t v = 0;
        reader->BeginOfBlock("r", 1, 1, 0);
        reader->SerializeUInt32(v, "v", 0);
        EXPECT_EQ(v, 5u);
    }
    // The document takes the stream's name.
    std::unique_ptr<ISerializationReader> named(CreateSerializationReader(StreamWith(xml, "Config\\a.xml").release(), true, false));
    EXPECT_STREQ(dynamic_cast<CXmlSerializationReader*>(named.get())->GetDocument()->GetFileName().c_str(), "Config\\a.xml");

    struct SCase {
        std::string bytes;
        std::string expected;
    };
    // A header has to stand at the very start: one gzip byte alone, leading blanks, or a byte
    // order mark without an XML declaration are all refused. The last case has a gzip start and
    // fails later, with another message. Its length of 11 (4 bytes and the 7 of "garbage") is
    // given because the zero byte would otherwise end the string early.
    const SCase refused[] = {
        {"\x1F", "Invalid stream s (no valid header)"},
        {"", "Invalid stream s (no valid header)"},
        {"<r><v>5</v></r>", "Invalid stream s (no valid header)"},
        {"   <?xml version=\"1.0\"?><r/>", "Invalid stream s (no valid header)"},
        {"\xEF\xBB\xBF<r/>", "Invalid stream s (no valid header)"},
        {std::string("\x1F\x8B\x08\x00garbage", 11), "Invalid gzip compressed stream s"},
    };
    for (const SCase& c : refused) {
        EXPECT_EQ(MessageOf([&] { CreateSerializationReader(StreamWith(c.bytes).release(), true, false); }),
                  c.expected);
    }
    // A stream that is not owned is left to the caller.
    auto kept = StreamWith("nope");
    // The refusal must not delete the stream: its 4 bytes are still there when the next line asks
    // for the size.
    EXPECT_THROW(CreateSerializationReader(kept.get(), false, false), CException);
    EXPECT_EQ(kept->GetSize(), 4u);
}

TEST(SerializerFactory, GzipXmlIsWrittenAndReadBack) {
    // A tiny document (its compressed form is longer than the document) and
    // an incompressible one: both must be written, never silently dropped.
    std::mt19937 random(12345);
    // The seed is fixed, so each run compresses the same text.
    std::string noise;
    // The characters run from '!' (33) to 'z' (33 + 89 = 122). That leaves out blanks and control
    // characters but includes "&", "<" and ">", so the value also passes through the escaping.
    for (int i = 0; i < 3000; ++i) noise.push_back(static_cast<char>('!' + random() % 90));
    for (const std::string& value : {std::string("x"), noise}) {
        CMemoryStream target;
        std::unique_ptr<ISerializationWriter> writer(CreateGzipSerializationWriter(false, &target, false));
        CStr text = value.c_str();
        writer->BeginOfBlock("r", 1, 1, 0);
        writer->SerializeStr(text, "v", 0);
        writer->EndOfBlock();
        EXPECT_EQ(target.GetSize(), 0u);  // everything is written at the end
        writer->Finish();
        // A gzip stream has a header of at least 10 bytes and a trailer of 8, so more than 18
        // bytes means that compressed data lies between them.
        ASSERT_GT(target.GetSize(), 18u);
        EXPECT_EQ(target.GetData()[0], 0x1F);
        EXPECT_EQ(target.GetData()[1], 0x8B);

        // The factory looks at the head of the stream from the current position, which the writing
        // has left at the end.
        target.SetPosition(0);
        std::unique_ptr<ISerializationReader> reader(CreateSerializationReader(&target, false, false));
        CStr read;
        reader->BeginOfBlock("r", 1, 1, 0);
        reader->SerializeStr(read, "v", 0);
        EXPECT_EQ(std::string(read.c_str()), value);
    }
}

TEST(SerializerFactory, FailedGzipCompressionThrowsAndWritesNothing) {
    CMemoryStream nothing;
    CMemoryStream target;
    // An empty source counts as a failure and is reported by exception. The target must stay
    // empty, so that no partial gzip stream is left behind.
    EXPECT_EQ(MessageOf([&] { WriteGzipCompressed(target, nothing); }), "Gzip compression of 0 bytes failed!");
    EXPECT_EQ(target.GetSize(), 0u);
}

TEST(SerializerFactory, GzipWriterFinishesOnDeletionAndRefusesWithoutInflater) {
    CMemoryStream target;
    {
        // Finish is not called here. The end of the inner scope deletes the writer, and that alone
        // has to put the complete document into the target, which is declared outside to be still
        // there afterwards.
        std::unique_ptr<ISerializationWriter> writer(CreateGzipSerializationWriter(false, &target, false));
        writer->BeginOfBlock("r", 1, 1, 0);
        writer->EndOfBlock();
    }
    ASSERT_GT(target.GetSize(), 0u);
    CMemoryStream plain;
    ASSERT_TRUE(GzipInflate(plain, target.GetData(), target.GetSize()));
    EXPECT_EQ(Text(plain), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r></r>\r\n");

    // The inflater is one setting for the whole process. The message is stored first and the old
    // function put back before the comparison, so a failed check can't leave later tests without
    // gzip reading.
    const GzipInflaterFunction previous = GetGzipInflater();
    SetGzipInflater(nullptr);
    target.SetPosition(0);
    const std::string message = MessageOf([&] { CreateSerializationReader(&target, false, false); });
    SetGzipInflater(previous);
    EXPECT_EQ(message, "Gzip compressed streams aren't supported");
}

// A stream that refuses every write once it is full.
class CFullingStream final : public CMemoryStream {
public:
    // Switched on only after the writer is created and the body written, so that the first refused
    // write falls into Finish or into the deletion.
    bool m_Full = false;
    void Write(const void* buffer, uint32_t count) override {
        // A write of zero bytes still passes on a full stream, since it needs no room.
        if (m_Full && count != 0) ThrowFormattedError("The disk is full!");
        CMemoryStream::Write(buffer, count);
    }
};

TEST(SerializerFactory, WritersThatCannotCompleteThrowFromFinishAndOnlyLogWhenDeleted) {
    struct SCase {
        const char* Name;
        std::function<ISerializationWriter*(IStream*)> Create;
    };
    // The test needs writers that still have bytes to deliver when Finish is called. One that had
    // already written everything would meet no full stream and throw nothing.
    const SCase cases[] = {
        {"binary with descriptions", [](IStream* s) { return CreateSerializationWriter(SerializationModeBinary, s, true); }},
        {"lean binary with descriptions",
         [](IStream* s) { return CreateSerializationWriter(SerializationModeLeanBinary, s, true); }},
        {"gzip XML", [](IStream* s) { return CreateGzipSerializationWriter(false, s, false); }},
        {"gzip binary", [](IStream* s) { return CreateGzipSerializationWriter(true, s, true); }},
    };
    Testing::CTempFolder folder;
    const std::string logPath = folder / "run.log";
    ASSERT_TRUE(OpenLogFile(logPath.c_str(), 0));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto writeBody = [](ISerializationWriter& writer) {
            CPoint point;
            point.m_X = 4;
            writer.BeginOfBlock("r", 1, 1, 0);
            writer.WriteObject(&point, "Point", 0);
            writer.EndOfBlock();
        };
        {
            // Declared before the writer and so destroyed after it: a writer may still use its
            // stream while it is being deleted, as the second block below relies on.
            CFullingStream target;
            std::unique_ptr<ISerializationWriter> writer(c.Create(&target));
            writeBody(*writer);
            target.m_Full = true;
            EXPECT_EQ(MessageOf([&] { writer->Finish(); }), "The disk is full!");
        }
        {
            // Deleted without Finish by its smart pointer: the failure is
            // logged; the process goes on.
            CFullingStream target;
            std::unique_ptr<ISerializationWriter> writer(c.Create(&target));
            writeBody(*writer);
            target.m_Full = true;
            // A destructor that let the exception out would end the process, so reaching the next
            // line is already part of the check.
            writer.reset();
        }
    }
    // The log is closed before its file is read, so that all lines have reached the disk. It
    // collects the messages of all the cases, and the loop below looks for each kind of writer in
    // that one text.
    CloseLog();
    const std::string log = Testing::ReadFileBytes(logPath);
    for (const char* kind : {"The binary serialization writer", "The gzip XML serialization writer",
                             "The gzip binary serialization writer"}) {
        EXPECT_NE(log.find(std::string(kind) +
                           " was deleted without Finish and could not complete its output: The disk is full!"),
                  std::string::npos)
            << kind << "\n"
            << log;
    }
}

// Files far beyond what a whole-file read may take are refused by their full
// size before anything is allocated, also past 4 GiB where a 32-bit size
// would wrap to a small one.
TEST(SerializerFactory, WholeFileReadsRefuseHugeFilesByTheirFullSize) {
    Testing::CTempFolder folder;
    // The sizes are in MiB, shifted to bytes in 64 bits. 3584 MiB is 3.5 GiB and still fits an
    // unsigned 32-bit size. 4505 MiB does not: cut to 32 bits it would look like 4505 - 4096 = 409
    // MiB.
    for (const uint64_t size : {uint64_t{3584} << 20, uint64_t{4505} << 20}) {
        SCOPED_TRACE(size);
        const std::string path = folder / "Huge.xml";
        // The file starts as a proper document, so a refusal can't come from a missing header.
        // Extending it afterwards adds zero bytes that a sparse file needs no disk space for.
        Testing::CTempFolder::WriteDiskFile(path, "<?xml version=\"1.0\"?><root/>");
        const int handle = open(path.c_str(), O_WRONLY);
        ASSERT_GE(handle, 0);
        const bool sparse = ftruncate(handle, static_cast<off_t>(size)) == 0;
        close(handle);
        if (!sparse) GTEST_SKIP() << "the temporary folder holds no sparse file of this size";
        // The delete frees the reader in case one is returned after all. The same limit is then
        // checked on a stream that is already open, since that is a separate way in.
        EXPECT_NE(MessageOf([&] { delete CreateSerializationReaderFromFile(GetOSFileSystem(), path.c_str(), false, false); })
                      .find("too large to read"),
                  std::string::npos);
        CFileStream stream;
        ASSERT_TRUE(stream.Open(path.c_str(), kOpenFlagsReadExisting));
        EXPECT_NE(MessageOf([&] { delete CreateSerializationReaderFromStream(stream, false); }).find("too large to read"),
                  std::string::npos);
    }
    // At the bound itself the file is read (and here found to be no document).
    const std::string path = folder / "Bound.xml";
    Testing::CTempFolder::WriteDiskFile(path, "");
    // Exactly kMaxWholeReadBytes must still be accepted. The file then holds nothing but zeros, so
    // some other failure is expected, and only the words "too large" must be absent from it.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kMaxWholeReadBytes)), 0);
    EXPECT_EQ(MessageOf([&] { delete CreateSerializationReaderFromFile(GetOSFileSystem(), path.c_str(), false, false); })
                  .find("too large"),
              std::string::npos);
}

TEST(SerializerFactory, WriterModesAndHeaders) {
    CMemoryStream out;
    EXPECT_EQ(MessageOf([&] { CreateSerializationWriter(7, &out, false); }), "Invalid serialization mode 7");
    std::unique_ptr<ISerializationWriter> xml(CreateSerializationWriter(SerializationModeXml, &out, true));
    // The declaration is written when the writer is created, before any block or Finish. It has 38
    // characters and a CR LF, which makes 40 bytes. The same stream was passed with the refused
    // mode 7, so this also shows that the refusal wrote nothing.
    EXPECT_EQ(Text(out), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    EXPECT_EQ(out.GetSize(), 40u);
}

TEST(SerializerFactory, TextWithTabLineFeedAndLessThanRoundTrips) {
    const char* original = "a\tb\nc<d>&e \"f\" \x01";
    const std::string xml = WriteXml([&](ISerializationWriter& w) {
        CStr value = original;
        CStr attribute = original;
        w.BeginOfBlock("r", 1, 1, 0);
        // The attribute comes before the element because it belongs in the start tag of "r", which
        // has to be complete before any content follows.
        w.SerializeAttributeStr(attribute, "a", 0);
        w.SerializeStr(value, "v", 0);
        w.EndOfBlock();
    });
    // In element text the double quotes stay as they are. In the attribute the quote would end the
    // value, so there it becomes "&#x22;". Tab and line feed stay plain, while byte 1 turns into
    // "&#x01;".
    EXPECT_NE(xml.find("<v>a\tb\nc&#x3c;d&#x3e;&#x26;e \"f\" &#x01;</v>"), std::string::npos) << xml;
    auto stream = StreamWith(xml);
    std::unique_ptr<ISerializationReader> reader(CreateSerializationReader(stream.get(), false, false));
    CStr value;
    CStr attribute;
    reader->BeginOfBlock("r", 1, 1, 0);
    reader->SerializeAttributeStr(attribute, "a", 0);
    reader->SerializeStr(value, "v", 0);
    EXPECT_STREQ(value.c_str(), original);
    EXPECT_STREQ(attribute.c_str(), original);
}

TEST(SerializerFactory, PolymorphicObjects) {
    CPoint point;
    point.m_X = 3;
    point.m_Y = -4;
    const std::string xml = WriteXml([&](ISerializationWriter& w) {
        w.BeginOfBlock("r", 1, 1, 0);
        // A null object is written as an element with an empty class name instead of being left
        // out, so the reader finds "Nothing" and gives null again.
        w.WriteObject(nullptr, "Nothing", 0);
        w.WriteObject(&point, "Point", 0);
        w.EndOfBlock();
    });
    EXPECT_NE(xml.find(" <Nothing classname=\"\"> </Nothing>\r\n <Point classname=\"CPoint\">\r\n  <X>3</X>\r\n"),
              std::string::npos)
        << xml;

    auto stream = StreamWith(xml);
    {
        std::unique_ptr<ISerializationReader> reader(CreateSerializationReader(stream.get(), false, false));
        reader->BeginOfBlock("r", 1, 1, 0);
        EXPECT_EQ(reader->ReadNewObject("Nothing", 0), nullptr);
        std::unique_ptr<IObject> created(reader->ReadNewObject("Point", 0));
        auto* copy = dynamic_cast<CPoint*>(created.get());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_X, 3);
        EXPECT_EQ(copy->m_Y, -4);
    }
    {
        // Reading into an object of another class: refused unless optional.
        std::unique_ptr<ISerializationReader> reader(CreateSerializationReader(stream.get(), false, false));
        reader->BeginOfBlock("r", 1, 1, 0);
        CLine line;
        // The message names the passed object first: 2119631362 is 0x7E570202 of CLine, and
        // 2119631361 is 0x7E570201 of the stored CPoint.
        EXPECT_NE(MessageOf([&] { reader->ReadIntoObject(&line, "Point", 0); })
                      .find("ID of the passed existing object (2119631362) is not equal to the serialized one "
                            "(2119631361)!"),
                  std::string::npos);
    }
    {
        std::unique_ptr<ISerializationReader> reader(CreateSerializationReader(stream.get(), false, false));
        reader->BeginOfBlock("r", 1, 1, 0);
        CPointLike target;
        // With the optional flag the differing class is accepted and the values are read by name
        // into the object given, here the X of 3.
        reader->ReadIntoObject(&target, "Point", SerializationFlagOptional);
        EXPECT_EQ(target.m_X, 3);
    }
}

TEST(SerializerFactory, ObjectsAndBasePartsOfVersionZeroAreWrittenAsVersionOneInEveryForm) {
    struct SCase {
        const char* Name;
        uint32_t Mode;
        bool Descriptions;
    };
    // The descriptions flag goes to both the writer and the reader below, because the reader is
    // told from outside whether to expect them.
    const SCase cases[] = {{"XML", SerializationModeXml, false},
                           {"binary", SerializationModeBinary, false},
                           {"binary with descriptions", SerializationModeBinary, true},
                           {"lean binary", SerializationModeLeanBinary, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both the object and its base part answer version 0 here, so each form has to cope with
        // it at two levels.
        CUnversioned object;
        object.m_Base = 5;
        object.m_Own = -6;
        CMemoryStream out;
        {
            std::unique_ptr<ISerializationWriter> writer(CreateSerializationWriter(c.Mode, &out, c.Descriptions));
            writer->BeginOfBlock("r", 1, 1, 0);
            writer->WriteObject(&object, "Object", 0);
            writer->EndOfBlock();
            writer->Finish();
        }
        out.SetPosition(0);
        std::unique_ptr<ISerializationReader> reader(CreateSerializationReader(&out, false, c.Descriptions));
        reader->BeginOfBlock("r", 1, 1, 0);
        std::unique_ptr<IObject> read;
        // The reading is the step that would fail if a version of 0 had been stored. The smart
        // pointer takes over the new object at once, so the early return of a later assertion
        // doesn't leak it.
        ASSERT_NO_THROW(read.reset(reader->ReadNewObject("Object", 0)));
        auto* copy = dynamic_cast<CUnversioned*>(read.get());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_Base, 5);
        EXPECT_EQ(copy->m_Own, -6);
    }
}

TEST(SerializerFactory, LoadObjectFromXmlUsesTheTopBlock) {
    TwTest::CInMemoryFileSystem files;
    files.files["config\\logic.xml"] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n <Limit>12</Limit>\r\n</root>\r\n";
    files.files["config\\other.xml"] = "<?xml version=\"1.0\"?><top><Limit>1</Limit></top>";
    SConfig config;
    // The name "root" has to be that of the top element. The second document has "top" there and
    // is refused, although its Limit could be read.
    LoadObjectFromXml(&config, files, "config\\logic.xml", "root");
    EXPECT_EQ(config.m_Limit, 12u);
    EXPECT_EQ(config.m_ReadVersion, 3u);  // the object's own version (XML stores none)
    EXPECT_NE(MessageOf([&] { LoadObjectFromXml(&config, files, "config\\other.xml", "root"); })
                  .find("Element not found: root!"),
              std::string::npos);
    EXPECT_THROW(LoadObjectFromXml(&config, files, "config\\missing.xml", "root"), CException);
    // With true as the third argument a missing file gives null, while LoadObjectFromXml throws
    // for the same path.
    EXPECT_EQ(CreateSerializationReaderFromFile(files, "config\\missing.xml", true, false), nullptr);
}

// An angle kept in radians and stored in degrees, through a value serializer.
const SValueSerializer kDegrees = {
    [](void* object, const char* text) { *static_cast<float*>(object) = static_cast<float>(atof(text)) / 57.29578f; },
    [](ISerializer*, char* buffer, uint32_t size, const void* object) {
        // "%g" keeps six significant digits, which hides the rounding of the conversion: 89.99999
        // and 90.00001 both come out as "90". The reading side uses atof, which stops at the "<",
        // so the unit after the number does no harm.
        snprintf(buffer, size, "%g<deg>", static_cast<double>(*static_cast<const float*>(object) * 57.29578f));
    },
    [](ISerializer*, void* object, IStream& stream) {
        int16_t degrees = 0;
        // The binary form is a 16-bit whole number of degrees without a unit. The count must match
        // the two bytes of the write function, or the values that follow would be read from the
        // wrong place.
        stream.Read(&degrees, 2, 0);
        *static_cast<float*>(object) = degrees / 57.29578f;
    },
    [](ISerializer*, IStream& stream, const void* object) {
        // The cast cuts off the fraction, so a half is added first. An angle that comes back as
        // 89.99999 would otherwise be stored as 89.
        const auto degrees = static_cast<int16_t>(*static_cast<const float*>(object) * 57.29578f + 0.5f);
        stream.Write(&degrees, 2);
    }};

TEST(SerializerFactory, FormattedValuesUseTheirValueSerializer) {
    float angle = 90.0f / 57.29578f;
    const std::string xml = WriteXml([&](ISerializationWriter& w) {
        w.BeginOfBlock("r", 1, 1, 0);
        w.SerializeFormatted(&angle, &kDegrees, "Angle", 0);
        w.EndOfBlock();
    });
    // The serializer returns its text unescaped, and the writer escapes it afterwards: the angle
    // brackets around "deg" become references. The reader undoes that before the serializer sees
    // the text.
    EXPECT_NE(xml.find("<Angle>90&#x3c;deg&#x3e;</Angle>"), std::string::npos) << xml;
    auto stream = StreamWith(xml);
    std::unique_ptr<ISerializationReader> reader(CreateSerializationReader(stream.get(), false, false));
    float read = 0;
    reader->BeginOfBlock("r", 1, 1, 0);
    reader->SerializeFormatted(&read, &kDegrees, "Angle", 0);
    EXPECT_NEAR(read, angle, 1e-6f);
    float untouched = 5.0f;
    // A missing optional value must leave the variable alone. The 5 it starts with could not come
    // from the document, which holds only the 90 degrees.
    reader->SerializeFormatted(&untouched, &kDegrees, "Missing", SerializationFlagOptional);
    EXPECT_EQ(untouched, 5.0f);

    CMemoryStream binary;
    {
        std::unique_ptr<ISerializationWriter> w(CreateSerializationWriter(SerializationModeBinary, &binary, false));
        w->SerializeFormatted(&angle, &kDegrees, "Angle", 0);
        w->Finish();
    }
    // The 14 bytes are 12 of header and 2 of value, so the name "Angle" takes no room in this
    // form.
    EXPECT_EQ(binary.GetSize(), 14u);  // header and the two bytes of the value serializer
    binary.SetPosition(0);
    std::unique_ptr<ISerializationReader> binaryReader(CreateSerializationReader(&binary, false, false));
    read = 0;
    binaryReader->SerializeFormatted(&read, &kDegrees, "Angle", 0);
    EXPECT_NEAR(read, angle, 1e-6f);
}

TEST(SerializerFactory, ClipboardGoesThroughTheNotifySink) {
    struct SSink final : IUserNotifySink {
        // The starting text differs from both expected results, so a call that never reached the
        // sink would be noticed.
        std::string clipboard = "unset";
        void ShowMessageBox(const char*, const char*, uint32_t) override {}
        void SetClipboardText(const char* text) override { clipboard = text; }
        void DebugOutput(const char*) override {}
    } sink;
    IUserNotifySink* previous = SetUserNotifySink(&sink);
    EXPECT_EQ(CopyTextToClipboard("copied"), 1);
    EXPECT_EQ(sink.clipboard, "copied");
    // Null reaches the sink as an empty text, which clears what the first call left there.
    CopyTextToClipboard(nullptr);
    EXPECT_EQ(sink.clipboard, "");
    // The sink is a local object, so it has to be replaced before the test returns and leaves a
    // dangling pointer behind.
    SetUserNotifySink(previous);
}

}  // namespace
