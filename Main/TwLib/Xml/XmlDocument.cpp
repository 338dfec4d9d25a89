#include "TwLib/Xml/XmlDocument.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TwLib/Errors/Exception.h"
#include "TwLib/Memory/Memory.h"

// The scans below run for every tag; they must be inlined into the parser
// even where the unity build makes the unit too large for the compiler's
// own choice.
#define TW_XML_HOT inline __attribute__((always_inline))

namespace Tw {
namespace {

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
        for (int c = '0'; c <= '9'; ++c) hex[c] = static_cast<uint8_t>(c - '0' + 1);
        for (int c = 'a'; c <= 'f'; ++c) hex[c] = static_cast<uint8_t>(c - 'a' + 11);
        for (int c = 'A'; c <= 'F'; ++c) hex[c] = static_cast<uint8_t>(c - 'A' + 11);
    }
};

const SCharClasses kChars;

inline uint8_t U(char c) { return static_cast<uint8_t>(c); }
inline bool IsWhitespace(char c) { return U(c) <= 32; }

char kEmptyText[1] = {'\0'};

// A hexadecimal reference "&#x" digits ";" starting at p (p[0] == '&');
// answers the position after it and its value (saturated at 256), or null
// when p does not start one.
const char* ReadHexReference(const char* p, const char* end, uint32_t& value) {
    if (end - p < 4 || p[1] != '#' || p[2] != 'x') return nullptr;
    const char* q = p + 3;
    value = 0;
    const char* digits = q;
    while (q < end && kChars.hex[U(*q)] != 0) {
        value = value * 16 + (kChars.hex[U(*q)] - 1u);
        if (value > 256) value = 256;
        ++q;
    }
    if (q == digits || q >= end || *q != ';') return nullptr;
    return q + 1;
}

// The number of LF bytes in [p, end); bytes up to limit (at or after end)
// may be read.  The spans between two start tags are short.
inline uint32_t CountNewlines(const char* p, const char* end, const char* limit) {
    uint32_t count = 0;
#if defined(__SSE2__)
    // 16 bytes of 0xFF, then 16 of 0: 16 - n bytes in, the first n are set.
    static const uint8_t kFirstBytes[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    for (;;) {
        // Each byte of the counters counts at most 255 steps before they are summed.
        const char* stop = end - p > 16 * 255 ? p + 16 * 255 : end;
        __m128i counters = zero;
        for (; stop - p >= 16; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, newline));
        }
        if (p == end) {
        } else if (stop == end && limit - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstBytes + 16 - (end - p)));
            counters = _mm_sub_epi8(counters, _mm_and_si128(_mm_cmpeq_epi8(bytes, newline), first));
            p = end;
        }
        const __m128i sums = _mm_sad_epu8(counters, zero);
        count += static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
        if (stop == end) break;
    }
#else
    (void)limit;
#endif
    for (; p < end; ++p) count += *p == '\n' ? 1u : 0u;
    return count;
}

// Whether the n bytes at a and at b are the same; bytes up to limit may be
// read, and a lies before b.  Tag names are short.
TW_XML_HOT bool SameName(const char* a, const char* b, size_t n, const char* limit) {
    if (n <= 8 && limit - b >= 8) {
        uint64_t x;
        uint64_t y;
        memcpy(&x, a, 8);
        memcpy(&y, b, 8);
        const uint64_t used = n == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1u;  // the first n bytes
        return ((x ^ y) & used) == 0;
    }
#if defined(__SSE2__)
    if (n <= 32 && limit - b >= 32) {
        const auto* x = reinterpret_cast<const __m128i*>(a);
        const auto* y = reinterpret_cast<const __m128i*>(b);
        const auto low = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(x), _mm_loadu_si128(y))));
        const auto high = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(x + 1), _mm_loadu_si128(y + 1))));
        const uint32_t differing = ~(low | (high << 16));
        const uint32_t used = n == 32 ? ~0u : (1u << n) - 1u;  // the first n bytes
        return (differing & used) == 0;
    }
#endif
    return memcmp(a, b, n) == 0;
}

