#pragma once
// The quest system as the map's scripts define it, asked through the global
// functions of the document's script state: the behaviours with their
// descriptions and types, each behaviour's parameters, and the entries of
// the choice lists the parameters offer.
//
// The scripts are outside input (a map archive carries its quest behaviour
// script), so every count and key range they answer is cut to
// kMaxScriptListEntries, and the cut is logged.  A missing or failing
// function answers 0 or the empty text (its error is reported by the
// script host).  Without a state everything is empty.

#include <cstdint>
#include <string>
#include <vector>

namespace EScr {
class CLuaState;
}

namespace Editor {

inline constexpr uint32_t kQuestNameBytes = 1024;   // names, descriptions, parameter texts
inline constexpr uint32_t kQuestTitleBytes = 128;   // knight titles and script table entries

class CQuestSystemScript {
public:
    CQuestSystemScript(EScr::CLuaState* state, std::string language) : m_State(state), m_Language(std::move(language)) {}

    EScr::CLuaState* GetState() const { return m_State; }
    const std::string& GetLanguage() const { return m_Language; }

    // Behaviours are numbered from 1.
    int32_t GetNumberOfBehaviors() const;
    std::string GetBehaviorName(int32_t index) const;
    // The names for the numbers 1 up to their number.
    std::vector<std::string> GetBehaviorNames() const;
    std::string GetBehaviorDescription(const std::string& behavior) const;
    int32_t GetBehaviorType(const std::string& behavior) const;

    // Parameters are numbered from 1.
    int32_t GetNumberOfParameters(const std::string& behavior) const;
    std::string GetParameterName(const std::string& behavior, int32_t index) const;
    int32_t GetParameterType(const std::string& behavior, int32_t index) const;
    struct SParameter {
        std::string Name;
        int32_t Type = 0;
    };
    // As many as the behaviour declares, each with its name and type.
    std::vector<SParameter> GetParameters(const std::string& behavior) const;

    // The knight titles for the positions 0 up to their number less one.
    std::vector<std::string> GetKnightTitles() const;
    // A script table's entries for the keys from its lowest to its highest
    // key; none when the highest lies below the lowest.
    std::vector<std::string> GetTableEntries(const char* table) const;
    // The custom entries of a parameter (its position from 0), numbered
    // from 1.
    std::vector<std::string> GetCustomData(const std::string& behavior, int32_t parameterPosition) const;

private:
    EScr::CLuaState* m_State;
    std::string m_Language;
};

}  // namespace Editor
