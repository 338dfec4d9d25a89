#pragma once
// Tw::CXmlDocument: the library's own XML parser.  It reads a whole buffer
// into a tree of element nodes.  The document keeps its own copies of the
// names, texts and attribute values (texts decoded), so the buffer is free
// again once Parse returns; nodes and those copies come from blocks that
// freed documents hand back to a process-wide cache, so parsing one file
// after another reuses memory instead of asking the system for it again.
//
// Texts keep every byte as written (no trimming); the only references are
// hexadecimal character references ("&#x3c;").  A NUL byte written raw is an
// error anywhere, and so is a reference to 0 in an attribute; an element's
// text may hold one written as a reference ("&#x0;", as the writer escapes
// it), which its length counts.  Depth is limited to 128 levels and an
// element to 31 attributes.

#include <cstddef>
#include <cstdint>

#include "TwLib/Strings/Str.h"

namespace Tw {

struct SXmlAttribute {
    const char* name;
    const char* value;
};

struct SXmlAttributes {
    uint32_t count;
    SXmlAttribute* pairs;
};

struct SXmlNode {
    const char* name;
    const char* text;  // null for an element that has child elements
    uint32_t textLength;  // bytes of the text; more than strlen(text) when it holds a NUL byte
    uint32_t childCount;
    SXmlNode* parent;
    SXmlNode* firstChild;
    SXmlNode* nextSibling;
    SXmlAttributes* attributes;  // null when the element has none
    uint32_t line;               // of the element's start tag, from 1 (0 for the document node)
    // The mark of the serialization reader that found this element while
    // tracking its reads (0: none).
    mutable uint32_t readMark;

    // The value of the attribute of exactly this name, or null.
    const char* FindAttribute(const char* attributeName) const;
    // The first child element of exactly this name, or null.
    const SXmlNode* FindChild(const char* childName) const;
};

class IXmlDocument {
public:
    virtual ~IXmlDocument() = default;
    virtual void Parse(const char* buffer, uint32_t size, const CStr& fileName) = 0;
    virtual const SXmlNode* GetDocumentNode() const = 0;
    virtual const CStr& GetFileName() const = 0;
};

class CXmlDocument final : public IXmlDocument {
public:
    static constexpr uint32_t kMaxDepth = 128;
    static constexpr uint32_t kMaxAttributes = 31;

    CXmlDocument() = default;
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;
    ~CXmlDocument() override;

    // Resets the document and parses the buffer; a null buffer or size 0
    // leaves it empty.  Failures throw Tw::CException with the line and
    // column of the fault and leave the document empty.
    void Parse(const char* buffer, uint32_t size, const CStr& fileName) override;
    const SXmlNode* GetDocumentNode() const override { return &m_DocumentNode; }
    const CStr& GetFileName() const override { return m_FileName; }
    // The root element, or null for an empty document.
    const SXmlNode* GetRoot() const { return m_DocumentNode.firstChild; }

private:
    struct SBlock;

    void Reset();
    void* Allocate(size_t size);
    void* AllocateFromNewBlock(size_t size);
    // A copy of the bytes, ended by a NUL.
    char* CopyText(const char* begin, const char* end);
    // Copies length bytes and a NUL to copy (a piece of length + 1 bytes).
    void CopyInto(char* copy, const char* begin, size_t length);
    // seen: whether an "&" or a NUL byte may stand in the text (bits as FindTagStart sets them).
    char* DecodeText(const char* begin, const char* end, uint32_t seen, uint32_t& length);
    // seen: whether an "&" or a NUL byte may stand in the value (0: neither does).
    char* DecodeAttributeValue(const char* begin, const char* end, uint32_t seen);

    // Parses the element at the cursor, with everything in it, under parent.
    SXmlNode* ParseElement(SXmlNode* parent);
    // Parses the attributes from p to the end of the start tag, answers the
    // position after it.
    const char* ParseAttributes(const char* p, SXmlNode* node, bool& empty);
    void CheckReferences(const char* begin, const char* end);
    void CheckNoNul(const char* begin, const char* end, const char* context);
    // The line of a position at or after the last one asked for.
    uint32_t LineOf(const char* position);
    void SkipComment();
    void SkipWhitespaceAndComments();

    [[noreturn]] void FailAt(const char* position, const char* message, const char* context);

    // The buffer being parsed; it is only read.
    const char* m_Cursor = nullptr;
    const char* m_Start = nullptr;
    const char* m_End = nullptr;
    const char* m_LineCursor = nullptr;
    uint32_t m_Line = 1;
    CStr m_FileName;
    SXmlNode m_DocumentNode{};
    SBlock* m_Blocks = nullptr;  // the blocks in use, newest first
    char* m_Free = nullptr;      // the unused part of the newest block
    char* m_Limit = nullptr;
};

// Creates a document and parses the buffer into it (the caller owns it).
CXmlDocument* ParseXmlDocument(const char* buffer, uint32_t size, const CStr& fileName);

}  // namespace Tw
