/*
 * Stores and loads the map-wide properties: a member table handles the player count, and a
 * collection holds the city levels. Loading brings the two into agreement, so the table must be
 * read before the levels are sized.
 */
#include "EGameLogic/MapLoader/MapProps.h"

#include <algorithm>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

// The static table is set up on the first call and shared by all objects; it finds the member by
// its offset from the object passed in.
Tw::CMemberTable& MapPropsMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMapProps, NumberOfPlayer), "NumberOfPlayer",
                                Tw::SerializationFlagOptional);
    });
    return table;
}

}  // namespace

TW_REGISTER_CLASS(EGL::CMapProps, CMapProps::kClassId);

CMapProps::CMapProps() : CityLevels(kMaxPlayers, -1) {}

void CMapProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    MapPropsMemberTable().Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("CityLevels", static_cast<uint32_t>(CityLevels.size()),
                                                         Tw::SerializationFlagOptional);
    if (serializer->IsReading()) {
        // The count is the file's: levels are appended one by one as they
        // are read, and at most one per player is kept.
        CityLevels.clear();
        for (uint32_t i = 0; i < count; ++i) {
            int32_t level = -1;
            // Surplus values are still read, to keep step with the collection, and then dropped.
            serializer->SerializeInt32(level, "Height", 0);
            if (CityLevels.size() < static_cast<size_t>(kMaxPlayers)) CityLevels.push_back(level);
        }
    } else {
        for (int32_t& level : CityLevels) serializer->SerializeInt32(level, "Height", 0);
    }
    serializer->EndOfCollection();
    if (serializer->IsReading()) {
        // The player count wins over the number of stored levels: 4 players with levels 3, 5 give
        // 3, 5, -1, -1, while 2 players with 1, 2, 3 give 1, 2.
        NumberOfPlayer = std::clamp(NumberOfPlayer, 0, kMaxPlayers);
        if (static_cast<size_t>(NumberOfPlayer) != CityLevels.size()) {
            CityLevels.resize(static_cast<size_t>(NumberOfPlayer), -1);
        }
    }
}

}  // namespace EGL
