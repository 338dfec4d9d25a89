#pragma once
// EGL::CMapProps: the map's properties object, stored in a map's
// "MapData.xml" (class-factory block "MapProps") and in a saved game
// ("GlobalGameLogic.bin"): the number of players the map is made for and a
// city level per player.
//
// Stored form: the member table (NumberOfPlayer), then the collection
// "CityLevels" of "Height" values.  Reading empties the levels first and
// afterwards brings them to NumberOfPlayer entries (new ones -1).  The
// number comes from the file, so it is bounded to 0 to 8 players before
// anything is sized by it.

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"

namespace EGL {

class CMapProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x33CA7B88u;
    static constexpr int32_t kMaxPlayers = 8;
    static constexpr int32_t kCityLevelNotSet = -1;

    CMapProps() : CityLevels(kMaxPlayers, kCityLevelNotSet) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    int32_t NumberOfPlayer = kMaxPlayers;
    std::vector<int32_t> CityLevels;
};

}  // namespace EGL
