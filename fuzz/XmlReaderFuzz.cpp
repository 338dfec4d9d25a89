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
#include "TwLib/Xml/tests/XmlSampleDocuments.h"
#include "FuzzSupport.h"
#include "ReadEverything.h"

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
    for (const char* seed : seeds) TwFuzz::WriteSeed(folder, "seed-" + std::to_string(n++), seed);
    // Real shapes: a type file of the sample data and a map's "MapData.xml"
    // of 3200 entities, as large as libFuzzer takes an input (1 MiB).
    TwFuzz::WriteSeed(folder, "goods.xml", TwFuzz::ReadDiskFile(TwFuzz::SampleSharedFolder() / "config" / "goods.xml"));
    TwFuzz::WriteSeed(folder, "mapdata.xml", Tw::Testing::MakeMapData(3200));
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
        TwFuzz::ReadEverything(*reader, ids);
    } catch (const Tw::CException&) {
    }
    return 0;
}
