#pragma once
// Tw::CStr: the library's narrow UTF-8 string with a cached hash.
//
// Layout: buffer, capacity, length, cached hash.  A null buffer reads as the
// empty string.  Growth allocates exactly the rounded request (multiples of
// 8 bytes); AppendFormat never grows the buffer.

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace Tw {

// The string hash: ASCII case ignored, "/" hashes as "\\", bytes from 0x80 on
// count as signed.  Never 0 for a non-empty text; 0 for a null or empty one.
uint32_t ComputeStringHash(const char* text, uint32_t maxCount = 0xFFFFFFFFu);
// The same hash of a whole text, and the text's length beside it.
uint32_t ComputeStringHashAndLength(const char* text, uint32_t& length);

class CStr {
public:
    CStr() = default;
    explicit CStr(uint32_t capacity);
    CStr(const char* text);                       // NOLINT: implicit by design
    CStr(const char* text, uint32_t maxLength);
    CStr(const CStr& other);
    CStr(CStr&& other) noexcept;
    explicit CStr(const char16_t* utf16);
    explicit CStr(const std::u16string& utf16);
    ~CStr();

    CStr& operator=(const CStr& other);
    CStr& operator=(CStr&& other) noexcept;
    CStr& operator=(const char* text);

    // Capacity management.
    void Reserve(uint32_t n);
    char* GetBuffer(uint32_t n);
    void SetLength(uint32_t n);

    void Clear();
    void Assign(const char* source, uint32_t n);
    void Assign(const char* text);
    void Assign(const CStr& other);
    void AssignLeft(const CStr& other, uint32_t n);
    void Append(const char* source, uint32_t n);
    void Append(const char* text);
    void Append(const CStr& other);

    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormatV(const char* format, va_list args);

    uint32_t ComputeHash();
    uint32_t GetCachedHash() const { return m_Hash; }
    // The cached hash, computed first when it is not known yet.
    uint32_t GetHash() { return m_Hash != 0 ? m_Hash : ComputeHash(); }

    void MakeLower();
    void RemoveChar(char c);
    void ReplaceChar(char a, char b);

    CStr Mid(uint32_t start, uint32_t n) const;
    bool StartsWithNoCase(const char* text, uint32_t n) const;
    bool StartsWithNoCase(const CStr& other) const;
    bool Contains(const CStr& other) const;

    // UTF-16 conversion: clears and fills the string with the UTF-8 form.
    void AssignUtf16(const char16_t* source);
    void AssignUtf16(const char16_t* source, size_t count);
    std::u16string ToUtf16() const;

    const char* c_str() const { return m_Buffer != nullptr ? m_Buffer : ""; }
    const char* GetRawBuffer() const { return m_Buffer; }
    uint32_t GetLength() const { return m_Length; }
    uint32_t GetCapacity() const { return m_Capacity; }
    bool IsEmpty() const { return m_Length == 0; }
    std::string_view View() const { return std::string_view(c_str(), m_Length); }
    char operator[](uint32_t i) const { return c_str()[i]; }

    CStr& operator+=(const char* text) { Append(text); return *this; }
    CStr& operator+=(const CStr& other) { Append(other); return *this; }

private:
    char* m_Buffer = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Length = 0;
    uint32_t m_Hash = 0;
};

int CompareStrings(const CStr& a, const CStr& b);
int CompareStringsNoCase(const CStr& a, const CStr& b);
int CompareStringsNoCase(const char* a, const char* b);
// Whether the first length bytes of a and b are equal, ASCII case ignored.
bool EqualsNoCase(const char* a, const char* b, uint32_t length);
bool StringEquals(const CStr& a, const CStr& b);

inline bool operator==(const CStr& a, const CStr& b) { return StringEquals(a, b); }
inline bool operator==(const CStr& a, const char* b) { return a.View() == std::string_view(b ? b : ""); }
inline bool operator<(const CStr& a, const CStr& b) { return CompareStrings(a, b) < 0; }

// ASCII-only case folding, independent of the C locale.
inline char AsciiToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace Tw
