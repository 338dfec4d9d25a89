// Feeds arbitrary bytes to the XML parser and, through the reader factory,
// to the XML serialization reader with a schema that touches every reading
// operation.  Bad input must end in Tw::CException, never in a crash, a hang
// or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Xml/XmlDocument.h"

namespace {

uint32_t Walk(const Tw::SXmlNode* node, uint32_t depth) {
    uint32_t sum = 0;
    for (const Tw::SXmlNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
        sum += static_cast<uint32_t>(child->name[0]) + (child->text != nullptr ? static_cast<uint32_t>(child->text[0]) : 0u);
        if (child->attributes != nullptr) sum += child->attributes->count;
        sum += Walk(child, depth + 1);
    }
    return sum;
}

void ReadEverything(Tw::ISerializer& r, Tw::CIDManager& ids) {
    using namespace Tw;
    const uint32_t optional = SerializationFlagOptional;
    r.BeginOfBlock("root", 1, 1, optional);
    CStr s;
    uint32_t u32 = 0;
    r.SerializeAttributeStr(s, "id", optional);
    r.SerializeAttributeUInt32(u32, "value", optional);
    bool b = false;
    float f = 0;
    double d = 0;
    int8_t i8 = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    int64_t i64 = 0;
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint64_t u64 = 0;
    char c = 0;
    CWStr w;
    uint8_t bytes[8];
    r.SerializeBool(b, "b", optional);
    r.SerializeFloat(f, "f", optional);
    r.SerializeDouble(d, "d", optional);
    r.SerializeInt8(i8, "i8", optional);
    r.SerializeInt16(i16, "i16", optional);
    r.SerializeInt32(i32, "i32", optional);
    r.SerializeInt64(i64, "i64", optional);
    r.SerializeUInt8(u8, "u8", optional);
    r.SerializeUInt16(u16, "u16", optional);
    r.SerializeUInt32(u32, "u32", optional);
    r.SerializeUInt64(u64, "u64", optional);
    r.SerializeChar(c, "c", optional);
    r.SerializeStr(s, "s", optional);
    r.SerializeWStr(w, "w", optional);
    r.SerializeBytes(bytes, sizeof bytes, "bytes", optional);
    uint32_t id = 0;
    r.SerializeID(id, &ids, "id", optional);
    r.SerializeID(id, &ids, "known", optional | SerializationFlagIDMustExist);
    r.SerializeClassID(u32, "class", optional);
    const uint32_t count = r.BeginOfCollection("list", 0, optional);
    for (uint32_t i = 0; i < count; ++i) {
        r.BeginOfBlock("item", 1, 1, optional | SerializationFlagUseOwnElement);
        r.SerializeAttributeID(id, &ids, "ref", optional);
        r.SerializeText(s);
        r.EndOfBlock();
    }
    r.EndOfCollection();
    uint32_t classId = 0;
    r.BeginOfClassFactoryBlock("object", classId, 1, optional);
    r.EndOfClassFactoryBlock();
    r.EndOfBlock();
}

}  // namespace

// With TW_FUZZ_WRITE_SEEDS set, writes a few documents in the shapes the
// readers expect and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = getenv("TW_FUZZ_WRITE_SEEDS");
    if (folder == nullptr) return 0;
    const char* seeds[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root id=\"a&#x26;b\" value=\"3\">\r\n <b>true</b>\r\n"
        " <f>1.5</f>\r\n <d>1.0000000000000000818e-005</d>\r\n <i8>-7</i8>\r\n <u64>18446744073709551615</u64>\r\n"
        " <c>&#x3c;</c>\r\n <s>text &#x26; more</s>\r\n <bytes>00 01 02 03 04 05 06 a7</bytes>\r\n <id>Known</id>\r\n"
        " <list>\r\n  <item ref=\"Known\">x</item>\r\n  <item>y</item>\r\n </list>\r\n"
        " <object classname=\"\"> </object>\r\n</root>\r\n",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c --><root><list/><w><![CDATA[<x>]]></w></root>",
        "<?xml?><root><known>Unknown</known><i16>40000</i16></root>",
    };
    int n = 0;
    for (const char* seed : seeds) {
        const std::string path = std::string(folder) + "/seed-" + std::to_string(n++);
        if (FILE* file = fopen(path.c_str(), "wb")) {
            fwrite(seed, 1, strlen(seed), file);
            fclose(file);
        }
    }
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    try {
        Tw::CXmlDocument document;
        document.Parse(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), "fuzz.xml");
        volatile uint32_t sink = Walk(document.GetDocumentNode(), 0);
        (void)sink;
    } catch (const Tw::CException&) {
    }
    try {
        auto stream = std::make_unique<Tw::CMemoryStream>();
        stream->Write(data, static_cast<uint32_t>(size));
        stream->SetName("fuzz.xml");
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
        Tw::CIDManager ids(0, "Fuzz");
        ids.RegisterID("Known");
        ReadEverything(*reader, ids);
    } catch (const Tw::CException&) {
    }
    return 0;
}
