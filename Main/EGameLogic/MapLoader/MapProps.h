#pragma once
// EGL::CMapProps: the properties a map file carries for the whole map: the
// number of players and one city level per player (-1: not set).

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"

namespace EGL {

class CMapProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x33CA7B88u;
    // A map has at most eight players: a stored count is held in 0 to 8.
    static constexpr int32_t kMaxPlayers = 8;

    CMapProps();

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // NumberOfPlayer, then the collection "CityLevels" of "Height" values.
    // Reading replaces the levels by the stored ones and then sizes them
    // to the number of players (new entries -1).
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    int32_t NumberOfPlayer = kMaxPlayers;
    std::vector<int32_t> CityLevels;
};

}  // namespace EGL
