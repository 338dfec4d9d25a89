#pragma once
// IniFile: an INI-style file held in memory and queried for integers.
// Section and key names are exact byte strings (letter case matters).

#include <cstdint>
#include <map>
#include <memory>

#include "TwLib/Strings/Str.h"

namespace Tw {

class CMemoryStream;

class IniFile {
public:
    IniFile() = default;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;
    ~IniFile();

    // Creates empty contents (replacing any); Destroy releases them.
    void Create();
    void Destroy();

    // Replaces the contents by those parsed from the stream's bytes: 8-bit
    // text, or UTF-16 little-endian text after a byte-order mark (each
    // character keeps its low byte).
    void Load(const CMemoryStream& stream);
    void Load(const void* data, uint32_t size);

    // The value's leading decimal number (spaces skipped, optional sign, 0
    // without digits); the default for a null name or a missing section or
    // key.
    int32_t GetInt(const char* section, const char* key, int32_t defaultValue) const;
    // Stores the value as decimal text, creating the section; nothing for a
    // null section or key.
    void SetInt(const char* section, const char* key, int32_t value);

    // The raw value text; null when missing.
    const CStr* GetValue(const char* section, const char* key) const;

private:
    using CSection = std::map<CStr, CStr>;
    using CData = std::map<CStr, CSection>;
    std::unique_ptr<CData> m_Data;
};

}  // namespace Tw
