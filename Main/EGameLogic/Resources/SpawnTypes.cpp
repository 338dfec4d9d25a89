/*
 * Reads and writes lists of entity type IDs by name, and makes the random choices for spawning: a
 * type, a scale and an orientation. The draws all come from the generator that GetLogicRandom16
 * hands out, and a choice with only one possible result takes nothing from it. The number and
 * order of calls therefore affect the values that later draws yield.
 */
#include "EGameLogic/Resources/SpawnTypes.h"

#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/System/Random16.h"

namespace EGL::SpawnTypes {

namespace {
constexpr float kSpawnFullTurn = 6.2831855f;
}  // namespace

void Serialize(Tw::ISerializer* serializer, std::vector<uint32_t>& types) {
    constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
    Tw::CIDManager* names = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    if (serializer->IsReading()) {
        types.clear();
        const uint32_t count = serializer->BeginOfCollection("SpawnTypes", 0, kOptional);
        // The count is checked before any entry is read, so an oversized file cannot grow the
        // vector. The collection is closed before the throw, and the list, already cleared, stays
        // empty.
        if (count > kMaxSpawnTypes) {
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("The list SpawnTypes holds %u entries; at most %u are allowed.", count,
                                    kMaxSpawnTypes);
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t type = 0;
            serializer->SerializeID(type, names, "SpawnType", 0);
            types.push_back(type);
        }
    } else {
        serializer->BeginOfCollection("SpawnTypes", static_cast<uint32_t>(types.size()), kOptional);
        for (uint32_t& type : types) serializer->SerializeID(type, names, "SpawnType", 0);
    }
    serializer->EndOfCollection();
}

uint32_t Choose(const std::vector<uint32_t>& types, const char* caller) {
    if (types.empty()) return 0;
    if (types.size() == 1) return types.front();
    // The remainder keeps the index inside the list: with 3 types, a step of 10 picks index 1.
    // Lists of none or one returned earlier, so there is no division by zero and no step is used
    // up.
    return types[GetLogicRandom16(caller).Step() % types.size()];
}

float ChooseScale(float minScale, float maxScale, const char* caller) {
    // A fixed scale leaves the generator untouched.
    if (minScale == maxScale) return minScale;
    return GetLogicRandom16(caller).RandomFloat(minScale, maxScale);
}

float ChooseOrientation(const char* caller) { return GetLogicRandom16(caller).RandomFloat(0.0f, kSpawnFullTurn); }

}  // namespace EGL::SpawnTypes
