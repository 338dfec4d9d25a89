#pragma once
// EGL::CMapInfo: what a map says about itself before it is loaded (the
// root block "MapInfo" of the map's "Info.xml", in the XML form): its
// version, names and descriptions, size, climate zone, GUID, music, the
// players it is made for with their diplomacy, start goods and positions,
// and the choices a game on it may offer.
//
// Stored form (the same code reads and writes; every collection is written
// with its element count, and reading empties a container before filling
// it):
//  1. the member table (Version, NameKey, DescKey, ModeKey, Name, Desc,
//     Mode, SizeX, SizeY, MaxPlayers, the four play lists, PreloadModels,
//     ClimateZone by name, GUID);
//  2. "PlayerInfos": "Info" blocks (Name, Head, AI and the collection
//     "Diplomacy" of "State" values); a record always holds 9 player infos
//     (players 0 to 8), each with 9 diplomacy states: reading cuts longer
//     lists and fills shorter ones (with defaults, diplomacy with -1);
//  3. "StartGoods": "Good" blocks (Type, Amount) in type-name order; of a
//     repeated type the first amount stays;
//  4. "Keys" ("Key"), "StartPositions" ("StartPosition" blocks with X and
//     Y), "ValidPlayerColors" ("ValidPlayerColor"), "ValidKnightNames",
//     "ValidResourceModificators", "ValidVictoryConditions";
//  5. "CombatMusic": "Entry" blocks (PlayerID, UseLargeCombatMusic) in
//     player order;
//  6. "MultiPlayerMapMode": a 32-bit value, 1 for a multiplayer map.  It is
//     optional when read (older files lack it: the flag is then false) and
//     always written, so that saving a map again keeps it.

#include <cstdint>
#include <map>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "TwLib/Core/ValueTypes.h"
#include "TwLib/Strings/Str.h"
#include "TwLib/Strings/WStr.h"

namespace Tw {
class ISerializer;
class IStream;
}  // namespace Tw

namespace EGL {

constexpr const char* kMapInfoFileName = "Info.xml";
constexpr const char* kMapInfoBlockName = "MapInfo";

// One player of the map (index = player number 0 to 8).
class CMapInfoPlayer {
public:
    static constexpr uint32_t kDiplomacyCount = 9;
    static constexpr int32_t kDiplomacyNotSet = -1;

    CMapInfoPlayer() : Diplomacy(kDiplomacyCount, kDiplomacyNotSet) {}

    Tw::CWStr Name;
    Tw::CWStr Head;  // the portrait
    int32_t AI = 0;
    // Relations toward players 0 to 8, as the editor's map-info wizard sets
    // them: -2 enemy, -1 undecided (also: not set), 0 established contact,
    // 1 trade contact, 2 allied.
    std::vector<int32_t> Diplomacy;
};

class CMapInfo {
public:
    static constexpr uint32_t kPlayerInfoCount = 9;
    static constexpr uint32_t kSerializationVersion = 1;

    CMapInfo() : PlayerInfos(kPlayerInfoCount) {}

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    // The player's combat music entry; false without one.
    bool UseLargeCombatMusic(int32_t player) const;

    // "Info.xml": the block "MapInfo" in the XML form.
    void Save(Tw::IStream& target);
    // Any serialized form; a bad document throws Tw::CException and leaves
    // the record as it was.
    void Load(Tw::IStream& source);

    int32_t Version = 0;
    Tw::CStr NameKey;
    Tw::CStr DescKey;
    Tw::CStr ModeKey;
    Tw::CStr Name;
    Tw::CStr Desc;
    Tw::CStr Mode;
    int32_t SizeX = 0;
    int32_t SizeY = 0;
    uint32_t ClimateZone = 1;  // climate-zone ID, stored by name
    std::vector<int32_t> Keys;
    Tw::CGUID GUID;
    bool PreloadModels = true;
    Tw::CStr PlayListBackground;
    Tw::CStr PlayListBackgroundWinter;
    Tw::CStr PlayListCombatSmall;
    Tw::CStr PlayListCombatLarge;
    std::map<int32_t, bool> CombatMusic;
    int32_t MaxPlayers = 1;
    std::vector<CMapInfoPlayer> PlayerInfos;
    std::map<Tw::CStr, int32_t> StartGoods;
    std::vector<C2DVector> StartPositions;
    std::vector<int32_t> ValidPlayerColors;
    std::vector<Tw::CStr> ValidKnightNames;
    std::vector<Tw::CStr> ValidResourceModificators;
    std::vector<Tw::CStr> ValidVictoryConditions;
    bool MultiPlayerMapMode = false;
};

}  // namespace EGL
