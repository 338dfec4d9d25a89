#include "TwLib/System/FileRegistryStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "TwLib/Strings/Utf.h"

namespace Tw {
namespace {

// A hive file larger than this is not read.
constexpr size_t kMaxHiveFileBytes = 4u << 20;

struct SKey {
    CStr path;
    std::vector<std::pair<CStr, SRegistryValue>> values;
};

using CHive = std::vector<SKey>;

bool EqualNoCase(const CStr& a, const CStr& b) {
    return a.GetLength() == b.GetLength() && CompareStringsNoCase(a, b) == 0;
}

// Answers false when the file exists but cannot be read whole.
bool ReadWholeFile(const CStr& path, std::string& text) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || text.size() + static_cast<size_t>(n) > kMaxHiveFileBytes) {
            ok = false;
            break;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

// A quoted text with the escapes \\ and \" starting at text[i] == '"'.
bool ParseQuoted(const std::string& line, size_t& i, std::string& out) {
    out.clear();
    ++i;
    while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') return true;
        if (c == '\\' && i < line.size()) {
            out.push_back(line[i++]);
        } else {
            out.push_back(c);
        }
    }
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& out) {
    out.clear();
    int high = -1;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t') {
            if (high >= 0) return false;  // a lone digit
            continue;
        }
        const int d = HexDigit(c);
        if (d < 0) return false;
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + d));
            high = -1;
        }
    }
    return high < 0;
}

bool ParseValue(const std::string& text, SRegistryValue& value) {
    value = SRegistryValue{};
    if (!text.empty() && text[0] == '"') {
        size_t i = 0;
        std::string utf8;
        if (!ParseQuoted(text, i, utf8)) return false;
        const std::u16string utf16 = Utf8ToUtf16(utf8);
        value.kind = RegistryValueString;
        for (char16_t u : utf16) {
            value.data.push_back(static_cast<uint8_t>(u & 0xFF));
            value.data.push_back(static_cast<uint8_t>(u >> 8));
        }
        value.data.push_back(0);
        value.data.push_back(0);
        return true;
    }
    if (text.compare(0, 6, "dword:") == 0) {
        if (text.size() != 14) return false;
        uint32_t v = 0;
        for (size_t i = 6; i < 14; ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0) return false;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        value.kind = RegistryValueDword;
        for (int b = 0; b < 4; ++b) value.data.push_back(static_cast<uint8_t>(v >> (8 * b)));
        return true;
    }
    if (text.compare(0, 4, "hex:") == 0) {
        value.kind = RegistryValueBinary;
        return ParseHexBytes(text.substr(4), value.data);
    }
    if (text.compare(0, 4, "hex(") == 0) {
        const size_t close = text.find("):", 4);
        if (close == std::string::npos || close == 4 || close > 12) return false;
        uint32_t kind = 0;
        for (size_t i = 4; i < close; ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0) return false;
            kind = kind * 16 + static_cast<uint32_t>(d);
        }
        value.kind = kind;
        return ParseHexBytes(text.substr(close + 2), value.data);
    }
    return false;
}

void ParseHive(const std::string& text, CHive& hive) {
    hive.clear();
    SKey* key = nullptr;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == ';') continue;
        if (line[i] == '[') {
            const size_t close = line.rfind(']');
            if (close == std::string::npos || close <= i + 1) {
                key = nullptr;
                continue;
            }
            const CStr path(line.c_str() + i + 1, static_cast<uint32_t>(close - i - 1));
            key = nullptr;
            for (SKey& k : hive) {
                if (EqualNoCase(k.path, path)) key = &k;
            }
            if (key == nullptr) {
                hive.push_back(SKey{path, {}});
                key = &hive.back();
            }
            continue;
        }
        if (key == nullptr || line[i] != '"') continue;
        std::string name;
        if (!ParseQuoted(line, i, name) || i >= line.size() || line[i] != '=') continue;
        SRegistryValue value;
        if (!ParseValue(line.substr(i + 1), value)) continue;
        const CStr valueName(name.c_str(), static_cast<uint32_t>(name.size()));
        bool replaced = false;
        for (auto& entry : key->values) {
            if (EqualNoCase(entry.first, valueName)) {
                entry.second = value;
                replaced = true;
            }
        }
        if (!replaced) key->values.emplace_back(valueName, std::move(value));
    }
}

