#pragma once
// A capability profile: a named set of key/value pairs that fixes what a
// test backend answers (shader versions, memory figures, supported formats,
// video modes, ...).  Each stand-in documents its keys; the graphics
// stand-in's named presets are in Platform/Gfx/Caps.h.  Values are kept as
// text; numbers may be written in decimal or with a 0x prefix.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

class Profile {
public:
    explicit Profile(std::string name = "custom") : m_Name(std::move(name)) {}

    const std::string& Name() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }

    Profile& SetNumber(std::string_view key, uint64_t value);
    Profile& SetFloat(std::string_view key, float value);
    Profile& SetText(std::string_view key, std::string_view value);
    Profile& SetFlag(std::string_view key, bool value) { return SetNumber(key, value ? 1 : 0); }
    void Remove(std::string_view key);

    bool Has(std::string_view key) const;
    // The value, or `fallback` when the key is missing or not a number.
    uint64_t GetNumber(std::string_view key, uint64_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0) const;
    std::string GetText(std::string_view key, std::string_view fallback = {}) const;
    bool GetFlag(std::string_view key, bool fallback = false) const { return GetNumber(key, fallback ? 1 : 0) != 0; }

    // Keys in sorted order.
    std::vector<std::string> Keys() const;

private:
    std::string m_Name;
    std::map<std::string, std::string, std::less<>> m_Values;
};

}  // namespace Platform
