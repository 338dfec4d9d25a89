#pragma once
// The toolkit's registry key class over the foundation library's registry
// store (Tw::IRegistryStore), so the editor's values live in the same hives
// as the engine's.  Texts are UTF-16; the kinds are the registry's.

#include <string>
#include <string_view>

#include "Platform/Win/Ui/Types.h"
#include "TwLib/Strings/Str.h"

namespace Platform::Win {

struct HKEY {
    uint32_t value = 0;
    friend bool operator==(const HKEY&, const HKEY&) = default;
};
constexpr HKEY HKEY_CURRENT_USER{0x80000001};
constexpr HKEY HKEY_LOCAL_MACHINE{0x80000002};

using REGSAM = DWORD;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_DWORD = 4;

class CRegKey {
public:
    CRegKey() = default;
    ~CRegKey() { Close(); }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;

    // ERROR_SUCCESS, or ERROR_FILE_NOT_FOUND when the key does not exist.
    LONG Open(HKEY root, std::u16string_view path, REGSAM access = KEY_READ | KEY_WRITE);
    // Opens the key, creating it (and its parents) when missing.
    LONG Create(HKEY root, std::u16string_view path, REGSAM access = KEY_READ | KEY_WRITE);
    LONG Close();
    bool IsOpen() const { return m_Open; }

    // A text value (REG_SZ or REG_EXPAND_SZ, not expanded).  *chars holds
    // the buffer's size in characters with room for the terminator; on
    // success it becomes the characters copied with the terminator, on
    // ERROR_MORE_DATA the size needed.  ERROR_FILE_NOT_FOUND for a missing
    // value, ERROR_INVALID_DATA for one of another kind.
    LONG QueryStringValue(std::u16string_view name, char16_t* buffer, DWORD* chars);
    // The same into a string, refusing texts longer than maxChars.
    LONG QueryStringValue(std::u16string_view name, std::u16string& value, size_t maxChars);
    // A number of exactly four bytes of kind REG_DWORD.
    LONG QueryDWORDValue(std::u16string_view name, DWORD& value);
    LONG SetStringValue(std::u16string_view name, std::u16string_view value, DWORD kind = REG_SZ);
    LONG SetDWORDValue(std::u16string_view name, DWORD value);

private:
    LONG Query(std::u16string_view name, uint32_t& kind, std::u16string& text, DWORD& number);

    bool m_Open = false;
    HKEY m_Root;
    Tw::CStr m_Path;
    REGSAM m_Access = 0;
};

}  // namespace Platform::Win
