#pragma once

namespace Tw {

enum ECpuStringKind : int {
    CpuVendor = 0,
    CpuBrand = 1,
};

// The processor's vendor (kind 0) or brand (kind 1) text; null when that
// text is empty or for any other kind.  Gathered on the first call.
const char* GetCpuString(int kind);

}  // namespace Tw
