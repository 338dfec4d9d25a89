/*
 * Parses INI text in one forward pass into a map of sections, each a map from key to raw value
 * text; numbers are converted only when asked for. Load drops the old contents before parsing,
 * GetInt looks up through GetValue, and SetInt stores text so that both kinds of value are read
 * the same way. The map pointer is null until Create, Load or SetInt makes it, and a null map
 * reads as an empty file.
 */
#include "TwLib/Settings/IniFile.h"

#include <cstdio>
#include <vector>

#include "TwLib/Streams/MemoryStream.h"

namespace Tw {
namespace {

bool IsKeyCharacter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The run-time's text-to-integer reading, saturated to 32 bits.
int32_t LeadingInteger(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        // Clamping after each digit keeps the 64-bit value from overflowing on long numbers. The
        // bound is 2^31, not INT32_MAX, so that -2147483648 survives; a positive 2^31 is cut
        // below.
        if (value > 0x80000000ll) value = 0x80000000ll;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

}  // namespace

IniFile::~IniFile() = default;

void IniFile::Create() { m_Data = std::make_unique<CData>(); }

void IniFile::Destroy() { m_Data.reset(); }

void IniFile::Load(const CMemoryStream& stream) { Load(stream.GetData(), stream.GetSize()); }

void IniFile::Load(const void* data, uint32_t size) {
    Create();
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Null data parses as empty text; the old contents are already gone by then.
    if (bytes == nullptr) size = 0;

    // A UTF-16 text keeps the low byte of each unit; the byte-order mark is
    // skipped and every unit counts, also the last one of an even size.
    std::vector<unsigned char> converted;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        converted.reserve(size / 2);
        for (uint32_t i = 2; i + 1 < size; i += 2) converted.push_back(bytes[i]);
        bytes = converted.data();
        size = static_cast<uint32_t>(converted.size());
    }

    const auto* text = reinterpret_cast<const char*>(bytes);
    const uint32_t n = size;
    CSection* section = nullptr;
    uint32_t i = 0;
    // Stops behind the first CR or LF. Of a CR LF pair the LF is left over, and the main loop
    // steps over it as an ordinary byte.
    auto skipLine = [&]() {
        while (i < n && text[i] != '\n') {
            if (text[i] == '\r') {
                ++i;
                return;
            }
            ++i;
        }
        if (i < n) ++i;  // the line feed
    };
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '[') {
            const uint32_t start = ++i;
            while (i < n && text[i] != ']') ++i;
            // A header without "]" ends the parse; what was stored so far stays.
            if (i >= n) break;
            // Finds or creates the section, so a repeated header adds to the earlier one. Map
            // nodes do not move, so the pointer holds while other sections are added.
            section = &(*m_Data)[CStr(text + start, i - start)];
            ++i;
        } else if (c == ';') {
            skipLine();
        } else if (section != nullptr && IsKeyCharacter(c)) {
            const uint32_t keyStart = i;
            while (i < n && IsKeyCharacter(static_cast<unsigned char>(text[i]))) ++i;
            // The key ends here, but the search for "=" may cross line ends: "Flag\nLater=7"
            // stores 7 under Flag.
            const uint32_t keyEnd = i;
            while (i < n && text[i] != '=') ++i;
            if (i >= n) break;
            const uint32_t valueStart = ++i;
            while (i < n && text[i] != '\n' && text[i] != ';') ++i;
            uint32_t valueEnd = i;
            // Only a CR directly before the LF is dropped; a value ended by ";" or by the end of
            // the text keeps all its bytes.
            if (i < n && text[i] == '\n' && valueEnd > valueStart && text[valueEnd - 1] == '\r') --valueEnd;
            (*section)[CStr(text + keyStart, keyEnd - keyStart)] = CStr(text + valueStart, valueEnd - valueStart);
            if (i < n && text[i] == ';') {
                skipLine();
            } else if (i < n) {
                ++i;  // behind the line feed
            }
        } else {
            ++i;
        }
    }
}

const CStr* IniFile::GetValue(const char* section, const char* key) const {
    if (!m_Data || section == nullptr || key == nullptr) return nullptr;
    const auto s = m_Data->find(CStr(section));
    if (s == m_Data->end()) return nullptr;
    const auto k = s->second.find(CStr(key));
    // The pointer leads into the map, so Create, Load and Destroy make it invalid.
    return k == s->second.end() ? nullptr : &k->second;
}

int32_t IniFile::GetInt(const char* section, const char* key, int32_t defaultValue) const {
    const CStr* value = GetValue(section, key);
    return value != nullptr ? LeadingInteger(value->c_str()) : defaultValue;
}

void IniFile::SetInt(const char* section, const char* key, int32_t value) {
    if (section == nullptr || key == nullptr) return;
    if (!m_Data) Create();
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    (*m_Data)[CStr(section)][CStr(key)] = CStr(text);
}

}  // namespace Tw
