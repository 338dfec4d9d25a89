#include "SoundLibrary/Config/SndXmlDepth.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The parser's null position: it has stopped (an error, or nothing left).
constexpr size_t kSndXmlStop = SIZE_MAX;

// One reading of the text as the parser goes through it.  Positions are
// indexes; every byte at or after the end reads as zero, as the parser's
// padded buffer does.  Where the parser gives up, the scan ends too; where
// it carries on, the scan carries on the same way.
class CSndXmlDepthScan {
public:
    CSndXmlDepthScan(std::string_view text, uint32_t limit) : m_Text(text), m_Limit(limit) {}

    uint32_t Run();

private:
    enum class EKind { None, Declaration, Comment, Cdata, Unknown, Element };
    struct SOpen {
        size_t name;
        size_t length;
    };

    char At(size_t p) const { return p < m_Text.size() ? m_Text[p] : '\0'; }
    unsigned char Byte(size_t p) const { return static_cast<unsigned char>(At(p)); }
    // "!p || !*p"
    bool Stopped(size_t p) const { return p == kSndXmlStop || At(p) == '\0'; }

    static bool IsSpace(char c) { return isspace(static_cast<unsigned char>(c)) != 0 || c == '\n' || c == '\r'; }
    static bool IsAlpha(unsigned char c) { return c < 127 ? isalpha(c) != 0 : true; }
    static bool IsAlphaNum(unsigned char c) { return c < 127 ? isalnum(c) != 0 : true; }
    // The parser lower-cases the char's value as it is (negative above 127).
    static int Lower(char c) { return tolower(static_cast<int>(c)); }

    bool Equal(size_t p, const char* tag, bool ignoreCase) const;
    size_t SkipSpace(size_t p) const;
    size_t ReadName(size_t p) const;
    // The next character, and (when `out` is given) what it reads as; only
    // asked for before the encoding is chosen, a character a byte then.
    size_t Entity(size_t p, std::string* out) const;
    size_t NextChar(size_t p, std::string* out = nullptr) const;
    size_t ReadText(size_t p, const char* endTag, bool trim, std::string* out = nullptr) const;
    size_t Attribute(size_t p, std::string* value = nullptr) const;
    // Also what its "encoding" says.
    size_t Declaration(size_t p, std::string* encoding) const;
    // Whether a first declaration with that "encoding" makes the text UTF-8.
    static bool MeansUtf8(const std::string& encoding);
    size_t Comment(size_t p) const;
    size_t Unknown(size_t p) const;
    size_t Cdata(size_t p) const;
    size_t Text(size_t p) const;
    EKind Identify(size_t p) const;
    size_t Skip(EKind kind, size_t p) const;
    // The start tag at p: the position after it (kSndXmlStop on an error),
    // and whether the element stays open for its content.
    size_t StartTag(size_t p, SOpen* open, bool* stayOpen) const;
    size_t EndTag(size_t p, const SOpen& open) const;

    std::string_view m_Text;
    uint32_t m_Limit;
    bool m_Utf8 = false;
};

bool CSndXmlDepthScan::Equal(size_t p, const char* tag, bool ignoreCase) const {
    if (Stopped(p)) return false;
    if (ignoreCase) {
        while (At(p) != '\0' && *tag != '\0' && Lower(At(p)) == Lower(*tag)) ++p, ++tag;
    } else {
        while (At(p) != '\0' && *tag != '\0' && At(p) == *tag) ++p, ++tag;
    }
    return *tag == '\0';
}

size_t CSndXmlDepthScan::SkipSpace(size_t p) const {
    if (Stopped(p)) return kSndXmlStop;
    if (m_Utf8) {
        while (At(p) != '\0') {
            // Byte order marks and the two non-characters after them.
            const unsigned char a = Byte(p), b = Byte(p + 1), c = Byte(p + 2);
            if (a == 0xEF && ((b == 0xBB && c == 0xBF) || (b == 0xBF && (c == 0xBE || c == 0xBF)))) {
                p += 3;
            } else if (IsSpace(At(p))) {
                ++p;
            } else {
                break;
            }
        }
    } else {
        while (At(p) != '\0' && IsSpace(At(p))) ++p;
    }
    return p;
}

size_t CSndXmlDepthScan::ReadName(size_t p) const {
    if (Stopped(p) || !(IsAlpha(Byte(p)) || At(p) == '_')) return kSndXmlStop;
    while (At(p) != '\0' && (IsAlphaNum(Byte(p)) || At(p) == '_' || At(p) == '-' || At(p) == '.' || At(p) == ':')) ++p;
    return p;
}

