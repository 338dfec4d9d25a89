/*
 * Keeps the editor's settings in a map from number to value, seeded from one table that also
 * supplies the names for the ID manager. Get, Set and Toggle work on numbers alone; the names come
 * in when Serialize passes the ID manager to SerializeID. Constructing a ConfigManager creates
 * that ID manager if it does not exist yet, so the names are registered before a value can be read
 * or saved.
 */
#include "MapEditor/Settings/ConfigManager.h"

#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace {

struct SConfigDefault {
    uint32_t Number;
    const char* Name;
    uint32_t Value;
};

// The array bound is kSettingCount, so a row too many does not compile, while a row too few leaves
// a zeroed entry whose null Name would go to RegisterID. Change the enum, the count and this table
// together.
constexpr SConfigDefault kConfigDefaults[ConfigManager::kSettingCount] = {
    {ConfigDrawGrid, "DrawGrid", 0},
    {ConfigDrawTerrain, "DrawTerrain", 1},
    {ConfigDrawWater, "DrawWater", 1},
    {ConfigDrawEffects, "DrawEffects", 1},
    {ConfigDrawShadows, "DrawShadows", 1},
    {ConfigDrawClutter, "DrawClutter", 1},
    {ConfigDrawRoads, "DrawRoads", 1},
    {ConfigDrawFogOfWar, "DrawFogOfWar", 0},
    {ConfigDrawEntities, "DrawEntities", 1},
    {ConfigDrawScriptEntities, "DrawScriptEntities", 0},
    {ConfigExpertMode, "ExpertMode", 0},
    {ConfigToolDialog, "ToolDialog", 1},
    {ConfigBalloonTips, "BalloonTips", 1},
    {ConfigAlignToGrid, "AlignToGrid", 0},
    {ConfigWrapBrush, "WrapBrush", 0},
    {ConfigAlwaysUpdateBlocking, "AlwaysUpdateBlocking", 0},
};

}  // namespace

Tw::CIDManager& ConfigManager::GetIDManager() {
    // The initializer runs once, on the first call. The names go in before RegisterGlobally, so
    // the manager is complete when it enters the global table.
    static Tw::CIDManager* manager = [] {
        auto* created = new Tw::CIDManager(0, "ConfigManager");
        for (const SConfigDefault& entry : kConfigDefaults) created->RegisterID(entry.Name, entry.Number);
        created->RegisterGlobally(kIDManagerKey);
        return created;
    }();
    return *manager;
}

ConfigManager::ConfigManager() {
    GetIDManager();
    for (const SConfigDefault& entry : kConfigDefaults) m_Values[entry.Number] = entry.Value;
}

uint32_t ConfigManager::Get(uint32_t number) const {
    const auto found = m_Values.find(number);
    return found != m_Values.end() ? found->second : 0;
}

void ConfigManager::Set(uint32_t number, uint32_t value) { m_Values[number] = value; }

void ConfigManager::Toggle(uint32_t number) {
    const auto found = m_Values.find(number);
    // An existing value counts as on when it is not 0, so 5 toggles to 0 and then to 1.
    if (found == m_Values.end()) {
        m_Values[number] = 1;
        return;
    }
    found->second = found->second == 0 ? 1 : 0;
}

void ConfigManager::Serialize(Tw::ISerializer* serializer) {
    Tw::CIDManager* names = &GetIDManager();
    if (serializer->IsReading()) {
        m_Values.clear();
        const uint32_t count = serializer->BeginOfCollection(nullptr, 0, kCollectionFlags);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t number = 0;
            uint32_t value = 0;
            serializer->BeginOfBlock("ConfigValue", 1, 1, 0);
            serializer->SerializeID(number, names, "ID", 0);
            serializer->SerializeUInt32(value, "Value", 0);
            serializer->EndOfBlock();
            // emplace leaves an existing entry alone, which is what lets the first of two entries
            // for one number win.
            m_Values.emplace(number, value);
        }
        serializer->EndOfCollection();
        return;
    }
    // The map iterates in ascending number order, so unchanged settings are written in the same
    // order each time.
    serializer->BeginOfCollection(nullptr, static_cast<uint32_t>(m_Values.size()), kCollectionFlags);
    for (auto& [number, value] : m_Values) {
        // The map's key is const and SerializeID also fills its argument when reading, so it gets
        // a copy.
        uint32_t id = number;
        serializer->BeginOfBlock("ConfigValue", 1, 1, 0);
        serializer->SerializeID(id, names, "ID", 0);
        serializer->SerializeUInt32(value, "Value", 0);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

ConfigManager& GetConfigManager() {
    static ConfigManager manager;
    return manager;
}
