/*
 * Implements a registry key as a root, a path and an access mask kept in the object. Open or
 * Create must succeed first; reads and writes then map the root to a hive and address the store by
 * hive, path and value name. Query decodes the stored bytes for the typed readers, and the setters
 * encode them. The access mask is checked here, before the store is asked.
 */
#include "Platform/Win/System/Registry.h"

#include <cstring>

#include "Platform/Win/Ui/Messages.h"
#include "Platform/Common/Utf16.h"
#include "TwLib/System/Registry.h"

namespace Platform::Win {
namespace {

// Leaves hive untouched and answers false for any root but the two supported ones.
bool RegistryHiveOf(HKEY root, Tw::ERegistryHive& hive) {
    if (root == HKEY_CURRENT_USER) {
        hive = Tw::RegistryHiveCurrentUser;
        return true;
    }
    if (root == HKEY_LOCAL_MACHINE) {
        hive = Tw::RegistryHiveLocalMachine;
        return true;
    }
    return false;
}

Tw::CStr RegistryText(std::u16string_view text) {
    const std::string utf8 = Platform::Utf16ToUtf8(text);
    return Tw::CStr(utf8.c_str(), static_cast<uint32_t>(utf8.size()));
}

}  // namespace

LONG CRegKey::Open(HKEY root, std::u16string_view path, REGSAM access) {
    // Closed before anything is checked, so a failed Open leaves the object closed and not on its
    // previous key.
    Close();
    Tw::ERegistryHive hive = Tw::RegistryHiveCurrentUser;
    if (!RegistryHiveOf(root, hive) || path.empty()) return ERROR_INVALID_PARAMETER;
    const Tw::CStr keyPath = RegistryText(path);
    if (!Tw::GetRegistryStore().KeyExists(hive, keyPath)) return ERROR_FILE_NOT_FOUND;
    m_Open = true;
    m_Root = root;
    m_Path = keyPath;
    m_Access = access;
    return ERROR_SUCCESS;
}

LONG CRegKey::Create(HKEY root, std::u16string_view path, REGSAM access) {
    Close();
    Tw::ERegistryHive hive = Tw::RegistryHiveCurrentUser;
    if (!RegistryHiveOf(root, hive) || path.empty()) return ERROR_INVALID_PARAMETER;
    const Tw::CStr keyPath = RegistryText(path);
    // CreateKey takes the place of Open's existence test; its failure is reported as
    // ERROR_ACCESS_DENIED.
    if (!Tw::GetRegistryStore().CreateKey(hive, keyPath)) return ERROR_ACCESS_DENIED;
    m_Open = true;
    m_Root = root;
    m_Path = keyPath;
    m_Access = access;
    return ERROR_SUCCESS;
}

LONG CRegKey::Close() {
    // m_Root keeps its old value, which does no harm because the reads and writes test m_Open
    // first.
    m_Open = false;
    m_Path = Tw::CStr();
    m_Access = 0;
    return ERROR_SUCCESS;
}

// Fetches a value of any kind. Text kinds fill text, REG_DWORD fills number, and other kinds
// succeed with both left empty or zero, so callers must check kind before they use the result.
LONG CRegKey::Query(std::u16string_view name, uint32_t& kind, std::u16string& text, DWORD& number) {
    if (!m_Open) return ERROR_INVALID_HANDLE;
    // KEY_READ (0x20019) contains this bit; KEY_WRITE (0x20006) does not, so a key opened with
    // KEY_WRITE alone cannot be read.
    if ((m_Access & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;
    Tw::ERegistryHive hive = Tw::RegistryHiveCurrentUser;
    // The answer can be ignored: m_Open is set only after the same root passed this mapping in
    // Open or Create.
    RegistryHiveOf(m_Root, hive);
    Tw::SRegistryValue value;
    if (!Tw::GetRegistryStore().QueryValue(hive, m_Path, RegistryText(name), value)) return ERROR_FILE_NOT_FOUND;
    kind = value.kind;
    text.clear();
    number = 0;
    if (kind == REG_SZ || kind == REG_EXPAND_SZ) {
        // UTF-16 units take two bytes, so an odd size cannot be a text.
        if (value.data.size() % 2 != 0) return ERROR_INVALID_DATA;
        for (size_t i = 0; i + 1 < value.data.size(); i += 2) {
            // Low byte first: the bytes AC 20 give the unit 0x20AC.
            const char16_t unit = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
            // The text ends at the first zero unit, so the stored terminator is not part of it.
            // Data without a terminator is read to its end.
            if (unit == 0) break;
            text.push_back(unit);
        }
    } else if (kind == REG_DWORD) {
        if (value.data.size() != 4) return ERROR_INVALID_DATA;
        memcpy(&number, value.data.data(), 4);
    }
    return ERROR_SUCCESS;
}

LONG CRegKey::QueryStringValue(std::u16string_view name, char16_t* buffer, DWORD* chars) {
    if (chars == nullptr) return ERROR_INVALID_PARAMETER;
    uint32_t kind = 0;
    std::u16string text;
    DWORD number = 0;
    const LONG result = Query(name, kind, text, number);
    if (result != ERROR_SUCCESS) return result;
    if (kind != REG_SZ && kind != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    // Counts the terminator: "abc" needs 4. A null buffer therefore serves to ask for the size,
    // which comes back with ERROR_MORE_DATA.
    const DWORD needed = static_cast<DWORD>(text.size() + 1);
    if (buffer == nullptr || *chars < needed) {
        *chars = needed;
        return ERROR_MORE_DATA;
    }
    // copy() adds no terminator, so the next line writes it; the size test above has reserved its
    // place.
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    *chars = needed;
    return ERROR_SUCCESS;
}

LONG CRegKey::QueryStringValue(std::u16string_view name, std::u16string& value, size_t maxChars) {
    value.clear();
    uint32_t kind = 0;
    std::u16string text;
    DWORD number = 0;
    const LONG result = Query(name, kind, text, number);
    if (result != ERROR_SUCCESS) return result;
    if (kind != REG_SZ && kind != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    // maxChars does not count the terminator, unlike *chars in the buffer version. On refusal
    // value stays empty, as it was cleared at the start.
    if (text.size() > maxChars) return ERROR_MORE_DATA;
    value = std::move(text);
    return ERROR_SUCCESS;
}

LONG CRegKey::QueryDWORDValue(std::u16string_view name, DWORD& value) {
    uint32_t kind = 0;
    std::u16string text;
    DWORD number = 0;
    const LONG result = Query(name, kind, text, number);
    if (result != ERROR_SUCCESS) return result;
    if (kind != REG_DWORD) return ERROR_INVALID_DATA;
    // Written on success only, so a caller can preset a default that survives a missing value or
    // one of another kind.
    value = number;
    return ERROR_SUCCESS;
}

LONG CRegKey::SetStringValue(std::u16string_view name, std::u16string_view value, DWORD kind) {
    if (!m_Open) return ERROR_INVALID_HANDLE;
    if ((m_Access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
    if (kind != REG_SZ && kind != REG_EXPAND_SZ) return ERROR_INVALID_PARAMETER;
    Tw::SRegistryValue stored;
    stored.kind = kind;
    for (char16_t unit : value) {
        // Low byte first, the order in which Query joins the units again.
        stored.data.push_back(static_cast<uint8_t>(unit & 0xFF));
        stored.data.push_back(static_cast<uint8_t>(unit >> 8));
    }
    // The terminator is one zero unit, thus two bytes: "abc" is stored as 8 bytes and an empty
    // text as 2.
    stored.data.push_back(0);
    stored.data.push_back(0);
    Tw::ERegistryHive hive = Tw::RegistryHiveCurrentUser;
    RegistryHiveOf(m_Root, hive);
    return Tw::GetRegistryStore().SetValue(hive, m_Path, RegistryText(name), stored) ? ERROR_SUCCESS
                                                                                       : ERROR_ACCESS_DENIED;
}

LONG CRegKey::SetDWORDValue(std::u16string_view name, DWORD value) {
    if (!m_Open) return ERROR_INVALID_HANDLE;
    if ((m_Access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
    Tw::SRegistryValue stored;
    stored.kind = REG_DWORD;
    // Low byte first: 0x01020304 is stored as 04 03 02 01, the four bytes that Query demands for a
    // number.
    for (int b = 0; b < 4; ++b) stored.data.push_back(static_cast<uint8_t>(value >> (8 * b)));
    Tw::ERegistryHive hive = Tw::RegistryHiveCurrentUser;
    RegistryHiveOf(m_Root, hive);
    return Tw::GetRegistryStore().SetValue(hive, m_Path, RegistryText(name), stored) ? ERROR_SUCCESS
                                                                                       : ERROR_ACCESS_DENIED;
}

}  // namespace Platform::Win