// The end of the name characters that start at p (at most up to end).
TW_XML_HOT const char* NameEnd(const char* p, const char* end) {
#if defined(__SSE2__)
    // Name characters: "-", ".", "0"-"9", ":" (from "-" to ":" but "/"),
    // letters (either case: bit 5 set makes them "a"-"z") and "_".  A byte
    // lies in [low, low + n) when, moved so that low becomes -128, it is
    // below -128 + n as a signed byte; bytes from 0x80 on fall outside.
    const auto within = [](__m128i bytes, char low, int n) {
        const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(-128 - low)));
        return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + n)));
    };
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i letters = within(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 26);
        const __m128i marks = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')), within(bytes, '-', 14));
        const __m128i name = _mm_or_si128(_mm_or_si128(letters, marks), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_')));
        const auto others = ~static_cast<uint32_t>(_mm_movemask_epi8(name)) & 0xFFFFu;
        if (others != 0) return p + __builtin_ctz(others);
    }
#endif
    while (p < end && kChars.name[U(*p)]) ++p;
    return p;
}

enum ESeenBytes : uint32_t { SeenAmpersand = 1, SeenNul = 2, SeenEither = SeenAmpersand | SeenNul };

TW_XML_HOT uint32_t CountBits(uint32_t bits) {
    uint32_t count = 0;
    for (; bits != 0; bits &= bits - 1) ++count;  // a few at most
    return count;
}

// The first "<" in [p, end), or end; `seen` tells whether an "&" or a NUL
// byte may have come before it (SeenEither, or 0 when neither did),
// `newlines` how many LF bytes did.
TW_XML_HOT const char* FindTagStart(const char* p, const char* end, uint32_t& seen, uint32_t& newlines) {
    seen = 0;
    newlines = 0;
#if defined(__SSE2__)
    const __m128i lessThan = _mm_set1_epi8('<');
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto tags = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lessThan)));
        const auto others = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, ampersand), _mm_cmpeq_epi8(bytes, zero))));
        const auto lfs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline)));
        if (tags != 0) {
            const uint32_t before = (tags & (0u - tags)) - 1u;  // the bits below the first "<"
            if ((others & before) != 0) seen = SeenEither;
            newlines += CountBits(lfs & before);
            return p + __builtin_ctz(tags);
        }
        if (others != 0) seen = SeenEither;
        newlines += CountBits(lfs);
    }
#endif
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '<') return p;
        if (c == '&' || c == '\0') seen = SeenEither;
        if (c == '\n') ++newlines;
    }
    return end;
}

// The first quote byte in [p, end), or null; `seen` tells whether an "&" or
// a NUL byte came before it.
TW_XML_HOT const char* FindQuote(const char* p, const char* end, char quote, uint32_t& seen) {
    seen = 0;
#if defined(__SSE2__)
    const __m128i quotes = _mm_set1_epi8(quote);
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i zero = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto ends = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quotes)));
        const auto others = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, ampersand), _mm_cmpeq_epi8(bytes, zero))));
        if (ends != 0) {
            if ((others & ((ends & (0u - ends)) - 1u)) != 0) seen = SeenEither;
            return p + __builtin_ctz(ends);
        }
        if (others != 0) seen = SeenEither;
    }
#endif
    for (; p < end; ++p) {
        const char c = *p;
        if (c == quote) return p;
        if (c == '&' || c == '\0') seen = SeenEither;
    }
    return nullptr;
}

// Memory of freed documents, kept for the next ones: blocks of one standard
// size, and the largest block that held one big text.  The amount
// kept is bounded; the rest goes back to the system.
constexpr size_t kBlockSize = 64 * 1024;
// Bytes at the end of every standard block that no piece takes, so a short
// text can be copied in whole 16-byte steps past its piece's end.
constexpr size_t kBlockSlack = 32;
constexpr size_t kMaxCachedBlocks = 384;          // 24 MiB
constexpr size_t kMaxCachedLargeBlock = 16u << 20;

