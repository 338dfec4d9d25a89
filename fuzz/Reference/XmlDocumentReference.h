/*
 * Turns an XML buffer into a tree of SXmlNode records in one forward pass. Parse resets the
 * object, skips a declaration and leading comments, then lets ParseElement descend recursively;
 * each level reads its name, attributes and first text before its children. The parsing methods
 * share m_Cursor, and syntax errors go through FailAt, which throws, so the code behind a check
 * can rely on it. Names, values and texts are copied into one arena per depth, so the tree does
 * not point into the buffer and lives until the next Parse or the destructor.
 */
#pragma once
// The XML parser as it was before it was made faster, kept unchanged as the
// reference the differential fuzz target compares the library's parser with:
// both must build the same tree and fail with the same text.

#include <cstring>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Memory/Arena.h"
#include "TwLib/Strings/Str.h"
#include "TwLib/Xml/XmlDocument.h"

namespace TwFuzzRef {
using namespace Tw;

class CXmlDocumentReference {
public:
    // Bounds both the recursion of ParseElement and the index into m_Pools. The root has depth 0,
    // so 128 nested levels are accepted and the next one fails.
    static constexpr uint32_t kMaxDepth = 128;
    static constexpr uint32_t kMaxAttributes = 31;
    static constexpr uint32_t kPoolChunkSize = 16 * 1024;

    CXmlDocumentReference();
    // Copying is ruled out because the root's parent pointer refers to m_DocumentNode inside this
    // object, and the nodes live in this object's arenas.
    CXmlDocumentReference(const CXmlDocumentReference&) = delete;
    CXmlDocumentReference& operator=(const CXmlDocumentReference&) = delete;
    ~CXmlDocumentReference();

    // Resets the document and parses the buffer; a null buffer or size 0
    // leaves it empty.  Failures throw Tw::CException with the line and
    // column of the fault and leave the document empty.
    void Parse(const char* buffer, uint32_t size, const CStr& fileName);
    const SXmlNode* GetDocumentNode() const { return &m_DocumentNode; }
    const CStr& GetFileName() const { return m_FileName; }
    // The root element, or null for an empty document.
    const SXmlNode* GetRoot() const { return m_DocumentNode.firstChild; }

private:
    void Reset();
    void* Allocate(uint32_t depth, uint32_t size);
    char* CopyText(uint32_t depth, const char* begin, const char* end);
    char* CopyDecodedText(uint32_t depth, const char* begin, const char* end, uint32_t& length);
    char* CopyAttributeValue(uint32_t depth, const char* begin, const char* end);

    SXmlNode* ParseElement(uint32_t depth, SXmlNode* parent);
    const char* ParseName(const char* context);
    void ParseAttributes(uint32_t depth, SXmlNode* node, bool& empty);
    void CheckReferences(const char* begin, const char* end);
    void CheckNoNul(const char* begin, const char* end, const char* context);
    // The line of a position at or after the last one asked for.
    uint32_t LineOf(const char* position);
    void SkipComment();
    void SkipWhitespaceAndComments();

    [[noreturn]] void Fail(const char* message, const char* context);
    // Callers go on to use the pointer they have just checked, so this must not return.
    [[noreturn]] void FailAt(const char* position, const char* message, const char* context);

    // The cursor and the three buffer pointers below are set only while Parse runs. They are null
    // again afterwards, on success and on failure, because the caller's buffer need not outlive
    // the call.
    const char* m_Cursor = nullptr;
    const char* m_Start = nullptr;
    const char* m_End = nullptr;
    // m_Line is the line number of this position; LineOf moves the two together.
    const char* m_LineCursor = nullptr;
    uint32_t m_Line = 1;
    CStr m_FileName;
    // Stands above the root as its parent and is held by value, so GetDocumentNode works for an
    // empty document too.
    SXmlNode m_DocumentNode{};
    CBlockArena m_Pools[kMaxDepth];
};

namespace RefDetail {

// Tables indexed by byte value, so that classifying a character is one lookup. Bytes from 128 up
// stay false or 0 in all three, so a name with a non-ASCII byte ends or fails there.
struct SCharClasses {
    bool nameStart[256] = {};
    bool name[256] = {};
    uint8_t hex[256] = {};  // digit value + 1, 0 for no hex digit