void AppendQuoted(std::string& out, const std::string& text) {
    out.push_back('"');
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

// A text value that converts back to the same bytes is written as text.
bool StringValueText(const SRegistryValue& value, std::string& utf8) {
    if (value.kind != RegistryValueString || value.data.size() < 2 || value.data.size() % 2 != 0) return false;
    std::u16string units;
    for (size_t i = 0; i + 1 < value.data.size(); i += 2) {
        units.push_back(static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8)));
    }
    if (units.back() != 0) return false;
    units.pop_back();
    for (char16_t u : units) {
        if (u == 0 || u == '\n' || u == '\r') return false;
    }
    utf8 = Utf16ToUtf8(units);
    return Utf8ToUtf16(utf8) == units;
}

std::string FormatHive(const CHive& hive) {
    std::string out = "; Registry values\n";
    char hex[16];
    for (const SKey& key : hive) {
        out += "\n[";
        out += key.path.c_str();
        out += "]\n";
        for (const auto& [name, value] : key.values) {
            AppendQuoted(out, std::string(name.c_str(), name.GetLength()));
            out.push_back('=');
            std::string text;
            if (StringValueText(value, text)) {
                AppendQuoted(out, text);
            } else if (value.kind == RegistryValueDword && value.data.size() == 4) {
                const uint32_t v = static_cast<uint32_t>(value.data[0]) | (value.data[1] << 8) |
                                   (value.data[2] << 16) | (static_cast<uint32_t>(value.data[3]) << 24);
                snprintf(hex, sizeof hex, "dword:%08x", v);
                out += hex;
            } else {
                if (value.kind == RegistryValueBinary) {
                    out += "hex:";
                } else {
                    snprintf(hex, sizeof hex, "hex(%x):", value.kind);
                    out += hex;
                }
                for (size_t i = 0; i < value.data.size(); ++i) {
                    snprintf(hex, sizeof hex, i == 0 ? "%02x" : ",%02x", value.data[i]);
                    out += hex;
                }
            }
            out.push_back('\n');
        }
    }
    return out;
}

bool IsValidKeyPath(const CStr& keyPath) {
    if (keyPath.IsEmpty()) return false;
    for (uint32_t i = 0; i < keyPath.GetLength(); ++i) {
        if (keyPath[i] == '\n' || keyPath[i] == '\r' || keyPath[i] == ']') return false;
    }
    return true;
}

// The key itself, or a key below it.
bool IsKeyOrBelow(const CStr& path, const CStr& keyPath) {
    if (path.GetLength() < keyPath.GetLength()) return false;
    const CStr head = path.Mid(0, keyPath.GetLength());
    if (!EqualNoCase(head, keyPath)) return false;
    return path.GetLength() == keyPath.GetLength() || path[keyPath.GetLength()] == '\\';
}

