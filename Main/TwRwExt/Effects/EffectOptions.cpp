/*
 * Maps option names to IDs and keeps each switch as the bit of its ID in one mask; the change
 * counter moves only when the mask does.
 */
#include "TwRwExt/Effects/EffectOptions.h"

namespace TwRw {

uint32_t CEffectOptions::GetOptionID(const char* name) {
    if (name == nullptr || *name == '\0') return 0;
    const uint32_t id = m_Names.GetIDByName(name);
    if (id != 0) return id;
    // The manager's count includes the invalid entry 0.
    if (m_Names.GetNumberOfIDs() >= kMaxEffectOptionEntries) return 0;
    return m_Names.RegisterID(name);
}

int32_t CEffectOptions::SetOption(const char* name, int32_t value) {
    const uint32_t id = GetOptionID(name);
    if (id == 0 || id >= kMaxEffectOptionEntries) return 0;
    const uint32_t bit = 1u << id;
    const uint32_t before = m_Mask;
    int32_t result;
    // Toggling a set bit lands here, a clear one in the else branch; ID 3 uses bit value 8.
    if ((value < 0 && (m_Mask & bit) != 0) || value == 0) {
        m_Mask &= ~bit;
        result = 0;
    } else {
        m_Mask |= bit;
        result = static_cast<int32_t>(m_Mask);
    }
    if (m_Mask != before) ++m_ChangeCounter;
    return result;
}

bool CEffectOptions::IsOptionSet(const char* name) {
    if (name == nullptr || *name == '\0') return false;
    // Only looks the name up, so asking never uses an ID.
    const uint32_t id = m_Names.GetIDByName(name);
    return id != 0 && id < kMaxEffectOptionEntries && (m_Mask & (1u << id)) != 0;
}

}  // namespace TwRw
