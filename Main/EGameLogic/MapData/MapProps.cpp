/*
 * Stores a map's player count and city levels and brings them into agreement on reading, so that
 * the list ends up with one level per player whatever the file held. The member table handles the
 * count and a loop handles the levels; the final adjustment needs both.
 */
#include "EGameLogic/MapData/MapProps.h"

#include <algorithm>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

Tw::CMemberTable& MapPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMapProps, NumberOfPlayer), "NumberOfPlayer",
                                Tw::SerializationFlagOptional);
    });
    return table;
}

TW_REGISTER_CLASS(CMapProps, CMapProps::kClassId);

}  // namespace

void CMapProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const bool reading = serializer->IsReading();
    MapPropsTable().Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("CityLevels", static_cast<uint32_t>(CityLevels.size()),
                                                         Tw::SerializationFlagOptional);
    if (reading) {
        CityLevels.clear();
        for (uint32_t i = 0; i < count; ++i) {
            int32_t level = kCityLevelNotSet;
            serializer->SerializeInt32(level, "Height", 0);
            // Levels past the eighth are still read, to move through the collection, but dropped,
            // so the file's count never sizes the list.
            if (CityLevels.size() < static_cast<size_t>(kMaxPlayers)) CityLevels.push_back(level);
        }
    } else {
        for (int32_t& level : CityLevels) serializer->SerializeInt32(level, "Height", 0);
    }
    serializer->EndOfCollection();
    if (reading) {
        // Clamping must come before the resize: -5 cast to size_t would ask for an enormous list.
        NumberOfPlayer = std::clamp(NumberOfPlayer, 0, kMaxPlayers);
        CityLevels.resize(static_cast<size_t>(NumberOfPlayer), kCityLevelNotSet);
    }
}

}  // namespace EGL
