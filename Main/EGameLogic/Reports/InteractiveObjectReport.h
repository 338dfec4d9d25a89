#pragma once
// EGL::CEntityReportInteractiveObject: the report of an entity with an
// interactive-object behavior: two values of the behavior and, when it
// keeps data per player, each player's value and whether the player's state
// is other than 2.

#include <array>
#include <cstdint>

#include "EGameLogic/Reports/EntityReport.h"

namespace EGL {

// What the report reads of an interactive-object behavior.
class IInteractiveObjectReportSource {
public:
    static constexpr int32_t kPlayerCount = 8;

    virtual ~IInteractiveObjectReportSource() = default;
    virtual int32_t GetReportValue(int32_t index) const = 0;  // index 0 or 1
    virtual bool HasPlayerData() const = 0;
    // For players 1 to 8.
    virtual float GetPlayerValue(int32_t player) const = 0;
    virtual int32_t GetPlayerState(int32_t player) const = 0;
};

class CEntityReportInteractiveObject final : public CEntityReport {
public:
    static constexpr int32_t kPlayerCount = IInteractiveObjectReportSource::kPlayerCount;
    // The player state that counts as not reached.
    static constexpr int32_t kUnreachedPlayerState = 2;

    void Fill(CEntity* entity) override;
    bool IsInteractiveObject() const override { return true; }

    std::array<int32_t, 2> Values{};
    bool HasPlayerData = false;
    // Index 0 is player 1.
    std::array<float, kPlayerCount> PlayerValues{};
    std::array<bool, kPlayerCount> PlayerStateNot2{};
};

}  // namespace EGL