struct SBlockCache {
    std::mutex Lock;
    void* Blocks[kMaxCachedBlocks] = {};
    size_t Count = 0;
    void* Large = nullptr;
    size_t LargeSize = 0;
};

// Never destroyed, so documents freed during the process's exit still find it.
SBlockCache& BlockCache() {
    static SBlockCache* cache = new SBlockCache();
    return *cache;
}

}  // namespace

const char* SXmlNode::FindAttribute(const char* attributeName) const {
    if (attributes == nullptr || attributeName == nullptr) return nullptr;
    for (uint32_t i = 0; i < attributes->count; ++i) {
        if (strcmp(attributes->pairs[i].name, attributeName) == 0) return attributes->pairs[i].value;
    }
    return nullptr;
}

const SXmlNode* SXmlNode::FindChild(const char* childName) const {
    if (childName == nullptr) return nullptr;
    // (the first bytes compared here: most names differ in them)
    const char first = childName[0];
    for (const SXmlNode* child = firstChild; child != nullptr; child = child->nextSibling) {
        if (child->name[0] == first && strcmp(child->name, childName) == 0) return child;
    }
    return nullptr;
}

struct CXmlDocument::SBlock {
    SBlock* next;
    size_t size;  // bytes of the whole block, this header included
};

CXmlDocument::~CXmlDocument() { Reset(); }

CXmlDocument* ParseXmlDocument(const char* buffer, uint32_t size, const CStr& fileName) {
    auto* document = new CXmlDocument();
    try {
        document->Parse(buffer, size, fileName);
    } catch (...) {
        delete document;
        throw;
    }
    return document;
}

void CXmlDocument::Reset() {
    SBlockCache& cache = BlockCache();
    SBlock* block = m_Blocks;
    while (block != nullptr) {
        SBlock* next = block->next;
        void* release = block;
        {
            std::lock_guard<std::mutex> guard(cache.Lock);
            if (block->size == kBlockSize) {
                if (cache.Count < kMaxCachedBlocks) {
                    cache.Blocks[cache.Count++] = block;
                    release = nullptr;
                }
            } else if (block->size <= kMaxCachedLargeBlock && block->size > cache.LargeSize) {
                release = cache.Large;
                cache.Large = block;
                cache.LargeSize = block->size;
            }
        }
        CheckedFree(release);
        block = next;
    }
    m_Blocks = nullptr;
    m_Free = m_Limit = nullptr;
    m_DocumentNode = SXmlNode{};
}

TW_XML_HOT void* CXmlDocument::Allocate(size_t size) {
    // Whole multiples of 8 keep every piece aligned for the node pointers.
    const size_t rounded = (size + 7u) & ~size_t{7};
    if (static_cast<size_t>(m_Limit - m_Free) < rounded) return AllocateFromNewBlock(rounded);
    void* piece = m_Free;
    m_Free += rounded;
    return piece;
}

void* CXmlDocument::AllocateFromNewBlock(size_t size) {
    constexpr size_t kHeader = (sizeof(SBlock) + 15u) & ~size_t{15};
    SBlockCache& cache = BlockCache();
    SBlock* block = nullptr;
    const size_t wanted = kHeader + size;
    if (wanted + kBlockSlack > kBlockSize) {
        // A block of its own; the current block stays the one to cut from.
        {
            std::lock_guard<std::mutex> guard(cache.Lock);
            if (cache.Large != nullptr && cache.LargeSize >= wanted) {
                block = static_cast<SBlock*>(cache.Large);
                cache.Large = nullptr;
                cache.LargeSize = 0;
            }
        }
        if (block == nullptr) {
            block = static_cast<SBlock*>(CheckedAlloc(wanted));
            block->size = wanted;
        }
        block->next = m_Blocks;
        m_Blocks = block;
        return reinterpret_cast<char*>(block) + kHeader;
    }
    {
        std::lock_guard<std::mutex> guard(cache.Lock);
        if (cache.Count > 0) block = static_cast<SBlock*>(cache.Blocks[--cache.Count]);
    }
    if (block == nullptr) {
        block = static_cast<SBlock*>(CheckedAlloc(kBlockSize));
        block->size = kBlockSize;
    }
    block->next = m_Blocks;
    m_Blocks = block;
    char* data = reinterpret_cast<char*>(block) + kHeader;
    m_Free = data + size;
    m_Limit = reinterpret_cast<char*>(block) + kBlockSize - kBlockSlack;
    return data;
}

