/*
 * Maps layout names to driver codes and back by walking a small fixed table, with the current
 * layout stored only as its code.
 */
#include "SoundLibrary/Manager/SndSpeakerConfig.h"

CSndSpeakerConfig::CSndSpeakerConfig()
    : m_Table{{"Windows standard", 16}, {"Mono", 1},           {"Stereo Headphones", 32},
              {"Stereo speakers", 2},   {"4.0 discrete", 80},  {"5.1 discrete", 96},
              {"6.1 discrete", 112},    {"7.1 discrete", 128}, {"8.1 discrete", 144}} {}

bool CSndSpeakerConfig::SetByName(const std::string& name) {
    for (const auto& [entry, code] : m_Table) {
        if (entry == name) {
            m_Code = code;
            return true;
        }
    }
    return false;
}

std::vector<std::string> CSndSpeakerConfig::GetNames() const {
    std::vector<std::string> names;
    for (const auto& entry : m_Table) names.push_back(entry.first);
    return names;
}

// SetCode takes a code without looking it up, so a code that matches no entry gives an empty
// string here.
std::string CSndSpeakerConfig::GetName() const {
    for (const auto& [name, code] : m_Table)
        if (code == m_Code) return name;
    return {};
}
