#pragma once
// Output for a debugger: recorded (Record::debugOutput) and written to
// standard error when TW_DEBUG_OUTPUT=1.

#include <string_view>

namespace Platform::Win {

void OutputDebugString(std::string_view text);
void OutputDebugString(std::u16string_view text);

}  // namespace Platform::Win
