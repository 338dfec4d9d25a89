-- The sample data's quest behaviour script: the behaviours a quest of a new
-- map can use, with their descriptions and parameters, as the editor's
-- quest editor asks for them.  A map carries its own copy of this script.
--
-- A behaviour's type sorts it in the editor (its two low bits colour it):
-- 0 goals, 1 rewards, 2 triggers, 3 reprisals.  Parameter types: 2 a quest,
-- 3 an entity's script name, 4 a player, 5 a good, 6 a number, 7 a building
-- type, 8 a territory, 9 a knight title, 10 a need, 11 a diplomacy state,
-- 12 a territory or none, 13 an entity type, 14 a good of the script's
-- table, 15 the behaviour's own choices.

g_QuestBehaviorVersion = 1

local Texts = {
    Goal_EntityFound = { en = "The receiver has to find an entity.",
                         de = "Der Empfänger muss eine Entität finden." },
    Goal_Deliver = { en = "The receiver has to deliver goods to another player.",
                     de = "Der Empfänger muss einem anderen Spieler Waren liefern." },
    Goal_Claim = { en = "The receiver has to claim a territory.",
                   de = "Der Empfänger muss ein Territorium beanspruchen." },
    Reward_Prestige = { en = "The receiver gets prestige points.",
                        de = "Der Empfänger erhält Prestigepunkte." },
    Reward_Goods = { en = "The receiver gets goods.", de = "Der Empfänger erhält Waren." },
    Trigger_OnQuestSuccess = { en = "Starts when another quest has been won.",
                               de = "Startet, wenn eine andere Quest gewonnen wurde." },
    Trigger_OnDiplomacy = { en = "Starts when two players reach a diplomacy state.",
                            de = "Startet, wenn zwei Spieler einen Diplomatiestatus erreichen." },
    Reprisal_Diplomacy = { en = "Sets the diplomacy between the giver and the receiver.",
                           de = "Setzt die Diplomatie zwischen Geber und Empfänger." },
}

local Behaviors = {
    { Name = "Goal_EntityFound", Type = 0, Parameters = { { "Entity", 3 }, { "Player", 4 } } },
    { Name = "Goal_Deliver", Type = 0,
      Parameters = { { "Good", 5 }, { "Amount", 6 }, { "To player", 4 }, { "Title needed", 9 } } },
    { Name = "Goal_Claim", Type = 0, Parameters = { { "Territory", 8 } } },
    { Name = "Reward_Prestige", Type = 1, Parameters = { { "Points", 6 } } },
    { Name = "Reward_Goods", Type = 1, Parameters = { { "Good", 14 }, { "Amount", 6 } } },
    { Name = "Trigger_OnQuestSuccess", Type = 2, Parameters = { { "Quest", 2 }, { "Wait (seconds)", 6 } } },
    { Name = "Trigger_OnDiplomacy", Type = 2,
      Parameters = { { "Player", 4 }, { "State", 11 }, { "How", 15 } } },
    { Name = "Reprisal_Diplomacy", Type = 3, Parameters = { { "State", 11 } } },
}

local ChoicesOfHow = { "at least", "exactly", "at most" }

local function Find(name)
    for _, behavior in ipairs(Behaviors) do
        if behavior.Name == name then return behavior end
    end
end

local function Text(name, language)
    local texts = Texts[name]
    if texts == nil then return "" end
    return texts[language] or texts.en
end

function GameCallback_QuestSytem_GetNumberOfBehaviors()
    return table.getn(Behaviors)
end

function GameCallback_QuestSytem_GetBehaviorName(_, index)
    local behavior = Behaviors[index]
    return behavior and behavior.Name or ""
end

function GameCallback_QuestSytem_GetBehaviorDescriptionByName(name, language)
    return Text(name, language)
end

function GameCallback_QuestSytem_GetBehaviorTypeByName(name)
    local behavior = Find(name)
    return behavior and behavior.Type or 0
end

function GameCallback_QuestSytemBehavior_GetNumberOfParameter(_, name)
    local behavior = Find(name)
    return behavior and table.getn(behavior.Parameters) or 0
end

function GameCallback_QuestSytemBehavior_GetParameterName(_, name, index)
    local behavior = Find(name)
    local parameter = behavior and behavior.Parameters[index]
    return parameter and parameter[1] or ""
end

function GameCallback_QuestSytemBehavior_GetParameterType(_, name, index)
    local behavior = Find(name)
    local parameter = behavior and behavior.Parameters[index]
    return parameter and parameter[2] or 0
end

local KnightTitles = { "Knight", "Baron", "Earl", "Marquees", "Duke", "Archduke" }

function GameCallback_QuestSytem_GetNumberOfKnightTitle()
    return table.getn(KnightTitles)
end

function GameCallback_QuestSytem_GetKnightTitleByIndex(position)
    return KnightTitles[position + 1] or ""
end

local Tables = {
    Needs = { [0] = "Nutrition", [1] = "Clothes", [2] = "Hygiene", [3] = "Entertainment", [4] = "Prosperity" },
    DiplomacyStates = { [-2] = "Enemy", [-1] = "Undecided", [0] = "EstablishedContact", [1] = "TradeContact",
                        [2] = "Allied" },
    Entities = { [1] = "U_Thief", [2] = "U_MilitaryLeader" },
    Goods = { [1] = "G_Bread", [2] = "G_Cheese", [3] = "G_Beer", [4] = "G_Sausage", [5] = "G_SmokedFish" },
}

local function Keys(name)
    local lowest, highest
    for key in pairs(Tables[name] or {}) do
        if lowest == nil or key < lowest then lowest = key end
        if highest == nil or key > highest then highest = key end
    end
    return lowest or 1, highest or 0
end

function GameCallback_QuestSytem_GetLowestNumberOfTable(name)
    local lowest = Keys(name)
    return lowest
end

function GameCallback_QuestSytem_GetHighestNumberOfTable(name)
    local _, highest = Keys(name)
    return highest
end

function GameCallback_QuestSytem_GetTableByIndex(name, key)
    local entries = Tables[name]
    return entries and entries[key] or ""
end

function GameCallback_QuestSytemBehavior_Parameter_GetNumberOfCustomData(name, position)
    if name == "Trigger_OnDiplomacy" and position == 2 then return table.getn(ChoicesOfHow) end
    return 0
end

function GameCallback_QuestSytemBehavior_Parameter_GetCustomData(name, position, number)
    if name == "Trigger_OnDiplomacy" and position == 2 then return ChoicesOfHow[number] or "" end
    return ""
end
