#pragma once
// ED::CPlayerColors: the display's player colours, logos and patterns for
// players 0 to 8.  It is built from the colour table and the logo and
// pattern lists the display was created with and from the colour, logo and
// pattern index the game logic keeps per player; the renderers tint models
// with its colours (the float table is published to the effect pipeline
// while it exists) and give shader effects a player's logo and pattern.
//
// An index the logic gives that lies beyond its list is not used: the
// player keeps its default there (its own number as the colour index when
// the table has that many colours, else 0; logo and pattern 0).

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "TwLib/Events/Signal.h"

namespace ED {

class IDisplayGameLogic;

inline constexpr uint32_t kDisplayPlayerCount = 9;

class IPlayerColors {
public:
    virtual ~IPlayerColors() = default;
    virtual void Delete() { delete this; }
    // Takes the logic's indices (a negative one: the default) and
    // recomputes the tables.
    virtual void UpdatePlayerColors() = 0;
    // The player takes the source player's indices (both 0 to 8; other
    // numbers change nothing).
    virtual void CopyPlayerColors(uint32_t player, uint32_t source) = 0;
};

struct SPlayerColorLists {
    // 32-bit colours, bytes blue, green, red, alpha from the lowest up.
    std::vector<uint32_t> Colors;
    // Texture IDs of the textures ID manager (0: no texture).
    std::vector<uint32_t> Logos;
    std::vector<uint32_t> Patterns;
    // The display props' MiniMapColors as 32-bit alpha, red, green, blue.
    std::vector<uint32_t> MiniMapColors;
};

class CPlayerColors final : public IPlayerColors {
public:
    // Every player gets its defaults.  `notification`: the display's
    // signal, on which the defaults come back (null: none).
    CPlayerColors(const SPlayerColorLists& lists, Tw::TSignal1<bool>* notification);
    ~CPlayerColors() override;
    CPlayerColors(const CPlayerColors&) = delete;
    CPlayerColors& operator=(const CPlayerColors&) = delete;

    // Where UpdatePlayerColors reads the indices (null: every index is
    // the default).
    void SetGameLogic(const IDisplayGameLogic* logic) { m_Logic = logic; }
    void UpdatePlayerColors() override;
    void CopyPlayerColors(uint32_t player, uint32_t source) override;
    void OnNotification(bool value);

    // Players beyond 8 read player 0.
    uint32_t GetPackedColor(uint32_t player) const { return m_Packed[Index(player)]; }
    const std::array<uint8_t, 4>& GetColorBytes(uint32_t player) const { return m_Bytes[Index(player)]; }
    const float* GetFloatColor(uint32_t player) const { return m_Floats[Index(player)].data(); }
    uint32_t GetMiniMapColor(uint32_t player) const { return m_MiniMap[Index(player)]; }
    uint32_t GetLogoTexture(uint32_t player) const { return m_Logo[Index(player)]; }
    uint32_t GetPatternTexture(uint32_t player) const { return m_Pattern[Index(player)]; }
    uint32_t GetColorIndex(uint32_t player) const { return m_ColorIndex[Index(player)]; }
    // The colour table as stored: red, green, blue, 255.
    const std::vector<std::array<uint8_t, 4>>& GetColorTable() const { return m_Table; }

private:
    static uint32_t Index(uint32_t player) { return player < kDisplayPlayerCount ? player : 0u; }
    void SetDefaults(uint32_t player);
    void SetIndices(uint32_t player, int32_t color, int32_t logo, int32_t pattern);
    void Recompute();

    SPlayerColorLists m_Lists;
    std::vector<std::array<uint8_t, 4>> m_Table;
    Tw::TSignal1<bool>* m_Notification;
    const IDisplayGameLogic* m_Logic = nullptr;
    std::array<uint32_t, kDisplayPlayerCount> m_Packed{};
    std::array<std::array<uint8_t, 4>, kDisplayPlayerCount> m_Bytes{};
    std::array<std::array<float, 4>, kDisplayPlayerCount> m_Floats{};
    std::array<uint32_t, kDisplayPlayerCount> m_MiniMap{};
    std::array<uint32_t, kDisplayPlayerCount> m_Logo{};
    std::array<uint32_t, kDisplayPlayerCount> m_Pattern{};
    std::array<uint32_t, kDisplayPlayerCount> m_ColorIndex{};
    std::array<uint32_t, kDisplayPlayerCount> m_LogoIndex{};
    std::array<uint32_t, kDisplayPlayerCount> m_PatternIndex{};
};

// The packed colours of the player colours that exist (null: none).
const uint32_t* GetPackedPlayerColors();

}  // namespace ED