// At an "&": a character reference runs to its ";" over digits only (and
// stops the parser when anything else stands there) and reads as the low
// byte of its value; a named one is one of five; any other "&" is skipped.
size_t CSndXmlDepthScan::Entity(size_t p, std::string* out) const {
    if (At(p + 1) == '#' && At(p + 2) != '\0') {
        const bool hex = At(p + 2) == 'x';
        const size_t from = hex ? p + 3 : p + 2;
        if (At(from) == '\0') return kSndXmlStop;
        size_t end = from;
        while (At(end) != '\0' && At(end) != ';') ++end;
        if (At(end) == '\0') return kSndXmlStop;
        // Back from the ";" to the "x" (or the "#"), in the parser's
        // arithmetic.
        uint64_t value = 0;
        uint32_t scale = 1;
        for (size_t q = end - 1; At(q) != (hex ? 'x' : '#'); --q) {
            const char c = At(q);
            uint32_t digit = 0;
            if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
            else if (hex && c >= 'a' && c <= 'f') digit = uint32_t(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F') digit = uint32_t(c - 'A' + 10);
            else return kSndXmlStop;
            value += scale * digit;
            scale *= hex ? 16 : 10;
        }
        if (out != nullptr) out->push_back(static_cast<char>(value));
        return end + 1;
    }
    static const std::pair<const char*, char> kNamed[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [named, c] : kNamed) {
        const size_t length = strlen(named);
        size_t i = 0;
        while (i < length && At(p + i) == named[i]) ++i;
        if (i == length) {
            if (out != nullptr) out->push_back(c);
            return p + length;
        }
    }
    return p + 1;
}

size_t CSndXmlDepthScan::NextChar(size_t p, std::string* out) const {
    const int length = m_Utf8 ? TiXmlBase::utf8ByteTable[Byte(p)] : 1;
    if (length == 1) {
        if (At(p) == '&') return Entity(p, out);
        if (out != nullptr) out->push_back(At(p));
        return p + 1;
    }
    // A lead byte carries the parser over the bytes it announces, whatever
    // they are.
    if (length != 0) return p + static_cast<size_t>(length);
    return kSndXmlStop;
}

size_t CSndXmlDepthScan::ReadText(size_t p, const char* endTag, bool trim, std::string* out) const {
    if (!trim || !TiXmlBase::IsWhiteSpaceCondensed()) {
        while (!Stopped(p) && !Equal(p, endTag, false)) p = NextChar(p, out);
    } else {
        p = SkipSpace(p);
        while (!Stopped(p) && !Equal(p, endTag, false)) p = IsSpace(At(p)) ? p + 1 : NextChar(p);
    }
    if (!Stopped(p)) p += strlen(endTag);
    return Stopped(p) ? kSndXmlStop : p;
}

size_t CSndXmlDepthScan::Attribute(size_t p, std::string* value) const {
    if (value != nullptr) value->clear();
    p = SkipSpace(p);
    if (Stopped(p)) return kSndXmlStop;
    p = ReadName(p);
    if (Stopped(p)) return kSndXmlStop;
    p = SkipSpace(p);
    if (Stopped(p) || At(p) != '=') return kSndXmlStop;
    p = SkipSpace(p + 1);
    if (Stopped(p)) return kSndXmlStop;
    if (At(p) == '\'') return ReadText(p + 1, "'", false, value);
    if (At(p) == '"') return ReadText(p + 1, "\"", false, value);
    // Unquoted: up to whitespace, "/" or ">"; a quote in it is an error.
    while (!Stopped(p) && !IsSpace(At(p)) && At(p) != '/' && At(p) != '>') {
        if (At(p) == '\'' || At(p) == '"') return kSndXmlStop;
        if (value != nullptr) value->push_back(At(p));
        ++p;
    }
    return p;
}

size_t CSndXmlDepthScan::Declaration(size_t p, std::string* encoding) const {
    encoding->clear();
    p = SkipSpace(p);
    if (Stopped(p) || !Equal(p, "<?xml", true)) return kSndXmlStop;
    p += 5;
    while (!Stopped(p)) {
        if (At(p) == '>') return p + 1;
        p = SkipSpace(p);
        // Any attribute whose name begins so counts as that one.
        if (Equal(p, "version", true) || Equal(p, "standalone", true)) {
            p = Attribute(p);
        } else if (Equal(p, "encoding", true)) {
            p = Attribute(p, encoding);
        } else {
            while (!Stopped(p) && At(p) != '>' && !IsSpace(At(p))) ++p;
        }
    }
    return kSndXmlStop;
}

bool CSndXmlDepthScan::MeansUtf8(const std::string& encoding) {
    // The value up to a zero byte, compared as a prefix in any case.
    const auto startsWith = [&encoding](const char* tag) {
        size_t i = 0;
        while (i < encoding.size() && encoding[i] != '\0' && *tag != '\0' && Lower(encoding[i]) == Lower(*tag)) ++i, ++tag;
        return *tag == '\0';
    };
    if (encoding.empty() || encoding[0] == '\0') return true;
    return startsWith("UTF-8") || startsWith("UTF8");
}

size_t CSndXmlDepthScan::Comment(size_t p) const {
    p = SkipSpace(p);
    if (!Equal(p, "<!--", false)) return kSndXmlStop;
    p += 4;
    while (!Stopped(p) && !Equal(p, "-->", false)) ++p;
    if (!Stopped(p)) p += 3;
    return p;
}

size_t CSndXmlDepthScan::Unknown(size_t p) const {
    p = SkipSpace(p);
    if (p == kSndXmlStop || At(p) != '<') return kSndXmlStop;
    ++p;
    while (At(p) != '\0' && At(p) != '>') ++p;
    return At(p) == '>' ? p + 1 : p;
}

size_t CSndXmlDepthScan::Cdata(size_t p) const {
    if (!Equal(p, "<![CDATA[", false)) return kSndXmlStop;
    p += 9;
    while (!Stopped(p) && !Equal(p, "]]>", false)) ++p;
    return ReadText(p, "]]>", false);
}

// Text up to the next "<" (the position of that "<").
size_t CSndXmlDepthScan::Text(size_t p) const {
    p = ReadText(p, "<", true);
    return Stopped(p) ? kSndXmlStop : p - 1;
}

CSndXmlDepthScan::EKind CSndXmlDepthScan::Identify(size_t p) const {
    p = SkipSpace(p);
    if (Stopped(p) || At(p) != '<') return EKind::None;
    if (Equal(p, "<?xml", true)) return EKind::Declaration;
    if (Equal(p, "<!--", false)) return EKind::Comment;
    if (Equal(p, "<![CDATA[", false)) return EKind::Cdata;
    if (Equal(p, "<!", false)) return EKind::Unknown;
    if (IsAlpha(Byte(p + 1)) || At(p + 1) == '_') return EKind::Element;
    return EKind::Unknown;
}

size_t CSndXmlDepthScan::Skip(EKind kind, size_t p) const {
    std::string encoding;
    switch (kind) {
        case EKind::Declaration: return Declaration(p, &encoding);
        case EKind::Comment: return Comment(p);
        case EKind::Cdata: return Cdata(p);
        default: return Unknown(p);
    }
}

size_t CSndXmlDepthScan::StartTag(size_t p, SOpen* open, bool* stayOpen) const {
    *stayOpen = false;
    p = SkipSpace(p);
    if (Stopped(p) || At(p) != '<') return kSndXmlStop;
    p = SkipSpace(p + 1);
    open->name = p;
    p = ReadName(p);
    if (Stopped(p)) return kSndXmlStop;
    open->length = p - open->name;
    // Attributes up to "/>" or ">".  (Two attributes of one name stop the
    // parser here; the scan goes on, which can only find more depth.)
    for (;;) {
        p = SkipSpace(p);
        if (Stopped(p)) return kSndXmlStop;
        if (At(p) == '/') return At(p + 1) == '>' ? p + 2 : kSndXmlStop;
        if (At(p) == '>') {
            *stayOpen = true;
            return p + 1;
        }
        p = Attribute(p);
        if (Stopped(p)) return kSndXmlStop;
    }
}

// "</" and the open element's name, whitespace, ">".
size_t CSndXmlDepthScan::EndTag(size_t p, const SOpen& open) const {
    for (size_t i = 0; i < open.length; ++i)
        if (At(p + 2 + i) != At(open.name + i)) return kSndXmlStop;
    p = SkipSpace(p + 2 + open.length);
    return !Stopped(p) && At(p) == '>' ? p + 1 : kSndXmlStop;
}

uint32_t CSndXmlDepthScan::Run() {
    if (At(0) == '\0') return 0;
    m_Utf8 = Byte(0) == 0xEF && Byte(1) == 0xBB && Byte(2) == 0xBF;
    bool encodingKnown = m_Utf8;
    std::vector<SOpen> open;
    uint32_t deepest = 0;
    size_t p = SkipSpace(0);
    size_t withSpace = p;  // in an element's content: where the whitespace before p began
    while (!Stopped(p)) {
        const bool inDocument = open.empty();
        if (!inDocument && At(p) != '<') {
            p = Text(TiXmlBase::IsWhiteSpaceCondensed() ? p : withSpace);
        } else if (!inDocument && Equal(p, "</", false)) {
            p = EndTag(p, open.back());
            if (p == kSndXmlStop) break;
            open.pop_back();
        } else {
            const EKind kind = Identify(p);
            if (kind == EKind::None) break;  // the document holds no text
            if (kind == EKind::Element) {
                deepest = std::max(deepest, static_cast<uint32_t>(open.size() + 1));
                if (deepest > m_Limit) return m_Limit + 1;
                SOpen element{};
                bool stayOpen = false;
                p = StartTag(p, &element, &stayOpen);
                if (stayOpen) open.push_back(element);
            } else if (inDocument && kind == EKind::Declaration && !encodingKnown) {
                // The document's first declaration chooses the encoding.
                std::string encoding;
                p = Declaration(p, &encoding);
                encodingKnown = true;
                m_Utf8 = MeansUtf8(encoding);
            } else {
                p = Skip(kind, p);
            }
        }
        withSpace = p;
        p = SkipSpace(p);
    }
    return deepest;
}

}  // namespace

uint32_t SndXmlDepth(std::string_view text, uint32_t limit) { return CSndXmlDepthScan(text, limit).Run(); }
