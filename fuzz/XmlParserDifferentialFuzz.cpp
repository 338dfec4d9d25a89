// Feeds arbitrary bytes to the library's XML parser and to the parser as it
// was before it was made faster (fuzz/Reference): both must build the same
// tree (names, texts with their lengths, attributes, lines) or fail with the
// same text.  Any difference aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "Reference/XmlDocumentReference.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Xml/XmlDocument.h"
#include "TwLib/Xml/tests/XmlSampleDocuments.h"

namespace {

// The tree as text: every node with its line, name, attributes and text.
void Describe(const Tw::SXmlNode* node, std::string& out) {
    out += std::to_string(node->line);
    out += '<';
    out += node->name != nullptr ? node->name : "(document)";
    if (node->attributes != nullptr) {
        for (uint32_t i = 0; i < node->attributes->count; ++i) {
            out += ' ';
            out += node->attributes->pairs[i].name;
            out += "=[";
            out += node->attributes->pairs[i].value;
            out += ']';
        }
    }
    out += '>';
    if (node->text != nullptr) {
        out += "text(" + std::to_string(node->textLength) + ")[";
        // The stated length, or up to the terminator for texts that keep none.
        const size_t length = node->textLength != 0 ? node->textLength : strlen(node->text);
        out.append(node->text, length);
        out += ']';
        if (node->text[length] != '\0') out += "(unterminated)";
    }
    uint32_t children = 0;
    for (const Tw::SXmlNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
        if (child->parent != node) out += "(wrong parent)";
        Describe(child, out);
        ++children;
    }
    if (children != node->childCount) out += "(wrong child count)";
    out += "</>";
}

template <class Document>
std::string Outcome(const uint8_t* data, size_t size) {
    Document document;
    try {
        document.Parse(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), "fuzz.xml");
    } catch (const Tw::CException& e) {
        if (document.GetRoot() != nullptr) return "a failed parse kept a tree";
        return "error: " + std::string(e.GetMessage().c_str());
    }
    std::string tree;
    Describe(document.GetDocumentNode(), tree);
    return tree;
}

}  // namespace

// With TW_FUZZ_WRITE_SEEDS set, writes documents of the shapes the game's
// files have and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    TwFuzz::WriteSeed(folder, "goods.xml", TwFuzz::ReadDiskFile(TwFuzz::SampleSharedFolder() / "config" / "goods.xml"));
    TwFuzz::WriteSeed(folder, "typefile.xml", Tw::Testing::MakeTypeFile(40));
    TwFuzz::WriteSeed(folder, "mapdata.xml", Tw::Testing::MakeMapData(200));
    TwFuzz::WriteSeed(folder, "quirks.xml",
                      "<?xml?>\n<r a='x&#x22;y' b = \"&amp;&#65;\"c=\"1\">\r\n <a/><b></b ><c>   </c><d>&#x3c;x&#x0;</d>"
                      "<!-- c\n --><e><![CDATA[<&#x41;>]]></e><f x='\n'>t\n<g/>u</f></r>\n<!-- tail -->");
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string ours = Outcome<Tw::CXmlDocument>(data, size);
    const std::string reference = Outcome<TwFuzzRef::CXmlDocumentReference>(data, size);
    if (ours != reference) {
        fprintf(stderr, "The parsers differ.\nOurs:      %s\nReference: %s\n", ours.c_str(), reference.c_str());
        abort();
    }
    return 0;
}
