#pragma once
// Multisampling suspension: render targets and camera rasters that must not
// be multisampled are made between Suspend and Resume.  Suspend keeps the
// present parameters' multisample type and quality and sets none; Resume
// puts them back once (nothing when nothing is kept).  The engine's
// device-restore hook resumes first.

#include <cstdint>

namespace TwRw {

void SuspendMultisampling();
void ResumeMultisampling();
bool IsMultisamplingSuspended();

// The number of multisampling levels for the user's setting m: 1 for m = -1
// (and any setting below), else m + 1 at most the kit's maximum.
uint32_t MultisamplingLevels(int32_t setting, uint32_t maximum);

}  // namespace TwRw

namespace TwRw::Detail {
// Forgets what Suspend kept (the engine's test reset).
void ForgetSuspendedMultisampling();
}  // namespace TwRw::Detail
