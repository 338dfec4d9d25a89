/*
 * Keeps registry hives as text files that can also be edited by hand. Each operation picks the
 * hive's file, reads it whole, parses it into lines, values and sections, and searches those. A
 * write changes the kept lines and passes the joined text to ReplaceFile. An absent file counts as
 * an empty hive, while one that cannot be read ends the operation before anything is overwritten.
 */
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

// A hive file as its lines, every one kept as it was: a rewrite changes or
// adds only the line of the value it sets, so nothing it could not read (a
// line in another form, a key or name holding a NUL byte) is ever lost.
struct SHiveValue {
    CStr Key;
    CStr Name;
    SRegistryValue Value;
    // Index into SHiveText::Lines, through which SetValue finds the line to replace.
    size_t Line;
};

struct SHiveText {
    std::vector<std::string> Lines;  // without their line feeds
    std::vector<SHiveValue> Values;  // the lines that could be read as values, in file order
    // For each key header that could be read: its path and the last line of its section.
    std::vector<std::pair<CStr, size_t>> Sections;
};

bool EqualNoCase(const CStr& a, const CStr& b) {
    return a.GetLength() == b.GetLength() && CompareStringsNoCase(a, b) == 0;
}

// Answers false when the file exists but cannot be read whole (or is no
// regular file: a pipe would make the read wait).
bool ReadWholeFile(const CStr& path, std::string& text) {
    text.clear();
    // O_NONBLOCK keeps the open itself from waiting on a pipe that has no writer; the fstat check
    // then turns such a file away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // No file at this path reads as an empty hive, which lets SetValue and CreateKey start a new
    // one. Other errors, such as a refused permission, must fail, or a rewrite would replace
    // contents that were never seen.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // The error test comes first, so a negative n is never converted to a huge size. The limit
        // is tested before the append, and a file of exactly 4 MiB is still accepted.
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
        // Here i is already just past the closing quote, where ParseHive expects the equals sign.
        if (c == '"') return true;
        if (c == '\\' && i < line.size()) {
            // Whatever follows a backslash is taken literally, so a backslash and the letter n
            // give a plain n, not a line feed.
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

// Joins digits in pairs, with high holding the first digit until its partner arrives. "01,2f"
// gives the bytes 1 and 47, "0102" gives two bytes without a separator, and an empty text succeeds
// with no bytes.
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

// Chooses the form by its prefix and stores the bytes as a registry would hold them. Text becomes
// little-endian UTF-16 with a closing zero unit, so "de" is stored as 64 00 65 00 00 00. On false,
// value may be partly filled, and ParseHive drops it.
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
        // Six characters of prefix and exactly eight digits; shorter numbers are not accepted.
        if (text.size() != 14) return false;
        uint32_t v = 0;
        for (size_t i = 6; i < 14; ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0) return false;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        value.kind = RegistryValueDword;
        // Least significant byte first: dword:00000001 is stored as 01 00 00 00.
        for (int b = 0; b < 4; ++b) value.data.push_back(static_cast<uint8_t>(v >> (8 * b)));
        return true;
    }
    if (text.compare(0, 4, "hex:") == 0) {
        value.kind = RegistryValueBinary;
        return ParseHexBytes(text.substr(4), value.data);
    }
    if (text.compare(0, 4, "hex(") == 0) {
        const size_t close = text.find("):", 4);
        // The digits start at index 4, so a close of 5 to 12 means one to eight of them, which
        // always fit in 32 bits.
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

bool HasNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Works in two passes: the text is cut at line feeds, then each line is judged by its first
// character that is not a space or tab. Parsing uses a copy without the carriage return, while
// Lines keeps the original for the rewrite. A final line feed adds no empty line, which matches
// the one JoinLines puts back.
void ParseHive(const std::string& text, SHiveText& hive) {
    hive = SHiveText{};
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        hive.Lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The section the current line belongs to: -1 before the first header
    // or below one that cannot be read (its values cannot be addressed).
    int64_t section = -1;
    for (size_t index = 0; index < hive.Lines.size(); ++index) {
        std::string line = hive.Lines[index];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == ';') continue;
        if (line[i] == '[') {
            const size_t close = line.rfind(']');
            section = -1;
            // Rejects a header with no closing bracket and the empty "[]", where close is i + 1.
            if (close == std::string::npos || close <= i + 1) continue;
            const std::string path = line.substr(i + 1, close - i - 1);
            if (HasNul(path)) continue;
            hive.Sections.emplace_back(CStr(path.c_str(), static_cast<uint32_t>(path.size())), index);
            section = static_cast<int64_t>(hive.Sections.size()) - 1;
            continue;
        }
        if (section < 0) continue;
        // Blank and comment lines never get here, so the section ends at its last other line,
        // readable or not. With a header at 0, a value at 1 and a blank at 2, the end is 1, and a
        // new value goes in above the blank.
        hive.Sections[static_cast<size_t>(section)].second = index;
        if (line[i] != '"') continue;
        std::string name;
        // The order matters: ParseQuoted moves i past the name, and the bounds test must precede
        // the look at line[i].
        if (!ParseQuoted(line, i, name) || i >= line.size() || line[i] != '=' || HasNul(name)) continue;
        SRegistryValue value;
        if (!ParseValue(line.substr(i + 1), value)) continue;
        hive.Values.push_back(SHiveValue{hive.Sections[static_cast<size_t>(section)].first,
                                         CStr(name.c_str(), static_cast<uint32_t>(name.size())), std::move(value),
                                         index});
    }
}

// The last value line of that key and name (later lines win), or null.
const SHiveValue* FindHiveValue(const SHiveText& hive, const CStr& keyPath, const CStr& name) {
    const SHiveValue* found = nullptr;
    for (const SHiveValue& entry : hive.Values) {
        if (EqualNoCase(entry.Key, keyPath) && EqualNoCase(entry.Name, name)) found = &entry;
    }
    return found;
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
    // Text needs whole two-byte units and at least the closing zero, which also makes units.back()
    // below valid.
    if (value.kind != RegistryValueString || value.data.size() < 2 || value.data.size() % 2 != 0) return false;
    std::u16string units;
    for (size_t i = 0; i + 1 < value.data.size(); i += 2) {
        units.push_back(static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8)));
    }
    if (units.back() != 0) return false;
    units.pop_back();
    for (char16_t u : units) {
        // A line break would split the value over two lines, so such text is left to the hex form,
        // as is text with a further zero inside.
        if (u == 0 || u == '\n' || u == '\r') return false;
    }
    utf8 = Utf16ToUtf8(units);
    return Utf8ToUtf16(utf8) == units;
}

