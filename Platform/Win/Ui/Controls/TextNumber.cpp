/*
 * Tells whether text is an optionally signed decimal that fits 32 bits.
 */
#include "Platform/Win/Ui/ControlStates.h"

#include <cstdint>

namespace Platform::Win {

bool IsWholeNumberText(std::u16string_view text) {
    size_t at = !text.empty() && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
    // Ten digits cannot overflow int64_t; leading zeros count too.
    if (at == text.size() || text.size() - at > 10) return false;
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < u'0' || text[at] > u'9') return false;
        value = value * 10 + (text[at] - u'0');
    }
    // "-2147483648" passes, "2147483648" does not.
    return value <= (text[0] == u'-' ? 2147483648ll : 2147483647ll);
}

}  // namespace Platform::Win
