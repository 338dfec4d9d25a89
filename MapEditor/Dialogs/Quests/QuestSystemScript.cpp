/*
 * Answers the dialogs' questions about quest behaviours, parameters, knight titles and script
 * tables by calling global functions in the script state and copying the replies into plain
 * strings, numbers and vectors. A list function first fetches a count, has CapScriptCount cut it,
 * then asks for one entry per call until the count is reached or the state reports a newly stopped
 * call. A behaviour's name is the key that the description, type and parameter questions take.
 * Nothing is kept between calls, so each question runs the script again.
 */
#include "MapEditor/Dialogs/Quests/QuestSystemScript.h"

#include "MapEditor/Dialogs/DialogValues.h"
#include "Script/Lua/LuaState.h"
#include "Script/Lua/LuaStateBlock.h"
#include "TwLib/Log/LogWriter.h"

namespace Editor {
namespace {

// Lends the call a zero-filled buffer and copies the text up to the first zero byte, so a call
// that writes nothing gives the empty text. The call must leave a zero byte within Size: with 128
// bytes at most 127 bytes of text come through.
template <uint32_t Size, typename TCall>
std::string QuestScriptText(TCall call) {
    char buffer[Size] = {};
    call(buffer, Size);
    return std::string(buffer);
}

// Whether a script call was stopped by a limit of the state (time,
// instructions, memory) since the count was taken: a list then asks no
// further entries, so that a script that hangs in each call holds the
// editor once, not once per entry.
class CQuestScriptStops {
public:
    // The count of stops is taken here, so the object has to be made just before the loop it
    // guards; a stop during the earlier question for the number of entries is not seen by it. The
    // label is kept as a pointer and must outlive the object.
    CQuestScriptStops(EScr::CLuaState* state, const char* what)
        : m_State(state), m_What(what), m_Stops(EScr::GetScriptLimitStops(state->GetLua())) {}
    bool Stopped() const {
        // The counter belongs to the state, not to one call, so only the difference to the stored
        // count says something about this list.
        if (EScr::GetScriptLimitStops(m_State->GetLua()) == m_Stops) return false;
        // The loops end as soon as this returns true, so a list logs the message at most once.
        Tw::LogPrintf("%s: a script call was stopped, the list ends there.\n", m_What);
        return true;
    }

private:
    EScr::CLuaState* m_State;
    const char* m_What;
    uint32_t m_Stops;
};

}  // namespace

int32_t CQuestSystemScript::GetNumberOfBehaviors() const {
    if (m_State == nullptr) return 0;
    return CapScriptCount(m_State->CallGlobalFuncInt("GameCallback_QuestSytem_GetNumberOfBehaviors"),
                          "Quest behaviours");
}

std::string CQuestSystemScript::GetBehaviorName(int32_t index) const {
    if (m_State == nullptr) return {};
    return QuestScriptText<kQuestNameBytes>([&](char* out, uint32_t size) {
        m_State->CallGlobalFuncStringPassingStringInt("GameCallback_QuestSytem_GetBehaviorName", m_Language.c_str(),
                                                      index, out, size);
    });
}

std::vector<std::string> CQuestSystemScript::GetBehaviorNames() const {
    std::vector<std::string> names;
    if (m_State == nullptr) return names;
    const int32_t count = GetNumberOfBehaviors();
    const CQuestScriptStops stops(m_State, "Quest behaviours");
    // The check runs before each further call, so the stopped call's own entry stays in the list:
    // with five behaviours and a stop during the second, the result holds two names, the second
    // being whatever its buffer held.
    for (int32_t index = 1; index <= count && !stops.Stopped(); ++index) names.push_back(GetBehaviorName(index));
    return names;
}

std::string CQuestSystemScript::GetBehaviorDescription(const std::string& behavior) const {
    if (m_State == nullptr) return {};
    return QuestScriptText<kQuestNameBytes>([&](char* out, uint32_t size) {
        // This callback takes the behaviour before the language, while the parameter callbacks
        // below take the language first. Both are plain strings, so a swap would compile without
        // complaint.
        m_State->CallGlobalFuncStringPassingStringString("GameCallback_QuestSytem_GetBehaviorDescriptionByName",
                                                         behavior.c_str(), m_Language.c_str(), out, size);
    });
}

int32_t CQuestSystemScript::GetBehaviorType(const std::string& behavior) const {
    if (m_State == nullptr) return 0;
    return m_State->CallGlobalFuncIntPassingString("GameCallback_QuestSytem_GetBehaviorTypeByName", behavior.c_str());
}

int32_t CQuestSystemScript::GetNumberOfParameters(const std::string& behavior) const {
    if (m_State == nullptr) return 0;
    return CapScriptCount(
        m_State->CallGlobalFuncIntPassingStringStringInt("GameCallback_QuestSytemBehavior_GetNumberOfParameter",
                                                         m_Language.c_str(), behavior.c_str(), 0),
        "Quest behaviour parameters");
}

std::string CQuestSystemScript::GetParameterName(const std::string& behavior, int32_t index) const {
    if (m_State == nullptr) return {};
    return QuestScriptText<kQuestNameBytes>([&](char* out, uint32_t size) {
        m_State->CallGlobalFuncStringPassingStringStringInt("GameCallback_QuestSytemBehavior_GetParameterName",
                                                            m_Language.c_str(), behavior.c_str(), index, out, size);
    });
}

int32_t CQuestSystemScript::GetParameterType(const std::string& behavior, int32_t index) const {
    if (m_State == nullptr) return 0;
    return m_State->CallGlobalFuncIntPassingStringStringInt("GameCallback_QuestSytemBehavior_GetParameterType",
                                                            m_Language.c_str(), behavior.c_str(), index);
}

std::vector<CQuestSystemScript::SParameter> CQuestSystemScript::GetParameters(const std::string& behavior) const {
    // The vector gets its full size before the first question, so its size stays the capped count
    // even after a stop. With four parameters and a stop during the second, the third and fourth
    // keep an empty name and type 0. Without a state the number is 0 and the vector empty.
    std::vector<SParameter> parameters(static_cast<size_t>(GetNumberOfParameters(behavior)));
    if (m_State == nullptr) return parameters;
    const CQuestScriptStops stops(m_State, "Quest behaviour parameters");
    for (size_t i = 0; i < parameters.size() && !stops.Stopped(); ++i) {
        // The script numbers parameters from 1 and the vector from 0, hence the shift.
        parameters[i].Name = GetParameterName(behavior, static_cast<int32_t>(i + 1));
        parameters[i].Type = GetParameterType(behavior, static_cast<int32_t>(i + 1));
    }
    return parameters;
}

std::vector<std::string> CQuestSystemScript::GetKnightTitles() const {
    std::vector<std::string> titles;
    if (m_State == nullptr) return titles;
    const int32_t count =
        CapScriptCount(m_State->CallGlobalFuncInt("GameCallback_QuestSytem_GetNumberOfKnightTitle"), "Knight titles");
    const CQuestScriptStops stops(m_State, "Knight titles");
    for (int32_t position = 0; position < count && !stops.Stopped(); ++position) {
        titles.push_back(QuestScriptText<kQuestTitleBytes>([&](char* out, uint32_t size) {
            m_State->CallGlobalFuncStringPassingInt("GameCallback_QuestSytem_GetKnightTitleByIndex", position, out,
                                                    size);
        }));
    }
    return titles;
}

std::vector<std::string> CQuestSystemScript::GetTableEntries(const char* table) const {
    std::vector<std::string> entries;
    if (m_State == nullptr) return entries;
    const int32_t lowest = m_State->CallGlobalFuncIntPassingString("GameCallback_QuestSytem_GetLowestNumberOfTable", table);
    const int32_t highest =
        m_State->CallGlobalFuncIntPassingString("GameCallback_QuestSytem_GetHighestNumberOfTable", table);
    // Both ends belong to the range: keys 3 to 7 make 5 entries. The sum is done in 64 bits
    // because the span of two 32-bit keys can reach 4294967296. When both callbacks answer 0, the
    // range still holds one key, 0.
    const int32_t count = CapScriptCount(int64_t{highest} - int64_t{lowest} + 1, table);
    const CQuestScriptStops stops(m_State, table);
    for (int32_t offset = 0; offset < count && !stops.Stopped(); ++offset) {
        entries.push_back(QuestScriptText<kQuestTitleBytes>([&](char* out, uint32_t size) {
            // The keys start at the lowest one, which may be negative. The offset stays below the
            // length of the range, so the sum cannot pass the highest key.
            m_State->CallGlobalFuncStringPassingStringInt("GameCallback_QuestSytem_GetTableByIndex", table,
                                                          lowest + offset, out, size);
        }));
    }
    return entries;
}

std::vector<std::string> CQuestSystemScript::GetCustomData(const std::string& behavior, int32_t parameterPosition) const {
    std::vector<std::string> entries;
    if (m_State == nullptr) return entries;
    const int32_t count = CapScriptCount(
        m_State->CallGlobalFuncIntPassingStringInt("GameCallback_QuestSytemBehavior_Parameter_GetNumberOfCustomData",
                                                   behavior.c_str(), parameterPosition),
        "Quest parameter entries");
    const CQuestScriptStops stops(m_State, "Quest parameter entries");
    // Two numberings meet here: the entry number counts from 1, but the parameter position from 0.
    // The parameter that GetParameterName knows as 1 is position 0 in this call.
    for (int32_t number = 1; number <= count && !stops.Stopped(); ++number) {
        entries.push_back(QuestScriptText<kQuestNameBytes>([&](char* out, uint32_t size) {
            m_State->CallGlobalFuncStringPassingStringIntInt("GameCallback_QuestSytemBehavior_Parameter_GetCustomData",
                                                             behavior.c_str(), parameterPosition, number, out, size);
        }));
    }
    return entries;
}

}  // namespace Editor
