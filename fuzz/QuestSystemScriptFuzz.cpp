// Runs arbitrary text as a map's quest behaviour script (a map archive
// carries one) in a sandboxed state with small limits, then asks the quest
// system everything the quest editor and the behaviour parameters ask: the
// behaviours with their descriptions, types and parameters, the row of
// every parameter type, the knight titles, the script tables, the custom
// entries and the players' categories.  Whatever the script answers, the
// lists must stay within their caps and nothing may crash, hang or leak.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "MapEditor/Dialogs/DialogValues.h"
#include "MapEditor/Dialogs/MapInfo/MapInfoPlayerPages.h"
#include "MapEditor/Dialogs/Quests/QuestBehaviorProps.h"
#include "MapEditor/Dialogs/Quests/QuestSystemScript.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/UserNotify.h"

namespace {

constexpr size_t kQuestFuzzMaxScript = 64u << 10;

void QuestFuzzCheck(bool holds) {
    if (!holds) abort();
}

}  // namespace

// With TW_FUZZ_WRITE_SEEDS set: the sample data's quest behaviour script and
// a script of hostile answers.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) {
        static TwFuzz::CSilentNotify sink;
        Tw::SetUserNotifySink(&sink);
        return 0;
    }
    std::ifstream sample(TwFuzz::SampleSharedFolder() / "mapeditor" / "questsystembehavior.lua");
    std::stringstream text;
    text << sample.rdbuf();
    TwFuzz::WriteSeed(folder, "sample.lua", text.str());
    TwFuzz::WriteSeed(folder, "hostile.lua",
                      "function GameCallback_QuestSytem_GetNumberOfBehaviors() return 2147483647 end\n"
                      "function GameCallback_QuestSytem_GetBehaviorName(l, i) return string.rep('x', 5000) end\n"
                      "function GameCallback_QuestSytemBehavior_GetNumberOfParameter() return -1 end\n"
                      "function GameCallback_QuestSytem_GetLowestNumberOfTable() return -2147483648 end\n"
                      "function GameCallback_QuestSytem_GetHighestNumberOfTable() return 2147483647 end\n"
                      "function GameCallback_QuestSytem_GetKnightTitleByIndex() while true do end end\n"
                      "function GameCallback_QuestSytem_GetNumberOfKnightTitle() return 3 end\n");
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kQuestFuzzMaxScript) return 0;
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
    if (state == nullptr) return 0;
    state->SetScriptLimits({size_t{8} << 20, 100000, 100});
    state->RunString(std::string(reinterpret_cast<const char*>(data), size).c_str());
    const Editor::CQuestSystemScript script(state, "en");
    const std::vector<std::string> names = script.GetBehaviorNames();
    QuestFuzzCheck(names.size() <= static_cast<size_t>(Editor::kMaxScriptListEntries));
    // The first few behaviours in full, as the chooser and the parameter
    // dialog ask for them.
    for (size_t i = 0; i < names.size() && i < 4; ++i) {
        QuestFuzzCheck(names[i].size() < Editor::kQuestNameBytes);
        script.GetBehaviorDescription(names[i]);
        script.GetBehaviorType(names[i]);
        const auto parameters = script.GetParameters(names[i]);
        QuestFuzzCheck(parameters.size() <= static_cast<size_t>(Editor::kMaxScriptListEntries));
        for (size_t p = 0; p < parameters.size() && p < 16; ++p) {
            const Editor::SQuestParameterRow row =
                Editor::MakeQuestParameterRow(script, names[i], static_cast<int32_t>(p), parameters[p].Type, "0");
            QuestFuzzCheck(row.Choices.size() <= static_cast<size_t>(Editor::kMaxScriptListEntries) + 1);
        }
    }
    for (const char* table : {"Needs", "DiplomacyStates", "Entities", "Goods"}) {
        QuestFuzzCheck(script.GetTableEntries(table).size() <= static_cast<size_t>(Editor::kMaxScriptListEntries));
    }
    QuestFuzzCheck(script.GetKnightTitles().size() <= static_cast<size_t>(Editor::kMaxScriptListEntries));
    for (int32_t player = 1; player <= 8; ++player) Editor::PlayerCategoryLabel(Editor::PlayerCategoryOf(state, player));
    EScr::CloseLuaState(state);
    return 0;
}
