#pragma once
// The speaker layouts the sound system knows, by name and code.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class alignas(16) CSndSpeakerConfig {
public:
    static constexpr uint32_t kDefaultCode = 16;

    CSndSpeakerConfig();

    uint32_t GetCode() const { return m_Code; }
    void SetCode(uint32_t code) { m_Code = code; }
    // False (code unchanged) for a name not in the table.
    bool SetByName(const std::string& name);
    std::vector<std::string> GetNames() const;
    // The name of the current code, empty if none.
    std::string GetName() const;
    static std::string GetDefaultName() { return "Windows standard"; }

private:
    uint32_t m_Code = kDefaultCode;
    std::vector<std::pair<std::string, uint32_t>> m_Table;
};