TW_XML_HOT char* CXmlDocument::CopyText(const char* begin, const char* end) {
    const auto length = static_cast<size_t>(end - begin);
    char* copy = static_cast<char*>(Allocate(length + 1));
    CopyInto(copy, begin, length);
    return copy;
}

TW_XML_HOT void CXmlDocument::CopyInto(char* copy, const char* begin, size_t length) {
#if defined(__SSE2__)
    // Short pieces move in one or two 16-byte steps; the bytes stored past
    // the piece fall in the unused part of the block (a piece this short
    // always comes from a standard block, which keeps kBlockSlack bytes).
    if (length < kBlockSlack && m_End - begin >= 32) {
        const auto* from = reinterpret_cast<const __m128i*>(begin);
        auto* to = reinterpret_cast<__m128i*>(copy);
        _mm_storeu_si128(to, _mm_loadu_si128(from));
        if (length >= 16) _mm_storeu_si128(to + 1, _mm_loadu_si128(from + 1));
        copy[length] = '\0';
        return;
    }
#endif
    memcpy(copy, begin, length);
    copy[length] = '\0';
}

void CXmlDocument::CheckNoNul(const char* begin, const char* end, const char* context) {
    const char* nul = static_cast<const char*>(memchr(begin, '\0', static_cast<size_t>(end - begin)));
    if (nul != nullptr) FailAt(nul, "NUL byte in a value", context);
}

TW_XML_HOT uint32_t CXmlDocument::LineOf(const char* position) {
    if (position > m_LineCursor) {
        m_Line += CountNewlines(m_LineCursor, position, m_End);
        m_LineCursor = position;
    }
    return m_Line;
}

