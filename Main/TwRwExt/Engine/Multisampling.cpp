/*
 * Switches multisampling off in the kit's present parameters for a while and puts it back. One
 * saved copy is shared by all callers, and its presence is what marks the suspended state. The
 * level calculation is separate and uses none of it.
 */
#include "TwRwExt/Engine/Multisampling.h"

#include <algorithm>
#include <optional>

#include "Platform/Kit/D3D9/Driver.h"

namespace TwRw {
namespace {

std::optional<Platform::Kit::D3D9::PresentMultisample>& SavedMultisample() {
    static std::optional<Platform::Kit::D3D9::PresentMultisample> saved;
    return saved;
}

}  // namespace

void SuspendMultisampling() {
    Platform::Kit::D3D9::PresentMultisample& present = Platform::Kit::D3D9::PresentParameters();
    // The copy must be taken before the fields below are overwritten.
    SavedMultisample() = present;
    present.type = 0;
    present.quality = 1;
}

void ResumeMultisampling() {
    std::optional<Platform::Kit::D3D9::PresentMultisample>& saved = SavedMultisample();
    if (!saved) return;
    Platform::Kit::D3D9::PresentParameters() = *saved;
    saved.reset();
}

bool IsMultisamplingSuspended() { return SavedMultisample().has_value(); }

uint32_t MultisamplingLevels(int32_t setting, uint32_t maximum) {
    // Wide, so the largest setting does not wrap.
    const int64_t levels = static_cast<int64_t>(setting) + 1;
    if (levels <= 0) return 1;
    // A maximum of 0 counts as 1, which keeps the clamp's bounds in order. Setting 7 with maximum
    // 4 gives 4.
    return static_cast<uint32_t>(std::clamp<int64_t>(levels, 1, std::max<uint32_t>(maximum, 1)));
}

}  // namespace TwRw

namespace TwRw::Detail {
void ForgetSuspendedMultisampling() { SavedMultisample().reset(); }
}  // namespace TwRw::Detail
