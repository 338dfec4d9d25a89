#include "TwLib/System/Fpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#include <xmmintrin.h>
#endif

namespace Tw {

#if defined(__x86_64__) || defined(__i386__)

namespace {
constexpr fpu_control_t kExceptionMasks = 0x003F;  // invalid, denormal, zero-divide, overflow, underflow, inexact
constexpr fpu_control_t kPrecisionMask = 0x0300;
constexpr fpu_control_t kPrecision24 = 0x0000;
constexpr fpu_control_t kPrecision53 = 0x0200;
constexpr fpu_control_t kRoundingMask = 0x0C00;    // 00: to nearest
constexpr fpu_control_t kInfinityControl = 0x1000;  // 0: projective
}  // namespace

void SetFpuSinglePrecision() {
    fpu_control_t cw = 0;
    _FPU_GETCW(cw);
    cw |= kExceptionMasks;
    cw &= static_cast<fpu_control_t>(~(kRoundingMask | kInfinityControl));
    cw = static_cast<fpu_control_t>((cw & ~kPrecisionMask) | kPrecision24);
    _FPU_SETCW(cw);
    // The SSE unit: all exceptions masked, rounding to nearest, no
    // flush-to-zero, so float results match the x87 single mode.
    unsigned int csr = _mm_getcsr();
    csr |= 0x1F80u;
    csr &= ~(0x6000u | 0x8000u | 0x0040u);
    _mm_setcsr(csr);
}

bool IsFpuSinglePrecision() {
    fpu_control_t cw = 0;
    _FPU_GETCW(cw);
    return (cw & kPrecisionMask) == kPrecision24;
}

void SetFpuDoublePrecision() {
    fpu_control_t cw = 0;
    _FPU_GETCW(cw);
    cw = static_cast<fpu_control_t>((cw & ~kPrecisionMask) | kPrecision53);
    _FPU_SETCW(cw);
}

#else

// Processors without an x87 unit compute float in single precision
// already; remember the mode so the checks behave the same.
namespace {
thread_local bool t_SinglePrecision = false;
}
void SetFpuSinglePrecision() { t_SinglePrecision = true; }
bool IsFpuSinglePrecision() { return t_SinglePrecision; }
void SetFpuDoublePrecision() { t_SinglePrecision = false; }

#endif

}  // namespace Tw