bool CreateParentFolders(const std::string& file) {
    for (size_t i = 1; i < file.size(); ++i) {
        if (file[i] != '/') continue;
        const std::string folder = file.substr(0, i);
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Writes the text beside the file and renames it over the file, so a
// failed write leaves the old file as it was.
bool ReplaceFile(const CStr& path, const std::string& text) {
    const std::string target(path.c_str());
    if (!CreateParentFolders(target)) return false;
    const std::string temporary = target + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

CStr ConfigHome() {
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return CStr(config);
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        CStr path(home);
        path.Append("/.config");
        return path;
    }
    return CStr();
}

}  // namespace

CStr CFileRegistryStore::DefaultCurrentUserFile() {
    CStr folder = ConfigHome();
    if (folder.IsEmpty()) return folder;
    folder.Append("/tw-registry/CurrentUser.reg");
    return folder;
}

CStr CFileRegistryStore::DefaultLocalMachineFile() {
    const char* dirs = getenv("XDG_CONFIG_DIRS");
    CStr folder("/etc/xdg");
    if (dirs != nullptr && dirs[0] == '/') {
        const char* end = strchr(dirs, ':');
        folder = CStr(dirs, end != nullptr ? static_cast<uint32_t>(end - dirs) : static_cast<uint32_t>(strlen(dirs)));
    }
    folder.Append("/tw-registry/LocalMachine.reg");
    return folder;
}

CFileRegistryStore::CFileRegistryStore(const CStr& currentUserFile, const CStr& localMachineFile)
    : m_UserFile(currentUserFile.IsEmpty() ? DefaultCurrentUserFile() : currentUserFile),
      m_MachineFile(localMachineFile.IsEmpty() ? DefaultLocalMachineFile() : localMachineFile) {}

bool CFileRegistryStore::QueryValue(ERegistryHive hive, const CStr& keyPath, const CStr& name,
                                    SRegistryValue& value) {
    const CStr& file = GetFile(hive);
    if (file.IsEmpty()) return false;
    std::string text;
    if (!ReadWholeFile(file, text)) return false;
    CHive keys;
    ParseHive(text, keys);
    for (const SKey& key : keys) {
        if (!EqualNoCase(key.path, keyPath)) continue;
        for (const auto& entry : key.values) {
            if (EqualNoCase(entry.first, name)) {
                value = entry.second;
                return true;
            }
        }
    }
    return false;
}

bool CFileRegistryStore::SetValue(ERegistryHive hive, const CStr& keyPath, const CStr& name,
                                  const SRegistryValue& value) {
    const CStr& file = GetFile(hive);
    if (file.IsEmpty() || !IsValidKeyPath(keyPath)) return false;
    for (uint32_t i = 0; i < name.GetLength(); ++i) {
        if (name[i] == '\n' || name[i] == '\r') return false;
    }
    std::string text;
    if (!ReadWholeFile(file, text)) return false;
    CHive keys;
    ParseHive(text, keys);
    SKey* key = nullptr;
    for (SKey& k : keys) {
        if (EqualNoCase(k.path, keyPath)) key = &k;
    }
    if (key == nullptr) {
        keys.push_back(SKey{keyPath, {}});
        key = &keys.back();
    }
    bool replaced = false;
    for (auto& entry : key->values) {
        if (EqualNoCase(entry.first, name)) {
            entry.second = value;
            replaced = true;
        }
    }
    if (!replaced) key->values.emplace_back(name, value);
    return ReplaceFile(file, FormatHive(keys));
}

bool CFileRegistryStore::KeyExists(ERegistryHive hive, const CStr& keyPath) {
    const CStr& file = GetFile(hive);
    if (file.IsEmpty() || keyPath.IsEmpty()) return false;
    std::string text;
    if (!ReadWholeFile(file, text)) return false;
    CHive keys;
    ParseHive(text, keys);
    for (const SKey& key : keys) {
        if (IsKeyOrBelow(key.path, keyPath)) return true;
    }
    return false;
}

bool CFileRegistryStore::CreateKey(ERegistryHive hive, const CStr& keyPath) {
    const CStr& file = GetFile(hive);
    if (file.IsEmpty() || !IsValidKeyPath(keyPath)) return false;
    std::string text;
    if (!ReadWholeFile(file, text)) return false;
    CHive keys;
    ParseHive(text, keys);
    for (const SKey& key : keys) {
        if (IsKeyOrBelow(key.path, keyPath)) return true;
    }
    keys.push_back(SKey{keyPath, {}});
    return ReplaceFile(file, FormatHive(keys));
}

}  // namespace Tw