// Tries the most readable form first and falls back to raw bytes, so that ParseValue gets the same
// kind and data back. A dword whose data is not four bytes long goes out as hex with its kind
// number.
std::string FormatValueLine(const CStr& name, const SRegistryValue& value) {
    std::string out;
    // The longest pieces, "hex(ffffffff):" and "dword:" with eight digits, take 14 characters and
    // a NUL.
    char hex[16];
    AppendQuoted(out, std::string(name.c_str(), name.GetLength()));
    out.push_back('=');
    std::string text;
    if (StringValueText(value, text)) {
        AppendQuoted(out, text);
    } else if (value.kind == RegistryValueDword && value.data.size() == 4) {
        const uint32_t v = static_cast<uint32_t>(value.data[0]) | (value.data[1] << 8) | (value.data[2] << 16) |
                           (static_cast<uint32_t>(value.data[3]) << 24);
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
    return out;
}

// Ends every line with a line feed, including a last line that had none in the file; no lines at
// all give an empty text.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) out.push_back('\n');
        out += lines[i];
    }
    if (!lines.empty()) out.push_back('\n');
    return out;
}

// "[key path]", built in one string (g++ 12 misjudges a chain of
// temporaries here in optimised builds).
std::string KeyHeaderLine(const CStr& keyPath) {
    std::string line;
    line.reserve(keyPath.GetLength() + 2);
    line.push_back('[');
    line.append(keyPath.c_str(), keyPath.GetLength());
    line.push_back(']');
    return line;
}

// Guards the writers: a line break would split the header in two, and ParseHive does not accept a
// path with a NUL, so the new key could not be found again.
bool IsValidKeyPath(const CStr& keyPath) {
    if (keyPath.IsEmpty()) return false;
    for (uint32_t i = 0; i < keyPath.GetLength(); ++i) {
        if (keyPath[i] == '\n' || keyPath[i] == '\r' || keyPath[i] == ']' || keyPath[i] == '\0') return false;
    }
    return true;
}

// The key itself, or a key below it.
bool IsKeyOrBelow(const CStr& path, const CStr& keyPath) {
    if (path.GetLength() < keyPath.GetLength()) return false;
    const CStr head = path.Mid(0, keyPath.GetLength());
    if (!EqualNoCase(head, keyPath)) return false;
    // The next character must be a backslash, so "A\BC" is not below "A\B", but "A\B\C" is.
    return path.GetLength() == keyPath.GetLength() || path[keyPath.GetLength()] == '\\';
}

// Makes each folder that ends before a slash: "/a/b/c.reg" gives "/a" and "/a/b", and the file
// name itself is left alone. Starting at 1 skips the root slash.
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
    // Being in the same folder puts it on the same file system, which rename needs. The process
    // number keeps two processes from writing to one temporary file.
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
        // A write may take only part of the data, so the loop goes on from where it stopped.
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the file's name on
    // incomplete contents.
    ok = ok && ::fsync(fd) == 0;
    // close stands on the left so that it runs even after a failure; the other way round, the
    // descriptor would stay open.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

