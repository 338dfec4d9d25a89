/*
 * Resolves each player's colour, logo and pattern indices into ready tables of packed, byte, float
 * and minimap colours and texture IDs. Setters change only the indices; Recompute then derives the
 * tables, so it must run after every change. The float and packed tables are published by address,
 * which lets readers see new values without publishing again, and the destructor withdraws them.
 */
#include "EDisplay/Services/Feedback/PlayerColors.h"

#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "TwRwExt/Pipeline/EffectPipeline.h"

namespace ED {

namespace {
const uint32_t* g_PackedPlayerColors = nullptr;
}

const uint32_t* GetPackedPlayerColors() { return g_PackedPlayerColors; }

CPlayerColors::CPlayerColors(const SPlayerColorLists& lists, Tw::TSignal1<bool>* notification)
    : m_Lists(lists), m_Notification(notification) {
    // Stored as red, green, blue and an opaque alpha.
    for (uint32_t colour : m_Lists.Colors) {
        // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x0007111B gives
        // 7, 17, 27, 255. The source alpha is dropped.
        m_Table.push_back({static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                           static_cast<uint8_t>(colour), 255});
    }
    // These values stay when the colour or minimap list is empty, because Recompute then skips
    // that part.
    m_Packed.fill(0xFFFFFFFFu);
    m_Bytes.fill({0, 0, 0, 0xFF});
    m_Floats.fill({0.0f, 0.0f, 0.0f, 1.0f});
    m_MiniMap.fill(0xFF000000u);
    for (uint32_t player = 0; player < kDisplayPlayerCount; ++player) SetDefaults(player);
    Recompute();
    TwRw::SetPlayerColorTable(m_Floats[0].data(), kDisplayPlayerCount);
    g_PackedPlayerColors = m_Packed.data();
    if (m_Notification != nullptr) Tw::Connect(*m_Notification, this, &CPlayerColors::OnNotification);
}

CPlayerColors::~CPlayerColors() {
    if (m_Notification != nullptr) Tw::DisconnectSlotsOf(*m_Notification, this);
    // Withdraws only its own table; another instance may have published since.
    if (TwRw::GetPlayerColorTable() == m_Floats[0].data()) TwRw::SetPlayerColorTable(nullptr);
    if (g_PackedPlayerColors == m_Packed.data()) g_PackedPlayerColors = nullptr;
}

void CPlayerColors::SetDefaults(uint32_t player) {
    m_ColorIndex[player] = player < m_Table.size() ? player : 0u;
    m_LogoIndex[player] = 0;
    m_PatternIndex[player] = 0;
}

// Defaults come first and each index is checked on its own, so a bad colour does not cost the
// player a valid logo. The player number is not checked here and must be below
// kDisplayPlayerCount.
void CPlayerColors::SetIndices(uint32_t player, int32_t color, int32_t logo, int32_t pattern) {
    SetDefaults(player);
    if (color >= 0 && static_cast<size_t>(color) < m_Table.size()) m_ColorIndex[player] = static_cast<uint32_t>(color);
    if (logo >= 0 && static_cast<size_t>(logo) < m_Lists.Logos.size()) m_LogoIndex[player] = static_cast<uint32_t>(logo);
    if (pattern >= 0 && static_cast<size_t>(pattern) < m_Lists.Patterns.size()) {
        m_PatternIndex[player] = static_cast<uint32_t>(pattern);
    }
}

void CPlayerColors::UpdatePlayerColors() {
    for (uint32_t player = 0; player < kDisplayPlayerCount; ++player) {
        int32_t color = -1, logo = -1, pattern = -1;
        if (m_Logic != nullptr) m_Logic->GetPlayerColorIndices(player, color, logo, pattern);
        SetIndices(player, color, logo, pattern);
    }
    Recompute();
}

// Copies the indices once, without a lasting link; the next UpdatePlayerColors replaces them.
void CPlayerColors::CopyPlayerColors(uint32_t player, uint32_t source) {
    if (player >= kDisplayPlayerCount || source >= kDisplayPlayerCount) return;
    m_ColorIndex[player] = m_ColorIndex[source];
    m_LogoIndex[player] = m_LogoIndex[source];
    m_PatternIndex[player] = m_PatternIndex[source];
    Recompute();
}

void CPlayerColors::OnNotification(bool) {
    for (uint32_t player = 0; player < kDisplayPlayerCount; ++player) SetDefaults(player);
    Recompute();
}

void CPlayerColors::Recompute() {
    for (uint32_t player = 0; player < kDisplayPlayerCount; ++player) {
        const uint32_t index = m_ColorIndex[player];
        if (index < m_Table.size()) {
            const std::array<uint8_t, 4>& b = m_Table[index];
            m_Packed[player] = uint32_t{b[3]} << 24 | uint32_t{b[0]} << 16 | uint32_t{b[1]} << 8 | b[2];
            m_Bytes[player] = b;
            for (int i = 0; i < 4; ++i) m_Floats[player][i] = static_cast<float>(b[i]) / 255.0f;
        }
        const std::vector<uint32_t>& minimap = m_Lists.MiniMapColors;
        // With three minimap colours, colour index 7 takes the first entry.
        if (!minimap.empty()) m_MiniMap[player] = index < minimap.size() ? minimap[index] : minimap.front();
        m_Logo[player] = m_LogoIndex[player] < m_Lists.Logos.size() ? m_Lists.Logos[m_LogoIndex[player]] : 0u;
        m_Pattern[player] =
            m_PatternIndex[player] < m_Lists.Patterns.size() ? m_Lists.Patterns[m_PatternIndex[player]] : 0u;
    }
}

}  // namespace ED
