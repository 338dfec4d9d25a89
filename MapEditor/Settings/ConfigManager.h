#pragma once
// ConfigManager: the editor's 16 numbered on/off settings (what is drawn,
// expert mode, tool dialogs, balloon tips, grid alignment ...), named by the
// ID manager "ConfigManager" and kept as number -> 32-bit value.

#include <cstddef>
#include <cstdint>
#include <map>

namespace Tw {
class CIDManager;
class ISerializer;
}  // namespace Tw

enum EConfigSetting : uint32_t {
    ConfigDrawGrid = 1,
    ConfigDrawTerrain = 2,
    ConfigDrawWater = 3,
    ConfigDrawEffects = 4,
    ConfigDrawShadows = 5,
    ConfigDrawClutter = 6,
    ConfigDrawRoads = 7,
    ConfigDrawFogOfWar = 8,
    ConfigDrawEntities = 9,
    ConfigDrawScriptEntities = 10,
    ConfigExpertMode = 11,
    ConfigToolDialog = 12,
    ConfigBalloonTips = 13,
    ConfigAlignToGrid = 14,
    ConfigWrapBrush = 15,
    ConfigAlwaysUpdateBlocking = 16,
};

class ConfigManager {
public:
    static constexpr uint32_t kIDManagerKey = 0x203177F5;
    static constexpr uint32_t kSettingCount = 16;
    // The collection's serializer flags: nameless, optional.
    static constexpr uint32_t kCollectionFlags = 0x29;

    // The settings with their defaults; the ID manager is made (and entered
    // into the global table) once per process.
    ConfigManager();

    // 0 for a number without entry.
    uint32_t Get(uint32_t number) const;
    void Set(uint32_t number, uint32_t value);
    // 0 <-> 1; a number without entry becomes 1.
    void Toggle(uint32_t number);
    size_t GetCount() const { return m_Values.size(); }

    // A nameless collection of "ConfigValue" blocks ("ID" by name, "Value")
    // directly inside the caller's block.  Reading clears the map first, so a
    // setting missing from the input reads as 0; of two entries for one
    // number the first wins.
    void Serialize(Tw::ISerializer* serializer);

    static Tw::CIDManager& GetIDManager();

private:
    std::map<uint32_t, uint32_t> m_Values;
};

// The process-wide settings (created at start-up).
ConfigManager& GetConfigManager();
