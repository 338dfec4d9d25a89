/*
 * Holds the Lua source that a test runs once in the map's script state. Running it fills global
 * tables and defines global functions, which the editor's side then calls by name, so the spelling
 * of those names must stay as it is. The functions read the tables at each call, not at load. A
 * test can therefore empty the log, add a table or replace a function afterwards, and the next
 * call sees the change.
 */
#pragma once
// A quest system script for the quest editor's tests: four behaviours of
// the four colour types, one of them with a parameter of every type 2 to
// 15; the script tables "Needs", "DiplomacyStates", "Entities" and "Goods";
// knight titles; custom entries; the players' categories.  Every call that
// takes a position or number appends it to QuestCalls, so that a test can
// see how it was asked.

namespace QuestFixture {

// Behaviours, parameters and custom entries are counted from 1, as Lua arrays are. Knight titles
// are asked for from 0, so position 0 reads KnightTitles[1], "Knight". In QuestTables the keys
// themselves matter: Needs starts at 0 and DiplomacyStates at -2, and the lowest and highest key
// are searched with pairs because table.getn would not see such keys. For a name it does not know,
// the type function answers 0, while the count and description functions raise a Lua error by
// indexing nil.
inline constexpr const char* kScript = R"lua(
QuestCalls = ""
local function Note(text) QuestCalls = QuestCalls .. text .. ";" end

QuestBehaviors = {
    { Name = "Goal_EntityFound", Type = 0, Description = "Find an entity.",
      Parameters = { { "Entity", 3 }, { "Player", 4 } } },
    { Name = "Reward_Prestige", Type = 1, Description = "Prestige points for the receiver.",
      Parameters = { { "Points", 6 } } },
    { Name = "Trigger_Always", Type = 2, Description = "Starts at once.", Parameters = {} },
    { Name = "Reprisal_Everything", Type = 7, Description = "Every kind of parameter.",
      Parameters = { { "Quest", 2 }, { "Good", 5 }, { "Building", 7 }, { "Territory", 8 }, { "Title", 9 },
                     { "Need", 10 }, { "Diplomacy", 11 }, { "TerritoryOrNone", 12 }, { "EntityType", 13 },
                     { "ScriptGood", 14 }, { "Choice", 15 }, { "Free", 1 } } },
}

local function Behavior(name)
    for _, behavior in ipairs(QuestBehaviors) do
        if behavior.Name == name then return behavior end
    end
end

function GameCallback_QuestSytem_GetNumberOfBehaviors() return table.getn(QuestBehaviors) end
function GameCallback_QuestSytem_GetBehaviorName(language, index)
    Note("name " .. language .. " " .. index)
    return QuestBehaviors[index].Name
end
function GameCallback_QuestSytem_GetBehaviorDescriptionByName(name, language)
    return language .. ": " .. Behavior(name).Description
end
function GameCallback_QuestSytem_GetBehaviorTypeByName(name)
    local behavior = Behavior(name)
    return behavior and behavior.Type or 0
end
function GameCallback_QuestSytemBehavior_GetNumberOfParameter(language, name, zero)
    Note("count " .. language .. " " .. name .. " " .. zero)
    return table.getn(Behavior(name).Parameters)
end
function GameCallback_QuestSytemBehavior_GetParameterName(language, name, index)
    return Behavior(name).Parameters[index][1]
end
function GameCallback_QuestSytemBehavior_GetParameterType(language, name, index)
    return Behavior(name).Parameters[index][2]
end

KnightTitles = { "Knight", "Baron", "Earl" }
function GameCallback_QuestSytem_GetNumberOfKnightTitle() return table.getn(KnightTitles) end
function GameCallback_QuestSytem_GetKnightTitleByIndex(position)
    Note("title " .. position)
    return KnightTitles[position + 1]
end

QuestTables = {
    Needs = { [0] = "Food", [1] = "Clothes", [2] = "Hygiene" },
    DiplomacyStates = { [-2] = "Enemy", [-1] = "Undecided", [0] = "Established", [1] = "TradeContact", [2] = "Allied" },
    Entities = { [1] = "U_Thief", [2] = "U_Trader" },
    Goods = { [5] = "G_Bread" },
}
function GameCallback_QuestSytem_GetLowestNumberOfTable(name)
    local lowest
    for key in pairs(QuestTables[name]) do if lowest == nil or key < lowest then lowest = key end end
    return lowest
end
function GameCallback_QuestSytem_GetHighestNumberOfTable(name)
    local highest
    for key in pairs(QuestTables[name]) do if highest == nil or key > highest then highest = key end end
    return highest
end
function GameCallback_QuestSytem_GetTableByIndex(name, key) return QuestTables[name][key] end

function GameCallback_QuestSytemBehavior_Parameter_GetNumberOfCustomData(name, position)
    Note("custom count " .. name .. " " .. position)
    return 2
end
function GameCallback_QuestSytemBehavior_Parameter_GetCustomData(name, position, number)
    Note("custom " .. position .. " " .. number)
    return "Option" .. number
end

PlayerCategories = { [1] = 0, [2] = 0, [3] = 1, [4] = 2, [5] = 3, [6] = 4, [7] = 0, [8] = 9 }
function MapEditorCallback_GetPlayerCategoryType(player) return PlayerCategories[player] end
)lua";

}  // namespace QuestFixture