char* CXmlDocument::DecodeText(const char* begin, const char* end, uint32_t seen, uint32_t& length) {
    if ((seen & SeenNul) != 0) CheckNoNul(begin, end, "Content");
    const char* amp = (seen & SeenAmpersand) == 0
                          ? nullptr
                          : static_cast<const char*>(memchr(begin, '&', static_cast<size_t>(end - begin)));
    if (amp == nullptr) {
        length = static_cast<uint32_t>(end - begin);
        return CopyText(begin, end);
    }
    // Decoded texts only ever get shorter.
    char* copy = static_cast<char*>(Allocate(static_cast<size_t>(end - begin) + 1));
    memcpy(copy, begin, static_cast<size_t>(amp - begin));
    char* out = copy + (amp - begin);
    const char* p = amp;
    while (amp != nullptr) {
        memcpy(out, p, static_cast<size_t>(amp - p));
        out += amp - p;
        uint32_t value = 0;
        const char* next = ReadHexReference(amp, end, value);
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

char* CXmlDocument::DecodeAttributeValue(const char* begin, const char* end, uint32_t seen) {
    if (seen == 0) return CopyText(begin, end);
    CheckNoNul(begin, end, "Attribute");
    const char* amp = static_cast<const char*>(memchr(begin, '&', static_cast<size_t>(end - begin)));
    if (amp == nullptr) return CopyText(begin, end);
    // Hexadecimal references are decoded (the writer escapes attribute
    // values); any other "&" stays as it is, as older files may hold one.
    char* copy = static_cast<char*>(Allocate(static_cast<size_t>(end - begin) + 1));
    memcpy(copy, begin, static_cast<size_t>(amp - begin));
    char* out = copy + (amp - begin);
    const char* p = amp;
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

void CXmlDocument::Parse(const char* buffer, uint32_t size, const CStr& fileName) {
    Reset();
    m_FileName = fileName;
    if (buffer == nullptr || size == 0) return;
    m_Start = buffer;
    m_End = buffer + size;
    m_Cursor = buffer;
    m_LineCursor = buffer;
    m_Line = 1;
    try {
        if (size >= 2 && buffer[0] == '<' && buffer[1] == '?') {
            const char* close = static_cast<const char*>(memchr(buffer + 2, '>', size - 2));
            if (close == nullptr) FailAt(m_End, "Unexpected end of buffer", "XMLDecl");
            m_Cursor = close + 1;
        }
        SkipWhitespaceAndComments();
        SXmlNode* root = ParseElement(&m_DocumentNode);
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

void CXmlDocument::SkipWhitespaceAndComments() {
    for (;;) {
        while (m_Cursor < m_End && IsWhitespace(*m_Cursor)) ++m_Cursor;
        if (m_End - m_Cursor >= 4 && memcmp(m_Cursor, "<!--", 4) == 0) {
            SkipComment();
        } else {
            return;
        }
    }
}

void CXmlDocument::SkipComment() {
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
        if (p[1] != '-') {
            ++p;
            continue;
        }
        if (m_End - p < 3) FailAt(m_End, "Unexpected end of buffer", "Comment");
        if (p[2] != '>') FailAt(p + 2, "Unexpected character", "Comment");
        m_Cursor = p + 3;
        return;
    }
}

const char* CXmlDocument::ParseAttributes(const char* p, SXmlNode* node, bool& empty) {
    const char* const end = m_End;
    SXmlAttribute scratch[kMaxAttributes];
    uint32_t count = 0;
    const char* name = nullptr;
    const char* value = nullptr;
    for (;;) {
        while (p < end && IsWhitespace(*p)) ++p;
        if (p >= end) FailAt(end, "Unexpected end of buffer", "Attribute");
        const char c = *p;
        if (c == '>') {
            ++p;
            empty = false;
            break;
        }
        if (c == '/') {
            if (p + 1 >= end) FailAt(end, "Unexpected end of buffer", "Attribute");
            if (p[1] != '>') FailAt(p + 1, "Unexpected character", "Attribute");
            p += 2;
            empty = true;
            break;
        }
        if (count == kMaxAttributes) FailAt(p, "Too many attributes", "Attribute");
        if (!kChars.nameStart[U(c)]) FailAt(p, "Unexpected character", "Attribute");
        const char* nameBegin = p;
        p = NameEnd(p + 1, end);
        const char* nameEnd = p;
        while (p < end && IsWhitespace(*p)) ++p;
        if (p >= end) FailAt(end, "Unexpected end of buffer", "Attribute");
        if (*p != '=') FailAt(p, "Unexpected character", "Attribute");
        ++p;
        while (p < end && IsWhitespace(*p)) ++p;
        if (p >= end) FailAt(end, "Unexpected end of buffer", "Attribute");
        const char quote = *p;
        if (quote != '"' && quote != '\'') FailAt(p, "Unexpected character", "Attribute");
        const char* valueBegin = ++p;
        uint32_t valueSeen = 0;
        const char* valueEnd = FindQuote(valueBegin, end, quote, valueSeen);
        if (valueEnd == nullptr) FailAt(end, "Unexpected end of buffer", "Attribute");
        p = valueEnd + 1;
        name = CopyText(nameBegin, nameEnd);
        value = DecodeAttributeValue(valueBegin, valueEnd, valueSeen);
        scratch[count].name = name;
        scratch[count].value = value;
        ++count;
    }
    if (count == 0) return p;
    // The record and its pairs in one piece.
    auto* record = static_cast<SXmlAttributes*>(Allocate(sizeof(SXmlAttributes) + count * sizeof(SXmlAttribute)));
    record->count = count;
    record->pairs = reinterpret_cast<SXmlAttribute*>(record + 1);
    if (count == 1) {
        // Straight from the registers, not read back from the scratch pairs.
        record->pairs[0].name = name;
        record->pairs[0].value = value;
    } else {
        memcpy(record->pairs, scratch, count * sizeof(SXmlAttribute));
    }
    node->attributes = record;
    return p;
}

void CXmlDocument::CheckReferences(const char* begin, const char* end) {
    const char* p = begin;
    while (const char* amp = static_cast<const char*>(memchr(p, '&', static_cast<size_t>(end - p)))) {
        const char* q = amp + 1;
        const auto fail = [&](const char* message) {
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

namespace {

// An element whose start tag has been read and whose end tag not yet.
struct SOpenXmlElement {
    SXmlNode* node;
    const char* nameBegin;  // in the buffer
    size_t nameLength;
    SXmlNode* last;  // its last child so far
    const char* textBegin;
    const char* textEnd;
    uint32_t childCount;
    uint32_t textSeen;
};

TW_XML_HOT void Open(SOpenXmlElement& element, SXmlNode* node, const char* nameBegin, size_t nameLength,
                     const char* textBegin, const char* textEnd, uint32_t textSeen) {
    element.node = node;
    element.nameBegin = nameBegin;
    element.nameLength = nameLength;
    element.last = nullptr;
    element.textBegin = textBegin;
    element.textEnd = textEnd;
    element.childCount = 0;
    element.textSeen = textSeen;
}

}  // namespace

SXmlNode* CXmlDocument::ParseElement(SXmlNode* parent) {
    // One loop over the elements with a stack of the open ones, rather than
    // a call per element.  The cursor lives in a local and goes back to
    // m_Cursor only around calls: stores of names and texts could otherwise
    // alias the member and make every step reload it.
    const char* const end = m_End;
    const char* p = m_Cursor;
    SOpenXmlElement open[kMaxDepth];
    uint32_t depth = 0;  // elements open around the one at p
    SXmlNode* root = nullptr;
    for (;;) {
        if (depth >= kMaxDepth) FailAt(p, "Too many levels", nullptr);
        if (p >= end) FailAt(end, "Unexpected end of buffer", "Name");
        if (*p != '<') FailAt(p, "Unexpected character", "Name");
        const uint32_t line = LineOf(p);
        ++p;
        if (p >= end) FailAt(end, "Unexpected end of buffer", "Name");
        if (!kChars.nameStart[U(*p)]) FailAt(p, "Unexpected character", "Name");
        const char* nameBegin = p;
        p = NameEnd(p + 1, end);
        const auto nameLength = static_cast<size_t>(p - nameBegin);

        // The node and its name in one piece.
        auto* node = static_cast<SXmlNode*>(Allocate(sizeof(SXmlNode) + nameLength + 1));
        *node = SXmlNode{};
        char* name = reinterpret_cast<char*>(node + 1);
        CopyInto(name, nameBegin, nameLength);
        node->name = name;
        node->parent = parent;
        node->line = line;
        if (depth == 0) {
            root = node;
        } else {
            SOpenXmlElement& up = open[depth - 1];
            if (up.last == nullptr) {
                up.node->firstChild = node;
            } else {
                up.last->nextSibling = node;
            }
            up.last = node;
            ++up.childCount;
        }

        bool empty = false;
        if (p < end && *p == '>') {
            ++p;  // no attributes
            // The lines are followed along where the bytes are looked at anyway:
            // "<name>" holds no line break.
            m_LineCursor = p;
        } else {
            p = ParseAttributes(p, node, empty);
        }
        // Content: a CDATA section or the text up to the next "<".
        bool closed = empty;
        if (empty) {
            node->text = kEmptyText;
        } else if (end - p >= 9 && p[0] == '<' && p[1] == '!' && memcmp(p, "<![CDATA[", 9) == 0) {
            const char* textBegin = p + 9;
            const char* close = nullptr;
            for (const char* q = textBegin; end - q >= 3; ++q) {
                q = static_cast<const char*>(memchr(q, ']', static_cast<size_t>(end - q)));
                if (q == nullptr || end - q < 3) break;
                if (q[1] == ']' && q[2] == '>') {
                    close = q;
                    break;
                }
            }
            if (close == nullptr) FailAt(end, "Unexpected end of buffer", "CDATA");
            p = close + 3;
            Open(open[depth++], node, nameBegin, nameLength, textBegin, close, SeenEither);
        } else {
            const char* textBegin = p;
            uint32_t textSeen = 0;
            uint32_t newlines = 0;
            p = FindTagStart(p, end, textSeen, newlines);
            if (m_LineCursor == textBegin) {
                m_LineCursor = p;
                m_Line += newlines;
            }
            if (textSeen != 0) CheckReferences(textBegin, p);
            // The common leaf "<name>text</name>" is closed here at once.
            const char* endName = p + (end - p >= 2 ? 2 : 0);
            if (p != textBegin && end - p >= 2 && p[1] == '/' && static_cast<size_t>(end - endName) > nameLength &&
                endName[nameLength] == '>' && SameName(nameBegin, endName, nameLength, end)) {
                // No line break in "</name>".
                if (m_LineCursor == p) m_LineCursor = endName + nameLength + 1;
                if (textSeen == 0) {
                    node->textLength = static_cast<uint32_t>(p - textBegin);
                    node->text = CopyText(textBegin, p);
                } else {
                    node->text = DecodeText(textBegin, p, textSeen, node->textLength);
                }
                p = endName + nameLength + 1;
                closed = true;
            } else {
                Open(open[depth++], node, nameBegin, nameLength, textBegin, p, textSeen);
            }
        }
        if (closed && depth == 0) break;

        // The content of the innermost open element, up to its next child.
        bool skip = closed;  // whether p stands after a child or comment
        for (;;) {
            if (skip) {
                const char* skipFrom = p;
                uint32_t skipped = 0;
                uint32_t newlines = 0;
                p = FindTagStart(skipFrom, end, skipped, newlines);
                if (m_LineCursor == skipFrom) {
                    m_LineCursor = p;
                    m_Line += newlines;
                }
            }
            skip = true;
            if (p >= end) FailAt(end, "Unexpected end of buffer", "Content");
            if (*p != '<') FailAt(p, "Unexpected character", "Content");
            if (end - p >= 2 && p[1] == '/') {
                const SOpenXmlElement& element = open[depth - 1];
                const char* endTag = p;
                const char* endName = p + 2;
                const size_t length = element.nameLength;
                // The start tag's name, not followed by another name character.
                const bool same = static_cast<size_t>(end - endName) >= length &&
                                  SameName(element.nameBegin, endName, length, end) &&
                                  (static_cast<size_t>(end - endName) == length || !kChars.name[U(endName[length])]);
                if (!same) {
                    const char* q = endName;
                    while (q < end && kChars.name[U(*q)]) ++q;
                    if (q >= end) FailAt(end, "Unexpected end of buffer", "ETag");
                    FailAt(endName, "End tag differs from start tag", "ETag");
                }
                p = endName + length;
                while (p < end && IsWhitespace(*p)) ++p;
                if (p >= end) FailAt(end, "Unexpected end of buffer", "ETag");
                if (*p != '>') FailAt(p, "Unexpected character", "ETag");
                ++p;
                // "</name>" without blanks holds no line break.
                if (m_LineCursor == endTag && p == endName + length + 1) m_LineCursor = p;

                SXmlNode* done = element.node;
                if (element.childCount != 0) {
                    done->childCount = element.childCount;
                } else if (element.textBegin == element.textEnd) {
                    done->text = kEmptyText;
                } else if (element.textSeen == 0) {
                    done->textLength = static_cast<uint32_t>(element.textEnd - element.textBegin);
                    done->text = CopyText(element.textBegin, element.textEnd);
                } else {
                    done->text = DecodeText(element.textBegin, element.textEnd, element.textSeen, done->textLength);
                }
                if (--depth == 0) break;
                continue;
            }
            if (end - p >= 2 && p[1] == '!') {
                m_Cursor = p;
                SkipComment();
                p = m_Cursor;
                continue;
            }
            break;  // a child element starts at p
        }
        if (depth == 0) break;
        parent = open[depth - 1].node;
    }
    m_Cursor = p;
    return root;
}

void CXmlDocument::FailAt(const char* position, const char* message, const char* context) {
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


}  // namespace Tw

#undef TW_XML_HOT