// Relative settings are ignored. When neither variable is usable the answer is empty, and the
// store's operations on that hive then return false.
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
        // Only the first folder of the colon-separated list counts: "/a:/b" gives "/a".
        folder = CStr(dirs, end != nullptr ? static_cast<uint32_t>(end - dirs) : static_cast<uint32_t>(strlen(dirs)));
    }
    folder.Append("/tw-registry/LocalMachine.reg");
    return folder;
}

// Both paths are settled here, so later changes to the environment do not affect an existing
// store.
CFileRegistryStore::CFileRegistryStore(const CStr& currentUserFile, const CStr& localMachineFile)
    : m_UserFile(currentUserFile.IsEmpty() ? DefaultCurrentUserFile() : currentUserFile),
      m_MachineFile(localMachineFile.IsEmpty() ? DefaultLocalMachineFile() : localMachineFile) {}

// value is written only on success, so a caller's default survives a false answer.
bool CFileRegistryStore::QueryValue(ERegistryHive hive, const CStr& keyPath, const CStr& name,
                                    SRegistryValue& value) {
    const CStr& file = GetFile(hive);
    if (file.IsEmpty()) return false;
    std::string text;
    if (!ReadWholeFile(file, text)) return false;
    SHiveText contents;
    ParseHive(text, contents);
    const SHiveValue* found = FindHiveValue(contents, keyPath, name);
    if (found == nullptr) return false;
    value = found->Value;
    return true;
}

bool CFileRegistryStore::SetValue(ERegistryHive hive, const CStr& keyPath, const CStr& name,
                                  const SRegistryValue& value) {
    const CStr& file = GetFile(hive);
    if (file.IsEmpty() || !IsValidKeyPath(keyPath)) return false;
    for (uint32_t i = 0; i < name.GetLength(); ++i) {
        if (name[i] == '\n' || name[i] == '\r' || name[i] == '\0') return false;
    }
    std::string text;
    if (!ReadWholeFile(file, text)) return false;
    SHiveText contents;
    ParseHive(text, contents);
    std::string line = FormatValueLine(name, value);
    // The lookup gives the last matching line, the one that reads go by, so replacing it takes
    // effect even when earlier duplicates remain.
    if (const SHiveValue* found = FindHiveValue(contents, keyPath, name)) {
        // In place, keeping a carriage return the line ended with.
        const std::string& old = contents.Lines[found->Line];
        if (!old.empty() && old.back() == '\r') line.push_back('\r');
        contents.Lines[found->Line] = line;
    } else {
        size_t sectionEnd = 0;
        bool hasSection = false;
        // Runs through all sections without stopping, so when a key has several headers the value
        // joins the last of them.
        for (const auto& [path, last] : contents.Sections) {
            if (EqualNoCase(path, keyPath)) {
                sectionEnd = last;
                hasSection = true;
            }
        }
        if (hasSection) {
            // Inserting shifts the lines below, which makes the indices in Values and Sections
            // stale; from here on only Lines may be used.
            contents.Lines.insert(contents.Lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd) + 1, line);
        } else {
            if (contents.Lines.empty()) contents.Lines.push_back("; Registry values");
            contents.Lines.push_back("");
            contents.Lines.push_back(KeyHeaderLine(keyPath));
            contents.Lines.push_back(line);
        }
    }
    return ReplaceFile(file, JoinLines(contents.Lines));
}

// A header for a deeper key is enough: with only "[A\B]" in the file, the key "A" exists too.
bool CFileRegistryStore::KeyExists(ERegistryHive hive, const CStr& keyPath) {
    const CStr& file = GetFile(hive);
    if (file.IsEmpty() || keyPath.IsEmpty()) return false;
    std::string text;
    if (!ReadWholeFile(file, text)) return false;
    SHiveText contents;
    ParseHive(text, contents);
    for (const auto& [path, last] : contents.Sections) {
        if (IsKeyOrBelow(path, keyPath)) return true;
    }
    return false;
}

// Uses the same test as KeyExists, so a key implied by a deeper header succeeds without touching
// the file. Otherwise a bare header with no values is appended, which is enough for KeyExists to
// find it.
bool CFileRegistryStore::CreateKey(ERegistryHive hive, const CStr& keyPath) {
    const CStr& file = GetFile(hive);
    if (file.IsEmpty() || !IsValidKeyPath(keyPath)) return false;
    std::string text;
    if (!ReadWholeFile(file, text)) return false;
    SHiveText contents;
    ParseHive(text, contents);
    for (const auto& [path, last] : contents.Sections) {
        if (IsKeyOrBelow(path, keyPath)) return true;
    }
    if (contents.Lines.empty()) contents.Lines.push_back("; Registry values");
    contents.Lines.push_back("");
    contents.Lines.push_back(KeyHeaderLine(keyPath));
    return ReplaceFile(file, JoinLines(contents.Lines));
}

}  // namespace Tw
