/*
 * Keeps each value as text in one sorted map: the setters format and overwrite, the getters parse
 * again at each read, so a number given as text reads like one given through SetNumber. The
 * numeric getters answer the caller's fallback when the text does not parse as a whole.
 */
#include "Platform/Common/Profile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Platform {

Profile& Profile::SetNumber(std::string_view key, uint64_t value) {
    m_Values[std::string(key)] = std::to_string(value);
    return *this;
}

Profile& Profile::SetFloat(std::string_view key, float value) {
    char text[64];
    // Nine significant digits are enough for a finite float to come back from strtof unchanged.
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    m_Values[std::string(key)] = text;
    return *this;
}

Profile& Profile::SetText(std::string_view key, std::string_view value) {
    m_Values[std::string(key)] = std::string(value);
    return *this;
}

void Profile::Remove(std::string_view key) {
    const auto it = m_Values.find(key);
    if (it != m_Values.end()) m_Values.erase(it);
}

bool Profile::Has(std::string_view key) const { return m_Values.find(key) != m_Values.end(); }

uint64_t Profile::GetNumber(std::string_view key, uint64_t fallback) const {
    const auto it = m_Values.find(key);
    if (it == m_Values.end() || it->second.empty()) return fallback;
    // strtoull sets errno only on failure, so an older error must be cleared first.
    errno = 0;
    char* end = nullptr;
    // Base 0 takes the radix from the text: "0x20" gives 32, "010" is octal and gives 8.
    const unsigned long long value = std::strtoull(it->second.c_str(), &end, 0);
    // errno catches overflow, the end test catches "12x", and the first character is tested
    // because strtoull would wrap "-1" to a huge number.
    if (errno != 0 || end == nullptr || *end != '\0' || it->second[0] == '-') return fallback;
    return value;
}

float Profile::GetFloat(std::string_view key, float fallback) const {
    const auto it = m_Values.find(key);
    if (it == m_Values.end() || it->second.empty()) return fallback;
    char* end = nullptr;
    const float value = std::strtof(it->second.c_str(), &end);
    if (end == nullptr || *end != '\0') return fallback;
    return value;
}

std::string Profile::GetText(std::string_view key, std::string_view fallback) const {
    const auto it = m_Values.find(key);
    return it == m_Values.end() ? std::string(fallback) : it->second;
}

std::vector<std::string> Profile::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(m_Values.size());
    for (const auto& [key, value] : m_Values) keys.push_back(key);
    return keys;
}

}  // namespace Platform