    SCharClasses() {
        for (int c = 'A'; c <= 'Z'; ++c) nameStart[c] = name[c] = true;
        for (int c = 'a'; c <= 'z'; ++c) nameStart[c] = name[c] = true;
        for (const unsigned char c : {':', '_'}) nameStart[c] = name[c] = true;
        for (int c = '0'; c <= '9'; ++c) name[c] = true;
        for (const unsigned char c : {'-', '.'}) name[c] = true;
        // The offset of 1 leaves 0 free to mean "no digit": '0' is stored as 1, 'a' and 'A' as 11,
        // and a reader subtracts 1 again.
        for (int c = '0'; c <= '9'; ++c) hex[c] = static_cast<uint8_t>(c - '0' + 1);
        for (int c = 'a'; c <= 'f'; ++c) hex[c] = static_cast<uint8_t>(c - 'a' + 11);
        for (int c = 'A'; c <= 'F'; ++c) hex[c] = static_cast<uint8_t>(c - 'A' + 11);
    }
};

inline const SCharClasses kChars;

// Plain char may be signed; without the cast a byte from 128 up could become a negative table
// index.
inline uint8_t U(char c) { return static_cast<uint8_t>(c); }
// Every control byte counts as whitespace, NUL included. The unsigned comparison keeps bytes from
// 128 up out of it.
inline bool IsWhitespace(char c) { return U(c) <= 32; }

// Shared text of elements without any, which saves an allocation. It is not in an arena, so Reset
// does not touch it.
inline char kEmptyText[1] = {'\0'};

// A hexadecimal reference "&#x" digits ";" starting at p (p[0] == '&');
// answers the position after it and its value (saturated at 256), or null
// when p does not start one.
inline const char* ReadHexReference(const char* p, const char* end, uint32_t& value) {
    // The shortest text let through is "&#x;" with 4 bytes, which the check for missing digits
    // below then refuses.
    if (end - p < 4 || p[1] != '#' || p[2] != 'x') return nullptr;
    const char* q = p + 3;
    value = 0;
    const char* digits = q;
    while (q < end && kChars.hex[U(*q)] != 0) {
        value = value * 16 + (kChars.hex[U(*q)] - 1u);
        // Saturating keeps long digit runs from overflowing while still marking them as too large.
        // "&#x41;" gives 4 * 16 + 1 = 65; "&#xFFF;" goes 15, 255, 4095 and is held at 256, and
        // further digits leave it there.
        if (value > 256) value = 256;
        ++q;
    }
    if (q == digits || q >= end || *q != ';') return nullptr;
    return q + 1;
}

}  // namespace RefDetail
using namespace RefDetail;



inline CXmlDocumentReference::CXmlDocumentReference() {
    for (CBlockArena& pool : m_Pools) pool.InitArena(kPoolChunkSize);
}

inline CXmlDocumentReference::~CXmlDocumentReference() { Reset(); }


inline void CXmlDocumentReference::Reset() {
    // Frees all nodes and copied strings at once, so pointers handed out by GetRoot or
    // GetDocumentNode into the tree are dead from here on. The file name is kept.
    for (CBlockArena& pool : m_Pools) pool.ArenaFreeAll();
    m_DocumentNode = SXmlNode{};
}

// The depth must be below kMaxDepth; ParseElement checks that before its first allocation. A size
// of 13 becomes 20 & ~7 = 16, and a size of 16 stays 16.
inline void* CXmlDocumentReference::Allocate(uint32_t depth, uint32_t size) {
    // Whole multiples of 8 keep every piece aligned for the node pointers.
    return m_Pools[depth].ArenaAlloc((size + 7u) & ~7u);
}

// The source range is not terminated, so one byte more is allocated for the NUL. An empty range
// gives an empty string.
inline char* CXmlDocumentReference::CopyText(uint32_t depth, const char* begin, const char* end) {
    const auto length = static_cast<uint32_t>(end - begin);
    auto* copy = static_cast<char*>(Allocate(depth, length + 1));
    memcpy(copy, begin, length);
    copy[length] = '\0';
    return copy;
}

// Raw NUL bytes are refused because the copies are NUL-terminated and would seem to end early.
inline void CXmlDocumentReference::CheckNoNul(const char* begin, const char* end, const char* context) {
    const char* nul = static_cast<const char*>(memchr(begin, '\0', static_cast<size_t>(end - begin)));
    if (nul != nullptr) FailAt(nul, "NUL byte in a value", context);
}

// Counts only the newlines between the last position and this one, so the line numbers of all
// elements together cost one pass over the buffer. A position before m_LineCursor would get the
// later line; ParseElement asks in document order, which keeps this correct.
inline uint32_t CXmlDocumentReference::LineOf(const char* position) {
    if (position > m_LineCursor) {
        for (const char* p = m_LineCursor; p < position; ++p) m_Line += *p == '\n' ? 1u : 0u;
        m_LineCursor = position;
    }
    return m_Line;
}

// Copies element text with hexadecimal references replaced by single bytes. Unlike
// CopyAttributeValue it fails on any "&" that does not start such a reference, and it accepts the
// value 0, since the decoded length is returned beside the text.
inline char* CXmlDocumentReference::CopyDecodedText(uint32_t depth, const char* begin, const char* end, uint32_t& length) {
    CheckNoNul(begin, end, "Content");
    const char* amp = static_cast<const char*>(memchr(begin, '&', static_cast<size_t>(end - begin)));
    if (amp == nullptr) {
        length = static_cast<uint32_t>(end - begin);
        return CopyText(depth, begin, end);
    }
    // The raw length is enough, as decoding only shrinks the text: the shortest reference, such as
    // "&#x9;", takes 5 bytes and becomes 1.
    auto* copy = static_cast<char*>(Allocate(depth, static_cast<uint32_t>(end - begin) + 1));
    char* out = copy;
    const char* p = begin;
    while (amp != nullptr) {
        memcpy(out, p, static_cast<size_t>(amp - p));
        out += amp - p;
        uint32_t value = 0;
        const char* next = ReadHexReference(amp, end, value);
        // Decimal references end up here as well: CheckReferences lets "&#65;" pass, but
        // ReadHexReference answers null for it. Values above 255 do not fit the one byte written
        // below.
        if (next == nullptr || value > 255) FailAt(amp, "Unsupported", "CharRef");
        *out++ = static_cast<char>(value);
        p = next;
        amp = static_cast<const char*>(memchr(p, '&', static_cast<size_t>(end - p)));
    }
    memcpy(out, p, static_cast<size_t>(end - p));
    out += end - p;
    length = static_cast<uint32_t>(out - copy);
    *out = '\0';
    return copy;
}

// Returns only a pointer and no length, so a reference to 0 has to fail: the decoded NUL would cut
// the value short. A reference of 256 or more is copied as it stands, for example "&#x100;" stays
// 7 characters.
inline char* CXmlDocumentReference::CopyAttributeValue(uint32_t depth, const char* begin, const char* end) {
    CheckNoNul(begin, end, "Attribute");
    const char* amp = static_cast<const char*>(memchr(begin, '&', static_cast<size_t>(end - begin)));
    if (amp == nullptr) return CopyText(depth, begin, end);
    // Hexadecimal references are decoded (the writer escapes attribute
    // values); any other "&" stays as it is, as older files may hold one.
    auto* copy = static_cast<char*>(Allocate(depth, static_cast<uint32_t>(end - begin) + 1));
    char* out = copy;
    const char* p = begin;
    while (p < end) {
        uint32_t value = 0;
        const char* next = *p == '&' ? ReadHexReference(p, end, value) : nullptr;
        if (next != nullptr && value == 0) FailAt(p, "Character reference to 0", "CharRef");
        if (next != nullptr && value < 256) {
            *out++ = static_cast<char>(value);
            p = next;
        } else {
            *out++ = *p++;
        }
    }
    *out = '\0';
    return copy;
}

inline void CXmlDocumentReference::Parse(const char* buffer, uint32_t size, const CStr& fileName) {
    Reset();
    // Set before parsing starts because FailAt puts it into the message.
    m_FileName = fileName;
    if (buffer == nullptr || size == 0) return;
    m_Start = buffer;
    m_End = buffer + size;
    m_Cursor = buffer;
    m_LineCursor = buffer;
    m_Line = 1;
    try {
        // The declaration is skipped up to the first ">" and its contents are not looked at, so a
        // stated encoding has no effect.
        if (size >= 2 && buffer[0] == '<' && buffer[1] == '?') {
            const char* close = static_cast<const char*>(memchr(buffer + 2, '>', size - 2));
            if (close == nullptr) FailAt(m_End, "Unexpected end of buffer", "XMLDecl");
            m_Cursor = close + 1;
        }
        SkipWhitespaceAndComments();
        // Whatever is left at the cursor has to be an element. A "<!DOCTYPE" is no comment, so it
        // arrives here and fails at the "!" where a name must start.
        SXmlNode* root = ParseElement(0, &m_DocumentNode);
        m_DocumentNode.firstChild = root;
        m_DocumentNode.childCount = 1;
        SkipWhitespaceAndComments();
    } catch (...) {
        m_Cursor = m_Start = m_End = m_LineCursor = nullptr;
        Reset();
        throw;
    }
    m_Cursor = m_Start = m_End = m_LineCursor = nullptr;
}

inline void CXmlDocumentReference::SkipWhitespaceAndComments() {
    for (;;) {
        while (m_Cursor < m_End && IsWhitespace(*m_Cursor)) ++m_Cursor;
        // All four characters are compared, so another "<!" construct is left to the caller.
        if (m_End - m_Cursor >= 4 && memcmp(m_Cursor, "<!--", 4) == 0) {
            SkipComment();
        } else {
            return;
        }
    }
}

// Moves the cursor behind "-->". ParseElement calls this after seeing only "<!", so the full
// opening is checked again; a CDATA section behind a child element therefore fails here at its
// "[".
inline void CXmlDocumentReference::SkipComment() {
    // The cursor is at "<!".
    static const char kOpen[] = "<!--";
    for (int i = 0; i < 4; ++i) {
        if (m_Cursor + i >= m_End) FailAt(m_End, "Unexpected end of buffer", "Comment");
        if (m_Cursor[i] != kOpen[i]) FailAt(m_Cursor + i, "Unexpected character", "Comment");
    }
    const char* p = m_Cursor + 4;
    for (;;) {
        p = static_cast<const char*>(memchr(p, '-', static_cast<size_t>(m_End - p)));
        if (p == nullptr || m_End - p < 2) FailAt(m_End, "Unexpected end of buffer", "Comment");
        // A single "-" belongs to the comment, and the search goes on one byte later.
        if (p[1] != '-') {
            ++p;
            continue;
        }
        if (m_End - p < 3) FailAt(m_End, "Unexpected end of buffer", "Comment");
        // Two hyphens may only close the comment: "<!-- a -- b -->" fails at the space behind the
        // inner pair, and "--->" fails at its third hyphen.
        if (p[2] != '>') FailAt(p + 2, "Unexpected character", "Comment");
        m_Cursor = p + 3;
        return;
    }
}

// Answers the start of the name inside the buffer and leaves the cursor one past its end. The name
// is not terminated, so callers take its length from the two positions.
inline const char* CXmlDocumentReference::ParseName(const char* context) {
    if (m_Cursor >= m_End) FailAt(m_End, "Unexpected end of buffer", context);
    if (!kChars.nameStart[U(*m_Cursor)]) FailAt(m_Cursor, "Unexpected character", context);
    const char* begin = m_Cursor++;
    while (m_Cursor < m_End && kChars.name[U(*m_Cursor)]) ++m_Cursor;
    return begin;
}

inline void CXmlDocumentReference::ParseAttributes(uint32_t depth, SXmlNode* node, bool& empty) {
    // Pairs are gathered on the stack first, so the arena array can be allocated at its exact size
    // once the count is known.
    SXmlAttribute scratch[kMaxAttributes];
    uint32_t count = 0;
    for (;;) {
        while (m_Cursor < m_End && IsWhitespace(*m_Cursor)) ++m_Cursor;
        if (m_Cursor >= m_End) FailAt(m_End, "Unexpected end of buffer", "Attribute");
        const char c = *m_Cursor;
        if (c == '>') {
            ++m_Cursor;
            empty = false;
            break;
        }
        if (c == '/') {
            if (m_Cursor + 1 >= m_End) FailAt(m_End, "Unexpected end of buffer", "Attribute");
            if (m_Cursor[1] != '>') FailAt(m_Cursor + 1, "Unexpected character", "Attribute");
            m_Cursor += 2;
            empty = true;
            break;
        }
        // Tested behind the two tag endings, so an element with exactly 31 attributes still closes
        // normally and only the start of a 32nd fails.
        if (count == kMaxAttributes) FailAt(m_Cursor, "Too many attributes", "Attribute");
        const char* nameBegin = ParseName("Attribute");
        const char* nameEnd = m_Cursor;
        while (m_Cursor < m_End && IsWhitespace(*m_Cursor)) ++m_Cursor;
        if (m_Cursor >= m_End) FailAt(m_End, "Unexpected end of buffer", "Attribute");
        if (*m_Cursor != '=') FailAt(m_Cursor, "Unexpected character", "Attribute");
        ++m_Cursor;
        while (m_Cursor < m_End && IsWhitespace(*m_Cursor)) ++m_Cursor;
        if (m_Cursor >= m_End) FailAt(m_End, "Unexpected end of buffer", "Attribute");
        const char quote = *m_Cursor;
        if (quote != '"' && quote != '\'') FailAt(m_Cursor, "Unexpected character", "Attribute");
        const char* valueBegin = ++m_Cursor;
        // The value runs to the next quote of the same kind, so it may hold the other quote as
        // well as "<" and ">".
        const char* valueEnd =
            static_cast<const char*>(memchr(valueBegin, quote, static_cast<size_t>(m_End - valueBegin)));
        if (valueEnd == nullptr) FailAt(m_End, "Unexpected end of buffer", "Attribute");
        m_Cursor = valueEnd + 1;
        scratch[count].name = CopyText(depth, nameBegin, nameEnd);
        // Copied at once, so a bad value is reported before any fault further on in the tag.
        scratch[count].value = CopyAttributeValue(depth, valueBegin, valueEnd);
        ++count;
    }
    // Without attributes no record is allocated and node->attributes keeps its initial value.
    // Otherwise the pairs keep their document order, and a repeated name is stored again.
    if (count == 0) return;
    auto* record = static_cast<SXmlAttributes*>(Allocate(depth, sizeof(SXmlAttributes)));
    record->count = count;
    record->pairs = static_cast<SXmlAttribute*>(Allocate(depth, count * sizeof(SXmlAttribute)));
    memcpy(record->pairs, scratch, count * sizeof(SXmlAttribute));
    node->attributes = record;
}

// Checks the form of each reference in plain text without decoding it; "&amp;" fails at the "a"
// because only numeric references are known. This runs even for elements with children, whose text
// is never copied.
inline void CXmlDocumentReference::CheckReferences(const char* begin, const char* end) {
    const char* p = begin;
    while (const char* amp = static_cast<const char*>(memchr(p, '&', static_cast<size_t>(end - p)))) {
        const char* q = amp + 1;
        const auto fail = [&](const char* message) {
            // A reference cut off by the end of the document is reported as such. One cut off by
            // the next "<" has q at that "<", which is then the unexpected character.
            if (q >= m_End) FailAt(m_End, "Unexpected end of buffer", "CharRef");
            FailAt(q, message, "CharRef");
        };
        if (q >= end || *q != '#') fail("Unexpected character");
        ++q;
        if (q < end && *q == 'x') {
            ++q;
            if (q >= end || kChars.hex[U(*q)] == 0) fail("Hexadecimal digit expected");
            while (q < end && kChars.hex[U(*q)] != 0) ++q;
        } else {
            if (q >= end || *q < '0' || *q > '9') fail("Unexpected character");
            while (q < end && *q >= '0' && *q <= '9') ++q;
        }
        if (q >= end || *q != ';') fail("Unexpected character");
        p = q + 1;
    }
}

inline SXmlNode* CXmlDocumentReference::ParseElement(uint32_t depth, SXmlNode* parent) {
    // Has to come before the first Allocate, which uses the depth as an array index.
    if (depth >= kMaxDepth) FailAt(m_Cursor, "Too many levels", nullptr);
    if (m_Cursor >= m_End) FailAt(m_End, "Unexpected end of buffer", "Name");
    if (*m_Cursor != '<') FailAt(m_Cursor, "Unexpected character", "Name");
    // Taken before the children are parsed, as LineOf cannot go back.
    const uint32_t line = LineOf(m_Cursor);
    ++m_Cursor;
    const char* nameBegin = ParseName("Name");
    // The end tag is later compared with the name in the buffer, so its start and length are kept
    // here.
    const auto nameLength = static_cast<size_t>(m_Cursor - nameBegin);

    auto* node = static_cast<SXmlNode*>(Allocate(depth, sizeof(SXmlNode)));
    *node = SXmlNode{};
    node->parent = parent;
    node->line = line;
    node->name = CopyText(depth, nameBegin, m_Cursor);

    bool empty = false;
    ParseAttributes(depth, node, empty);
    if (empty) {
        // A tag closed by "/>" has neither content nor end tag, so nothing more is read for it.
        node->text = kEmptyText;
        return node;
    }

    // Content: a CDATA section or the text up to the next "<".
    const char* textBegin;
    const char* textEnd;
    if (m_End - m_Cursor >= 9 && memcmp(m_Cursor, "<![CDATA[", 9) == 0) {
        textBegin = m_Cursor + 9;
        const char* close = nullptr;
        // Moves on by one byte after a "]" that does not close the section, so in "]]]>" the
        // second "]" is tried as well and the text is "]".
        for (const char* p = textBegin; m_End - p >= 3; ++p) {
            p = static_cast<const char*>(memchr(p, ']', static_cast<size_t>(m_End - p)));
            if (p == nullptr || m_End - p < 3) break;
            if (p[1] == ']' && p[2] == '>') {
                close = p;
                break;
            }
        }
        if (close == nullptr) FailAt(m_End, "Unexpected end of buffer", "CDATA");
        textEnd = close;
        m_Cursor = close + 3;
    } else {
        textBegin = m_Cursor;
        const char* lt = static_cast<const char*>(memchr(m_Cursor, '<', static_cast<size_t>(m_End - m_Cursor)));
        textEnd = lt != nullptr ? lt : m_End;
        CheckReferences(textBegin, textEnd);
        m_Cursor = textEnd;
    }

    // Remembers the youngest child, so siblings are linked in document order without walking the
    // list.
    SXmlNode* last = nullptr;
    for (;;) {
        if (m_Cursor >= m_End) FailAt(m_End, "Unexpected end of buffer", "Content");
        // Matters right after a CDATA section, which must be followed directly by a tag or
        // comment; in the other cases the cursor already stands at "<" or at the end.
        if (*m_Cursor != '<') FailAt(m_Cursor, "Unexpected character", "Content");
        if (m_End - m_Cursor >= 2 && m_Cursor[1] == '/') {
            m_Cursor += 2;
            const char* endName = m_Cursor;
            while (m_Cursor < m_End && kChars.name[U(*m_Cursor)]) ++m_Cursor;
            // The lengths are compared first, which keeps memcmp inside the bytes read. If the
            // document ends within the name, as in "</ro" for "root", the end of the buffer is
            // reported instead of a mismatch.
            if (static_cast<size_t>(m_Cursor - endName) != nameLength || memcmp(endName, nameBegin, nameLength) != 0) {
                if (m_Cursor >= m_End) FailAt(m_End, "Unexpected end of buffer", "ETag");
                FailAt(endName, "End tag differs from start tag", "ETag");
            }
            while (m_Cursor < m_End && IsWhitespace(*m_Cursor)) ++m_Cursor;
            if (m_Cursor >= m_End) FailAt(m_End, "Unexpected end of buffer", "ETag");
            if (*m_Cursor != '>') FailAt(m_Cursor, "Unexpected character", "ETag");
            ++m_Cursor;
            break;
        }
        if (m_End - m_Cursor >= 2 && m_Cursor[1] == '!') {
            SkipComment();
        } else {
            SXmlNode* child = ParseElement(depth + 1, node);
            if (last == nullptr) {
                node->firstChild = child;
            } else {
                last->nextSibling = child;
            }
            last = child;
            ++node->childCount;
        }
        // Text behind a child or a comment is passed over without being stored or checked, so only
        // the first piece of content can become the node's text.
        const char* lt = static_cast<const char*>(memchr(m_Cursor, '<', static_cast<size_t>(m_End - m_Cursor)));
        m_Cursor = lt != nullptr ? lt : m_End;
    }

    // Only elements without children get a text; with children, the piece read above, often just
    // indentation, is dropped.
    if (node->childCount == 0) {
        node->text = textBegin == textEnd ? kEmptyText : CopyDecodedText(depth, textBegin, textEnd, node->textLength);
    }
    return node;
}

inline void CXmlDocumentReference::FailAt(const char* position, const char* message, const char* context) {
    uint32_t line = 1;
    uint32_t column = 1;
    if (m_Start != nullptr && position != nullptr) {
        for (const char* p = m_Start; p < position && p < m_End; ++p) {
            if (*p == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
    }
    const bool named = !m_FileName.IsEmpty();
    const bool withContext = context != nullptr;
    ThrowFormattedError("Error while parsing XML file%s%s%s at line %u, column %u: %s!%s%s%s", named ? " \"" : "",
                        named ? m_FileName.c_str() : "", named ? "\"" : "", line, column,
                        message != nullptr ? message : "Unknown error", withContext ? " (" : "",
                        withContext ? context : "", withContext ? ")" : "");
}

inline void CXmlDocumentReference::Fail(const char* message, const char* context) { FailAt(m_Cursor, message, context); }


}  // namespace TwFuzzRef
