#pragma once
// The script command lines through which the property dialogs give a
// re-created entity what its creator has no field for: a resource doodad's
// amount and an upgradable building's level.  They run when the entity is
// made, with __LOGIC_CREATE_CURRENT_ENTITY_ID set to its new ID; the map
// stores them with the entity.
//
// Reading follows the C library's scanf: the text before "%i" must be there
// letter for letter, then a number is read as "%i" reads it (decimal, 0x
// hexadecimal or 0 octal, signed); what follows it does not matter.  A
// command line is outside input (it comes with the map): numbers beyond the
// 32-bit range are clamped.

#include <cstdint>
#include <string>
#include <string_view>

namespace Editor {

inline constexpr const char* kResourceAmountCommand =
    "Logic.SetResourceDoodadGoodAmount(__LOGIC_CREATE_CURRENT_ENTITY_ID,%i);";
inline constexpr const char* kUpgradeLevelCommand =
    "Logic.SetUpgradableBuildingState(__LOGIC_CREATE_CURRENT_ENTITY_ID,%i,0);";
// The multi-selection's form: the level and a second number (0).
inline constexpr const char* kUpgradeStateCommand =
    "Logic.SetUpgradableBuildingState(__LOGIC_CREATE_CURRENT_ENTITY_ID,%i,%i);";

// The amount a doodad's dialog shows: the command line's number when it is
// the amount command, 10000 for any other command line, and the live amount
// when there is none.
inline constexpr int32_t kDefaultResourceAmount = 10000;
int32_t ResourceAmountOf(std::string_view commandLine, int32_t liveAmount);
// The level an upgradable building's dialog shows: the command line's level
// when it is the level command, else 0.
int32_t UpgradeLevelOf(std::string_view commandLine);

// The first number of the pattern read from the text; false when the text
// does not match up to it.
bool ReadCommandNumber(std::string_view text, std::string_view pattern, int32_t& value);
// The pattern with its "%i" replaced by the numbers, in order.
std::string FormatCommand(std::string_view pattern, int32_t first, int32_t second = 0);

}  // namespace Editor
