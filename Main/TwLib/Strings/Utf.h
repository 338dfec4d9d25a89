#pragma once
// UTF-8 <-> UTF-16 conversion.  The converter lives in the platform layer;
// the library's names forward to it.

#include "Platform/Common/Utf16.h"

namespace Tw {

using Platform::Utf16ToUtf8;
using Platform::Utf16ToWide;
using Platform::Utf8ToUtf16;
using Platform::WideToUtf16;

}  // namespace Tw
