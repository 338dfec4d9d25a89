#pragma once
// The diplomacy states between players, as the player statuses keep them,
// the game setup sets them and the scripts see them (table "Diplomacy").

#include <cstdint>

namespace EGL {

enum EDiplomacyState : int32_t {
    DiplomacyStateNone = 0,
    DiplomacyStateFriendly = 1,
    DiplomacyStateNeutral = 2,
    DiplomacyStateHostile = 3,
};

}  // namespace EGL
